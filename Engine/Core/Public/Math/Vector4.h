/*
 * Adds a fourth component W to FVector and converts both ways without a cast: a 3D vector gains W
 * = 1 unless told otherwise, and the way back drops W. The operators treat W like the other
 * components, while Dot3, SizeSquared3 and Size3 leave it out. Vector.h has to be included first,
 * because the body of FVector's constructor from FVector4 is supplied here.
 */
#pragma once

#include "Containers/String.h"
#include "CoreTypes.h"
#include "Math/MathUtility.h"
#include "Math/Vector.h"
#include "Misc/AssertionMacros.h"

#include <ostream>

// A 4D vector of doubles: homogeneous points, and four values travelling together (corner radii).
struct FVector4
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;
	double W = 1.0;

	constexpr FVector4() = default;
	constexpr FVector4(double InX, double InY, double InZ = 0.0, double InW = 1.0) : X(InX), Y(InY), Z(InZ), W(InW) {}
	explicit constexpr FVector4(double InF, EForceInit) : X(InF), Y(InF), Z(InF), W(InF) {}
	// Sets W to 0, unlike the default constructor, which leaves it at 1.
	explicit constexpr FVector4(EForceInit) : W(0.0) {}
	// W = 1 marks a point in homogeneous coordinates; pass 0 for a direction, which a translation
	// must not move.
	constexpr FVector4(const FVector& V, double InW = 1.0) : X(V.X), Y(V.Y), Z(V.Z), W(InW) {}
	constexpr FVector4(const FVector2D& XY, const FVector2D& ZW) : X(XY.X), Y(XY.Y), Z(ZW.X), W(ZW.Y) {}

	constexpr FVector4 operator+(const FVector4& V) const { return FVector4(X + V.X, Y + V.Y, Z + V.Z, W + V.W); }
	// With both W at 1, subtracting two points gives W = 0, a direction, while adding them gives W
	// = 2.
	constexpr FVector4 operator-(const FVector4& V) const { return FVector4(X - V.X, Y - V.Y, Z - V.Z, W - V.W); }
	constexpr FVector4 operator*(const FVector4& V) const { return FVector4(X * V.X, Y * V.Y, Z * V.Z, W * V.W); }
	constexpr FVector4 operator/(const FVector4& V) const { return FVector4(X / V.X, Y / V.Y, Z / V.Z, W / V.W); }
	// W is scaled too: (1, 2, 3, 1) * 2 is (2, 4, 6, 2), the same homogeneous point after dividing
	// by W.
	constexpr FVector4 operator*(double Scale) const { return FVector4(X * Scale, Y * Scale, Z * Scale, W * Scale); }
	constexpr FVector4 operator/(double Scale) const { return FVector4(X / Scale, Y / Scale, Z / Scale, W / Scale); }
	constexpr FVector4 operator-() const { return FVector4(-X, -Y, -Z, -W); }
	constexpr FVector4& operator+=(const FVector4& V)
	{
		X += V.X;
		Y += V.Y;
		Z += V.Z;
		W += V.W;
		return *this;
	}
	constexpr FVector4& operator-=(const FVector4& V)
	{
		X -= V.X;
		Y -= V.Y;
		Z -= V.Z;
		W -= V.W;
		return *this;
	}
	constexpr FVector4& operator*=(double Scale)
	{
		X *= Scale;
		Y *= Scale;
		Z *= Scale;
		W *= Scale;
		return *this;
	}

	constexpr bool operator==(const FVector4& V) const { return X == V.X && Y == V.Y && Z == V.Z && W == V.W; }
	constexpr bool operator!=(const FVector4& V) const { return !(*this == V); }

	double& operator[](int32 Index)
	{
		check(Index >= 0 && Index < 4);
		return Index == 0 ? X : (Index == 1 ? Y : (Index == 2 ? Z : W));
	}
	double operator[](int32 Index) const
	{
		check(Index >= 0 && Index < 4);
		return Index == 0 ? X : (Index == 1 ? Y : (Index == 2 ? Z : W));
	}

	bool Equals(const FVector4& V, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		return std::fabs(X - V.X) <= Tolerance && std::fabs(Y - V.Y) <= Tolerance && std::fabs(Z - V.Z) <= Tolerance &&
			std::fabs(W - V.W) <= Tolerance;
	}

	// Dot product of the XYZ parts.
	static constexpr double Dot3(const FVector4& A, const FVector4& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
	// With B.W = 1, A.W acts as a constant term: (0, 0, 1, -5) and (2, 3, 5, 1) give 5 - 5 = 0.
	static constexpr double Dot4(const FVector4& A, const FVector4& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W; }

	constexpr double SizeSquared3() const { return X * X + Y * Y + Z * Z; }
	double Size3() const { return std::sqrt(SizeSquared3()); }
	constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
	double Size() const { return std::sqrt(SizeSquared()); }

	FString ToString() const { return FString::Printf(TEXT("X=%3.3f Y=%3.3f Z=%3.3f W=%3.3f"), X, Y, Z, W); }
};

inline constexpr FVector4 operator*(double Scale, const FVector4& V)
{
	return V * Scale;
}

// Placed here because it needs the complete FVector4. W is dropped, not divided out: (2, 4, 6, 2)
// gives (2, 4, 6).
inline FVector::FVector(const FVector4& V) : X(V.X), Y(V.Y), Z(V.Z) {}

inline std::ostream& operator<<(std::ostream& Stream, const FVector4& V)
{
	return Stream << "(" << V.X << ", " << V.Y << ", " << V.Z << ", " << V.W << ")";
}

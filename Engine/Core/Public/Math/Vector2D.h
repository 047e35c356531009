/*
 * Provides 2D arithmetic on two doubles held by value, with the same split as FVector between
 * operators, named static forms and tolerant comparisons. The static helpers forward to operators
 * and members, and length and normalisation start from SizeSquared. GetTypeHash reduces each
 * component through MathPrivate::HashDouble, which lives here and which Vector.h uses too, so
 * changing it changes the hashes of both types. Values cross from and to FIntPoint through an
 * explicit constructor and IntPoint.
 */
#pragma once

#include "Containers/String.h"
#include "CoreTypes.h"
#include "Math/IntPoint.h"
#include "Math/MathUtility.h"
#include "Misc/AssertionMacros.h"
#include "Templates/TypeHash.h"

#include <bit>
#include <ostream>

// A 2D vector of doubles: screen and view pixels, pointer positions, stick values.
struct FVector2D
{
	double X = 0.0;
	double Y = 0.0;

	static const FVector2D ZeroVector;
	static const FVector2D UnitVector;
	static const FVector2D Unit45Deg;

	constexpr FVector2D() = default;
	constexpr FVector2D(double InX, double InY) : X(InX), Y(InY) {}
	explicit constexpr FVector2D(double InF) : X(InF), Y(InF) {}
	explicit constexpr FVector2D(EForceInit) {}
	explicit constexpr FVector2D(const FIntPoint& Point) : X(Point.X), Y(Point.Y) {}

	constexpr FVector2D operator+(const FVector2D& V) const { return FVector2D(X + V.X, Y + V.Y); }
	constexpr FVector2D operator-(const FVector2D& V) const { return FVector2D(X - V.X, Y - V.Y); }
	constexpr FVector2D operator*(const FVector2D& V) const { return FVector2D(X * V.X, Y * V.Y); }
	constexpr FVector2D operator/(const FVector2D& V) const { return FVector2D(X / V.X, Y / V.Y); }
	constexpr FVector2D operator+(double A) const { return FVector2D(X + A, Y + A); }
	constexpr FVector2D operator-(double A) const { return FVector2D(X - A, Y - A); }
	constexpr FVector2D operator*(double Scale) const { return FVector2D(X * Scale, Y * Scale); }
	constexpr FVector2D operator/(double Scale) const { return FVector2D(X / Scale, Y / Scale); }
	constexpr FVector2D operator-() const { return FVector2D(-X, -Y); }

	// Dot product.
	constexpr double operator|(const FVector2D& V) const { return X * V.X + Y * V.Y; }
	// Z of the 3D cross product.
	constexpr double operator^(const FVector2D& V) const { return X * V.Y - Y * V.X; }

	constexpr FVector2D& operator+=(const FVector2D& V)
	{
		X += V.X;
		Y += V.Y;
		return *this;
	}
	constexpr FVector2D& operator-=(const FVector2D& V)
	{
		X -= V.X;
		Y -= V.Y;
		return *this;
	}
	constexpr FVector2D& operator*=(const FVector2D& V)
	{
		X *= V.X;
		Y *= V.Y;
		return *this;
	}
	constexpr FVector2D& operator/=(const FVector2D& V)
	{
		X /= V.X;
		Y /= V.Y;
		return *this;
	}
	constexpr FVector2D& operator*=(double Scale)
	{
		X *= Scale;
		Y *= Scale;
		return *this;
	}
	// Scale is a copy, so V /= V.X divides both components by the original X: (4, 2) becomes (1,
	// 0.5).
	constexpr FVector2D& operator/=(double Scale)
	{
		X /= Scale;
		Y /= Scale;
		return *this;
	}

	constexpr bool operator==(const FVector2D& V) const { return X == V.X && Y == V.Y; }
	constexpr bool operator!=(const FVector2D& V) const { return !(*this == V); }
	// Both components compare the same way.
	constexpr bool operator<(const FVector2D& V) const { return X < V.X && Y < V.Y; }
	// These orderings are partial: (1, 5) and (2, 3) compare false under all four operators, so
	// !(A < B) does not mean A >= B, and they do not suit a sort.
	constexpr bool operator>(const FVector2D& V) const { return X > V.X && Y > V.Y; }
	constexpr bool operator<=(const FVector2D& V) const { return X <= V.X && Y <= V.Y; }
	constexpr bool operator>=(const FVector2D& V) const { return X >= V.X && Y >= V.Y; }

	double& operator[](int32 Index)
	{
		check(Index >= 0 && Index < 2);
		return Index == 0 ? X : Y;
	}
	double operator[](int32 Index) const
	{
		check(Index >= 0 && Index < 2);
		return Index == 0 ? X : Y;
	}

	static constexpr double DotProduct(const FVector2D& A, const FVector2D& B) { return A | B; }
	// The sign tells the turn from A to B: (1, 0) and (0, 1) give 1, swapping them gives -1.
	static constexpr double CrossProduct(const FVector2D& A, const FVector2D& B) { return A ^ B; }
	static constexpr double DistSquared(const FVector2D& A, const FVector2D& B) { return (B - A).SizeSquared(); }
	static double Distance(const FVector2D& A, const FVector2D& B) { return (B - A).Size(); }
	static constexpr FVector2D Max(const FVector2D& A, const FVector2D& B) { return A.ComponentMax(B); }
	static constexpr FVector2D Min(const FVector2D& A, const FVector2D& B) { return A.ComponentMin(B); }

	constexpr void Set(double InX, double InY)
	{
		X = InX;
		Y = InY;
	}

	constexpr double SizeSquared() const { return X * X + Y * Y; }
	double Size() const { return std::sqrt(SizeSquared()); }
	double Length() const { return Size(); }
	double SquaredLength() const { return SizeSquared(); }

	// A squared length of exactly 1 is returned unchanged; one below Tolerance gives zero.
	FVector2D GetSafeNormal(double Tolerance = UE_DOUBLE_SMALL_NUMBER) const
	{
		const double SquareSum = SizeSquared();
		if (SquareSum == 1.0)
		{
			return *this;
		}
		if (SquareSum < Tolerance)
		{
			return FVector2D(0.0, 0.0);
		}
		// This local hides the member function Length() for the rest of the method.
		const double Length = std::sqrt(SquareSum);
		return FVector2D(X / Length, Y / Length);
	}
	// Normalises in place; a vector with a squared length not above Tolerance becomes zero.
	void Normalize(double Tolerance = UE_DOUBLE_SMALL_NUMBER)
	{
		const double SquareSum = SizeSquared();
		// Strictly above, so a squared length equal to Tolerance ends as zero here, whereas
		// GetSafeNormal still normalises it.
		if (SquareSum > Tolerance)
		{
			if (SquareSum != 1.0)
			{
				const double Length = std::sqrt(SquareSum);
				X /= Length;
				Y /= Length;
			}
			return;
		}
		// FVector::Normalize leaves such a vector alone and returns false; here it is cleared
		// without notice. NaN also ends here, since it fails the comparison above.
		X = 0.0;
		Y = 0.0;
	}

	bool Equals(const FVector2D& V, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		// Each axis is tested alone and the limit is included, so for finite values a Tolerance of
		// 0 means exact equality.
		return std::fabs(X - V.X) <= Tolerance && std::fabs(Y - V.Y) <= Tolerance;
	}
	bool IsNearlyZero(double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		return std::fabs(X) <= Tolerance && std::fabs(Y) <= Tolerance;
	}
	constexpr bool IsZero() const { return X == 0.0 && Y == 0.0; }

	constexpr FVector2D ComponentMax(const FVector2D& V) const { return FVector2D(FMath::Max(X, V.X), FMath::Max(Y, V.Y)); }
	constexpr FVector2D ComponentMin(const FVector2D& V) const { return FVector2D(FMath::Min(X, V.X), FMath::Min(Y, V.Y)); }
	FVector2D GetAbs() const { return FVector2D(std::fabs(X), std::fabs(Y)); }
	constexpr double GetMax() const { return FMath::Max(X, Y); }
	constexpr double GetMin() const { return FMath::Min(X, Y); }
	double GetAbsMax() const { return FMath::Max(std::fabs(X), std::fabs(Y)); }

	// Rotated by AngleDeg degrees, from +X toward +Y.
	FVector2D GetRotated(double AngleDeg) const
	{
		const double A = FMath::DegreesToRadians(AngleDeg);
		const double S = std::sin(A);
		const double C = std::cos(A);
		// Turning (1, 0) by 90 has S = 1 and C close to 0, giving about (0, 1). On a screen whose
		// Y points down this looks clockwise.
		return FVector2D(C * X - S * Y, S * X + C * Y);
	}

	// Rounds instead of truncating, so 2.7 becomes 3.
	FIntPoint IntPoint() const { return FIntPoint(FMath::RoundToInt(X), FMath::RoundToInt(Y)); }

	bool ContainsNaN() const { return !std::isfinite(X) || !std::isfinite(Y); }

	FString ToString() const { return FString::Printf(TEXT("X=%3.3f Y=%3.3f"), X, Y); }
};

inline constexpr FVector2D FVector2D::ZeroVector{0.0, 0.0};
// Ones in both components: its length is about 1.414, not 1. Unit45Deg below is the one of length
// 1, with 1 / sqrt(2) in each component.
inline constexpr FVector2D FVector2D::UnitVector{1.0, 1.0};
inline constexpr FVector2D FVector2D::Unit45Deg{0.70710678118654752440, 0.70710678118654752440};

inline constexpr FVector2D operator*(double Scale, const FVector2D& V)
{
	return V * Scale;
}

namespace MathPrivate
{
// Bits of a double with -0 folded onto +0, so that equal values hash equally.
inline uint32 HashDouble(double Value)
{
	// -0.0 == 0.0 holds, so both zeros take the literal; the sign bit of -0 would otherwise reach
	// the hash.
	const uint64 Bits = std::bit_cast<uint64>(Value == 0.0 ? 0.0 : Value);
	// Both halves are folded together because many common values differ only in the upper one: 1.0
	// and 2.0 have 32 zero low bits, so the low half alone would hash them alike.
	return MixHash32(static_cast<uint32>(Bits) ^ static_cast<uint32>(Bits >> 32));
}
}

inline uint32 GetTypeHash(const FVector2D& V)
{
	return HashCombine(MathPrivate::HashDouble(V.X), MathPrivate::HashDouble(V.Y));
}

inline std::ostream& operator<<(std::ostream& Stream, const FVector2D& V)
{
	return Stream << "(" << V.X << ", " << V.Y << ")";
}

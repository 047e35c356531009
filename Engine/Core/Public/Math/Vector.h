/*
 * Carries out component-wise arithmetic, products, lengths and normalisation on three doubles held
 * by value. The named static helpers forward to the operators and member functions, and 3D lengths
 * come from SizeSquared, so a change there reaches Dist, Size and the 3D normalising methods.
 * Comparisons come in an exact form (operator==, IsZero) and a tolerant one (Equals,
 * IsNearlyZero). Hashing borrows MathPrivate::HashDouble from Vector2D.h, and the conversion from
 * FVector4 gets its body in Vector4.h, which a caller of it must include.
 */
#pragma once

#include "Containers/String.h"
#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/MathUtility.h"
#include "Math/Vector2D.h"
#include "Misc/AssertionMacros.h"
#include "Templates/TypeHash.h"

#include <ostream>

// A 3D vector of doubles. World space is left-handed: X forward, Y right, Z up.
struct FVector
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;

	static const FVector ZeroVector;
	static const FVector OneVector;
	static const FVector UpVector;
	static const FVector DownVector;
	static const FVector ForwardVector;
	static const FVector BackwardVector;
	static const FVector RightVector;
	static const FVector LeftVector;
	static const FVector XAxisVector;
	static const FVector YAxisVector;
	static const FVector ZAxisVector;

	constexpr FVector() = default;
	constexpr FVector(double InX, double InY, double InZ) : X(InX), Y(InY), Z(InZ) {}
	// Explicit, so that a lone number never turns into a vector unnoticed; 2.0 fills all
	// components, giving (2, 2, 2).
	explicit constexpr FVector(double InF) : X(InF), Y(InF), Z(InF) {}
	explicit constexpr FVector(EForceInit) {}
	constexpr FVector(const FVector2D& V, double InZ) : X(V.X), Y(V.Y), Z(InZ) {}
	// The first three components of a 4D vector, W dropped (defined in Vector4.h).
	FVector(const FVector4& V);
	// The linear colour's R, G, B (defined in Color.h).
	explicit FVector(const FLinearColor& Color);

	constexpr FVector operator+(const FVector& V) const { return FVector(X + V.X, Y + V.Y, Z + V.Z); }
	constexpr FVector operator-(const FVector& V) const { return FVector(X - V.X, Y - V.Y, Z - V.Z); }
	constexpr FVector operator*(const FVector& V) const { return FVector(X * V.X, Y * V.Y, Z * V.Z); }
	// Divisors are not checked: by IEEE rules a zero component gives an infinity, or NaN for 0 /
	// 0.
	constexpr FVector operator/(const FVector& V) const { return FVector(X / V.X, Y / V.Y, Z / V.Z); }
	constexpr FVector operator+(double Bias) const { return FVector(X + Bias, Y + Bias, Z + Bias); }
	constexpr FVector operator-(double Bias) const { return FVector(X - Bias, Y - Bias, Z - Bias); }
	constexpr FVector operator*(double Scale) const { return FVector(X * Scale, Y * Scale, Z * Scale); }
	constexpr FVector operator/(double Scale) const { return FVector(X / Scale, Y / Scale, Z / Scale); }
	constexpr FVector operator-() const { return FVector(-X, -Y, -Z); }

	// Dot product.
	constexpr double operator|(const FVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }
	// Cross product: X ^ Y = Z.
	constexpr FVector operator^(const FVector& V) const
	{
		return FVector(Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X);
	}

	constexpr FVector& operator+=(const FVector& V)
	{
		X += V.X;
		Y += V.Y;
		Z += V.Z;
		return *this;
	}
	constexpr FVector& operator-=(const FVector& V)
	{
		X -= V.X;
		Y -= V.Y;
		Z -= V.Z;
		return *this;
	}
	constexpr FVector& operator*=(const FVector& V)
	{
		X *= V.X;
		Y *= V.Y;
		Z *= V.Z;
		return *this;
	}
	constexpr FVector& operator/=(const FVector& V)
	{
		X /= V.X;
		Y /= V.Y;
		Z /= V.Z;
		return *this;
	}
	// Scale is taken by value, so V *= V.X works: (2, 3, 4) becomes (4, 6, 8). By reference, Y and
	// Z would be multiplied by the already changed X.
	constexpr FVector& operator*=(double Scale)
	{
		X *= Scale;
		Y *= Scale;
		Z *= Scale;
		return *this;
	}
	constexpr FVector& operator/=(double Scale)
	{
		X /= Scale;
		Y /= Scale;
		Z /= Scale;
		return *this;
	}

	// Exact comparison: -0 equals +0, and a vector holding NaN is not equal even to itself. Use
	// Equals for computed values.
	constexpr bool operator==(const FVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
	constexpr bool operator!=(const FVector& V) const { return !(*this == V); }

	double& operator[](int32 Index)
	{
		check(Index >= 0 && Index < 3);
		return Index == 0 ? X : (Index == 1 ? Y : Z);
	}
	double operator[](int32 Index) const
	{
		check(Index >= 0 && Index < 3);
		return Index == 0 ? X : (Index == 1 ? Y : Z);
	}

	// The named forms avoid a precedence trap: | and ^ bind more loosely than comparisons, so A |
	// B > 0.0 parses as A | (B > 0.0) and needs parentheses.
	static constexpr double DotProduct(const FVector& A, const FVector& B) { return A | B; }
	static constexpr FVector CrossProduct(const FVector& A, const FVector& B) { return A ^ B; }
	static double Dist(const FVector& A, const FVector& B) { return (B - A).Size(); }
	static double Distance(const FVector& A, const FVector& B) { return (B - A).Size(); }
	static constexpr double DistSquared(const FVector& A, const FVector& B) { return (B - A).SizeSquared(); }
	static double Dist2D(const FVector& A, const FVector& B) { return (B - A).Size2D(); }
	static constexpr double DistSquared2D(const FVector& A, const FVector& B) { return (B - A).SizeSquared2D(); }
	// Picks per component, not the longer vector: Max of (1, 5, 2) and (3, 4, 2) is (3, 5, 2).
	static constexpr FVector Max(const FVector& A, const FVector& B) { return A.ComponentMax(B); }
	static constexpr FVector Min(const FVector& A, const FVector& B) { return A.ComponentMin(B); }

	constexpr void Set(double InX, double InY, double InZ)
	{
		X = InX;
		Y = InY;
		Z = InZ;
	}

	constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z; }
	double Size() const { return std::sqrt(SizeSquared()); }
	double Length() const { return Size(); }
	double SquaredLength() const { return SizeSquared(); }
	// Length in X and Y only.
	constexpr double SizeSquared2D() const { return X * X + Y * Y; }
	double Size2D() const { return std::sqrt(SizeSquared2D()); }

	// A squared length of exactly 1 is returned unchanged; one below Tolerance gives the zero
	// vector; anything else is divided by its length.
	FVector GetSafeNormal(double Tolerance = UE_DOUBLE_SMALL_NUMBER) const
	{
		const double SquareSum = SizeSquared();
		if (SquareSum == 1.0)
		{
			return *this;
		}
		// Tolerance applies to the squared length: 0.0001 cuts off lengths below 0.01. A NaN
		// component fails both tests and carries on into the result.
		if (SquareSum < Tolerance)
		{
			return FVector(0.0, 0.0, 0.0);
		}
		const double Len = std::sqrt(SquareSum);
		return FVector(X / Len, Y / Len, Z / Len);
	}
	// GetSafeNormal of the vector with Z dropped (Z of the result is 0).
	FVector GetSafeNormal2D(double Tolerance = UE_DOUBLE_SMALL_NUMBER) const
	{
		// Only X and Y count towards the tolerance, so (0, 0, 5) gives the zero vector and (3, 4,
		// 12) gives (0.6, 0.8, 0).
		const double SquareSum = SizeSquared2D();
		if (SquareSum == 1.0)
		{
			return FVector(X, Y, 0.0);
		}
		if (SquareSum < Tolerance)
		{
			return FVector(0.0, 0.0, 0.0);
		}
		const double Len = std::sqrt(SquareSum);
		return FVector(X / Len, Y / Len, 0.0);
	}
	// Divides by the length without checking it.
	FVector GetUnsafeNormal() const
	{
		// The caller must rule out a zero vector, for which every component becomes 0 / 0, NaN.
		const double Len = Size();
		return FVector(X / Len, Y / Len, Z / Len);
	}
	// Normalises in place when the squared length is above Tolerance; returns whether it did.
	bool Normalize(double Tolerance = UE_DOUBLE_SMALL_NUMBER)
	{
		const double SquareSum = SizeSquared();
		// A vector that is too short, or holds NaN, is left as it was and reported with false,
		// while GetSafeNormal would return zero for the short one.
		if (SquareSum > Tolerance)
		{
			if (SquareSum != 1.0)
			{
				const double Len = std::sqrt(SquareSum);
				X /= Len;
				Y /= Len;
				Z /= Len;
			}
			return true;
		}
		return false;
	}
	// Works on the squared length, whose error is about twice that of the length: a length of
	// 1.001 squares to 1.002001.
	bool IsNormalized() const { return std::fabs(1.0 - SizeSquared()) < UE_THRESH_VECTOR_NORMALIZED; }
	bool IsUnit(double LengthSquaredTolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		return std::fabs(1.0 - SizeSquared()) < LengthSquaredTolerance;
	}

	// Direction and length in one call; a vector shorter than the tolerance gives (0, 0, 0) and 0.
	void ToDirectionAndLength(FVector& OutDir, double& OutLength) const
	{
		OutLength = Size();
		// This compares the length itself, not its square as GetSafeNormal does, so the same small
		// constant cuts off much shorter vectors here.
		if (OutLength > UE_DOUBLE_SMALL_NUMBER)
		{
			OutDir = FVector(X / OutLength, Y / OutLength, Z / OutLength);
		}
		else
		{
			// Only the direction falls back to zero; OutLength keeps the small length measured
			// above.
			OutDir = FVector(0.0, 0.0, 0.0);
		}
	}

	// Same length, at most MaxSize long.
	FVector GetClampedToMaxSize(double MaxSize) const
	{
		// Also catches a negative MaxSize, which the squared comparison below would treat as
		// positive: -2 squares to 4.
		if (MaxSize < UE_DOUBLE_KINDA_SMALL_NUMBER)
		{
			return FVector(0.0, 0.0, 0.0);
		}
		const double SquareSum = SizeSquared();
		if (SquareSum > MaxSize * MaxSize)
		{
			// (6, 8, 0) with a MaxSize of 5: 100 exceeds 25, Scale is 5 / 10, and the result is
			// (3, 4, 0).
			const double Scale = MaxSize / std::sqrt(SquareSum);
			return FVector(X * Scale, Y * Scale, Z * Scale);
		}
		return *this;
	}

	// Each component within Tolerance of V's.
	bool Equals(const FVector& V, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		return std::fabs(X - V.X) <= Tolerance && std::fabs(Y - V.Y) <= Tolerance && std::fabs(Z - V.Z) <= Tolerance;
	}
	bool AllComponentsEqual(double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		// All three pairs are needed, since closeness does not carry over: with a Tolerance of 1,
		// (0, 1, -1) passes the first two tests but Y and Z differ by 2.
		return std::fabs(X - Y) <= Tolerance && std::fabs(X - Z) <= Tolerance && std::fabs(Y - Z) <= Tolerance;
	}
	bool IsNearlyZero(double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		return std::fabs(X) <= Tolerance && std::fabs(Y) <= Tolerance && std::fabs(Z) <= Tolerance;
	}
	constexpr bool IsZero() const { return X == 0.0 && Y == 0.0 && Z == 0.0; }
	// True for infinities as well as NaN, because it tests for finite values.
	bool ContainsNaN() const { return !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z); }

	constexpr FVector ComponentMax(const FVector& V) const
	{
		return FVector(FMath::Max(X, V.X), FMath::Max(Y, V.Y), FMath::Max(Z, V.Z));
	}
	constexpr FVector ComponentMin(const FVector& V) const
	{
		return FVector(FMath::Min(X, V.X), FMath::Min(Y, V.Y), FMath::Min(Z, V.Z));
	}
	FVector GetAbs() const { return FVector(std::fabs(X), std::fabs(Y), std::fabs(Z)); }
	constexpr double GetMax() const { return FMath::Max(FMath::Max(X, Y), Z); }
	constexpr double GetMin() const { return FMath::Min(FMath::Min(X, Y), Z); }
	double GetAbsMax() const { return FMath::Max(FMath::Max(std::fabs(X), std::fabs(Y)), std::fabs(Z)); }
	double GetAbsMin() const { return FMath::Min(FMath::Min(std::fabs(X), std::fabs(Y)), std::fabs(Z)); }
	// Zero, -0 included, counts as positive, so no component of the result is ever 0.
	FVector GetSignVector() const { return FVector(X >= 0.0 ? 1.0 : -1.0, Y >= 0.0 ? 1.0 : -1.0, Z >= 0.0 ? 1.0 : -1.0); }
	// Component-wise reciprocal; a zero component gives BIG_NUMBER.
	FVector Reciprocal() const
	{
		return FVector(X != 0.0 ? 1.0 / X : UE_DOUBLE_BIG_NUMBER, Y != 0.0 ? 1.0 / Y : UE_DOUBLE_BIG_NUMBER,
			Z != 0.0 ? 1.0 / Z : UE_DOUBLE_BIG_NUMBER);
	}

	// The projection onto the unit vector Normal.
	constexpr FVector ProjectOnToNormal(const FVector& Normal) const { return Normal * (*this | Normal); }
	// Reflected about the plane with the unit normal Normal.
	constexpr FVector MirrorByVector(const FVector& Normal) const { return *this - Normal * (2.0 * (*this | Normal)); }

	// Yaw = atan2(Y, X), Pitch = atan2(Z, sqrt(X^2 + Y^2)) in degrees, Roll 0.
	FRotator ToOrientationRotator() const;
	FRotator Rotation() const;
	FQuat ToOrientationQuat() const;

	FString ToString() const { return FString::Printf(TEXT("X=%3.3f Y=%3.3f Z=%3.3f"), X, Y, Z); }
};

// Defined after the struct because FVector is incomplete inside its own body. Inline gives all
// including files one shared definition, and constexpr sets the values at compile time, so other
// static initialisers can rely on them.
inline constexpr FVector FVector::ZeroVector{0.0, 0.0, 0.0};
inline constexpr FVector FVector::OneVector{1.0, 1.0, 1.0};
inline constexpr FVector FVector::UpVector{0.0, 0.0, 1.0};
inline constexpr FVector FVector::DownVector{0.0, 0.0, -1.0};
inline constexpr FVector FVector::ForwardVector{1.0, 0.0, 0.0};
inline constexpr FVector FVector::BackwardVector{-1.0, 0.0, 0.0};
inline constexpr FVector FVector::RightVector{0.0, 1.0, 0.0};
inline constexpr FVector FVector::LeftVector{0.0, -1.0, 0.0};
inline constexpr FVector FVector::XAxisVector{1.0, 0.0, 0.0};
inline constexpr FVector FVector::YAxisVector{0.0, 1.0, 0.0};
inline constexpr FVector FVector::ZAxisVector{0.0, 0.0, 1.0};

inline constexpr FVector operator*(double Scale, const FVector& V)
{
	return V * Scale;
}

inline uint32 GetTypeHash(const FVector& V)
{
	// Vectors equal under operator== must hash alike, hence HashDouble, which folds -0 onto +0.
	return HashCombine(HashCombine(MathPrivate::HashDouble(V.X), MathPrivate::HashDouble(V.Y)), MathPrivate::HashDouble(V.Z));
}

inline std::ostream& operator<<(std::ostream& Stream, const FVector& V)
{
	return Stream << "(" << V.X << ", " << V.Y << ", " << V.Z << ")";
}

#pragma once

#include "Containers/String.h"
#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/MathUtility.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

#include <ostream>

// A rotation quaternion of doubles: vector part (X, Y, Z), scalar part W.
// FQuat(Axis, Angle) turns by Angle radians about the unit Axis; P * Q applies Q first, then P.
struct FQuat
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;
	double W = 1.0;

	static const FQuat Identity;

	constexpr FQuat() = default;
	constexpr FQuat(double InX, double InY, double InZ, double InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
	// ForceInit gives the identity, ForceInitToZero all zeros.
	explicit constexpr FQuat(EForceInit ZeroOrNot) : W(ZeroOrNot == ForceInitToZero ? 0.0 : 1.0) {}
	FQuat(const FVector& Axis, double AngleRad)
	{
		const double HalfAngle = 0.5 * AngleRad;
		const double S = std::sin(HalfAngle);
		X = Axis.X * S;
		Y = Axis.Y * S;
		Z = Axis.Z * S;
		W = std::cos(HalfAngle);
	}
	explicit FQuat(const FRotator& R);
	// The rotation part of a matrix (its axes must be orthonormal, scale removed).
	explicit FQuat(const FMatrix& M);

	// Applies Q first, then this rotation.
	constexpr FQuat operator*(const FQuat& Q) const
	{
		return FQuat(W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y, W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
			W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W, W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z);
	}
	constexpr FQuat& operator*=(const FQuat& Q)
	{
		*this = *this * Q;
		return *this;
	}
	// Rotates a vector.
	FVector operator*(const FVector& V) const { return RotateVector(V); }
	constexpr FQuat operator*(double Scale) const { return FQuat(X * Scale, Y * Scale, Z * Scale, W * Scale); }
	constexpr FQuat operator/(double Scale) const { return FQuat(X / Scale, Y / Scale, Z / Scale, W / Scale); }
	constexpr FQuat operator+(const FQuat& Q) const { return FQuat(X + Q.X, Y + Q.Y, Z + Q.Z, W + Q.W); }
	constexpr FQuat operator-(const FQuat& Q) const { return FQuat(X - Q.X, Y - Q.Y, Z - Q.Z, W - Q.W); }
	constexpr FQuat operator-() const { return FQuat(-X, -Y, -Z, -W); }
	// Four-component dot product.
	constexpr double operator|(const FQuat& Q) const { return X * Q.X + Y * Q.Y + Z * Q.Z + W * Q.W; }

	constexpr bool operator==(const FQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
	constexpr bool operator!=(const FQuat& Q) const { return !(*this == Q); }

	// Same rotation within Tolerance per component; Q and -Q count as equal.
	bool Equals(const FQuat& Q, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		const bool bSame = std::fabs(X - Q.X) <= Tolerance && std::fabs(Y - Q.Y) <= Tolerance && std::fabs(Z - Q.Z) <= Tolerance &&
			std::fabs(W - Q.W) <= Tolerance;
		const bool bNegated = std::fabs(X + Q.X) <= Tolerance && std::fabs(Y + Q.Y) <= Tolerance && std::fabs(Z + Q.Z) <= Tolerance &&
			std::fabs(W + Q.W) <= Tolerance;
		return bSame || bNegated;
	}
	bool IsIdentity(double Tolerance = UE_DOUBLE_SMALL_NUMBER) const { return Equals(Identity, Tolerance); }

	constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
	double Size() const { return std::sqrt(SizeSquared()); }
	bool IsNormalized() const { return std::fabs(1.0 - SizeSquared()) < UE_THRESH_QUAT_NORMALIZED; }
	// Scales to unit length; a quaternion with squared size not above Tolerance becomes Identity.
	void Normalize(double Tolerance = UE_DOUBLE_SMALL_NUMBER)
	{
		const double SquareSum = SizeSquared();
		if (SquareSum >= Tolerance)
		{
			const double Len = std::sqrt(SquareSum);
			X /= Len;
			Y /= Len;
			Z /= Len;
			W /= Len;
		}
		else
		{
			*this = Identity;
		}
	}
	FQuat GetNormalized(double Tolerance = UE_DOUBLE_SMALL_NUMBER) const
	{
		FQuat Result = *this;
		Result.Normalize(Tolerance);
		return Result;
	}

	// The conjugate: the inverse of a unit quaternion.
	constexpr FQuat Inverse() const { return FQuat(-X, -Y, -Z, W); }

	FVector RotateVector(const FVector& V) const
	{
		// V' = V + 2W (Q x V) + 2 Q x (Q x V), with Q the vector part.
		const FVector Q(X, Y, Z);
		const FVector T = (Q ^ V) * 2.0;
		return V + T * W + (Q ^ T);
	}
	FVector UnrotateVector(const FVector& V) const
	{
		const FVector Q(-X, -Y, -Z);
		const FVector T = (Q ^ V) * 2.0;
		return V + T * W + (Q ^ T);
	}

	// The rotated unit axes: forward, right and up.
	FVector GetAxisX() const { return RotateVector(FVector(1.0, 0.0, 0.0)); }
	FVector GetAxisY() const { return RotateVector(FVector(0.0, 1.0, 0.0)); }
	FVector GetAxisZ() const { return RotateVector(FVector(0.0, 0.0, 1.0)); }
	FVector GetForwardVector() const { return GetAxisX(); }
	FVector GetRightVector() const { return GetAxisY(); }
	FVector GetUpVector() const { return GetAxisZ(); }
	FVector Vector() const { return GetAxisX(); }

	// The angle turned, in radians, in [0, 2 pi].
	double GetAngle() const { return 2.0 * std::acos(FMath::Clamp(W, -1.0, 1.0)); }
	// The unit axis turned about; +X for (nearly) no rotation.
	FVector GetRotationAxis() const
	{
		const double S = std::sqrt(FMath::Max(1.0 - W * W, 0.0));
		if (S >= 0.0001)
		{
			return FVector(X / S, Y / S, Z / S);
		}
		return FVector(1.0, 0.0, 0.0);
	}
	void ToAxisAndAngle(FVector& OutAxis, double& OutAngle) const
	{
		OutAngle = GetAngle();
		OutAxis = GetRotationAxis();
	}
	// Angle in radians between two rotations.
	double AngularDistance(const FQuat& Q) const
	{
		const double InnerProd = X * Q.X + Y * Q.Y + Z * Q.Z + W * Q.W;
		return std::acos(FMath::Clamp(2.0 * InnerProd * InnerProd - 1.0, -1.0, 1.0));
	}

	FRotator Rotator() const;
	// (Roll, Pitch, Yaw) in degrees as X, Y, Z.
	FVector Euler() const;
	static FQuat MakeFromEuler(const FVector& Euler);
	static FQuat MakeFromRotator(const FRotator& R) { return FQuat(R); }

	// The shortest rotation taking unit vector A to unit vector B.
	static FQuat FindBetweenNormals(const FVector& A, const FVector& B);
	static FQuat FindBetweenVectors(const FVector& A, const FVector& B)
	{
		return FindBetweenNormals(A.GetSafeNormal(), B.GetSafeNormal());
	}

	// Spherical interpolation along the shorter arc, normalised.
	static FQuat Slerp(const FQuat& A, const FQuat& B, double Alpha);

	bool ContainsNaN() const { return !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z) || !std::isfinite(W); }

	FString ToString() const { return FString::Printf(TEXT("X=%.9f Y=%.9f Z=%.9f W=%.9f"), X, Y, Z, W); }
};

inline constexpr FQuat FQuat::Identity{0.0, 0.0, 0.0, 1.0};

inline FQuat FRotator::Quaternion() const
{
	return FQuat(*this);
}

inline std::ostream& operator<<(std::ostream& Stream, const FQuat& Q)
{
	return Stream << "(X=" << Q.X << ", Y=" << Q.Y << ", Z=" << Q.Z << ", W=" << Q.W << ")";
}

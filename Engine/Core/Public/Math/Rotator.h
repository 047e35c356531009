#pragma once

#include "Containers/String.h"
#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/MathUtility.h"
#include "Math/Vector.h"

#include <ostream>

// An orientation as three angles in degrees. Yaw turns about +Z (X toward Y), Pitch raises the
// forward axis toward +Z, Roll turns the up axis toward +Y. Arithmetic is per component and
// never wraps; Normalize and Clamp do that on request.
struct FRotator
{
	double Pitch = 0.0;
	double Yaw = 0.0;
	double Roll = 0.0;

	static const FRotator ZeroRotator;

	constexpr FRotator() = default;
	constexpr FRotator(double InPitch, double InYaw, double InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
	explicit constexpr FRotator(double InF) : Pitch(InF), Yaw(InF), Roll(InF) {}
	explicit constexpr FRotator(EForceInit) {}
	explicit FRotator(const FQuat& Quat);

	constexpr FRotator operator+(const FRotator& R) const { return FRotator(Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll); }
	constexpr FRotator operator-(const FRotator& R) const { return FRotator(Pitch - R.Pitch, Yaw - R.Yaw, Roll - R.Roll); }
	constexpr FRotator operator*(double Scale) const { return FRotator(Pitch * Scale, Yaw * Scale, Roll * Scale); }
	constexpr FRotator operator-() const { return FRotator(-Pitch, -Yaw, -Roll); }
	constexpr FRotator& operator+=(const FRotator& R)
	{
		Pitch += R.Pitch;
		Yaw += R.Yaw;
		Roll += R.Roll;
		return *this;
	}
	constexpr FRotator& operator-=(const FRotator& R)
	{
		Pitch -= R.Pitch;
		Yaw -= R.Yaw;
		Roll -= R.Roll;
		return *this;
	}
	constexpr FRotator& operator*=(double Scale)
	{
		Pitch *= Scale;
		Yaw *= Scale;
		Roll *= Scale;
		return *this;
	}

	// Exact comparison of the three numbers; Equals compares orientations.
	constexpr bool operator==(const FRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
	constexpr bool operator!=(const FRotator& R) const { return !(*this == R); }

	// Each axis within Tolerance degrees of R's, whole turns apart counting as equal.
	bool Equals(const FRotator& R, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		return std::fabs(NormalizeAxis(Pitch - R.Pitch)) <= Tolerance && std::fabs(NormalizeAxis(Yaw - R.Yaw)) <= Tolerance &&
			std::fabs(NormalizeAxis(Roll - R.Roll)) <= Tolerance;
	}
	bool IsNearlyZero(double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		return std::fabs(NormalizeAxis(Pitch)) <= Tolerance && std::fabs(NormalizeAxis(Yaw)) <= Tolerance &&
			std::fabs(NormalizeAxis(Roll)) <= Tolerance;
	}
	bool IsZero() const { return ClampAxis(Pitch) == 0.0 && ClampAxis(Yaw) == 0.0 && ClampAxis(Roll) == 0.0; }

	FRotator Add(double DeltaPitch, double DeltaYaw, double DeltaRoll)
	{
		Pitch += DeltaPitch;
		Yaw += DeltaYaw;
		Roll += DeltaRoll;
		return *this;
	}

	// The unit forward direction: (cos P cos Y, cos P sin Y, sin P).
	FVector Vector() const;
	FQuat Quaternion() const;
	// (Roll, Pitch, Yaw) as X, Y, Z.
	FVector Euler() const { return FVector(Roll, Pitch, Yaw); }
	static FRotator MakeFromEuler(const FVector& Euler) { return FRotator(Euler.Y, Euler.Z, Euler.X); }
	FVector RotateVector(const FVector& V) const;
	FVector UnrotateVector(const FVector& V) const;
	// The rotation that undoes this one.
	FRotator GetInverse() const;

	// Every axis in [0, 360).
	FRotator Clamp() const { return FRotator(ClampAxis(Pitch), ClampAxis(Yaw), ClampAxis(Roll)); }
	FRotator GetDenormalized() const { return Clamp(); }
	// Every axis in (-180, 180].
	FRotator GetNormalized() const { return FRotator(NormalizeAxis(Pitch), NormalizeAxis(Yaw), NormalizeAxis(Roll)); }
	void Normalize()
	{
		Pitch = NormalizeAxis(Pitch);
		Yaw = NormalizeAxis(Yaw);
		Roll = NormalizeAxis(Roll);
	}

	double GetManhattanDistance(const FRotator& R) const
	{
		return std::fabs(NormalizeAxis(Pitch - R.Pitch)) + std::fabs(NormalizeAxis(Yaw - R.Yaw)) + std::fabs(NormalizeAxis(Roll - R.Roll));
	}
	bool ContainsNaN() const { return !std::isfinite(Pitch) || !std::isfinite(Yaw) || !std::isfinite(Roll); }

	// An angle in [0, 360).
	static double ClampAxis(double Angle)
	{
		Angle = std::fmod(Angle, 360.0);
		if (Angle < 0.0)
		{
			Angle += 360.0;
			if (Angle >= 360.0)
			{
				// A tiny negative angle rounds up to 360 when shifted.
				Angle = 0.0;
			}
		}
		return Angle;
	}
	// An angle in (-180, 180].
	static double NormalizeAxis(double Angle)
	{
		Angle = ClampAxis(Angle);
		if (Angle > 180.0)
		{
			Angle -= 360.0;
		}
		return Angle;
	}

	FString ToString() const { return FString::Printf(TEXT("P=%f Y=%f R=%f"), Pitch, Yaw, Roll); }
};

inline constexpr FRotator FRotator::ZeroRotator{0.0, 0.0, 0.0};

inline constexpr FRotator operator*(double Scale, const FRotator& R)
{
	return R * Scale;
}

// Rotators blend along the shorter way round each axis.
template <>
inline FRotator FMath::Lerp<FRotator, float>(const FRotator& A, const FRotator& B, const float& Alpha)
{
	return A + (B - A).GetNormalized() * static_cast<double>(Alpha);
}
template <>
inline FRotator FMath::Lerp<FRotator, double>(const FRotator& A, const FRotator& B, const double& Alpha)
{
	return A + (B - A).GetNormalized() * Alpha;
}

inline uint32 GetTypeHash(const FRotator& R)
{
	return HashCombine(HashCombine(MathPrivate::HashDouble(R.Pitch), MathPrivate::HashDouble(R.Yaw)), MathPrivate::HashDouble(R.Roll));
}

inline std::ostream& operator<<(std::ostream& Stream, const FRotator& R)
{
	return Stream << "(P=" << R.Pitch << ", Y=" << R.Yaw << ", R=" << R.Roll << ")";
}

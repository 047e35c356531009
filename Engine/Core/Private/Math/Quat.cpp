#include "Math/Quat.h"

#include "Math/Matrix.h"
#include "Math/Rotator.h"

FQuat::FQuat(const FRotator& R)
{
	// Yaw about +Z, then pitch about -Y, then roll about -X, as one product Yaw * Pitch * Roll.
	const double HalfDegToRad = UE_DOUBLE_PI / 360.0;
	const double SP = std::sin(std::fmod(R.Pitch, 360.0) * HalfDegToRad);
	const double CP = std::cos(std::fmod(R.Pitch, 360.0) * HalfDegToRad);
	const double SY = std::sin(std::fmod(R.Yaw, 360.0) * HalfDegToRad);
	const double CY = std::cos(std::fmod(R.Yaw, 360.0) * HalfDegToRad);
	const double SR = std::sin(std::fmod(R.Roll, 360.0) * HalfDegToRad);
	const double CR = std::cos(std::fmod(R.Roll, 360.0) * HalfDegToRad);

	X = CR * SP * SY - SR * CP * CY;
	Y = -CR * SP * CY - SR * CP * SY;
	Z = CR * CP * SY - SR * SP * CY;
	W = CR * CP * CY + SR * SP * SY;
}

FQuat::FQuat(const FMatrix& Mat)
{
	// Rows are the rotated axes, so element [i][j] is component j of axis i.
	const double Trace = Mat.M[0][0] + Mat.M[1][1] + Mat.M[2][2];
	if (Trace > 0.0)
	{
		const double S = 0.5 / std::sqrt(Trace + 1.0);
		W = 0.25 / S;
		X = (Mat.M[1][2] - Mat.M[2][1]) * S;
		Y = (Mat.M[2][0] - Mat.M[0][2]) * S;
		Z = (Mat.M[0][1] - Mat.M[1][0]) * S;
	}
	else if (Mat.M[0][0] > Mat.M[1][1] && Mat.M[0][0] > Mat.M[2][2])
	{
		const double S = 2.0 * std::sqrt(1.0 + Mat.M[0][0] - Mat.M[1][1] - Mat.M[2][2]);
		W = (Mat.M[1][2] - Mat.M[2][1]) / S;
		X = 0.25 * S;
		Y = (Mat.M[1][0] + Mat.M[0][1]) / S;
		Z = (Mat.M[2][0] + Mat.M[0][2]) / S;
	}
	else if (Mat.M[1][1] > Mat.M[2][2])
	{
		const double S = 2.0 * std::sqrt(1.0 + Mat.M[1][1] - Mat.M[0][0] - Mat.M[2][2]);
		W = (Mat.M[2][0] - Mat.M[0][2]) / S;
		X = (Mat.M[1][0] + Mat.M[0][1]) / S;
		Y = 0.25 * S;
		Z = (Mat.M[2][1] + Mat.M[1][2]) / S;
	}
	else
	{
		const double S = 2.0 * std::sqrt(1.0 + Mat.M[2][2] - Mat.M[0][0] - Mat.M[1][1]);
		W = (Mat.M[0][1] - Mat.M[1][0]) / S;
		X = (Mat.M[2][0] + Mat.M[0][2]) / S;
		Y = (Mat.M[2][1] + Mat.M[1][2]) / S;
		Z = 0.25 * S;
	}
}

FRotator FQuat::Rotator() const
{
	// Sine of the pitch, and the forward axis projected on the XY plane.
	const double SinPitchHalf = Z * X - W * Y;
	const double YawY = 2.0 * (W * Z + X * Y);
	const double YawX = 1.0 - 2.0 * (Y * Y + Z * Z);
	const double Yaw = FMath::RadiansToDegrees(std::atan2(YawY, YawX));

	// Near pitch +-90 only Yaw - Roll (or Yaw + Roll) is defined; keep the yaw found and give
	// the roll that completes the rotation.
	constexpr double SingularityThreshold = 0.4999995;
	if (SinPitchHalf < -SingularityThreshold)
	{
		return FRotator(-90.0, Yaw, FRotator::NormalizeAxis(-Yaw - 2.0 * FMath::RadiansToDegrees(std::atan2(X, W))));
	}
	if (SinPitchHalf > SingularityThreshold)
	{
		return FRotator(90.0, Yaw, FRotator::NormalizeAxis(Yaw - 2.0 * FMath::RadiansToDegrees(std::atan2(X, W))));
	}
	const double Pitch = FMath::RadiansToDegrees(std::atan2(2.0 * SinPitchHalf, std::sqrt(YawX * YawX + YawY * YawY)));
	const double Roll = FMath::RadiansToDegrees(std::atan2(-2.0 * (W * X + Y * Z), 1.0 - 2.0 * (X * X + Y * Y)));
	return FRotator(Pitch, Yaw, Roll);
}

FVector FQuat::Euler() const
{
	return Rotator().Euler();
}

FQuat FQuat::MakeFromEuler(const FVector& Euler)
{
	return FQuat(FRotator::MakeFromEuler(Euler));
}

FQuat FQuat::FindBetweenNormals(const FVector& A, const FVector& B)
{
	// The quaternion of the half-way rotation: vector part A x B, scalar part 1 + A . B.
	const double W = 1.0 + (A | B);
	FQuat Result;
	if (W >= 1.e-6)
	{
		Result = FQuat(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X, W);
	}
	else
	{
		// Opposite vectors: a half turn about any axis perpendicular to A.
		Result = std::fabs(A.X) > std::fabs(A.Y) ? FQuat(-A.Z, 0.0, A.X, 0.0) : FQuat(0.0, -A.Z, A.Y, 0.0);
	}
	Result.Normalize();
	return Result;
}

FQuat FQuat::Slerp(const FQuat& A, const FQuat& B, double Alpha)
{
	const double RawCosom = A | B;
	const double Cosom = std::fabs(RawCosom);
	double Scale0;
	double Scale1;
	if (Cosom < 0.9999)
	{
		const double Omega = std::acos(Cosom);
		const double InvSin = 1.0 / std::sin(Omega);
		Scale0 = std::sin((1.0 - Alpha) * Omega) * InvSin;
		Scale1 = std::sin(Alpha * Omega) * InvSin;
	}
	else
	{
		Scale0 = 1.0 - Alpha;
		Scale1 = Alpha;
	}
	if (RawCosom < 0.0)
	{
		Scale1 = -Scale1;
	}
	return (A * Scale0 + B * Scale1).GetNormalized();
}

/*
 * Turns pitch, yaw and roll in degrees into directions and matrices, and turns direction vectors
 * back into angles or a quaternion. Rotating a vector goes through a matrix built for that call,
 * while inversion goes through a quaternion. The scaled and inverse matrices are derived from the
 * plain rotation matrix.
 */
#include "Math/Rotator.h"

#include "Math/Quat.h"
#include "Math/RotationMatrix.h"
#include "Math/Vector.h"

namespace
{
// Sine and cosine of an angle in degrees, reduced by whole turns first.
void SinCosDegrees(double& OutSin, double& OutCos, double Degrees)
{
	// fmod keeps the sign, so -450 becomes -90.
	const double Radians = FMath::DegreesToRadians(std::fmod(Degrees, 360.0));
	OutSin = std::sin(Radians);
	OutCos = std::cos(Radians);
}
}

FRotator::FRotator(const FQuat& Quat)
{
	*this = Quat.Rotator();
}

// Roll is left out because it turns about this very axis; the result equals the first row of the
// rotation matrix.
FVector FRotator::Vector() const
{
	double SP, CP, SY, CY;
	SinCosDegrees(SP, CP, Pitch);
	SinCosDegrees(SY, CY, Yaw);
	return FVector(CP * CY, CP * SY, SP);
}

FVector FRotator::RotateVector(const FVector& V) const
{
	return FVector(FRotationMatrix(*this).TransformVector(V));
}

FVector FRotator::UnrotateVector(const FVector& V) const
{
	// The transpose of a pure rotation is its inverse.
	return FVector(FRotationMatrix(*this).GetTransposed().TransformVector(V));
}

FRotator FRotator::GetInverse() const
{
	// Negating the three angles would not undo the rotation, because they are applied in a fixed
	// order.
	return Quaternion().Inverse().Rotator();
}

// Length does not matter: (1, 1, 0) gives yaw 45 and (0, 0, 5) gives pitch 90. A direction says
// nothing about roll, so roll is 0, and a zero vector gives zero angles.
FRotator FVector::ToOrientationRotator() const
{
	return FRotator(FMath::RadiansToDegrees(std::atan2(Z, std::sqrt(X * X + Y * Y))), FMath::RadiansToDegrees(std::atan2(Y, X)),
		0.0);
}

FRotator FVector::Rotation() const
{
	return ToOrientationRotator();
}

// Same half-angle products as the FQuat constructor from a rotator with roll 0, without the trip
// through degrees.
FQuat FVector::ToOrientationQuat() const
{
	const double YawRad = std::atan2(Y, X);
	const double PitchRad = std::atan2(Z, std::sqrt(X * X + Y * Y));
	const double SP = std::sin(PitchRad * 0.5);
	const double CP = std::cos(PitchRad * 0.5);
	const double SY = std::sin(YawRad * 0.5);
	const double CY = std::cos(YawRad * 0.5);
	return FQuat(SP * SY, -SP * CY, CP * SY, CP * CY);
}

FRotationTranslationMatrix::FRotationTranslationMatrix(const FRotator& Rot, const FVector& Origin)
{
	double SP, CP, SY, CY, SR, CR;
	SinCosDegrees(SP, CP, Rot.Pitch);
	SinCosDegrees(SY, CY, Rot.Yaw);
	SinCosDegrees(SR, CR, Rot.Roll);

	M[0][0] = CP * CY;
	M[0][1] = CP * SY;
	M[0][2] = SP;
	M[0][3] = 0.0;

	M[1][0] = SR * SP * CY - CR * SY;
	M[1][1] = SR * SP * SY + CR * CY;
	M[1][2] = -SR * CP;
	M[1][3] = 0.0;

	M[2][0] = -(CR * SP * CY + SR * SY);
	M[2][1] = CY * SR - CR * SP * SY;
	M[2][2] = CR * CP;
	M[2][3] = 0.0;

	M[3][0] = Origin.X;
	M[3][1] = Origin.Y;
	M[3][2] = Origin.Z;
	M[3][3] = 1.0;
}

FScaleRotationTranslationMatrix::FScaleRotationTranslationMatrix(const FVector& Scale, const FRotator& Rot, const FVector& Origin)
{
	const FRotationTranslationMatrix Rotation(Rot, Origin);
	*static_cast<FMatrix*>(this) = Rotation;
	// Scaling whole rows applies the scale along the local axes, before the rotation; row 3, the
	// translation, is left alone.
	for (int32 Col = 0; Col < 3; ++Col)
	{
		M[0][Col] *= Scale.X;
		M[1][Col] *= Scale.Y;
		M[2][Col] *= Scale.Z;
	}
}

FInverseRotationMatrix::FInverseRotationMatrix(const FRotator& Rot)
{
	*static_cast<FMatrix*>(this) = FRotationMatrix(Rot).GetTransposed();
}

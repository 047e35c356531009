/*
 * Converts a transform between its separate translation, rotation and scale and a single 4x4
 * matrix, and reads out its axes or a text form.
 */
#include "Math/Transform.h"

#include "Math/RotationMatrix.h"

FMatrix FTransform::ToMatrixWithScale() const
{
	FMatrix Result = FQuatRotationTranslationMatrix(Rotation, Translation);
	for (int32 Col = 0; Col < 3; ++Col)
	{
		Result.M[0][Col] *= Scale3D.X;
		Result.M[1][Col] *= Scale3D.Y;
		Result.M[2][Col] *= Scale3D.Z;
	}
	return Result;
}

FMatrix FTransform::ToMatrixNoScale() const
{
	return FQuatRotationTranslationMatrix(Rotation, Translation);
}

void FTransform::SetFromMatrix(const FMatrix& InMatrix)
{
	FMatrix M = InMatrix;
	// Read the scale before the next line strips it from the rows.
	Scale3D = M.GetScaleVector();
	M.RemoveScaling();
	// A mirroring matrix: fold the reflection into the X scale so the rest is a rotation.
	if (InMatrix.RotDeterminant() < 0.0)
	{
		// A quaternion cannot hold a reflection. For rows (-2, 0, 0), (0, 3, 0), (0, 0, 4) the
		// scale becomes (-2, 3, 4) and the rotation left over is the identity.
		Scale3D.X = -Scale3D.X;
		M.SetAxis(0, -M.GetScaledAxis(EAxis::X));
	}
	// The conversion expects unit axes, hence the scale removal first.
	Rotation = FQuat(M).GetNormalized();
	Translation = InMatrix.GetOrigin();
}

FVector FTransform::GetUnitAxis(EAxis::Type Axis) const
{
	switch (Axis)
	{
	case EAxis::X: return Rotation.GetAxisX();
	case EAxis::Y: return Rotation.GetAxisY();
	case EAxis::Z: return Rotation.GetAxisZ();
	default: return FVector::ZeroVector;
	}
}

FVector FTransform::GetScaledAxis(EAxis::Type Axis) const
{
	switch (Axis)
	{
	case EAxis::X: return Rotation.GetAxisX() * Scale3D.X;
	case EAxis::Y: return Rotation.GetAxisY() * Scale3D.Y;
	case EAxis::Z: return Rotation.GetAxisZ() * Scale3D.Z;
	default: return FVector::ZeroVector;
	}
}

FString FTransform::ToString() const
{
	// Order is translation, then pitch, yaw and roll in degrees, then scale, each to six decimals.
	const FRotator R = Rotator();
	return FString::Printf(TEXT("%f,%f,%f|%f,%f,%f|%f,%f,%f"), Translation.X, Translation.Y, Translation.Z, R.Pitch, R.Yaw,
		R.Roll, Scale3D.X, Scale3D.Y, Scale3D.Z);
}

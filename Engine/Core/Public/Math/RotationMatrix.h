#pragma once

#include "CoreTypes.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

// Rotation and origin. With SP, CP, SY, CY, SR, CR the sines and cosines of Pitch, Yaw, Roll:
//   X = (CP CY, CP SY, SP)
//   Y = (SR SP CY - CR SY, SR SP SY + CR CY, -SR CP)
//   Z = (-(CR SP CY + SR SY), CY SR - CR SP SY, CR CP)
struct FRotationTranslationMatrix : FMatrix
{
	FRotationTranslationMatrix(const FRotator& Rot, const FVector& Origin);
	static FMatrix Make(const FRotator& Rot, const FVector& Origin) { return FRotationTranslationMatrix(Rot, Origin); }
};

// The rotation matrix of a rotator (axes in rows, no translation).
struct FRotationMatrix : FRotationTranslationMatrix
{
	explicit FRotationMatrix(const FRotator& Rot) : FRotationTranslationMatrix(Rot, FVector::ZeroVector) {}

	static FMatrix Make(const FRotator& Rot) { return FRotationMatrix(Rot); }
	static FMatrix Make(const FQuat& Rot);

	// A rotation from one or two axes. The first axis is kept (normalised); the second only
	// picks the plane, and is replaced by a fallback when parallel to the first.
	static FMatrix MakeFromX(const FVector& XAxis);
	static FMatrix MakeFromY(const FVector& YAxis);
	static FMatrix MakeFromZ(const FVector& ZAxis);
	static FMatrix MakeFromXY(const FVector& XAxis, const FVector& YAxis);
	static FMatrix MakeFromXZ(const FVector& XAxis, const FVector& ZAxis);
	static FMatrix MakeFromYX(const FVector& YAxis, const FVector& XAxis);
	static FMatrix MakeFromYZ(const FVector& YAxis, const FVector& ZAxis);
	static FMatrix MakeFromZX(const FVector& ZAxis, const FVector& XAxis);
	static FMatrix MakeFromZY(const FVector& ZAxis, const FVector& YAxis);
};

// The matrix of a quaternion and an origin.
struct FQuatRotationTranslationMatrix : FMatrix
{
	FQuatRotationTranslationMatrix(const FQuat& Q, const FVector& Origin);
	static FMatrix Make(const FQuat& Q, const FVector& Origin) { return FQuatRotationTranslationMatrix(Q, Origin); }
};

struct FQuatRotationMatrix : FQuatRotationTranslationMatrix
{
	explicit FQuatRotationMatrix(const FQuat& Q) : FQuatRotationTranslationMatrix(Q, FVector::ZeroVector) {}
	static FMatrix Make(const FQuat& Q) { return FQuatRotationMatrix(Q); }
};

// Scale, then rotate, then translate.
struct FScaleRotationTranslationMatrix : FMatrix
{
	FScaleRotationTranslationMatrix(const FVector& Scale, const FRotator& Rot, const FVector& Origin);
};

// The inverse (the transpose) of FRotationMatrix(Rot).
struct FInverseRotationMatrix : FMatrix
{
	explicit FInverseRotationMatrix(const FRotator& Rot);
};

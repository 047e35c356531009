/*
 * Builds 4x4 matrices whose first three rows are the X, Y and Z axes, from direction vectors or
 * from a quaternion and an origin. The axis makers normalise the first-named direction and keep
 * it; a second direction, passed through PickHint, only settles the turn about the first. Cross
 * products then supply the other two axes, with the operands ordered so that the hinted axis ends
 * up on the hint's side. These makers leave the translation at zero.
 */
#include "Math/RotationMatrix.h"

namespace
{
// A hint parallel (or nearly) to Axis is replaced by +Z, or by +X when Axis itself is vertical.
FVector PickHint(const FVector& Axis, const FVector& Hint)
{
	// Both vectors must be unit length for the dot product to be a cosine. The absolute value also
	// catches opposite vectors, whose cross product vanishes just the same.
	if (FMath::IsNearlyEqual(std::fabs(Axis | Hint), 1.0))
	{
		return std::fabs(Axis.Z) < (1.0 - UE_DOUBLE_KINDA_SMALL_NUMBER) ? FVector(0.0, 0.0, 1.0) : FVector(1.0, 0.0, 0.0);
	}
	return Hint;
}

// The one-axis makers have no caller's hint, so +Z is the reference; a nearly vertical axis needs
// +X, because its cross product with +Z would be close to zero.
FVector UpHint(const FVector& Axis)
{
	return std::fabs(Axis.Z) < (1.0 - UE_DOUBLE_KINDA_SMALL_NUMBER) ? FVector(0.0, 0.0, 1.0) : FVector(1.0, 0.0, 0.0);
}
}

// The axes satisfy X ^ Y = Z, Y ^ Z = X and Z ^ X = Y.

FMatrix FRotationMatrix::Make(const FQuat& Rot)
{
	return FQuatRotationMatrix(Rot);
}

FMatrix FRotationMatrix::MakeFromX(const FVector& XAxis)
{
	const FVector NewX = XAxis.GetSafeNormal();
	// The reference need not be perpendicular to NewX, so this product must be normalised; NewZ, a
	// product of two perpendicular unit vectors, has unit length already.
	const FVector NewY = (UpHint(NewX) ^ NewX).GetSafeNormal();
	const FVector NewZ = NewX ^ NewY;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromY(const FVector& YAxis)
{
	const FVector NewY = YAxis.GetSafeNormal();
	const FVector NewX = (NewY ^ UpHint(NewY)).GetSafeNormal();
	const FVector NewZ = NewX ^ NewY;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromZ(const FVector& ZAxis)
{
	const FVector NewZ = ZAxis.GetSafeNormal();
	const FVector NewX = (UpHint(NewZ) ^ NewZ).GetSafeNormal();
	const FVector NewY = NewZ ^ NewX;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromXY(const FVector& XAxis, const FVector& YAxis)
{
	const FVector NewX = XAxis.GetSafeNormal();
	const FVector Norm = PickHint(NewX, YAxis.GetSafeNormal());
	// For X (1, 0, 0) and Y (1, 1, 0) this gives Z (0, 0, 1), and the next line squares Y up to
	// (0, 1, 0).
	const FVector NewZ = (NewX ^ Norm).GetSafeNormal();
	const FVector NewY = NewZ ^ NewX;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromXZ(const FVector& XAxis, const FVector& ZAxis)
{
	const FVector NewX = XAxis.GetSafeNormal();
	const FVector Norm = PickHint(NewX, ZAxis.GetSafeNormal());
	// Swapped operands would flip Y and, through it, Z, leaving Z pointing away from the hint.
	const FVector NewY = (Norm ^ NewX).GetSafeNormal();
	const FVector NewZ = NewX ^ NewY;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromYX(const FVector& YAxis, const FVector& XAxis)
{
	const FVector NewY = YAxis.GetSafeNormal();
	const FVector Norm = PickHint(NewY, XAxis.GetSafeNormal());
	const FVector NewZ = (Norm ^ NewY).GetSafeNormal();
	const FVector NewX = NewY ^ NewZ;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromYZ(const FVector& YAxis, const FVector& ZAxis)
{
	const FVector NewY = YAxis.GetSafeNormal();
	const FVector Norm = PickHint(NewY, ZAxis.GetSafeNormal());
	const FVector NewX = (NewY ^ Norm).GetSafeNormal();
	const FVector NewZ = NewX ^ NewY;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromZX(const FVector& ZAxis, const FVector& XAxis)
{
	const FVector NewZ = ZAxis.GetSafeNormal();
	const FVector Norm = PickHint(NewZ, XAxis.GetSafeNormal());
	const FVector NewY = (NewZ ^ Norm).GetSafeNormal();
	const FVector NewX = NewY ^ NewZ;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromZY(const FVector& ZAxis, const FVector& YAxis)
{
	const FVector NewZ = ZAxis.GetSafeNormal();
	const FVector Norm = PickHint(NewZ, YAxis.GetSafeNormal());
	const FVector NewX = (Norm ^ NewZ).GetSafeNormal();
	const FVector NewY = NewZ ^ NewX;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

// Q must be unit length, since the diagonal terms rely on it. A quarter turn about Z, Q = (0, 0,
// 0.7071, 0.7071), makes ZZ2 and WZ2 both 1, so the X row becomes (0, 1, 0) and the Y row (-1, 0,
// 0).
FQuatRotationTranslationMatrix::FQuatRotationTranslationMatrix(const FQuat& Q, const FVector& Origin)
{
	const double X2 = Q.X + Q.X;
	const double Y2 = Q.Y + Q.Y;
	const double Z2 = Q.Z + Q.Z;
	const double XX2 = Q.X * X2;
	const double YY2 = Q.Y * Y2;
	const double ZZ2 = Q.Z * Z2;
	const double XY2 = Q.X * Y2;
	const double XZ2 = Q.X * Z2;
	const double YZ2 = Q.Y * Z2;
	const double WX2 = Q.W * X2;
	const double WY2 = Q.W * Y2;
	const double WZ2 = Q.W * Z2;

	M[0][0] = 1.0 - (YY2 + ZZ2);
	M[0][1] = XY2 + WZ2;
	M[0][2] = XZ2 - WY2;
	M[0][3] = 0.0;

	M[1][0] = XY2 - WZ2;
	M[1][1] = 1.0 - (XX2 + ZZ2);
	M[1][2] = YZ2 + WX2;
	M[1][3] = 0.0;

	M[2][0] = XZ2 + WY2;
	M[2][1] = YZ2 - WX2;
	M[2][2] = 1.0 - (XX2 + YY2);
	M[2][3] = 0.0;

	M[3][0] = Origin.X;
	M[3][1] = Origin.Y;
	M[3][2] = Origin.Z;
	M[3][3] = 1.0;
}

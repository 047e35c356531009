/*
 * Derives new boxes by intersection and by transforming corners. Invalid or disjoint input gives a
 * box built with ForceInit instead of one with meaningless bounds.
 */
#include "Math/Box.h"

#include "Math/Matrix.h"
#include "Math/Transform.h"

FBox FBox::Overlap(const FBox& Other) const
{
	if (!Intersect(Other))
	{
		return FBox(ForceInit);
	}
	return FBox(Min.ComponentMax(Other.Min), Max.ComponentMin(Other.Max));
}

FBox FBox::TransformBy(const FMatrix& M) const
{
	if (!IsValid)
	{
		return FBox(ForceInit);
	}
	FBox Result(ForceInit);
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		// A rotated box is no longer axis-aligned, so the result encloses all eight moved corners
		// and can be larger than the original.
		Result += FVector(M.TransformPosition(GetCorner(Corner)));
	}
	return Result;
}

FBox FBox::TransformBy(const FTransform& T) const
{
	return TransformBy(T.ToMatrixWithScale());
}

FBox FBox::InverseTransformBy(const FTransform& T) const
{
	if (!IsValid)
	{
		return FBox(ForceInit);
	}
	FBox Result(ForceInit);
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		Result += T.InverseTransformPosition(GetCorner(Corner));
	}
	return Result;
}

FString FBox::ToString() const
{
	return FString::Printf(TEXT("IsValid=%s, Min=(%s), Max=(%s)"), IsValid ? TEXT("true") : TEXT("false"), *Min.ToString(),
		*Max.ToString());
}

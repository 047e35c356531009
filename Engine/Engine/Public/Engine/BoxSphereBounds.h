#pragma once

#include "CoreMinimal.h"
#include "Math/Box.h"
#include "Math/Transform.h"
#include "Math/Vector.h"

// A box and a sphere around the same origin: the box's centre. Meshes and components report
// their extent with it.
struct FBoxSphereBounds
{
	FVector Origin = FVector::ZeroVector;
	FVector BoxExtent = FVector::ZeroVector;
	double SphereRadius = 0.0;

	constexpr FBoxSphereBounds() = default;
	explicit constexpr FBoxSphereBounds(EForceInit) {}
	constexpr FBoxSphereBounds(const FVector& InOrigin, const FVector& InBoxExtent, double InSphereRadius)
		: Origin(InOrigin), BoxExtent(InBoxExtent), SphereRadius(InSphereRadius)
	{
	}
	// The box's centre and half size; the sphere through its corners.
	explicit FBoxSphereBounds(const FBox& Box)
	{
		if (Box.IsValid)
		{
			Box.GetCenterAndExtents(Origin, BoxExtent);
			SphereRadius = BoxExtent.Size();
		}
	}
	// Tight around the points: the sphere is the farthest point from the box's centre.
	FBoxSphereBounds(const FVector* Points, int32 Count)
	{
		const FBox Box(Points, Count);
		if (!Box.IsValid)
		{
			return;
		}
		Box.GetCenterAndExtents(Origin, BoxExtent);
		double MaxDistSquared = 0.0;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			MaxDistSquared = FMath::Max(MaxDistSquared, FVector::DistSquared(Origin, Points[Index]));
		}
		SphereRadius = std::sqrt(MaxDistSquared);
	}

	FBox GetBox() const { return FBox(Origin - BoxExtent, Origin + BoxExtent); }
	FVector GetBoxExtrema(int32 Extrema) const { return Extrema ? Origin + BoxExtent : Origin - BoxExtent; }

	// The bounds of the transformed box (its eight corners); the radius grows by the largest scale.
	FBoxSphereBounds TransformBy(const FTransform& Transform) const
	{
		FBox Box(ForceInit);
		for (int32 Corner = 0; Corner < 8; ++Corner)
		{
			const FVector Point(Corner & 1 ? BoxExtent.X : -BoxExtent.X, Corner & 2 ? BoxExtent.Y : -BoxExtent.Y,
				Corner & 4 ? BoxExtent.Z : -BoxExtent.Z);
			Box += Transform.TransformPosition(Origin + Point);
		}
		FBoxSphereBounds Result(Box);
		Result.SphereRadius = FMath::Min(Result.SphereRadius, SphereRadius * Transform.GetMaximumAxisScale());
		return Result;
	}

	bool Equals(const FBoxSphereBounds& Other, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		return Origin.Equals(Other.Origin, Tolerance) && BoxExtent.Equals(Other.BoxExtent, Tolerance) &&
			std::fabs(SphereRadius - Other.SphereRadius) <= Tolerance;
	}
};

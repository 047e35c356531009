#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/Vector.h"

#include <ostream>

// An axis-aligned box. A box made from ForceInit (or by default) is invalid until a point or a
// valid box is added to it.
struct FBox
{
	FVector Min = FVector::ZeroVector;
	FVector Max = FVector::ZeroVector;
	uint8 IsValid = 0;

	constexpr FBox() = default;
	explicit constexpr FBox(EForceInit) {}
	constexpr FBox(const FVector& InMin, const FVector& InMax) : Min(InMin), Max(InMax), IsValid(1) {}
	// The box around the points; invalid when there are none.
	FBox(const FVector* Points, int32 Count)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			*this += Points[Index];
		}
	}
	explicit FBox(const TArray<FVector>& Points) : FBox(Points.GetData(), Points.Num()) {}

	static constexpr FBox BuildAABB(const FVector& Origin, const FVector& Extent) { return FBox(Origin - Extent, Origin + Extent); }

	// Exact comparison of the corners (the valid flag is not compared).
	constexpr bool operator==(const FBox& Other) const { return Min == Other.Min && Max == Other.Max; }
	constexpr bool operator!=(const FBox& Other) const { return !(*this == Other); }
	bool Equals(const FBox& Other, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		return Min.Equals(Other.Min, Tolerance) && Max.Equals(Other.Max, Tolerance);
	}

	// Grows the box to hold the point (an invalid box becomes the point).
	constexpr FBox& operator+=(const FVector& Point)
	{
		if (IsValid)
		{
			Min = Min.ComponentMin(Point);
			Max = Max.ComponentMax(Point);
		}
		else
		{
			Min = Point;
			Max = Point;
			IsValid = 1;
		}
		return *this;
	}
	constexpr FBox& operator+=(const FBox& Other)
	{
		if (IsValid && Other.IsValid)
		{
			Min = Min.ComponentMin(Other.Min);
			Max = Max.ComponentMax(Other.Max);
		}
		else if (Other.IsValid)
		{
			*this = Other;
		}
		return *this;
	}
	constexpr FBox operator+(const FVector& Point) const { return FBox(*this) += Point; }
	constexpr FBox operator+(const FBox& Other) const { return FBox(*this) += Other; }

	FVector& operator[](int32 Index)
	{
		check(Index == 0 || Index == 1);
		return Index == 0 ? Min : Max;
	}

	constexpr FVector GetCenter() const { return (Min + Max) * 0.5; }
	// Half the size.
	constexpr FVector GetExtent() const { return (Max - Min) * 0.5; }
	constexpr FVector GetSize() const { return Max - Min; }
	constexpr void GetCenterAndExtents(FVector& OutCenter, FVector& OutExtent) const
	{
		OutExtent = GetExtent();
		OutCenter = Min + OutExtent;
	}
	constexpr double GetVolume() const { return (Max.X - Min.X) * (Max.Y - Min.Y) * (Max.Z - Min.Z); }

	// Corner I (0 to 7): bit 0 picks Max.X, bit 1 Max.Y, bit 2 Max.Z.
	constexpr FVector GetCorner(int32 Index) const
	{
		return FVector((Index & 1) ? Max.X : Min.X, (Index & 2) ? Max.Y : Min.Y, (Index & 4) ? Max.Z : Min.Z);
	}

	constexpr FBox ExpandBy(double W) const { return FBox(Min - W, Max + W); }
	constexpr FBox ExpandBy(const FVector& V) const { return FBox(Min - V, Max + V); }
	constexpr FBox ExpandBy(const FVector& Neg, const FVector& Pos) const { return FBox(Min - Neg, Max + Pos); }
	constexpr FBox ShiftBy(const FVector& Offset) const { return FBox(Min + Offset, Max + Offset); }
	constexpr FBox MoveTo(const FVector& Destination) const
	{
		const FVector Offset = Destination - GetCenter();
		return FBox(Min + Offset, Max + Offset);
	}

	// Strictly inside (a point on a face is outside).
	constexpr bool IsInside(const FVector& In) const
	{
		return In.X > Min.X && In.X < Max.X && In.Y > Min.Y && In.Y < Max.Y && In.Z > Min.Z && In.Z < Max.Z;
	}
	constexpr bool IsInsideOrOn(const FVector& In) const
	{
		return In.X >= Min.X && In.X <= Max.X && In.Y >= Min.Y && In.Y <= Max.Y && In.Z >= Min.Z && In.Z <= Max.Z;
	}
	constexpr bool IsInside(const FBox& Other) const { return IsInside(Other.Min) && IsInside(Other.Max); }
	constexpr bool IsInsideXY(const FVector& In) const { return In.X > Min.X && In.X < Max.X && In.Y > Min.Y && In.Y < Max.Y; }

	// Touching counts as intersecting.
	constexpr bool Intersect(const FBox& Other) const
	{
		return !(Min.X > Other.Max.X || Other.Min.X > Max.X || Min.Y > Other.Max.Y || Other.Min.Y > Max.Y ||
			Min.Z > Other.Max.Z || Other.Min.Z > Max.Z);
	}
	// The common part; invalid when they do not meet.
	FBox Overlap(const FBox& Other) const;

	constexpr FVector GetClosestPointTo(const FVector& Point) const { return Point.ComponentMax(Min).ComponentMin(Max); }
	constexpr double ComputeSquaredDistanceToPoint(const FVector& Point) const { return FVector::DistSquared(Point, GetClosestPointTo(Point)); }

	// The axis-aligned box around the eight transformed corners; an invalid box stays invalid.
	FBox TransformBy(const FMatrix& M) const;
	// As TransformBy(T.ToMatrixWithScale()).
	FBox TransformBy(const FTransform& T) const;
	FBox InverseTransformBy(const FTransform& T) const;

	FString ToString() const;
};

inline std::ostream& operator<<(std::ostream& Stream, const FBox& Box)
{
	return Stream << "(Min=" << Box.Min << ", Max=" << Box.Max << (Box.IsValid ? ")" : ", invalid)");
}

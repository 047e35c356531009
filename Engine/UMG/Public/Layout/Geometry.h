#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"

// Where a widget was laid out: its size in Slate units, and where its top-left lies in viewport
// pixels with the pixels per Slate unit (the DPI scale). Render translations are included.
struct FGeometry
{
	FVector2D LocalSize = FVector2D(0.0, 0.0);
	FVector2D AbsolutePosition = FVector2D(0.0, 0.0);
	float Scale = 1.f;

	FGeometry() = default;
	FGeometry(const FVector2D& InLocalSize, const FVector2D& InAbsolutePosition, float InScale)
		: LocalSize(InLocalSize), AbsolutePosition(InAbsolutePosition), Scale(InScale)
	{
	}

	const FVector2D& GetLocalSize() const { return LocalSize; }
	FVector2D GetAbsolutePosition() const { return AbsolutePosition; }
	FVector2D GetAbsoluteSize() const { return LocalSize * Scale; }
	float GetAccumulatedLayoutTransformScale() const { return Scale; }

	FVector2D LocalToAbsolute(const FVector2D& LocalPoint) const { return AbsolutePosition + LocalPoint * Scale; }
	FVector2D AbsoluteToLocal(const FVector2D& AbsolutePoint) const
	{
		return Scale != 0.f ? (AbsolutePoint - AbsolutePosition) / Scale : FVector2D(0.0, 0.0);
	}
	// A child at Offset (Slate units, from this top-left) of ChildSize.
	FGeometry MakeChild(const FVector2D& Offset, const FVector2D& ChildSize) const
	{
		return FGeometry(ChildSize, LocalToAbsolute(Offset), Scale);
	}
	// Min inclusive, max exclusive, in pixels.
	bool IsUnderLocation(const FVector2D& AbsolutePoint) const
	{
		const FVector2D Max = AbsolutePosition + GetAbsoluteSize();
		return AbsolutePoint.X >= AbsolutePosition.X && AbsolutePoint.Y >= AbsolutePosition.Y && AbsolutePoint.X < Max.X && AbsolutePoint.Y < Max.Y;
	}
};

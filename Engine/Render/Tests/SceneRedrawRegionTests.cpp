#include "../Private/Rendering/SceneRedrawRegion.h"

#include <gtest/gtest.h>

namespace
{
FPixelRect Rect(int32 X0, int32 Y0, int32 X1, int32 Y1)
{
	return FPixelRect{FIntPoint(X0, Y0), FIntPoint(X1, Y1)};
}

int64 Covered(const TArray<FPixelRect>& Rects, int32 X, int32 Y)
{
	int64 Count = 0;
	for (const FPixelRect& R : Rects)
	{
		Count += X >= R.Min.X && X < R.Max.X && Y >= R.Min.Y && Y < R.Max.Y ? 1 : 0;
	}
	return Count;
}
} // namespace

// Redraw rectangles come out disjoint, covering every pixel they were given, and no more of them
// than asked for; empty ones go.
TEST(SceneRedrawRegion, MergedRectanglesAreDisjointAndCoverTheirInput)
{
	struct FCase
	{
		const char* Name;
		TArray<FPixelRect> Rects;
		int32 MaxRects;
		int32 Expected;
	};
	const FCase Cases[] = {
		{"apart", {Rect(0, 0, 10, 10), Rect(20, 0, 30, 10)}, 8, 2},
		{"overlapping", {Rect(0, 0, 10, 10), Rect(5, 5, 15, 15)}, 8, 1},
		{"touching edges stay apart", {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)}, 8, 2},
		{"a chain", {Rect(0, 0, 10, 10), Rect(8, 0, 18, 10), Rect(16, 0, 26, 10), Rect(40, 40, 50, 50)}, 8, 2},
		{"empty ones go", {Rect(0, 0, 0, 10), Rect(5, 5, 5, 5), Rect(1, 1, 2, 2)}, 8, 1},
		{"capped", {Rect(0, 0, 2, 2), Rect(10, 0, 12, 2), Rect(20, 0, 22, 2), Rect(100, 100, 102, 102)}, 2, 2},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<FPixelRect> Merged = Case.Rects;
		MergeRedrawRects(Merged, Case.MaxRects);
		EXPECT_EQ(Merged.Num(), Case.Expected);
		for (int32 A = 0; A < Merged.Num(); ++A)
		{
			EXPECT_FALSE(Merged[A].IsEmpty());
			for (int32 B = A + 1; B < Merged.Num(); ++B)
			{
				EXPECT_FALSE(Merged[A].Overlaps(Merged[B])) << A << " and " << B;
			}
		}
		for (const FPixelRect& In : Case.Rects)
		{
			for (int32 Y = In.Min.Y; Y < In.Max.Y; ++Y)
			{
				for (int32 X = In.Min.X; X < In.Max.X; ++X)
				{
					EXPECT_EQ(Covered(Merged, X, Y), 1) << X << ", " << Y;
				}
			}
		}
	}
}

// The pixels of a box on screen: the rectangle grows by its border and stays inside the target;
// a box reaching behind the eye takes the whole view.
TEST(SceneRedrawRegion, BoxesProjectToTheirPixels)
{
	FMinimalViewInfo Camera;
	Camera.Location = FVector(0.0, 700.0, 700.0);
	Camera.Rotation = FRotator(-45.0, -90.0, 0.0);
	Camera.FOV = 35.f;
	const FSceneView View = FSceneView::FromCamera(Camera, FIntPoint(640, 360));
	FNdcRect Near;
	ASSERT_TRUE(Near.AddBox(FBox(FVector(-10.0), FVector(10.0)), View.ViewProjectionMatrix));
	const FPixelRect Pixels = Near.ToPixels(View.ViewportSize, 2.0);
	FVector2D Centre;
	ASSERT_TRUE(View.ProjectToPixel(FVector::ZeroVector, Centre));
	// ProjectToPixel counts rows from the top; the rectangle from the bottom.
	EXPECT_LE(Pixels.Min.X, Centre.X);
	EXPECT_GE(Pixels.Max.X, Centre.X);
	EXPECT_LE(Pixels.Min.Y, 360.0 - Centre.Y);
	EXPECT_GE(Pixels.Max.Y, 360.0 - Centre.Y);
	EXPECT_LT(Pixels.Max.X - Pixels.Min.X, 100);

	FNdcRect Behind;
	EXPECT_FALSE(Behind.AddBox(FBox(FVector(-10.0, 600.0, 600.0), FVector(10.0, 800.0, 800.0)), View.ViewProjectionMatrix));
	const FPixelRect All = Behind.ToPixels(View.ViewportSize, 2.0);
	EXPECT_EQ(All.Min, FIntPoint(0, 0));
	EXPECT_EQ(All.Max, FIntPoint(640, 360));
}

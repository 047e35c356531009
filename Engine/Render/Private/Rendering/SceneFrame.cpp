/*
 * Works out which pixels a world box can cover and clears the per-frame record. AddBox projects
 * the corners into a growing rectangle, and ToPixels turns the result into a clamped pixel area.
 */
#include "SceneFrame.h"

#include <algorithm>
#include <cmath>

FVector GetBoxCorner(const FBox& Box, int32 Corner)
{
	return FVector((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y, (Corner & 4) ? Box.Max.Z : Box.Min.Z);
}

bool FNdcRect::AddBox(const FBox& Box, const FGLMatrix& ViewProjection)
{
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		const FVector4 Clip = ViewProjection.TransformPoint(GetBoxCorner(Box, Corner));
		// Dividing by a W near zero or below would give huge or mirrored coordinates.
		if (Clip.W <= 1e-6)
		{
			// Reaches behind the eye: the whole view.
			SetWhole();
			return false;
		}
		MinX = std::min(MinX, Clip.X / Clip.W);
		MaxX = std::max(MaxX, Clip.X / Clip.W);
		MinY = std::min(MinY, Clip.Y / Clip.W);
		MaxY = std::max(MaxY, Clip.Y / Clip.W);
	}
	return true;
}

FPixelRect FNdcRect::ToPixels(FIntPoint Size, double Border) const
{
	// An Ndc of 0.5 over 800 pixels gives 0.75 * 800 = 600.
	const auto ToPixel = [](double Ndc, int32 Extent) { return (std::clamp(Ndc, -1.0, 1.0) * 0.5 + 0.5) * Extent; };
	FPixelRect Rect;
	// Min rounds down and Max up, so partly covered pixels count. A box wholly off one side clamps
	// to that edge and leaves at most a strip Border wide.
	Rect.Min.X = std::max(static_cast<int32>(std::floor(ToPixel(MinX, Size.X) - Border)), 0);
	Rect.Min.Y = std::max(static_cast<int32>(std::floor(ToPixel(MinY, Size.Y) - Border)), 0);
	Rect.Max.X = std::min(static_cast<int32>(std::ceil(ToPixel(MaxX, Size.X) + Border)), Size.X);
	Rect.Max.Y = std::min(static_cast<int32>(std::ceil(ToPixel(MaxY, Size.Y) + Border)), Size.Y);
	return Rect;
}

void FSceneFrame::Reset(uint64 InNumber, const FSceneView& InView)
{
	Number = InNumber;
	View = InView;
	Shadow = FSceneShadowInfo();
	Primitives.Reset();
	Opaque.Reset();
	Translucent.Reset();
	bAnyCustomDepth = false;
	RedrawRects.Reset();
	OutputRects.Reset();
}

#pragma once

#include "SceneFrame.h"

struct FSceneLightingSettings;

// Where the main passes must draw this frame. The scene target keeps the last frame's image, so
// only the pixels that something changed need drawing again: each section has a key of what it
// looks like (its shape and place, its material, how it is drawn), and a section whose key came
// or went marks its screen rectangle, and for a shadow caster the ground its shadow can reach.
// A change of the view, the lighting or the shadow map's fit redraws everything.
class FSceneRedrawRegion
{
public:
	// The next frame draws everything.
	void Invalidate() { bValid = false; }

	// Compares Frame (its shadow map already made) with the frame before: sets each section's
	// ScreenRect, and fills the frame's RedrawRects with disjoint rectangles to redraw (none when
	// nothing changed; the whole target when everything or most of it did) and its OutputRects
	// with those grown by OutputGrowth pixels. PostKey tells the post settings apart: when they
	// change, the whole output is made again.
	void Update(FSceneFrame& Frame, const FSceneLightingSettings& Lighting, uint64 PostKey, int32 OutputGrowth);

	// Rectangles to redraw at most; more are merged.
	static constexpr int32 MaxRects = 8;

private:
	struct FItem
	{
		uint64 Key = 0;
		FPixelRect Rect;

		bool operator<(const FItem& Other) const { return Key < Other.Key; }
	};

	// What every pixel depends on: the view, the lighting and the shadow map's fit.
	uint64 MakeGlobalKey(const FSceneFrame& Frame, const FSceneLightingSettings& Lighting) const;
	void AddSection(const FSceneFrame& Frame, FSectionDraw& Section, const FVector& TowardsSun, double GroundZ, double ShadowMargin);

	bool bValid = false;
	uint64 LastGlobalKey = 0;
	uint64 LastPostKey = 0;
	// Sorted by key.
	TArray<FItem> LastItems;
	TArray<FItem> Items;
	TArray<FPixelRect> Changed;
};

// Merges overlapping rectangles until none overlap and at most MaxRects remain (the pair whose
// union grows the least goes first).
void MergeRedrawRects(TArray<FPixelRect>& Rects, int32 MaxRects);

/*
 * Works out which parts of the window differ from the previous frame, so that only those are drawn
 * again. Sections that are seen or cast a shadow become items with a content key and a screen
 * rectangle; the sorted items are compared with those of the last call, and an item whose key
 * changed marks both its old and its new place. A separate key over view, light and shadow
 * settings forces a whole redraw. The merged rectangles go to the scene passes, and a grown copy
 * to the post passes.
 */
#include "SceneRedrawRegion.h"

#include "Rendering/SceneRenderer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
uint64 FloatBits(float Value)
{
	uint32 Bits = 0;
	std::memcpy(&Bits, &Value, sizeof(Bits));
	return Bits;
}

uint64 CombineFloats(uint64 Key, const float* Values, int32 Count)
{
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Key = CombineSceneKey(Key, FloatBits(Values[Index]));
	}
	return Key;
}

uint64 CombineColor(uint64 Key, const FLinearColor& Color)
{
	const float Values[4] = {Color.R, Color.G, Color.B, Color.A};
	return CombineFloats(Key, Values, 4);
}

uint64 CombineVector(uint64 Key, const FVector& Vector)
{
	const float Values[3] = {static_cast<float>(Vector.X), static_cast<float>(Vector.Y), static_cast<float>(Vector.Z)};
	return CombineFloats(Key, Values, 3);
}

// Each material value that affects the picture has to take part, or changing it would leave old
// pixels on screen.
uint64 MaterialKey(const FSceneMaterialParams& Material)
{
	uint64 Key = CombineSceneKey(0x6d61746c, static_cast<uint64>(Material.ShadingModel));
	Key = CombineColor(Key, Material.Color);
	const float Values[7] = {Material.Emissive, Material.SoftSpec, Material.RimSheen, Material.Opacity, Material.FresnelStrength, Material.Intensity, Material.Width};
	return CombineFloats(Key, Values, 7);
}

// Max is exclusive, so rectangles that only share an edge, such as 0 to 10 and 10 to 20, do not
// overlap.
bool Overlap(const FPixelRect& A, const FPixelRect& B)
{
	return A.Min.X < B.Max.X && B.Min.X < A.Max.X && A.Min.Y < B.Max.Y && B.Min.Y < A.Max.Y;
}

FPixelRect Union(const FPixelRect& A, const FPixelRect& B)
{
	return FPixelRect{FIntPoint(std::min(A.Min.X, B.Min.X), std::min(A.Min.Y, B.Min.Y)), FIntPoint(std::max(A.Max.X, B.Max.X), std::max(A.Max.Y, B.Max.Y))};
}

int64 Area(const FPixelRect& Rect)
{
	// The empty test matters because two negative extents would multiply to a positive area. The
	// cast makes the product 64-bit.
	return Rect.IsEmpty() ? 0 : static_cast<int64>(Rect.Max.X - Rect.Min.X) * (Rect.Max.Y - Rect.Min.Y);
}

// The pixels Box covers on screen with a small border; the whole view when it cannot be told.
FPixelRect ScreenRectOf(const FBox& Box, const FSceneView& View)
{
	FNdcRect Ndc;
	if (!Box.IsValid || !Ndc.AddBox(Box, View.ViewProjectionMatrix))
	{
		Ndc.SetWhole();
	}
	return Ndc.ToPixels(View.ViewportSize, 2.0);
}
} // namespace

void MergeRedrawRects(TArray<FPixelRect>& Rects, int32 MaxRects)
{
	Rects.RemoveAll([](const FPixelRect& Rect) { return Rect.IsEmpty(); });
	// Overlapping rectangles become their union, until no two overlap.
	for (bool bMerged = true; bMerged;)
	{
		bMerged = false;
		// The scan starts over after each merge, since the larger rectangle can reach one already
		// compared. Each merge removes an entry, so the loop ends.
		for (int32 A = 0; A < Rects.Num() && !bMerged; ++A)
		{
			for (int32 B = A + 1; B < Rects.Num(); ++B)
			{
				if (Overlap(Rects[A], Rects[B]))
				{
					Rects[A] = Union(Rects[A], Rects[B]);
					Rects.RemoveAt(B);
					bMerged = true;
					break;
				}
			}
		}
	}
	// Then the cheapest pair while there are too many; a union may overlap others, which merge too.
	while (Rects.Num() > std::max(MaxRects, 1))
	{
		// A limit below 1 counts as 1, so at least two entries exist here and the starting pair is
		// valid.
		int32 BestA = 0;
		int32 BestB = 1;
		int64 BestGrowth = std::numeric_limits<int64>::max();
		for (int32 A = 0; A < Rects.Num(); ++A)
		{
			for (int32 B = A + 1; B < Rects.Num(); ++B)
			{
				// Growth is the number of extra pixels a union would redraw: two 10 by 10 squares
				// with a gap of 10 between them span 300 pixels, 100 more than their own 200.
				const int64 Growth = Area(Union(Rects[A], Rects[B])) - Area(Rects[A]) - Area(Rects[B]);
				if (Growth < BestGrowth)
				{
					BestGrowth = Growth;
					BestA = A;
					BestB = B;
				}
			}
		}
		FPixelRect Merged = Union(Rects[BestA], Rects[BestB]);
		// BestB is the higher index and goes first; removing BestA first would shift it.
		Rects.RemoveAt(BestB);
		Rects.RemoveAt(BestA);
		// Walking backwards keeps the indices still to visit valid after a removal.
		for (int32 Index = Rects.Num() - 1; Index >= 0; --Index)
		{
			if (Overlap(Rects[Index], Merged))
			{
				Merged = Union(Merged, Rects[Index]);
				Rects.RemoveAt(Index);
			}
		}
		Rects.Add(Merged);
	}
}

// Holds what can change pixels anywhere in the view. A difference here costs a whole redraw, so
// data of single primitives belongs in the item keys instead. The contents of the shadow map are
// not hashed; AddSection covers changed casters through the reach of their shadows.
uint64 FSceneRedrawRegion::MakeGlobalKey(const FSceneFrame& Frame, const FSceneLightingSettings& Lighting) const
{
	const FSceneView& View = Frame.View;
	uint64 Key = CombineSceneKey(static_cast<uint64>(View.ViewportSize.X), static_cast<uint64>(View.ViewportSize.Y));
	Key = CombineFloats(Key, View.ViewProjectionMatrix.GetData(), 16);
	Key = CombineVector(Key, View.Origin);
	Key = CombineVector(Key, Lighting.SunDirection);
	Key = CombineColor(Key, Lighting.SunColor);
	Key = CombineColor(Key, Lighting.SkyColor);
	Key = CombineColor(Key, Lighting.GroundColor);
	Key = CombineColor(Key, Lighting.BackgroundColor);
	const FSceneShadowInfo& Shadow = Frame.Shadow;
	Key = CombineSceneKey(Key, Shadow.bEnabled ? 1 : 0);
	Key = CombineFloats(Key, Shadow.Matrix.GetData(), 16);
	const float ShadowValues[2] = {Shadow.Texel, Shadow.NormalOffset};
	return CombineFloats(Key, ShadowValues, 2);
}

void FSceneRedrawRegion::AddSection(const FSceneFrame& Frame, FSectionDraw& Section, const FVector& TowardsSun, double GroundZ, double ShadowMargin)
{
	const FPrimitiveDraw& Primitive = Frame.Primitives[Section.Primitive];
	// The opaque pass tests this rectangle against each redraw rectangle, so Update has to run
	// before that pass.
	Section.ScreenRect = ScreenRectOf(Primitive.WorldBounds, Frame.View);
	const bool bCaster = Primitive.bCastShadow && Frame.Shadow.bEnabled && !Section.Material.IsTranslucent();
	// Silhouettes for the outline show whether or not the primitive is drawn.
	const bool bSeen = Primitive.bMainPass || Primitive.bCustomDepth;
	if (!bSeen && !bCaster)
	{
		return;
	}
	FItem Item;
	// The roles are separate bits, so that switching one changes the key even if shape and
	// material stay the same: main pass with custom depth gives 5.
	Item.Key = CombineSceneKey(CombineSceneKey(Section.ShapeKey, MaterialKey(Section.Material)),
		(Primitive.bMainPass ? 1u : 0u) | (bCaster ? 2u : 0u) | (Primitive.bCustomDepth ? 4u : 0u));
	// A caster that is not seen itself starts out empty and adds only the reach of its shadow.
	Item.Rect = bSeen ? Section.ScreenRect : FPixelRect();
	if (bCaster)
	{
		// The ground the shadow can reach: the box slid along the sunlight down to the lowest
		// thing drawn, grown by the shadow filter's reach.
		FPixelRect Reach;
		const FBox& Box = Primitive.WorldBounds;
		// With the sun near the horizon the division by Z below would give huge distances, so the
		// whole view is taken instead.
		if (!Box.IsValid || TowardsSun.Z < 0.05)
		{
			Reach = FPixelRect{FIntPoint(0, 0), Frame.View.ViewportSize};
		}
		else
		{
			// A box top 300 above the lowest ground with a sun Z of 0.6 travels 500 units along
			// the light.
			const double Travel = std::max(Box.Max.Z - GroundZ, 0.0) / TowardsSun.Z;
			FBox Shadow = Box;
			// The box around both ends of the slide also encloses everything between them.
			Shadow += Box.ShiftBy(-TowardsSun * Travel);
			Reach = ScreenRectOf(Shadow.ExpandBy(ShadowMargin), Frame.View);
		}
		Item.Rect = Item.Rect.IsEmpty() ? Reach : Union(Item.Rect, Reach);
	}
	Items.Add(Item);
}

void FSceneRedrawRegion::Update(FSceneFrame& Frame, const FSceneLightingSettings& Lighting, uint64 PostKey, int32 OutputGrowth)
{
	TArray<FPixelRect>& OutRects = Frame.RedrawRects;
	const FVector TowardsSun = Lighting.SunDirection.GetSafeNormal();
	// Keeps this start value only if no primitive has valid bounds, and then AddSection does not
	// use it.
	double GroundZ = std::numeric_limits<double>::max();
	for (const FPrimitiveDraw& Primitive : Frame.Primitives)
	{
		if (Primitive.WorldBounds.IsValid)
		{
			GroundZ = std::min(GroundZ, Primitive.WorldBounds.Min.Z);
		}
	}
	// A few shadow-map texels in world units: the filter's taps and the normal offset.
	const double ShadowMargin = static_cast<double>(Frame.Shadow.NormalOffset) * 4.0 + 1.0;
	Items.Reset();
	for (TArray<FSectionDraw>* List : {&Frame.Opaque, &Frame.Translucent})
	{
		for (FSectionDraw& Section : *List)
		{
			AddSection(Frame, Section, TowardsSun, GroundZ, ShadowMargin);
		}
	}
	// The comparison below walks both lists in ascending key order; LastItems was sorted by the
	// call that built it.
	std::sort(Items.begin(), Items.end());

	const FPixelRect Whole{FIntPoint(0, 0), Frame.View.ViewportSize};
	const uint64 GlobalKey = MakeGlobalKey(Frame, Lighting);
	OutRects.Reset();
	if (!bValid || GlobalKey != LastGlobalKey)
	{
		OutRects.Add(Whole);
	}
	else
	{
		// Items in one list and not the other (as many times as they are more often there).
		Changed.Reset();
		int32 Old = 0;
		int32 New = 0;
		// With old keys 3, 5, 5 and new keys 5, 7, one 5 is paired off, and the rectangles of 3,
		// the second 5 and 7 are marked as changed.
		while (Old < LastItems.Num() || New < Items.Num())
		{
			if (New >= Items.Num() || (Old < LastItems.Num() && LastItems[Old].Key < Items[New].Key))
			{
				Changed.Add(LastItems[Old++].Rect);
			}
			else if (Old >= LastItems.Num() || Items[New].Key < LastItems[Old].Key)
			{
				Changed.Add(Items[New++].Rect);
			}
			else
			{
				// Paired items count as unchanged without a look at their rectangles, so whatever
				// alters an item's pixels must alter its key or the global key.
				++Old;
				++New;
			}
		}
		// If nothing changed the list stays empty, and the opaque pass then clears and draws
		// nothing.
		MergeRedrawRects(Changed, MaxRects);
		int64 ChangedArea = 0;
		for (const FPixelRect& Rect : Changed)
		{
			ChangedArea += Area(Rect);
		}
		// Mostly changed: one rectangle for all of it.
		if (ChangedArea * 10 > Area(Whole) * 6)
		{
			// The limit is 60 percent in whole numbers: of 1000 pixels, 601 changed redraw
			// everything and 600 do not.
			OutRects.Add(Whole);
		}
		else
		{
			OutRects = Changed;
		}
	}
	// What the post passes redo: the same, grown; all of it after a change of their settings.
	Frame.OutputRects.Reset();
	// A change of post settings alone redoes the whole output while the scene rectangles stay
	// small.
	if (!bValid || PostKey != LastPostKey || Frame.IsWholeRedraw())
	{
		Frame.OutputRects.Add(Whole);
	}
	else
	{
		for (const FPixelRect& Rect : OutRects)
		{
			// Growing is clamped to the view: with a growth of 8, a span from 4 to 20 becomes 0 to
			// 28.
			Frame.OutputRects.Add(FPixelRect{FIntPoint(std::max(Rect.Min.X - OutputGrowth, 0), std::max(Rect.Min.Y - OutputGrowth, 0)),
				FIntPoint(std::min(Rect.Max.X + OutputGrowth, Whole.Max.X), std::min(Rect.Max.Y + OutputGrowth, Whole.Max.Y))});
		}
		// Rectangles that were apart can overlap once grown, so they are merged again.
		MergeRedrawRects(Frame.OutputRects, MaxRects);
		int64 OutputArea = 0;
		for (const FPixelRect& Rect : Frame.OutputRects)
		{
			OutputArea += Area(Rect);
		}
		if (OutputArea * 10 > Area(Whole) * 7)
		{
			Frame.OutputRects.Reset();
			Frame.OutputRects.Add(Whole);
		}
	}
	// This frame's sorted items become the reference for the next call, and the old array is reset
	// and refilled there.
	std::swap(Items, LastItems);
	LastGlobalKey = GlobalKey;
	LastPostKey = PostKey;
	// The saved state now describes this frame as if it were on screen, so its rectangles have to
	// be drawn before the next Update, or their changes are lost.
	bValid = true;
}

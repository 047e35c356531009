#pragma once

#include "CoreMinimal.h"
#include "Layout/Geometry.h"
#include "Math/IntPoint.h"
#include "UObject/ObjectPtr.h"

class FCanvas;
class UWidget;

// The DPI scale of a viewport: its shortest side on the engine's curve, 1 at 1080 lines.
float GetDPIScaleForViewportSize(FIntPoint ViewportSize);

// One widget a pointer can hit, in paint order.
struct FSlateHitTestEntry
{
	TWeakObjectPtr<UWidget> Widget;
	FVector2D Min = FVector2D(0.0, 0.0);	// pixels, min inclusive
	FVector2D Max = FVector2D(0.0, 0.0);	// max exclusive
};

// What the arrange pass carries down: the clip in pixels and whether widgets below can be hit.
struct FSlateArrangeContext
{
	TArray<FSlateHitTestEntry>* HitTestGrid = nullptr;
	bool bClip = false;
	FVector2D ClipMin = FVector2D(0.0, 0.0);
	FVector2D ClipMax = FVector2D(0.0, 0.0);
	bool bHitTestable = true;
	// Set by wrapping text arranged at another width than it was measured at.
	bool bNeedsAnotherPass = false;
	float LayoutScale = 1.f;
};

// What the paint pass carries down.
struct FSlatePaintContext
{
	FCanvas* Canvas = nullptr;
	float Opacity = 1.f;
	// The clip of the widget being painted (from its layout).
	bool bClip = false;
	FVector2D ClipMin = FVector2D(0.0, 0.0);
	FVector2D ClipMax = FVector2D(0.0, 0.0);
};

// Lays a widget and its subtree out in Geometry: the prepass, then arrangement, again while
// wrapping text settles (a few passes at most). Hit-test entries go to HitTestGrid when given.
void LayoutWidget(UWidget& Widget, const FGeometry& Geometry, TArray<FSlateHitTestEntry>* HitTestGrid = nullptr);
// Paints what the last layout placed into Canvas.
void PaintWidgetTree(const UWidget& Widget, FCanvas& Canvas);
// The top-most entry under Position (pixels), or null.
UWidget* HitTestWidgets(const TArray<FSlateHitTestEntry>& HitTestGrid, const FVector2D& Position);

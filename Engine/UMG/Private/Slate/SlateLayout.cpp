/*
 * Runs layout, paint and hit testing for a widget tree from its root, and picks the viewport's DPI
 * scale. LayoutWidget fills a grid that HitTestWidgets later searches from the end, where the
 * top-most widgets are. PaintWidgetTree draws cached geometry, so a layout has to come first.
 */
#include "Slate/SlateLayout.h"

#include "Components/Widget.h"

namespace
{
// The DPI curve: viewport shortest side in pixels to the scale, clamped at both ends.
struct FDPICurvePoint
{
	float ShortestSide;
	float Scale;
};
constexpr FDPICurvePoint DPICurve[] = {{480.f, 0.444f}, {720.f, 0.666f}, {1080.f, 1.f}, {8640.f, 8.f}};

// Wrapping text settles within this many passes.
constexpr int32 MaxLayoutPasses = 4;
} // namespace

float GetDPIScaleForViewportSize(FIntPoint ViewportSize)
{
	const float Side = static_cast<float>(FMath::Min(ViewportSize.X, ViewportSize.Y));
	constexpr int32 NumPoints = static_cast<int32>(sizeof(DPICurve) / sizeof(DPICurve[0]));
	// Empty viewports end here too, so the scale is above zero and callers can divide by it.
	if (Side <= DPICurve[0].ShortestSide)
	{
		return DPICurve[0].Scale;
	}
	for (int32 Index = 1; Index < NumPoints; ++Index)
	{
		const FDPICurvePoint& A = DPICurve[Index - 1];
		const FDPICurvePoint& B = DPICurve[Index];
		if (Side <= B.ShortestSide)
		{
			// A side of 900 lies halfway from 720 to 1080, so the scale is 0.666 + 0.334 * 0.5 =
			// 0.833.
			const float T = (Side - A.ShortestSide) / (B.ShortestSide - A.ShortestSide);
			return A.Scale + (B.Scale - A.Scale) * T;
		}
	}
	return DPICurve[NumPoints - 1].Scale;
}

void LayoutWidget(UWidget& Widget, const FGeometry& Geometry, TArray<FSlateHitTestEntry>* HitTestGrid)
{
	const int32 FirstEntry = HitTestGrid ? HitTestGrid->Num() : 0;
	for (int32 Pass = 0; Pass < MaxLayoutPasses; ++Pass)
	{
		if (HitTestGrid)
		{
			// Drops what the last pass added for this widget and keeps the entries of widgets laid
			// out before it.
			HitTestGrid->SetNum(FirstEntry);
		}
		Widget.SlatePrepass(Geometry.Scale);
		FSlateArrangeContext Context;
		Context.HitTestGrid = HitTestGrid;
		Context.LayoutScale = Geometry.Scale;
		Widget.ArrangeWidget(Geometry, Context);
		if (!Context.bNeedsAnotherPass)
		{
			break;
		}
	}
}

void PaintWidgetTree(const UWidget& Widget, FCanvas& Canvas)
{
	FSlatePaintContext Context;
	Context.Canvas = &Canvas;
	Widget.PaintWidget(Context);
}

UWidget* HitTestWidgets(const TArray<FSlateHitTestEntry>& HitTestGrid, const FVector2D& Position)
{
	for (int32 Index = HitTestGrid.Num() - 1; Index >= 0; --Index)
	{
		const FSlateHitTestEntry& Entry = HitTestGrid[Index];
		// The far edges are left out, so of two boxes that share an edge just one is hit there.
		if (Position.X >= Entry.Min.X && Position.Y >= Entry.Min.Y && Position.X < Entry.Max.X && Position.Y < Entry.Max.Y)
		{
			// A widget that died since the layout is passed over, and the search goes on beneath
			// it.
			if (UWidget* Widget = Entry.Widget.Get(); Widget && !Widget->IsGarbage())
			{
				return Widget;
			}
		}
	}
	return nullptr;
}

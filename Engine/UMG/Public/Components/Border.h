/*
 * Declares a one-child panel that paints a brush behind its content. Padding and alignment are
 * kept on the border itself rather than in fields of its slot. The setters only store values, so a
 * change shows once layout and paint next read them.
 */
#pragma once

#include "Components/BorderSlot.h"
#include "Components/PanelWidget.h"
#include "Styling/SlateBrush.h"

// A brush drawn behind one child, with padding and the child's alignment. The default brush is a
// solid rectangle in the brush colour (white).
class UBorder : public UContentWidget
{
	DECLARE_CLASS(UBorder, UContentWidget)

public:
	// Replaces the whole brush but leaves BrushColor, which is stored apart from it, as it was.
	void SetBrush(const FSlateBrush& InBrush) { Background = InBrush; }
	const FSlateBrush& GetBrush() const { return Background; }
	void SetBrushColor(FLinearColor InBrushColor) { BrushColor = InBrushColor; }
	FLinearColor GetBrushColor() const { return BrushColor; }
	void SetPadding(FMargin InPadding) { Padding = InPadding; }
	FMargin GetPadding() const { return Padding; }
	void SetHorizontalAlignment(EHorizontalAlignment InHorizontalAlignment) { HorizontalAlignment = InHorizontalAlignment; }
	void SetVerticalAlignment(EVerticalAlignment InVerticalAlignment) { VerticalAlignment = InVerticalAlignment; }
	EHorizontalAlignment GetHorizontalAlignment() const { return HorizontalAlignment; }
	EVerticalAlignment GetVerticalAlignment() const { return VerticalAlignment; }

	FSlateBrush Background;
	FLinearColor BrushColor = FLinearColor::White;
	// 4 units left and right and 2 above and below, so 8 of width and 4 of height in all.
	FMargin Padding = FMargin(4.f, 2.f);
	EHorizontalAlignment HorizontalAlignment = HAlign_Fill;
	EVerticalAlignment VerticalAlignment = VAlign_Fill;

protected:
	UClass* GetSlotClass() const override;
	FVector2D ComputeDesiredSize(float LayoutScale) const override;
	void ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context) override;
	void OnPaint(FSlatePaintContext& Context, const FGeometry& Geometry) const override;
};

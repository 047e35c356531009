/*
 * Wraps a single child in padding and paints a background brush behind it. Padding and alignment
 * are read from the border; the slot's setters only forward to it, so either way of setting them
 * ends in the same fields.
 */
#include "Components/Border.h"

#include "Slate/SlatePainting.h"

IMPLEMENT_CLASS(UBorderSlot)
{
}

IMPLEMENT_CLASS(UBorder)
{
}

UBorder* UBorderSlot::GetBorder() const
{
	// Null while the slot is in no border, and the setters below then do nothing.
	return Cast<UBorder>(Parent.Get());
}

void UBorderSlot::SetPadding(FMargin InPadding)
{
	if (UBorder* Border = GetBorder())
	{
		Border->SetPadding(InPadding);
	}
}

void UBorderSlot::SetHorizontalAlignment(EHorizontalAlignment InHorizontalAlignment)
{
	if (UBorder* Border = GetBorder())
	{
		Border->SetHorizontalAlignment(InHorizontalAlignment);
	}
}

void UBorderSlot::SetVerticalAlignment(EVerticalAlignment InVerticalAlignment)
{
	if (UBorder* Border = GetBorder())
	{
		Border->SetVerticalAlignment(InVerticalAlignment);
	}
}

UClass* UBorder::GetSlotClass() const
{
	return UBorderSlot::StaticClass();
}

FVector2D UBorder::ComputeDesiredSize(float) const
{
	const UWidget* Content = GetContent();
	// Missing or collapsed content counts as zero, but the padding stays: 5 on each side still
	// asks for 10 by 10.
	const FVector2D Child = Content && Content->GetVisibility() != ESlateVisibility::Collapsed ? Content->GetDesiredSize() : FVector2D(0.0, 0.0);
	return Child + SanitizeMargin(Padding).GetDesiredSize();
}

void UBorder::ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context)
{
	if (UWidget* Content = GetContent())
	{
		const FSlateChildPlacement Placement = AlignChild(Geometry.LocalSize, Padding, Content->GetDesiredSize(), HorizontalAlignment, VerticalAlignment);
		Content->ArrangeWidget(Geometry.MakeChild(Placement.Offset, Placement.Size), Context);
	}
}

void UBorder::OnPaint(FSlatePaintContext& Context, const FGeometry& Geometry) const
{
	PaintBrush(Context, Geometry, Background, BrushColor, true);
}

/*
 * A panel for one piece of content that draws a disabled, pressed, hovered or normal brush behind
 * it. The state is not worked out here: the viewport widget layer writes bHovered and PressCount
 * as pointers move, and the getters combine them with the enabled state of the whole parent chain
 * on each call. Painting and arranging both ask these getters, so brush and padding agree.
 */
#include "Components/Button.h"

#include "Slate/SlatePainting.h"

IMPLEMENT_CLASS(UButtonSlot)
{
}

IMPLEMENT_CLASS(UButton)
{
}

UButtonSlot::UButtonSlot()
{
	Padding = FMargin(4.f, 2.f);
	HorizontalAlignment = HAlign_Center;
	VerticalAlignment = VAlign_Center;
}

UClass* UButton::GetSlotClass() const
{
	return UButtonSlot::StaticClass();
}

bool UButton::TakesPointerPress() const
{
	return IsEnabledInHierarchy() && IsVisible();
}

bool UButton::IsHovered() const
{
	return bHovered && IsEnabledInHierarchy();
}

bool UButton::IsPressed() const
{
	// A count, not a flag: with two fingers on the button, lifting one leaves it pressed.
	return PressCount > 0 && IsEnabledInHierarchy();
}

const FSlateBrush& UButton::GetCurrentBrush() const
{
	// The order matters: a button held by the mouse is also hovered, and pressed has to win.
	if (!IsEnabledInHierarchy())
	{
		return WidgetStyle.Disabled;
	}
	if (IsPressed())
	{
		return WidgetStyle.Pressed;
	}
	return IsHovered() ? WidgetStyle.Hovered : WidgetStyle.Normal;
}

FMargin UButton::GetContentPadding() const
{
	const UAlignedPanelSlot* Slot = Cast<UAlignedPanelSlot>(GetContentSlot());
	const FMargin SlotPadding = Slot ? SanitizeMargin(Slot->Padding) : FMargin();
	return SlotPadding + SanitizeMargin(IsPressed() ? WidgetStyle.PressedPadding : WidgetStyle.NormalPadding);
}

FVector2D UButton::ComputeDesiredSize(float) const
{
	const UAlignedPanelSlot* Slot = Cast<UAlignedPanelSlot>(GetContentSlot());
	const UWidget* Content = GetContent();
	// Collapsed content adds no size of its own, but its slot padding still counts.
	const FVector2D Child = Content && Content->GetVisibility() != ESlateVisibility::Collapsed ? Content->GetDesiredSize() : FVector2D(0.0, 0.0);
	const FMargin SlotPadding = Slot ? SanitizeMargin(Slot->Padding) : FMargin();
	// Measured with the normal padding even while pressed. GetContentPadding switches to the
	// pressed one, so a press shifts the content without changing the size the button asks its
	// parent for.
	return Child + SlotPadding.GetDesiredSize() + SanitizeMargin(WidgetStyle.NormalPadding).GetDesiredSize();
}

void UButton::ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context)
{
	const UAlignedPanelSlot* Slot = Cast<UAlignedPanelSlot>(GetContentSlot());
	if (UWidget* Content = GetContent(); Content && Slot)
	{
		const FSlateChildPlacement Placement =
			AlignChild(Geometry.LocalSize, GetContentPadding(), Content->GetDesiredSize(), Slot->HorizontalAlignment, Slot->VerticalAlignment);
		Content->ArrangeWidget(Geometry.MakeChild(Placement.Offset, Placement.Size), Context);
	}
}

void UButton::OnPaint(FSlatePaintContext& Context, const FGeometry& Geometry) const
{
	PaintBrush(Context, Geometry, GetCurrentBrush(), BackgroundColor, true);
}

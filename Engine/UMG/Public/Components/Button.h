#pragma once

#include "Components/ButtonSlot.h"
#include "Components/PanelWidget.h"
#include "Delegates/Delegate.h"
#include "Styling/SlateTypes.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnButtonClickedEvent);

// A clickable box around one child. A press on it and the release over it (mouse or finger) is a
// click, broadcast once on the release; a release elsewhere cancels. It draws its style's Normal,
// Hovered, Pressed or Disabled brush tinted by BackgroundColor, and pads its content by the slot's
// padding plus the style's NormalPadding (PressedPadding while held). A disabled button takes no
// pointer. No keyboard or gamepad focus: keys never activate it.
class UButton : public UContentWidget
{
	DECLARE_CLASS(UButton, UContentWidget)

public:
	void SetStyle(const FButtonStyle& InStyle) { WidgetStyle = InStyle; }
	const FButtonStyle& GetStyle() const { return WidgetStyle; }
	void SetBackgroundColor(FLinearColor InBackgroundColor) { BackgroundColor = InBackgroundColor; }
	FLinearColor GetBackgroundColor() const { return BackgroundColor; }
	void SetColorAndOpacity(FLinearColor InColorAndOpacity) { ColorAndOpacity = InColorAndOpacity; }
	void InitIsFocusable(bool bInIsFocusable) { bIsFocusable = bInIsFocusable; }
	bool GetIsFocusable() const { return bIsFocusable; }

	// A mouse is over it (and no other widget holds the mouse).
	bool IsHovered() const;
	// Held down by a pointer that is over it.
	bool IsPressed() const;
	// The brush drawn now.
	const FSlateBrush& GetCurrentBrush() const;

	FOnButtonClickedEvent OnClicked;

	FButtonStyle WidgetStyle;
	FLinearColor BackgroundColor = FLinearColor::White;
	FLinearColor ColorAndOpacity = FLinearColor::White;
	bool bIsFocusable = true;

	bool TakesPointerPress() const override;

	// Pointer state kept by the widget layer.
	int32 PressCount = 0;		// pointers holding it that are over it
	bool bHovered = false;		// the mouse is over it

protected:
	UClass* GetSlotClass() const override;
	FVector2D ComputeDesiredSize(float LayoutScale) const override;
	void ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context) override;
	void OnPaint(FSlatePaintContext& Context, const FGeometry& Geometry) const override;

private:
	FMargin GetContentPadding() const;
};

/*
 * Holds one brush and one foreground colour per button state, plus the content paddings for the
 * normal and pressed looks. The setters store a copy of their argument and return the style
 * itself, so calls can be chained before the style goes to a button.
 */
#pragma once

#include "Layout/Margin.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateColor.h"

// The look of a button in each of its states, and its content padding.
struct FButtonStyle
{
	FButtonStyle();

	FButtonStyle& SetNormal(const FSlateBrush& InBrush) { Normal = InBrush; return *this; }
	FButtonStyle& SetHovered(const FSlateBrush& InBrush) { Hovered = InBrush; return *this; }
	FButtonStyle& SetPressed(const FSlateBrush& InBrush) { Pressed = InBrush; return *this; }
	FButtonStyle& SetDisabled(const FSlateBrush& InBrush) { Disabled = InBrush; return *this; }
	FButtonStyle& SetNormalPadding(const FMargin& InPadding) { NormalPadding = InPadding; return *this; }
	FButtonStyle& SetPressedPadding(const FMargin& InPadding) { PressedPadding = InPadding; return *this; }

	FSlateBrush Normal;
	FSlateBrush Hovered;
	FSlateBrush Pressed;
	FSlateBrush Disabled;
	FMargin NormalPadding;
	FMargin PressedPadding;
	// The foreground colours have no setters; assign the fields directly.
	FSlateColor NormalForeground;
	FSlateColor HoveredForeground;
	FSlateColor PressedForeground;
	FSlateColor DisabledForeground;
};

#pragma once

#include "CoreMinimal.h"

enum EHorizontalAlignment : uint8
{
	HAlign_Fill,
	HAlign_Left,
	HAlign_Center,
	HAlign_Right
};

enum EVerticalAlignment : uint8
{
	VAlign_Fill,
	VAlign_Top,
	VAlign_Center,
	VAlign_Bottom
};

// Whether a widget is drawn, takes space and can be hit by a pointer.
enum class ESlateVisibility : uint8
{
	// Drawn, takes space, hit-testable.
	Visible,
	// Not drawn, takes no space.
	Collapsed,
	// Not drawn, takes its space.
	Hidden,
	// Drawn; neither it nor its children can be hit.
	HitTestInvisible,
	// Drawn; it cannot be hit, its children can.
	SelfHitTestInvisible
};

// Whether a widget clips what it and its children draw to its own bounds.
enum class EWidgetClipping : uint8
{
	// Clipped as the parent is.
	Inherit,
	// Clipped to the widget's bounds within the parent's clip.
	ClipToBounds,
	// Clipped to the widget's bounds alone.
	ClipToBoundsWithoutIntersecting,
	ClipToBoundsAlways,
	OnDemand
};

#pragma once

// Colours and brushes shared by the menu widget's builders.

#include "CoreMinimal.h"
#include "EchoFigure.h"
#include "Components/Widget.h"
#include "Styling/SlateBrush.h"

namespace EchoMenuStyle
{
// The linear colour of sRGB hex text, with its alpha replaced.
inline FLinearColor Hex(const TCHAR* HexText, float Alpha)
{
	FLinearColor Color = HexToLinearColor(HexText);
	Color.A = Alpha;
	return Color;
}

// Color's red, green and blue with Alpha.
inline FLinearColor WithAlpha(const FLinearColor& Color, float Alpha)
{
	return FLinearColor(Color.R, Color.G, Color.B, Alpha);
}

// The engine's rounded-box brush: Fill inside, an outline of Width in Outline, the same fixed
// radius on every corner (a radius past half the height gives a pill).
inline FSlateBrush RoundedBox(const FLinearColor& Fill, float Radius, const FLinearColor& Outline, float Width)
{
	FSlateBrush Brush;
	Brush.DrawAs = ESlateBrushDrawType::RoundedBox;
	Brush.ImageSize = FVector2D(0.0, 0.0);
	Brush.TintColor = FSlateColor(Fill);
	Brush.OutlineSettings.CornerRadii = FVector4(Radius, Radius, Radius, Radius);
	Brush.OutlineSettings.RoundingType = ESlateBrushRoundingType::FixedRadius;
	Brush.OutlineSettings.Color = FSlateColor(Outline);
	Brush.OutlineSettings.Width = Width;
	return Brush;
}

// The menus' accent blue, "7fe3ff".
inline FLinearColor Accent()
{
	return Hex(TEXT("7fe3ff"), 1.f);
}

inline void SetVisibilityIfAny(UWidget* Widget, ESlateVisibility Visibility)
{
	if (Widget)
	{
		Widget->SetVisibility(Visibility);
	}
}

// The typefaces of the default text font.
inline FName Bold()
{
	return FName(TEXT("Bold"));
}
inline FName Regular()
{
	return FName(TEXT("Regular"));
}
inline FName Italic()
{
	return FName(TEXT("Italic"));
}
} // namespace EchoMenuStyle

/*
 * Holds the out-of-line parts of the Slate style types: brush setup, font em size and a button's
 * default foreground colours.
 */
#include "Fonts/SlateFontInfo.h"
#include "Layout/Margin.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateTypes.h"

void FSlateBrush::SetResourceObject(UObject* InResourceObject)
{
	ResourceObject = InResourceObject;
}

FSlateBrush MakeNoDrawBrush()
{
	FSlateBrush Brush;
	Brush.DrawAs = ESlateBrushDrawType::NoDrawType;
	return Brush;
}

// A sanitized size of 24 gives 24 * 96 / 72 = 32 units.
float FSlateFontInfo::GetEmSize() const
{
	// Points at 96 DPI.
	return SanitizeSlateLength(Size) * 96.f / 72.f;
}

FButtonStyle::FButtonStyle()
{
	NormalForeground = FSlateColor(FLinearColor::White);
	HoveredForeground = FSlateColor(FLinearColor::White);
	PressedForeground = FSlateColor(FLinearColor::White);
	DisabledForeground = FSlateColor(FLinearColor(1.f, 1.f, 1.f, 0.5f));
}

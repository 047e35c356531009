#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateColor.h"

class UObject;

struct FFontOutlineSettings
{
	int32 OutlineSize = 0;
	FSlateColor OutlineColor = FSlateColor(FLinearColor::Black);
};

// A font of the engine's family: typeface ("Regular", "Bold", "Italic"), size in points at 96 DPI
// (so an em is Size * 4/3 Slate units) and letter spacing in thousandths of an em.
struct FSlateFontInfo
{
	const UObject* FontObject = nullptr;
	FName TypefaceFontName = FName(TEXT("Bold"));
	float Size = 24.f;
	int32 LetterSpacing = 0;
	FFontOutlineSettings OutlineSettings;
	float SkewAmount = 0.f;
	bool bForceMonospaced = false;
	float MonospacedWidth = 1.f;

	// Em height in Slate units.
	float GetEmSize() const;
};

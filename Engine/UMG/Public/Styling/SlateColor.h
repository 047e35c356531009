#pragma once

#include "Math/Color.h"

// A colour a widget is told to use (always a specified linear colour here).
struct FSlateColor
{
	FSlateColor() = default;
	FSlateColor(const FLinearColor& InColor) : SpecifiedColor(InColor) {}

	const FLinearColor& GetSpecifiedColor() const { return SpecifiedColor; }
	bool IsColorSpecified() const { return true; }
	static FSlateColor UseForeground() { return FSlateColor(FLinearColor::White); }

	bool operator==(const FSlateColor& Other) const { return SpecifiedColor == Other.SpecifiedColor; }

private:
	FLinearColor SpecifiedColor = FLinearColor::White;
};

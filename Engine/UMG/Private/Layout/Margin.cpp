/*
 * Turns negative, infinite and NaN lengths into zero, separately for each side of a margin.
 */
#include "Layout/Margin.h"

#include <cmath>

float SanitizeSlateLength(float Value)
{
	return std::isfinite(Value) && Value > 0.f ? Value : 0.f;
}

FMargin SanitizeMargin(const FMargin& Margin)
{
	return FMargin(SanitizeSlateLength(Margin.Left), SanitizeSlateLength(Margin.Top), SanitizeSlateLength(Margin.Right),
		SanitizeSlateLength(Margin.Bottom));
}

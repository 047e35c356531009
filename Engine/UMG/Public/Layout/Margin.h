#pragma once

#include "CoreMinimal.h"
#include "Math/Margin.h"

// A length that is negative or not a number counts as 0.
float SanitizeSlateLength(float Value);
// Each side that is negative or not a number becomes 0.
FMargin SanitizeMargin(const FMargin& Margin);

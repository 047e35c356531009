#pragma once

#include "CoreMinimal.h"
#include "Text/TextLayout.h"

class FFontCache;
class UFont;

struct FCanvasTextLayout
{
	TArray<FTextQuad> Glyphs;	// relative to the box's top-left
	FVector2D Size = FVector2D(0.0, 0.0);
	FFontCache* Cache = nullptr;
};

// The one layout both drawing and measuring canvas text go through: rasterised at the font's
// size times ScaleY, stretched by ScaleX / ScaleY across. Empty without a usable font.
FCanvasTextLayout LayoutCanvasText(const UFont* Font, const FString& Text, float ScaleX, float ScaleY);

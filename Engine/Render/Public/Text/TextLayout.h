#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"

class FFontCache;
class UFont;

enum class ETextJustify : uint8
{
	Left,
	Center,
	Right
};

struct FTextLayoutOptions
{
	float PixelSize = 16.f;		// em height in pixels
	int32 LetterSpacing = 0;	// thousandths of an em, between glyphs of a line
	float WrapWidth = 0.f;		// wrap at spaces beyond this width; 0 = no wrapping
	ETextJustify Justify = ETextJustify::Left;
};

// One drawn glyph: the screen rect relative to the text box's top-left, and where its coverage
// lies in the atlas (pixels, and as UVs for the atlas size at layout time).
struct FTextQuad
{
	FVector2D Min;
	FVector2D Max;
	int32 AtlasX = 0;
	int32 AtlasY = 0;
	int32 AtlasW = 0;
	int32 AtlasH = 0;
	FVector2D UVMin;
	FVector2D UVMax;
	uint32 GlyphIndex = 0;
};

struct FTextLine
{
	float X = 0.f;	// left after justification
	float Y = 0.f;	// top
	float Width = 0.f;
	// The UTF-16 range of the text drawn on the line; the spaces dropped at a wrap and the
	// "\r" and "\n" at its end lie outside it.
	int32 TextStart = 0;
	int32 TextEnd = 0;
};

struct FTextLayoutResult
{
	TArray<FTextQuad> Quads;
	TArray<FTextLine> Lines;
	// Widest line by the number of lines times the line height; (0, 0) for empty text.
	FVector2D Size;
};

namespace FTextLayout
{
	// Lays out UTF-16 text: surrogate pairs decoded (a lone one reads as U+FFFD), "\n" breaks
	// lines, "\r" ignored. HarfBuzz shapes each line, so the font's kerning and ligatures apply;
	// glyphs the face lacks are drawn as its .notdef. Empty result when the cache has no usable face.
	FTextLayoutResult Layout(FFontCache& Cache, const FString& Text, const FTextLayoutOptions& Options);
	// Exactly the size Layout gives.
	FVector2D MeasureText(FFontCache& Cache, const FString& Text, const FTextLayoutOptions& Options);

	// The canvas path: the font's size times Scale, left-justified, no wrapping.
	FTextLayoutResult Layout(const UFont* Font, const FString& Text, float Scale);
	FVector2D MeasureText(const UFont* Font, const FString& Text, float Scale);
}

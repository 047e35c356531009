#include "Text/TextLayout.h"

#include "Engine/Font.h"
#include "Text/FontCache.h"

#include <cmath>

namespace
{
	struct FShapedGlyph
	{
		uint32 CodePoint = 0;
		const FFontGlyph* Glyph = nullptr;
	};

	TArray<uint32> DecodeUtf16(const FString& Text)
	{
		TArray<uint32> CodePoints;
		CodePoints.Reserve(Text.Len());
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const uint32 Unit = static_cast<uint32>(Text[Index]);
			if (Unit >= 0xD800 && Unit <= 0xDBFF && Index + 1 < Text.Len())
			{
				const uint32 Low = static_cast<uint32>(Text[Index + 1]);
				if (Low >= 0xDC00 && Low <= 0xDFFF)
				{
					CodePoints.Add(0x10000 + ((Unit - 0xD800) << 10) + (Low - 0xDC00));
					++Index;
					continue;
				}
			}
			// A lone surrogate becomes the replacement character.
			CodePoints.Add(Unit >= 0xD800 && Unit <= 0xDFFF ? 0xFFFDu : Unit);
		}
		return CodePoints;
	}

	class FLineBuilder
	{
	public:
		FLineBuilder(FFontCache& InCache, const FTextLayoutOptions& InOptions)
			: Cache(InCache)
			, Options(InOptions)
			, Spacing(InOptions.LetterSpacing / 1000.f * InOptions.PixelSize)
		{
		}

		// Pen advance of Glyphs[Start, End): advances, kerning inside the run, spacing between glyphs.
		float RunWidth(const TArray<FShapedGlyph>& Glyphs, int32 Start, int32 End)
		{
			float Width = 0.f;
			for (int32 Index = Start; Index < End; ++Index)
			{
				if (Index > Start)
				{
					Width += Spacing + Kerning(Glyphs[Index - 1], Glyphs[Index]);
				}
				Width += Glyphs[Index].Glyph->Advance;
			}
			return FMath::Max(Width, 0.f);
		}

		float Kerning(const FShapedGlyph& Left, const FShapedGlyph& Right)
		{
			return Cache.GetKerning(Left.Glyph->GlyphIndex, Right.Glyph->GlyphIndex, Options.PixelSize);
		}

		float GetSpacing() const { return Spacing; }

	private:
		FFontCache& Cache;
		const FTextLayoutOptions& Options;
		float Spacing;
	};

	struct FLineRange
	{
		int32 HardLine = 0;
		int32 Start = 0;
		int32 End = 0;
		float Width = 0.f;
	};

	bool IsSpace(uint32 CodePoint)
	{
		return CodePoint == ' ';
	}
}

FTextLayoutResult FTextLayout::Layout(FFontCache& Cache, const FString& Text, const FTextLayoutOptions& Options)
{
	FTextLayoutResult Result;
	if (!Cache.IsValid() || Text.Len() == 0 || !(Options.PixelSize > 0.f))
	{
		return Result;
	}
	const FFontFace* Face = Cache.GetFace();
	const FFontLineMetrics Metrics = Cache.GetLineMetrics(Options.PixelSize);
	FLineBuilder Builder(Cache, Options);

	// Shape each hard line into glyphs.
	TArray<TArray<FShapedGlyph>> HardLines;
	HardLines.AddDefaulted();
	for (const uint32 CodePoint : DecodeUtf16(Text))
	{
		if (CodePoint == '\n')
		{
			HardLines.AddDefaulted();
			continue;
		}
		if (CodePoint == '\r')
		{
			continue;
		}
		const FFontGlyph* Glyph = Cache.GetGlyph(Face->GetGlyphIndex(CodePoint), Options.PixelSize);
		if (Glyph)
		{
			HardLines.Last().Add(FShapedGlyph{CodePoint, Glyph});
		}
	}

	// Break lines: greedily at the last space before the wrap width; a word wider than the width
	// stays whole on its own line.
	TArray<FLineRange> Ranges;
	for (int32 HardIndex = 0; HardIndex < HardLines.Num(); ++HardIndex)
	{
		const TArray<FShapedGlyph>& Glyphs = HardLines[HardIndex];
		const int32 Num = Glyphs.Num();
		int32 Start = 0;
		int32 LastSpace = -1;
		int32 Index = 0;
		while (Index < Num)
		{
			const bool bSpace = IsSpace(Glyphs[Index].CodePoint);
			if (Options.WrapWidth > 0.f && !bSpace && LastSpace > Start &&
				Builder.RunWidth(Glyphs, Start, Index + 1) > Options.WrapWidth)
			{
				int32 End = LastSpace;
				while (End > Start && IsSpace(Glyphs[End - 1].CodePoint))
				{
					--End;
				}
				Ranges.Add(FLineRange{HardIndex, Start, End, Builder.RunWidth(Glyphs, Start, End)});
				Start = LastSpace;
				while (Start < Num && IsSpace(Glyphs[Start].CodePoint))
				{
					++Start;
				}
				Index = Start;
				LastSpace = -1;
				continue;
			}
			if (bSpace)
			{
				LastSpace = Index;
			}
			++Index;
		}
		Ranges.Add(FLineRange{HardIndex, Start, Num, Builder.RunWidth(Glyphs, Start, Num)});
	}

	float BoxWidth = 0.f;
	for (const FLineRange& Range : Ranges)
	{
		BoxWidth = FMath::Max(BoxWidth, Range.Width);
	}

	const float AtlasW = static_cast<float>(Cache.GetAtlasWidth());
	const float AtlasH = static_cast<float>(Cache.GetAtlasHeight());
	for (int32 LineIndex = 0; LineIndex < Ranges.Num(); ++LineIndex)
	{
		const FLineRange& Range = Ranges[LineIndex];
		const TArray<FShapedGlyph>& Glyphs = HardLines[Range.HardLine];
		FTextLine Line;
		Line.Width = Range.Width;
		Line.Y = LineIndex * Metrics.LineHeight;
		if (Options.Justify == ETextJustify::Center)
		{
			Line.X = (BoxWidth - Range.Width) * 0.5f;
		}
		else if (Options.Justify == ETextJustify::Right)
		{
			Line.X = BoxWidth - Range.Width;
		}
		Result.Lines.Add(Line);

		const double Baseline = std::round(static_cast<double>(Line.Y + Metrics.Ascender));
		float Pen = Line.X;
		for (int32 Index = Range.Start; Index < Range.End; ++Index)
		{
			const FFontGlyph& Glyph = *Glyphs[Index].Glyph;
			if (Index > Range.Start)
			{
				Pen += Builder.GetSpacing() + Builder.Kerning(Glyphs[Index - 1], Glyphs[Index]);
			}
			if (Glyph.Width > 0 && Glyph.Height > 0)
			{
				FTextQuad Quad;
				Quad.Min.X = std::round(static_cast<double>(Pen)) + Glyph.BearingX;
				Quad.Min.Y = Baseline - Glyph.BearingY;
				Quad.Max = FVector2D(Quad.Min.X + Glyph.Width, Quad.Min.Y + Glyph.Height);
				Quad.AtlasX = Glyph.AtlasX;
				Quad.AtlasY = Glyph.AtlasY;
				Quad.AtlasW = Glyph.Width;
				Quad.AtlasH = Glyph.Height;
				Quad.UVMin = FVector2D(Glyph.AtlasX / AtlasW, Glyph.AtlasY / AtlasH);
				Quad.UVMax = FVector2D((Glyph.AtlasX + Glyph.Width) / AtlasW, (Glyph.AtlasY + Glyph.Height) / AtlasH);
				Quad.GlyphIndex = Glyph.GlyphIndex;
				Result.Quads.Add(Quad);
			}
			Pen += Glyph.Advance;
		}
	}
	Result.Size = FVector2D(BoxWidth, Ranges.Num() * Metrics.LineHeight);
	return Result;
}

FVector2D FTextLayout::MeasureText(FFontCache& Cache, const FString& Text, const FTextLayoutOptions& Options)
{
	return Layout(Cache, Text, Options).Size;
}

FTextLayoutResult FTextLayout::Layout(const UFont* Font, const FString& Text, float Scale)
{
	FFontCache* Cache = Font ? Font->GetCache() : nullptr;
	if (!Cache)
	{
		return FTextLayoutResult();
	}
	FTextLayoutOptions Options;
	Options.PixelSize = Font->Size * Scale;
	return Layout(*Cache, Text, Options);
}

FVector2D FTextLayout::MeasureText(const UFont* Font, const FString& Text, float Scale)
{
	return Layout(Font, Text, Scale).Size;
}

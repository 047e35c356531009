#include "Text/TextLayout.h"

#include "Engine/Font.h"
#include "Text/FontCache.h"

#include <hb.h>

#include <cmath>

namespace
{
	// One glyph of a shaped hard line. Pen positions are in 1/64 pixels from the start of the hard
	// line, letter spacing left out: it goes before every cluster of a line but the first.
	struct FShapedGlyph
	{
		uint32 GlyphIndex = 0;
		int32 Cluster = 0;			// UTF-16 index of the first character the glyph stands for
		int32 ClusterOrdinal = 0;	// clusters before this glyph's in the hard line
		int64 PenX = 0;
		int32 Advance = 0;			// with the kerning towards the next glyph
		int32 OffsetX = 0;
		int32 OffsetY = 0;			// up
		bool bSpace = false;
	};

	struct FHardLine
	{
		int32 GlyphStart = 0;
		int32 GlyphEnd = 0;
		int32 TextStart = 0;
		int32 TextEnd = 0;	// after its last character, a "\r" left out
		int64 PenEnd = 0;	// pen after its last glyph
	};

	struct FLineRange
	{
		int32 HardLine = 0;
		int32 Start = 0;	// glyphs [Start, End)
		int32 End = 0;
		float Width = 0.f;
	};

	// Kept from call to call: the HUD lays its text out every frame.
	struct FLayoutScratch
	{
		FLayoutScratch() : Buffer(hb_buffer_create()) {}
		~FLayoutScratch() { hb_buffer_destroy(Buffer); }
		FLayoutScratch(const FLayoutScratch&) = delete;
		FLayoutScratch& operator=(const FLayoutScratch&) = delete;

		hb_buffer_t* Buffer;
		TArray<FShapedGlyph> Glyphs;
		TArray<FHardLine> HardLines;
		TArray<FLineRange> Ranges;
	};

	FLayoutScratch& GetScratch()
	{
		thread_local FLayoutScratch Scratch;
		Scratch.Glyphs.Reset();
		Scratch.HardLines.Reset();
		Scratch.Ranges.Reset();
		return Scratch;
	}

	// Letter spacing would pull a ligature's letters apart unevenly, so spaced text keeps them single.
	const hb_feature_t NoLigatures[] = {
		{HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
		{HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
	};

	// Decodes and shapes each hard line of Text into the scratch glyphs, one FHardLine each.
	void ShapeHardLines(hb_font_t* Font, const FString& Text, const FTextLayoutOptions& Options, FLayoutScratch& Scratch)
	{
		hb_buffer_t* Buffer = Scratch.Buffer;
		const bool bSpaced = Options.LetterSpacing != 0;
		const int32 Len = Text.Len();
		int32 LineStart = 0;
		while (LineStart <= Len)
		{
			hb_buffer_clear_contents(Buffer);
			hb_buffer_set_content_type(Buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
			FHardLine Line;
			Line.TextStart = LineStart;
			Line.TextEnd = LineStart;
			int32 Index = LineStart;
			for (; Index < Len && Text[Index] != u'\n'; ++Index)
			{
				const int32 Cluster = Index;
				uint32 CodePoint = static_cast<uint32>(Text[Index]);
				if (CodePoint == '\r')
				{
					continue;
				}
				if (CodePoint >= 0xD800 && CodePoint <= 0xDBFF && Index + 1 < Len)
				{
					const uint32 Low = static_cast<uint32>(Text[Index + 1]);
					if (Low >= 0xDC00 && Low <= 0xDFFF)
					{
						CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (Low - 0xDC00);
						++Index;
					}
				}
				// A lone surrogate becomes the replacement character.
				if (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)
				{
					CodePoint = 0xFFFDu;
				}
				hb_buffer_add(Buffer, CodePoint, static_cast<uint32>(Cluster));
				Line.TextEnd = Index + 1;
			}

			Line.GlyphStart = Scratch.Glyphs.Num();
			if (hb_buffer_get_length(Buffer) > 0)
			{
				// Left to right always: the breaking below walks glyphs in text order.
				hb_buffer_set_direction(Buffer, HB_DIRECTION_LTR);
				hb_buffer_guess_segment_properties(Buffer);
				hb_buffer_set_flags(Buffer, static_cast<hb_buffer_flags_t>(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT));
				hb_shape(Font, Buffer, bSpaced ? NoLigatures : nullptr, bSpaced ? 2u : 0u);

				uint32 Count = 0;
				const hb_glyph_info_t* Infos = hb_buffer_get_glyph_infos(Buffer, &Count);
				const hb_glyph_position_t* Positions = hb_buffer_get_glyph_positions(Buffer, &Count);
				int64 Pen = 0;
				int32 Ordinal = -1;
				for (uint32 GlyphIndex = 0; GlyphIndex < Count; ++GlyphIndex)
				{
					const hb_glyph_info_t& Info = Infos[GlyphIndex];
					if (GlyphIndex == 0 || Info.cluster != Infos[GlyphIndex - 1].cluster)
					{
						++Ordinal;
					}
					FShapedGlyph& Glyph = Scratch.Glyphs.Emplace_GetRef();
					Glyph.GlyphIndex = Info.codepoint;
					Glyph.Cluster = FMath::Clamp(static_cast<int32>(Info.cluster), Line.TextStart, Len - 1);
					Glyph.ClusterOrdinal = Ordinal;
					Glyph.PenX = Pen;
					Glyph.Advance = Positions[GlyphIndex].x_advance;
					Glyph.OffsetX = Positions[GlyphIndex].x_offset;
					Glyph.OffsetY = Positions[GlyphIndex].y_offset;
					Glyph.bSpace = Text[Glyph.Cluster] == u' ';
					Pen += Glyph.Advance;
				}
				Line.PenEnd = Pen;
			}
			Line.GlyphEnd = Scratch.Glyphs.Num();
			Scratch.HardLines.Add(Line);
			LineStart = Index + 1;
		}
	}

	class FLineMeasure
	{
	public:
		FLineMeasure(hb_font_t* InFont, const TArray<FShapedGlyph>& InGlyphs, float InSpacing)
			: Font(InFont)
			, Glyphs(InGlyphs)
			, Spacing(InSpacing)
		{
		}

		// Pen advance of glyphs [Start, End) of a hard line: their advances and the spacing between
		// their clusters, without the kerning towards a glyph after the run (on the next line, or
		// not there yet while the breaking tries the run).
		float RunWidth(const FHardLine& Line, int32 Start, int32 End) const
		{
			if (End <= Start)
			{
				return 0.f;
			}
			int64 Pen = (End < Line.GlyphEnd ? Glyphs[End].PenX : Line.PenEnd) - Glyphs[Start].PenX;
			if (End < Line.GlyphEnd)
			{
				// The shaper puts a pair's kerning on the left glyph's advance (marks after it
				// advance nothing): give that glyph back its own advance.
				int32 Last = End - 1;
				while (Last > Start && Glyphs[Last].Advance == 0 && Glyphs[Last - 1].ClusterOrdinal == Glyphs[Last].ClusterOrdinal)
				{
					--Last;
				}
				if (Glyphs[Last].Advance != 0)
				{
					Pen += hb_font_get_glyph_h_advance(Font, Glyphs[Last].GlyphIndex) - Glyphs[Last].Advance;
				}
			}
			const int32 Gaps = Glyphs[End - 1].ClusterOrdinal - Glyphs[Start].ClusterOrdinal;
			return FMath::Max(static_cast<float>(static_cast<double>(Pen) / 64.0) + Spacing * static_cast<float>(Gaps), 0.f);
		}

	private:
		hb_font_t* Font;
		const TArray<FShapedGlyph>& Glyphs;
		float Spacing;
	};

	// Breaks the hard lines: greedily at the last space before the wrap width; a word wider than
	// the width stays whole on its own line; the spaces at a break are dropped.
	void BreakLines(const FLineMeasure& Measure, const FTextLayoutOptions& Options, FLayoutScratch& Scratch)
	{
		const TArray<FShapedGlyph>& Glyphs = Scratch.Glyphs;
		for (int32 HardIndex = 0; HardIndex < Scratch.HardLines.Num(); ++HardIndex)
		{
			const FHardLine& Line = Scratch.HardLines[HardIndex];
			const int32 Num = Line.GlyphEnd;
			int32 Start = Line.GlyphStart;
			int32 LastSpace = -1;
			int32 Index = Start;
			while (Index < Num)
			{
				// A cluster (a letter and its marks, a ligature) is never split.
				int32 Next = Index + 1;
				while (Next < Num && Glyphs[Next].ClusterOrdinal == Glyphs[Index].ClusterOrdinal)
				{
					++Next;
				}
				const bool bSpace = Glyphs[Index].bSpace;
				if (Options.WrapWidth > 0.f && !bSpace && LastSpace > Start &&
					Measure.RunWidth(Line, Start, Next) > Options.WrapWidth)
				{
					int32 End = LastSpace;
					while (End > Start && Glyphs[End - 1].bSpace)
					{
						--End;
					}
					Scratch.Ranges.Add(FLineRange{HardIndex, Start, End, Measure.RunWidth(Line, Start, End)});
					Start = LastSpace;
					while (Start < Num && Glyphs[Start].bSpace)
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
				Index = Next;
			}
			Scratch.Ranges.Add(FLineRange{HardIndex, Start, Num, Measure.RunWidth(Line, Start, Num)});
		}
	}

	// The layout behind both Layout and MeasureText; the quads (and the rasterising) only when asked.
	FTextLayoutResult LayoutText(FFontCache& Cache, const FString& Text, const FTextLayoutOptions& Options, bool bWithQuads)
	{
		FTextLayoutResult Result;
		if (!Cache.IsValid() || Text.Len() == 0 || !(Options.PixelSize > 0.f))
		{
			return Result;
		}
		hb_font_t* Font = Cache.GetShapingFont(Options.PixelSize);
		if (!Font)
		{
			return Result;
		}
		const FFontLineMetrics Metrics = Cache.GetLineMetrics(Options.PixelSize);
		const float Spacing = Options.LetterSpacing / 1000.f * Options.PixelSize;

		FLayoutScratch& Scratch = GetScratch();
		ShapeHardLines(Font, Text, Options, Scratch);
		const FLineMeasure Measure(Font, Scratch.Glyphs, Spacing);
		BreakLines(Measure, Options, Scratch);

		float BoxWidth = 0.f;
		for (const FLineRange& Range : Scratch.Ranges)
		{
			BoxWidth = FMath::Max(BoxWidth, Range.Width);
		}

		const TArray<FShapedGlyph>& Glyphs = Scratch.Glyphs;
		Result.Lines.Reserve(Scratch.Ranges.Num());
		if (bWithQuads)
		{
			Result.Quads.Reserve(Glyphs.Num());
		}
		for (int32 LineIndex = 0; LineIndex < Scratch.Ranges.Num(); ++LineIndex)
		{
			const FLineRange& Range = Scratch.Ranges[LineIndex];
			const FHardLine& HardLine = Scratch.HardLines[Range.HardLine];
			const auto TextAt = [&](int32 GlyphIndex) {
				return GlyphIndex < HardLine.GlyphEnd ? Glyphs[GlyphIndex].Cluster : HardLine.TextEnd;
			};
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
			Line.TextStart = TextAt(Range.Start);
			Line.TextEnd = FMath::Max(TextAt(Range.End), Line.TextStart);
			Result.Lines.Add(Line);
			if (!bWithQuads)
			{
				continue;
			}

			const double Baseline = std::round(static_cast<double>(Line.Y + Metrics.Ascender));
			for (int32 Index = Range.Start; Index < Range.End; ++Index)
			{
				const FShapedGlyph& Shaped = Glyphs[Index];
				const FFontGlyph* Glyph = Cache.GetGlyph(Shaped.GlyphIndex, Options.PixelSize);
				if (!Glyph || Glyph->Width <= 0 || Glyph->Height <= 0)
				{
					continue;
				}
				const double Pen = Line.X + static_cast<double>(Shaped.PenX - Glyphs[Range.Start].PenX + Shaped.OffsetX) / 64.0 +
					static_cast<double>(Spacing) * (Shaped.ClusterOrdinal - Glyphs[Range.Start].ClusterOrdinal);
				FTextQuad Quad;
				Quad.Min.X = std::round(Pen) + Glyph->BearingX;
				Quad.Min.Y = Baseline - std::round(Shaped.OffsetY / 64.0) - Glyph->BearingY;
				Quad.Max = FVector2D(Quad.Min.X + Glyph->Width, Quad.Min.Y + Glyph->Height);
				Quad.AtlasX = Glyph->AtlasX;
				Quad.AtlasY = Glyph->AtlasY;
				Quad.AtlasW = Glyph->Width;
				Quad.AtlasH = Glyph->Height;
				Quad.GlyphIndex = Glyph->GlyphIndex;
				Result.Quads.Add(Quad);
			}
		}

		// UVs once every glyph is in: rasterising may have grown the atlas.
		const float AtlasW = static_cast<float>(Cache.GetAtlasWidth());
		const float AtlasH = static_cast<float>(Cache.GetAtlasHeight());
		for (FTextQuad& Quad : Result.Quads)
		{
			Quad.UVMin = FVector2D(Quad.AtlasX / AtlasW, Quad.AtlasY / AtlasH);
			Quad.UVMax = FVector2D((Quad.AtlasX + Quad.AtlasW) / AtlasW, (Quad.AtlasY + Quad.AtlasH) / AtlasH);
		}
		Result.Size = FVector2D(BoxWidth, Scratch.Ranges.Num() * Metrics.LineHeight);
		return Result;
	}
}

FTextLayoutResult FTextLayout::Layout(FFontCache& Cache, const FString& Text, const FTextLayoutOptions& Options)
{
	return LayoutText(Cache, Text, Options, true);
}

FVector2D FTextLayout::MeasureText(FFontCache& Cache, const FString& Text, const FTextLayoutOptions& Options)
{
	return LayoutText(Cache, Text, Options, false).Size;
}

namespace
{
	FTextLayoutResult LayoutFontText(const UFont* Font, const FString& Text, float Scale, bool bWithQuads)
	{
		FFontCache* Cache = Font ? Font->GetCache() : nullptr;
		if (!Cache)
		{
			return FTextLayoutResult();
		}
		FTextLayoutOptions Options;
		Options.PixelSize = Font->Size * Scale;
		return LayoutText(*Cache, Text, Options, bWithQuads);
	}
}

FTextLayoutResult FTextLayout::Layout(const UFont* Font, const FString& Text, float Scale)
{
	return LayoutFontText(Font, Text, Scale, true);
}

FVector2D FTextLayout::MeasureText(const UFont* Font, const FString& Text, float Scale)
{
	return LayoutFontText(Font, Text, Scale, false).Size;
}

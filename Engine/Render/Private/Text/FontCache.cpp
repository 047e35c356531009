/*
 * Opens a scalable font with FreeType, pairs it with a HarfBuzz font for shaping, and rasterises
 * glyphs on demand into an atlas of one byte per texel in main memory. FFontFace owns the library
 * handles and one current size, which shaping and rasterising share, so FFontCache sets the size
 * before either. GetGlyph answers from its map when it can; otherwise it renders the glyph, gets a
 * place from Allocate, copies the pixels and records the changed area through MarkDirty.
 */
#include "Text/FontCache.h"

#include "Misc/EngineReport.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <cstring>

FFontFace::FFontFace() = default;

// The face goes before the library: FT_Done_FreeType frees the faces still open, and closing one
// afterwards would touch freed memory.
FFontFace::~FFontFace()
{
	Close();
	if (Library)
	{
		FT_Done_FreeType(Library);
	}
}

void FFontFace::Close()
{
	// The shaping font holds a reference on the face: it goes first.
	if (ShapingFont)
	{
		hb_font_destroy(ShapingFont);
		ShapingFont = nullptr;
	}
	if (Face)
	{
		FT_Done_Face(Face);
		Face = nullptr;
	}
	// No real size is negative, so the next face has its size set afresh.
	CurrentSize26_6 = -1;
}

bool FFontFace::LoadFromFile(const FString& InPath)
{
	Path = InPath;
	if (!Library && FT_Init_FreeType(&Library) != 0)
	{
		Library = nullptr;
		EngineReport(TEXT("Font: FreeType could not start"));
		return false;
	}
	// The old face goes before the new one is opened, so a failed load leaves no face at all.
	Close();
	FT_Face NewFace = nullptr;
	const FT_Error Error = FT_New_Face(Library, InPath.ToUTF8().c_str(), 0, &NewFace);
	if (Error != 0)
	{
		EngineReport(FString(TEXT("Font: cannot open font file ")) + InPath +
			(Error == FT_Err_Cannot_Open_Resource ? FString(TEXT(" (missing)")) : FString(TEXT(" (not a font)"))));
		return false;
	}
	if (!FT_IS_SCALABLE(NewFace))
	{
		FT_Done_Face(NewFace);
		EngineReport(FString(TEXT("Font: not a scalable font: ")) + InPath);
		return false;
	}
	FT_Select_Charmap(NewFace, FT_ENCODING_UNICODE);
	Face = NewFace;
	// Unhinted, as the glyphs are rasterised, so pen positions and bitmaps agree.
	ShapingFont = hb_ft_font_create_referenced(Face);
	hb_ft_font_set_load_flags(ShapingFont, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
	return true;
}

// 0 is the font's .notdef glyph, returned for characters it lacks and when no face is loaded.
uint32 FFontFace::GetGlyphIndex(uint32 CodePoint) const
{
	return Face ? static_cast<uint32>(FT_Get_Char_Index(Face, CodePoint)) : 0;
}

bool FFontFace::SetSize26_6(int32 Size26_6)
{
	if (!Face)
	{
		return false;
	}
	if (Size26_6 == CurrentSize26_6)
	{
		return true;
	}
	// At 72 dpi a point is a pixel, so the char size is the em height in pixels.
	if (FT_Set_Char_Size(Face, 0, Size26_6, 72, 72) != 0)
	{
		// The face's size is now uncertain; forgetting it makes the next call try again.
		CurrentSize26_6 = -1;
		return false;
	}
	CurrentSize26_6 = Size26_6;
	// The shaping font takes its scale from the face and drops advances cached at the old size.
	hb_ft_font_changed(ShapingFont);
	return true;
}

namespace
{
	// Em height in 1/64 pixels, at least one pixel (NaN too); huge sizes clamp rather than overflow.
	int32 ToSize26_6(float PixelSize)
	{
		const double Size = PixelSize > 1.f ? FMath::Min(static_cast<double>(PixelSize), 16384.0) : 1.0;
		// 12.5 pixels become 800. The upper clamp gives 1048576, well inside an int32.
		return static_cast<int32>(std::lround(Size * 64.0));
	}

	// An empty texel right of and below each glyph, so blended sampling at its edge doesn't pick
	// up a neighbour.
	constexpr int32 GlyphPadding = 1;
}

FFontCache::FFontCache(std::shared_ptr<FFontFace> InFace, int32 InAtlasWidth, int32 InAtlasHeight)
	: Face(std::move(InFace))
	, AtlasWidth(FMath::Max(InAtlasWidth, 16))
	, AtlasHeight(FMath::Max(InAtlasHeight, 16))
{
	Atlas.SetNumZeroed(AtlasWidth * AtlasHeight);
}

bool FFontCache::SetSize(float PixelSize)
{
	if (!IsValid())
	{
		return false;
	}
	return Face->SetSize26_6(ToSize26_6(PixelSize));
}

// The font is shared and resized in place: finish with it before asking for another size or for a
// glyph at one.
hb_font_t* FFontCache::GetShapingFont(float PixelSize)
{
	return SetSize(PixelSize) ? Face->GetShapingFont() : nullptr;
}

FFontLineMetrics FFontCache::GetLineMetrics(float PixelSize) const
{
	FFontLineMetrics Metrics;
	if (!IsValid())
	{
		return Metrics;
	}
	const FT_Face Handle = Face->GetHandle();
	// Works from the font's design units, so the face's current size is neither needed nor
	// changed. With 1000 units per em, ascender 800, descender -200 and height 900, 20 pixels give
	// 16, 4 and a line height of max(18, 20) = 20.
	const float Scale = (ToSize26_6(PixelSize) / 64.f) / static_cast<float>(Handle->units_per_EM);
	Metrics.Ascender = Handle->ascender * Scale;
	Metrics.Descender = -Handle->descender * Scale;
	Metrics.LineHeight = FMath::Max(Handle->height * Scale, Metrics.Ascender + Metrics.Descender);
	return Metrics;
}

const FFontGlyph* FFontCache::GetGlyph(uint32 GlyphIndex, float PixelSize)
{
	if (!IsValid())
	{
		return nullptr;
	}
	const int32 Size26_6 = ToSize26_6(PixelSize);
	// Size in the high half, glyph in the low half; sizes that round to the same 1/64 pixel share
	// an entry.
	const uint64 Key = (static_cast<uint64>(Size26_6) << 32) | GlyphIndex;
	if (auto It = Glyphs.find(Key); It != Glyphs.end())
	{
		return &It->second;
	}
	if (!SetSize(PixelSize))
	{
		return nullptr;
	}
	const FT_Face Handle = Face->GetHandle();
	if (FT_Load_Glyph(Handle, GlyphIndex, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
		FT_Render_Glyph(Handle->glyph, FT_RENDER_MODE_NORMAL) != 0)
	{
		// Draw nothing but keep the text going; a broken glyph falls back to .notdef.
		if (GlyphIndex != 0)
		{
			// Goes one level deep at most, as a failing glyph 0 returns null.
			return GetGlyph(0, PixelSize);
		}
		return nullptr;
	}
	const FT_GlyphSlot Slot = Handle->glyph;
	const FT_Bitmap& Bitmap = Slot->bitmap;

	FFontGlyph Glyph;
	Glyph.GlyphIndex = GlyphIndex;
	// FreeType gives this unhinted advance in 16.16 fixed point.
	Glyph.Advance = static_cast<float>(Slot->linearHoriAdvance) / 65536.f;
	Glyph.BearingX = Slot->bitmap_left;
	Glyph.BearingY = Slot->bitmap_top;
	Glyph.Width = static_cast<int32>(Bitmap.width);
	Glyph.Height = static_cast<int32>(Bitmap.rows);
	// A space has no bitmap: it is stored for its advance and takes no atlas room.
	if (Glyph.Width > 0 && Glyph.Height > 0)
	{
		if (!Allocate(Glyph.Width, Glyph.Height, Glyph.AtlasX, Glyph.AtlasY))
		{
			EngineReport(TEXT("Font: glyph atlas is full"));
			// Stored with no size, the glyph still advances the pen and isn't rasterised again on
			// each request.
			Glyph.Width = 0;
			Glyph.Height = 0;
		}
		else
		{
			for (int32 Row = 0; Row < Glyph.Height; ++Row)
			{
				// Rows are copied singly because the bitmap's pitch can differ from its width.
				const uint8* Source = Bitmap.buffer + static_cast<ptrdiff_t>(Row) * Bitmap.pitch;
				uint8* Dest = Atlas.GetData() + static_cast<ptrdiff_t>(Glyph.AtlasY + Row) * AtlasWidth + Glyph.AtlasX;
				std::memcpy(Dest, Source, static_cast<size_t>(Glyph.Width));
			}
			MarkDirty(Glyph.AtlasX, Glyph.AtlasY, Glyph.Width, Glyph.Height);
		}
	}
	return &Glyphs.emplace(Key, Glyph).first->second;
}

// Packs glyphs left to right on shelves as tall as their tallest glyph. In an atlas 64 wide, 30x20
// glyphs take 31x21 each: two go at x 0 and 31, and the third starts a new shelf at y 21.
bool FFontCache::Allocate(int32 Width, int32 Height, int32& OutX, int32& OutY)
{
	const int32 PaddedW = Width + GlyphPadding;
	const int32 PaddedH = Height + GlyphPadding;
	// The width never grows, so such a glyph can't fit on any shelf.
	if (PaddedW > AtlasWidth)
	{
		return false;
	}
	if (ShelfX + PaddedW > AtlasWidth)
	{
		ShelfY += ShelfHeight;
		ShelfX = 0;
		ShelfHeight = 0;
	}
	while (ShelfY + FMath::Max(ShelfHeight, PaddedH) > AtlasHeight)
	{
		if (AtlasHeight * 2 > MaxAtlasHeight)
		{
			return false;
		}
		// Only rows at the bottom are added, so placed glyphs keep their texel positions; UVs
		// worked out from the old height no longer hold.
		AtlasHeight *= 2;
		Atlas.SetNumZeroed(AtlasWidth * AtlasHeight);
		// A grown atlas is uploaded whole.
		MarkDirty(0, 0, AtlasWidth, AtlasHeight);
	}
	OutX = ShelfX;
	OutY = ShelfY;
	ShelfX += PaddedW;
	ShelfHeight = FMath::Max(ShelfHeight, PaddedH);
	return true;
}

// Grows one bounding box, with exclusive maxima, around all changes since it was last empty: 10x10
// at (0, 0) and 5x5 at (20, 5) give (0, 0) to (25, 10).
void FFontCache::MarkDirty(int32 X, int32 Y, int32 W, int32 H)
{
	if (Dirty.IsEmpty())
	{
		Dirty = FAtlasRect{X, Y, X + W, Y + H};
	}
	else
	{
		Dirty.MinX = FMath::Min(Dirty.MinX, X);
		Dirty.MinY = FMath::Min(Dirty.MinY, Y);
		Dirty.MaxX = FMath::Max(Dirty.MaxX, X + W);
		Dirty.MaxY = FMath::Max(Dirty.MaxY, Y + H);
	}
	++AtlasSerial;
}

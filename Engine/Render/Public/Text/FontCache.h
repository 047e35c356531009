#pragma once

#include "CoreMinimal.h"

#include <memory>
#include <unordered_map>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

// One typeface file opened through FreeType.
class FFontFace
{
public:
	FFontFace();
	~FFontFace();
	FFontFace(const FFontFace&) = delete;
	FFontFace& operator=(const FFontFace&) = delete;

	// Opens the file; reports and returns false when it is missing or not a font.
	bool LoadFromFile(const FString& Path);
	bool IsValid() const { return Face != nullptr; }
	const FString& GetPath() const { return Path; }

	// Glyph index of a code point; 0 (the face's .notdef) when the face lacks it.
	uint32 GetGlyphIndex(uint32 CodePoint) const;

	// Sets the em height, in 1/64 pixels, of the face and of its shaping font; false when no
	// face is open or FreeType refuses the size.
	bool SetSize26_6(int32 Size26_6);

	// The HarfBuzz font over this face, made once with it: FreeType's unhinted metrics at the
	// size last set, positions in 1/64 pixels. Null when no face is open.
	hb_font_t* GetShapingFont() const { return ShapingFont; }

	FT_FaceRec_* GetHandle() const { return Face; }

private:
	void Close();

	FT_LibraryRec_* Library = nullptr;
	FT_FaceRec_* Face = nullptr;
	hb_font_t* ShapingFont = nullptr;
	int32 CurrentSize26_6 = -1;
	FString Path;
};

// Vertical metrics of a face at a pixel size (em height in pixels).
struct FFontLineMetrics
{
	float Ascender = 0.f;	// above the baseline, positive
	float Descender = 0.f;	// below the baseline, positive
	float LineHeight = 0.f;
};

struct FFontGlyph
{
	uint32 GlyphIndex = 0;
	float Advance = 0.f;	// pen advance in pixels
	int32 BearingX = 0;		// left of the bitmap from the pen
	int32 BearingY = 0;		// top of the bitmap above the baseline
	int32 Width = 0;		// bitmap size; 0 for blank glyphs (space)
	int32 Height = 0;
	int32 AtlasX = 0;		// bitmap position in the atlas
	int32 AtlasY = 0;
};

struct FAtlasRect
{
	int32 MinX = 0;
	int32 MinY = 0;
	int32 MaxX = 0;	// exclusive
	int32 MaxY = 0;

	bool IsEmpty() const { return MaxX <= MinX || MaxY <= MinY; }
};

// Rasterises the glyphs of one face into an 8-bit coverage atlas, shelf-packed. The atlas keeps
// its width and grows in height; whatever changed since the last upload is in the dirty rect.
class FFontCache
{
public:
	explicit FFontCache(std::shared_ptr<FFontFace> InFace, int32 InAtlasWidth = 512, int32 InAtlasHeight = 256);

	const FFontFace* GetFace() const { return Face.get(); }
	bool IsValid() const { return Face && Face->IsValid(); }

	// The glyph at a pixel size, rasterised on first use; null when the face is unusable.
	const FFontGlyph* GetGlyph(uint32 GlyphIndex, float PixelSize);
	FFontLineMetrics GetLineMetrics(float PixelSize) const;
	// The face's shaping font at a pixel size (the size glyphs are rasterised at); null when the
	// face is unusable.
	hb_font_t* GetShapingFont(float PixelSize);

	int32 GetAtlasWidth() const { return AtlasWidth; }
	int32 GetAtlasHeight() const { return AtlasHeight; }
	// Row-major, one coverage byte per pixel, top row first.
	const TArray<uint8>& GetAtlasPixels() const { return Atlas; }
	int32 GetNumGlyphs() const { return static_cast<int32>(Glyphs.size()); }

	// Bumped on every atlas change (new glyph or growth).
	uint32 GetAtlasSerial() const { return AtlasSerial; }
	const FAtlasRect& GetDirtyRect() const { return Dirty; }
	void ClearDirty() { Dirty = FAtlasRect(); }

	static constexpr int32 MaxAtlasHeight = 8192;

private:
	bool SetSize(float PixelSize);
	bool Allocate(int32 Width, int32 Height, int32& OutX, int32& OutY);
	void MarkDirty(int32 X, int32 Y, int32 W, int32 H);

	std::shared_ptr<FFontFace> Face;
	std::unordered_map<uint64, FFontGlyph> Glyphs;
	TArray<uint8> Atlas;
	int32 AtlasWidth = 0;
	int32 AtlasHeight = 0;
	int32 ShelfY = 0;		// top of the open shelf
	int32 ShelfHeight = 0;
	int32 ShelfX = 0;
	uint32 AtlasSerial = 0;
	FAtlasRect Dirty;
};

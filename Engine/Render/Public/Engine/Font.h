#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class FFontCache;

// A typeface of the engine's font family ("Regular", "Bold", "Italic") at a size in pixels.
class UFont : public UObject
{
	DECLARE_CLASS(UFont, UObject)

public:
	FName TypefaceFontName = FName(TEXT("Regular"));
	float Size = 16.f;

	// The glyph cache of this font's typeface; null when the typeface file is missing.
	FFontCache* GetCache() const;
};

enum class EEngineFont : uint8
{
	Small,
	Medium,
	Large
};

// The canvas fonts: Roboto Regular at 16, Bold at 20 and Bold at 24 pixels. Made on first use,
// rooted.
UFont* GetEngineFont(EEngineFont Which);

// The shared cache of a typeface of the engine family; the file is looked up under FontDirectory
// (the Roboto directory by default), reported once when missing. Null for an unknown typeface or
// a missing file.
FFontCache* FindEngineFontCache(FName Typeface);

// Where the engine family's files are looked for; applies to typefaces not loaded yet.
void SetEngineFontDirectory(const FString& Directory);
FString GetEngineFontDirectory();

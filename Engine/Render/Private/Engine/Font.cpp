/*
 * Turns typeface names into glyph caches and hands out the three shared engine fonts. A UFont
 * carries just a name and a size; its cache comes from one process-wide registry, which loads a
 * typeface's file on the first lookup and keeps the outcome, failures included. The directory is
 * read only during that first lookup, so it has to be set before a typeface is first used.
 */
#include "Engine/Font.h"
#include "Engine/GameEngine.h"

#include "Misc/EngineReport.h"
#include "Text/FontCache.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

#include <map>
#include <memory>

IMPLEMENT_CLASS(UFont)
{
	Class.Property(TEXT("TypefaceFontName"), &UFont::TypefaceFontName);
	Class.Property(TEXT("Size"), &UFont::Size);
}

namespace
{
	struct FEngineFontRegistry
	{
		FString Directory = FString(TEXT("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"));
		// Typeface name -> cache; a null entry remembers a file already reported missing.
		std::map<FString, std::unique_ptr<FFontCache>> Caches;
	};

	FEngineFontRegistry& GetRegistry()
	{
		static FEngineFontRegistry Registry;
		return Registry;
	}

	const TCHAR* FileOfTypeface(const FString& Typeface)
	{
		if (Typeface == TEXT("Regular"))
		{
			return TEXT("Roboto-Regular.ttf");
		}
		if (Typeface == TEXT("Bold"))
		{
			return TEXT("Roboto-Bold.ttf");
		}
		if (Typeface == TEXT("Italic"))
		{
			return TEXT("Roboto-Italic.ttf");
		}
		return nullptr;
	}
}

FFontCache* UFont::GetCache() const
{
	return FindEngineFontCache(TypefaceFontName);
}

FFontCache* FindEngineFontCache(FName Typeface)
{
	FEngineFontRegistry& Registry = GetRegistry();
	const FString Key = Typeface.ToString();
	// A remembered failure is found here too and returns null, so each bad typeface is reported
	// once and not on every text drawn.
	if (auto It = Registry.Caches.find(Key); It != Registry.Caches.end())
	{
		return It->second.get();
	}
	const TCHAR* File = FileOfTypeface(Key);
	if (!File)
	{
		EngineReport(FString(TEXT("Font: unknown typeface ")) + Key + TEXT(" (the engine family has Regular, Bold and Italic)"));
		Registry.Caches.emplace(Key, nullptr);
		return nullptr;
	}
	auto Face = std::make_shared<FFontFace>();
	if (!Face->LoadFromFile(Registry.Directory + TEXT("/") + File))
	{
		EngineReport(FString(TEXT("Font: text in typeface ")) + Key + TEXT(" will not be drawn (install fonts-roboto-unhinted)"));
		Registry.Caches.emplace(Key, nullptr);
		return nullptr;
	}
	// The registry owns the cache. The raw pointer stays good because entries are not erased and
	// std::map does not move its nodes.
	return Registry.Caches.emplace(Key, std::make_unique<FFontCache>(std::move(Face), 1024, 512)).first->second.get();
}

void SetEngineFontDirectory(const FString& Directory)
{
	GetRegistry().Directory = Directory;
}

FString GetEngineFontDirectory()
{
	return GetRegistry().Directory;
}

UFont* GetEngineFont(EEngineFont Which)
{
	static UFont* Fonts[3] = {nullptr, nullptr, nullptr};
	const int32 Index = static_cast<int32>(Which);
	if (Index < 0 || Index > 2)
	{
		return nullptr;
	}
	if (!Fonts[Index])
	{
		// Indices 1 and 2 are both Bold and so share one cache; they differ only in size, 20
		// against 24.
		static const TCHAR* const Typefaces[3] = {TEXT("Regular"), TEXT("Bold"), TEXT("Bold")};
		static const float Sizes[3] = {16.f, 20.f, 24.f};
		UFont* Font = NewObject<UFont>();
		Font->TypefaceFontName = FName(Typefaces[Index]);
		Font->Size = Sizes[Index];
		// Rooted because the garbage collector does not see the static pointer and could otherwise
		// destroy the font.
		Font->AddToRoot();
		Fonts[Index] = Font;
	}
	return Fonts[Index];
}

UFont* UEngine::GetSmallFont()
{
	return GetEngineFont(EEngineFont::Small);
}

UFont* UEngine::GetMediumFont()
{
	return GetEngineFont(EEngineFont::Medium);
}

UFont* UEngine::GetLargeFont()
{
	return GetEngineFont(EEngineFont::Large);
}

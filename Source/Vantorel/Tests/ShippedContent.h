#pragma once

// Points the engine at the repository's own Content folder for tests of the shipped assets.

#include "Engine/AssetImport.h"
#include "Misc/EngineReport.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// $VANTOREL_CONTENT_DIR (CTest sets it), else the Content folder of this checkout.
inline std::filesystem::path ShippedContentPath()
{
	if (const char* FromEnvironment = std::getenv("VANTOREL_CONTENT_DIR"); FromEnvironment && *FromEnvironment)
	{
		return std::filesystem::path(FromEnvironment);
	}
	// Source/Vantorel/Tests/ -> the repository's Content.
	return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "Content";
}

// While it lives, "/Game/" resolves to the shipped content; afterwards the earlier folder is back
// and what the test loaded is collected.
class FShippedContentScope
{
public:
	FShippedContentScope() : Previous(GetContentDir())
	{
		RegisterEngineBuiltinAssets();
		SetContentDir(FString::FromUTF8(ShippedContentPath().string()));
	}
	~FShippedContentScope()
	{
		SetContentDir(Previous);
		CollectGarbage();
	}
	FShippedContentScope(const FShippedContentScope&) = delete;
	FShippedContentScope& operator=(const FShippedContentScope&) = delete;

private:
	FString Previous;
};

// Loads with reports on, so that a missing or malformed file fails the test with its reason.
inline UObject* LoadShippedAsset(UClass* Class, const FString& Path)
{
	FScopedEngineReportCapture Capture;
	UObject* Loaded = StaticLoadObject(Class, nullptr, *Path, nullptr, LOAD_None);
	for (const FString& Report : Capture.GetReports())
	{
		ADD_FAILURE() << "report while loading " << Path << ": " << Report;
	}
	return Loaded;
}

#pragma once

// Points "/Game/" at the repository's Content folder while a scene test runs.

#include "Engine/AssetImport.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Materials/MaterialInterface.h"
#include "Math/Color.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <utility>

// $VANTOREL_CONTENT_DIR (CTest sets it), else the Content folder of this checkout.
inline std::filesystem::path SceneTestContentPath()
{
	if (const char* FromEnvironment = std::getenv("VANTOREL_CONTENT_DIR"); FromEnvironment && *FromEnvironment)
	{
		return std::filesystem::path(FromEnvironment);
	}
	// Engine/Render/Tests/ -> the repository's Content.
	return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "Content";
}

class FSceneContentScope
{
public:
	FSceneContentScope() : Previous(GetContentDir())
	{
		RegisterEngineBuiltinAssets();
		SetContentDir(FString::FromUTF8(SceneTestContentPath().string()));
	}
	~FSceneContentScope() { SetContentDir(Previous); }
	FSceneContentScope(const FSceneContentScope&) = delete;
	FSceneContentScope& operator=(const FSceneContentScope&) = delete;

private:
	FString Previous;
};

// A content material; fails the test when it does not load.
inline UMaterialInterface* LoadSceneMaterial(const TCHAR* Path)
{
	UMaterialInterface* Material = LoadObject<UMaterialInterface>(nullptr, Path);
	EXPECT_NE(Material, nullptr) << "missing " << FString(Path).ToUTF8();
	return Material;
}

inline FLinearColor SceneHex(const TCHAR* Hex)
{
	return FLinearColor::FromSRGBColor(FColor::FromHex(Hex));
}

// A dynamic instance of a content material with a colour and scalar values, as the game sets them.
inline UMaterialInstanceDynamic* MakeSceneMID(const TCHAR* ParentPath, const TCHAR* ColorHex,
	std::initializer_list<std::pair<const TCHAR*, float>> Scalars = {})
{
	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(LoadSceneMaterial(ParentPath), nullptr);
	if (ColorHex)
	{
		Instance->SetVectorParameterValue(FName(TEXT("Color")), SceneHex(ColorHex));
	}
	for (const auto& [Name, Value] : Scalars)
	{
		Instance->SetScalarParameterValue(FName(Name), Value);
	}
	return Instance;
}

namespace SceneMaterialPaths
{
inline constexpr const TCHAR* Graybox = TEXT("/Game/Vantorel/Graybox/M_Graybox.M_Graybox");
inline constexpr const TCHAR* Ghost = TEXT("/Game/Vantorel/Graybox/M_Ghost.M_Ghost");
inline constexpr const TCHAR* Glow = TEXT("/Game/Vantorel/Graybox/M_Glow.M_Glow");
inline constexpr const TCHAR* Light = TEXT("/Game/Vantorel/Graybox/M_Light.M_Light");
inline constexpr const TCHAR* ExitShaft = TEXT("/Game/Vantorel/Graybox/M_ExitShaft.M_ExitShaft");
inline constexpr const TCHAR* Outline = TEXT("/Game/Vantorel/Graybox/MI_Outline.MI_Outline");
} // namespace SceneMaterialPaths

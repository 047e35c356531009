/*
 * Registers the level data types' fields for reflection as editable and Blueprint-visible
 * properties, and finds a level's asset by its number. LoadLevelAsset builds the object path with
 * GetLevelAssetPath, then loads and casts it.
 */
#include "EchoLevelAsset.h"

#include "UObject/AssetLoading.h"
#include "UObject/PropertyJson.h"

IMPLEMENT_STRUCT_REFLECTION(FEchoLevelDef, "EchoLevelDef")
{
	constexpr EPropertyFlags Flags = CPF_Edit | CPF_BlueprintVisible;
	Struct.Property(TEXT("Name"), &FEchoLevelDef::Name, Flags);
	Struct.Property(TEXT("Hint"), &FEchoLevelDef::Hint, Flags);
	Struct.Property(TEXT("LoopTicks"), &FEchoLevelDef::LoopTicks, Flags);
	Struct.Property(TEXT("MaxEchoes"), &FEchoLevelDef::MaxEchoes, Flags);
	Struct.Property(TEXT("Map"), &FEchoLevelDef::Map, Flags);
	Struct.Property(TEXT("Links"), &FEchoLevelDef::Links, Flags);
	Struct.Property(TEXT("Solution"), &FEchoLevelDef::Solution, Flags);
}

IMPLEMENT_CLASS(UEchoLevelAsset)
{
	constexpr EPropertyFlags Flags = CPF_Edit | CPF_BlueprintVisible;
	Class.Property(TEXT("LevelNumber"), &UEchoLevelAsset::LevelNumber, Flags);
	Class.Property(TEXT("Def"), &UEchoLevelAsset::Def, Flags);
}

FString GetLevelAssetPath(int32 N)
{
	// The number is padded to two digits and used twice, as package and object name: 7 gives
	// DA_Level_07.DA_Level_07.
	return FString::Printf(TEXT("/Game/Vantorel/Levels/DA_Level_%02d.DA_Level_%02d"), N, N);
}

UEchoLevelAsset* LoadLevelAsset(int32 N)
{
	const FString Path = GetLevelAssetPath(N);
	// The flags keep a failed load quiet; the caller gets null.
	return Cast<UEchoLevelAsset>(StaticLoadObject(UEchoLevelAsset::StaticClass(), nullptr, *Path, nullptr, LOAD_NoWarn | LOAD_Quiet));
}

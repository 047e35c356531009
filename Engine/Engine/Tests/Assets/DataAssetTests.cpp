/*
 * Checks that a data asset written as JSON loads by path into a reflected class with a nested
 * struct. The reflection blocks map JSON keys to fields, and the test then writes two files into a
 * temporary content folder and loads both. One names a class that does not exist and must be
 * refused with a report; the other must arrive with its text unaltered and its missing field at
 * the default.
 */
#include "Engine/DataAsset.h"
#include "Misc/EngineReport.h"
#include "TempFolder.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
struct FTestLevelDef
{
	FText Name;
	// Left out of the JSON on purpose, so a loaded 20 can only come from here.
	int32 LoopTicks = 20;
	TArray<FString> Map;
	TMap<FString, FString> Links;
};
} // namespace

DECLARE_STRUCT_REFLECTION(FTestLevelDef)

namespace
{
class UTestLevelAsset : public UPrimaryDataAsset
{
	DECLARE_CLASS(UTestLevelAsset, UPrimaryDataAsset)
public:
	int32 LevelNumber = 0;
	FTestLevelDef Def;
};
} // namespace

IMPLEMENT_STRUCT_REFLECTION(FTestLevelDef, "TestLevelDef")
{
	Struct.Property(TEXT("Name"), &FTestLevelDef::Name)
		.Property(TEXT("LoopTicks"), &FTestLevelDef::LoopTicks)
		.Property(TEXT("Map"), &FTestLevelDef::Map)
		.Property(TEXT("Links"), &FTestLevelDef::Links);
}

IMPLEMENT_CLASS(UTestLevelAsset)
{
	Class.Property(TEXT("LevelNumber"), &UTestLevelAsset::LevelNumber).Property(TEXT("Def"), &UTestLevelAsset::Def);
}

namespace
{
using DataAssetTest = AssetTestFolder::FContentFolderTest;

TEST_F(DataAssetTest, LevelRecordLoadsByPathWithRowsKeptExactly)
{
	// The class name matches nothing. The loader must refuse the file and not fall back to the
	// class the caller asked for.
	Write("Vantorel/Levels/DA_Level_01.json", R"({
		"Class": "EchoLevelAsset_NotThere_UsesRequested",
		"LevelNumber": 1
	})");
	// The map rows differ in length and one ends in spaces, so trimming or padding would show. The
	// two link keys differ in case only.
	Write("Vantorel/Levels/DA_Level_02.json", R"({
		"Class": "TestLevelAsset",
		"LevelNumber": 2,
		"Def": {
			"Name": "Two Doors",
			"Map": ["#####", "#P a#", "# A  ", "###"],
			"Links": {"a": "A", "A": "b"}
		}
	})");

	FScopedEngineReportCapture Capture;
	EXPECT_EQ(StaticLoadObject(UTestLevelAsset::StaticClass(), nullptr, TEXT("/Game/Vantorel/Levels/DA_Level_01.DA_Level_01"), nullptr, LOAD_NoWarn | LOAD_Quiet), nullptr);
	EXPECT_TRUE(Capture.Contains(FString(TEXT("unknown class"))));

	UTestLevelAsset* Level = Cast<UTestLevelAsset>(
		StaticLoadObject(UTestLevelAsset::StaticClass(), nullptr, TEXT("/Game/Vantorel/Levels/DA_Level_02.DA_Level_02"), nullptr, LOAD_NoWarn | LOAD_Quiet));
	ASSERT_NE(Level, nullptr);
	EXPECT_TRUE(Level->IsA<UPrimaryDataAsset>());
	EXPECT_TRUE(Level->IsA<UDataAsset>());
	EXPECT_EQ(Level->LevelNumber, 2);
	// Compared with case, since a comparison without case would let altered letters pass.
	EXPECT_TRUE(Level->Def.Name.ToString().Equals(FString(TEXT("Two Doors")), ESearchCase::CaseSensitive));
	EXPECT_EQ(Level->Def.LoopTicks, 20) << "a field the file leaves out keeps its default";
	ASSERT_EQ(Level->Def.Map.Num(), 4);
	EXPECT_TRUE(Level->Def.Map[2].Equals(FString(TEXT("# A  ")), ESearchCase::CaseSensitive)) << "trailing spaces stay";
	EXPECT_EQ(Level->Def.Map[3].Len(), 3) << "rows keep their own lengths";
	ASSERT_EQ(Level->Def.Links.Num(), 1) << "link letters are one key whatever their case";
	EXPECT_TRUE(Level->Def.Links.FindRef(FString(TEXT("a"))).Equals(FString(TEXT("b")), ESearchCase::CaseSensitive)) << "the last one wins";
	// Still the one report from the first file: the second loaded silently, even with a repeated
	// link key.
	EXPECT_EQ(Capture.Num(), 1);
}
} // namespace

// Level assets: the numbered paths, reading the level record from its file, the shipped levels,
// and what a broken file does to loading and to the board.

#include "EchoBoardTestFixture.h"
#include "Misc/EngineReport.h"

namespace
{
// Two digits is a minimum width, not a fixed one: 1 becomes 01, while 100 and 123 keep all three
// digits. The number appears once in the package path and again in the object name after the dot,
// and both must agree.
TEST(EchoLevelAssetPath, NumbersAreZeroPaddedToTwoDigitsInBothPlaces)
{
	struct FCase
	{
		int32 Number;
		const TCHAR* Path;
	};
	const FCase Cases[] = {
		{1, TEXT("/Game/Vantorel/Levels/DA_Level_01.DA_Level_01")},
		{3, TEXT("/Game/Vantorel/Levels/DA_Level_03.DA_Level_03")},
		{12, TEXT("/Game/Vantorel/Levels/DA_Level_12.DA_Level_12")},
		{100, TEXT("/Game/Vantorel/Levels/DA_Level_100.DA_Level_100")},
		{123, TEXT("/Game/Vantorel/Levels/DA_Level_123.DA_Level_123")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(GetLevelAssetPath(Case.Number), FString(Case.Path)) << Case.Number;
	}
}

TEST(EchoLevelAssetReflection, TheRecordIsKnownAsEchoLevelDefAndTheClassByItsShortName)
{
	const UScriptStruct* Struct = TStructReflection<FEchoLevelDef>::Get();
	ASSERT_NE(Struct, nullptr);
	EXPECT_EQ(Struct->GetName(), FString(TEXT("EchoLevelDef")));
	// The fields are looked up by string because level files use the same names as keys under
	// "Def". Renaming a member would turn that key into an unknown field, and a file with an
	// unknown field does not load.
	for (const TCHAR* Name : {TEXT("Name"), TEXT("Hint"), TEXT("LoopTicks"), TEXT("MaxEchoes"), TEXT("Map"), TEXT("Links"), TEXT("Solution")})
	{
		EXPECT_NE(Struct->FindPropertyByName(FName(Name)), nullptr) << FString(Name);
	}
	EXPECT_EQ(UClass::FindClass(TEXT("EchoLevelAsset")), UEchoLevelAsset::StaticClass());
	EXPECT_TRUE(UEchoLevelAsset::StaticClass()->IsChildOf(UPrimaryDataAsset::StaticClass()));
	const UEchoLevelAsset* Defaults = Cast<UEchoLevelAsset>(UEchoLevelAsset::StaticClass()->GetDefaultObject());
	ASSERT_NE(Defaults, nullptr);
	// The class default object holds the values a level gets for fields its file leaves out, such
	// as 20 for LoopTicks.
	EXPECT_EQ(Defaults->LevelNumber, 0);
	EXPECT_EQ(Defaults->Def.LoopTicks, 20);
	EXPECT_EQ(Defaults->Def.MaxEchoes, 0);
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class FEchoLevelAssetShipped : public FEchoBoardTest
{
};

TEST_F(FEchoLevelAssetShipped, EveryShippedLevelLoadsQuietlyWithItsOwnNumberAndCompiles)
{
	// Opened before the loop so that the final count covers all twelve loads and the two failed
	// lookups after them.
	FScopedEngineReportCapture Capture;
	for (int32 Number = 1; Number <= 12; ++Number)
	{
		UEchoLevelAsset* Asset = LoadLevelAsset(Number);
		ASSERT_NE(Asset, nullptr) << Number;
		EXPECT_EQ(Asset->LevelNumber, Number);
		EXPECT_FALSE(Asset->Def.Name.ToString().IsEmpty()) << Number;
		FEchoLevel Level;
		FString Error;
		EXPECT_TRUE(ParseLevel(Asset->Def, Level, &Error)) << Number << ": " << Error;
		// This compares pointers, so two callers asking for the same level share one object, and a
		// change made through one is seen by the other.
		EXPECT_EQ(LoadLevelAsset(Number), Asset) << "the same path gives the same object";
	}
	// 13 is just past the last shipped level and 0 just before the first. Both give null without a
	// report, unlike a file that exists but is broken.
	EXPECT_EQ(LoadLevelAsset(13), nullptr);
	EXPECT_EQ(LoadLevelAsset(0), nullptr);
	EXPECT_EQ(Capture.Num(), 0) << "a missing level is looked up quietly";
}

TEST_F(FEchoLevelAssetShipped, FirstLevelReadsEveryFieldOfItsFile)
{
	UEchoLevelAsset* Asset = LoadLevelAsset(1);
	ASSERT_NE(Asset, nullptr);
	EXPECT_EQ(Asset->Def.Name.ToString(), FString(TEXT("First Steps")));
	EXPECT_EQ(Asset->Def.Hint.ToString(), FString(TEXT("Step onto the exit to clear the level.")));
	EXPECT_EQ(Asset->Def.LoopTicks, 20);
	// Asserted rather than expected, because the next line indexes into the array.
	ASSERT_EQ(Asset->Def.Map.Num(), 5);
	EXPECT_EQ(Asset->Def.Map[1], FString(TEXT("#S..####")));
	ASSERT_EQ(Asset->Def.Solution.Num(), 1);
	EXPECT_EQ(Asset->Def.Solution[0], FString(TEXT("RRDRRRD")));
}

TEST_F(FEchoLevelAssetShipped, ScratchLevelKeepsRowsVerbatimLinksAndDefaults)
{
	// Must exist before the load, so that level 1 comes from the file written here and not from
	// the shipped one.
	FScratchContent Scratch;
	// The rows are 5, 4 and 3 characters long and one contains a space. Loading neither pads nor
	// trims them, and nothing here compiles the level.
	Scratch.Write("Levels/DA_Level_01.json", R"({
		"Class": "EchoLevelAsset",
		"LevelNumber": 1,
		"Def": {
			"Name": "Odd rows",
			"Map": ["#####", "#S a#", "#AB"],
			"Links": {"a": "AB", "B": "b"},
			"Solution": ["RR", "W"]
		}
	})");
	UEchoLevelAsset* Asset = LoadLevelAsset(1);
	ASSERT_NE(Asset, nullptr);
	EXPECT_EQ(Asset->Def.Map[1], FString(TEXT("#S a#")));
	EXPECT_EQ(Asset->Def.Map[2], FString(TEXT("#AB")));
	EXPECT_EQ(Asset->Def.LoopTicks, 20) << "a missing field keeps its default";
	EXPECT_EQ(Asset->Def.MaxEchoes, 0);
	EXPECT_TRUE(Asset->Def.Hint.ToString().IsEmpty());
	ASSERT_EQ(Asset->Def.Links.Num(), 2);
	// The file spells this key "a", yet "A" finds it too, so keys differing only in case cannot be
	// separate links.
	ASSERT_NE(Asset->Def.Links.Find(TEXT("A")), nullptr) << "link keys ignore letter case";
	EXPECT_EQ(*Asset->Def.Links.Find(TEXT("a")), FString(TEXT("AB")));
	EXPECT_EQ(Asset->Def.Solution.Num(), 2);
}

// Each broken file: no asset, and one report that names the file.
TEST_F(FEchoLevelAssetShipped, BrokenLevelFilesLoadAsNothingAndReportTheFile)
{
	struct FCase
	{
		const char* What;
		const char* Text;
	};
	const FCase Cases[] = {
		{"invalid JSON", "{\"Class\": \"EchoLevelAsset\", \"LevelNumber\": 2, \"Def\": {\"Map\": [\"#S#\""},
		{"mistyped field", R"({"Class": "EchoLevelAsset", "LevelNumber": 2, "Def": {"LoopTicks": "twenty", "Map": ["#S#"]}})"},
		{"unknown field", R"({"Class": "EchoLevelAsset", "LevelNumber": 2, "Def": {"Rows": ["#S#"]}})"},
		{"other class", R"({"Class": "MaterialInstanceConstant"})"},
	};
	for (const FCase& Case : Cases)
	{
		// Content and capture are made anew for each case, so a report from an earlier case cannot
		// satisfy the check for this one.
		FScratchContent Scratch;
		Scratch.Write("Levels/DA_Level_02.json", Case.Text);
		FScopedEngineReportCapture Capture;
		EXPECT_EQ(LoadLevelAsset(2), nullptr) << Case.What;
		EXPECT_TRUE(Capture.Contains(TEXT("DA_Level_02"))) << Case.What << ": the report names the file";
	}
}

TEST_F(FEchoLevelAssetShipped, BrokenNextLevelWrapsToTheFirstAndSaysWhichFileFailed)
{
	FScratchContent Scratch;
	Scratch.WriteLevel(1, R"(["#####", "#S.E#", "#####"])");
	Scratch.Write("Levels/DA_Level_02.json", "{ not json");
	AEchoBoard* Board = SpawnBoard();
	Board->Level = LoadLevelAsset(1);
	ASSERT_NE(Board->Level, nullptr);
	Board->Build();
	// Taken as a copy before moving on, so the old parts can still be examined once the board has
	// replaced its own list.
	const TArray<TObjectPtr<USceneComponent>> FirstParts = Board->GetSpawnedParts();

	FScopedEngineReportCapture Capture;
	Board->NextLevel();
	EXPECT_EQ(Board->Level->LevelNumber, 1) << "level 2 does not load, so the board wraps to level 1";
	EXPECT_TRUE(Board->bBuilt);
	EXPECT_TRUE(Capture.Contains(TEXT("DA_Level_02.json")));
	// The level number is 1 both before and after the wrap, so it cannot show that a rebuild
	// happened; the destroyed old parts can.
	for (const TObjectPtr<USceneComponent>& Part : FirstParts)
	{
		EXPECT_FALSE(IsValid(Part.Get())) << "the wrap rebuilt the board";
	}

	// PrevLevel from level 1 probes upwards, stops at the broken level 2 and keeps level 1.
	Board->PrevLevel();
	EXPECT_EQ(Board->Level->LevelNumber, 1);
}

TEST_F(FEchoLevelAssetShipped, LevelWithoutStartLoadsButLeavesTheBoardEmpty)
{
	FScratchContent Scratch;
	Scratch.CopyShipped("Graybox/M_Graybox.json");
	Scratch.WriteLevel(1, R"(["#####", "#S.E#", "#####"])");
	// Differs from level 1 only in the missing S, so the absent start is the sole reason it does
	// not compile.
	Scratch.WriteLevel(2, R"(["#####", "#..E#", "#####"])");
	AEchoBoard* Board = SpawnBoard();
	Board->Level = LoadLevelAsset(1);
	Board->Build();
	ASSERT_TRUE(Board->bBuilt);
	// A copy, not a reference: a reference to Parsed would later be compared with itself.
	const FEchoLevel Before = Board->Parsed;

	FScopedEngineReportCapture Capture;
	Board->NextLevel();
	ASSERT_NE(Board->Level, nullptr);
	// Level moves on to 2 even though the build fails, while Parsed still describes level 1. Code
	// that reads both must check bBuilt first.
	EXPECT_EQ(Board->Level->LevelNumber, 2);
	EXPECT_FALSE(Board->bBuilt);
	EXPECT_EQ(CountLiveParts(*Board), 0);
	EXPECT_EQ(Board->FloorA->GetInstanceCount() + Board->FloorB->GetInstanceCount(), 0);
	EXPECT_FALSE(Board->GetBounds().IsValid);
	EXPECT_EQ(Board->Parsed.Rows, Before.Rows) << "the compiled grid of the last good level stays";
	EXPECT_EQ(Capture.Num(), 0) << "a level that does not compile is not reported";
}
} // namespace

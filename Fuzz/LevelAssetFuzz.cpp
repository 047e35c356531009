// The level asset reader: the input is a level file, loaded by path as the game loads a level,
// then compiled by the rules and its stored solution played through them.
//
// Every input gives the level asset and no report, or null and exactly one report.
//
// Run: LevelAssetFuzz -max_total_time=60 <scratch dir> Fuzz/Seeds/LevelAssetFuzz
#include "FuzzSupport.h"

#include "EchoLevelAsset.h"
#include "VantorelCore.h"

namespace
{
namespace fs = std::filesystem;

fs::path LevelFile;

// The stored solution, loop by loop, as the game's watch mode plays it.
void PlaySolution(const FEchoLevel& Level, const TArray<FString>& Solution)
{
	FEchoRun Run = InitRun(Level);
	int32 Turns = 0;
	for (int32 Loop = 0; Loop < Solution.Num() && Turns < 4000; ++Loop)
	{
		for (const TCHAR Letter : Solution[Loop])
		{
			EEchoAction Action = EEchoAction::Wait;
			if (ParseAction(Letter, Action) && ++Turns < 4000)
			{
				Step(Level, Run, Action);
			}
		}
		if (Loop + 1 < Solution.Num() && Run.Status == EEchoStatus::Play)
		{
			EndLoop(Level, Run, false);
		}
	}
	FUZZ_CHECK(Run.Echoes.Num() == Run.Recordings.Num());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	LevelFile = FuzzSupport::MakeContentFolder({}) / "Vantorel/Levels/DA_Level_01.json";
	fs::create_directories(LevelFile.parent_path());
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FuzzSupport::WriteFile(LevelFile, Data, Size);
	{
		FuzzSupport::FReports Reports;
		UEchoLevelAsset* Asset = LoadLevelAsset(1);
		FUZZ_CHECK(Asset ? Reports.Num() == 0 : Reports.Num() == 1);
		FUZZ_CHECK(Asset || Reports.LastContains(FString::FromUTF8(LevelFile.string())));
		if (Asset)
		{
			FUZZ_CHECK(LoadLevelAsset(1) == Asset);
			FEchoLevel Level;
			FString Error;
			if (ParseLevel(Asset->Def, Level, &Error))
			{
				PlaySolution(Level, Asset->Def.Solution);
			}
			else
			{
				FUZZ_CHECK(!Error.IsEmpty());
			}
		}
		else
		{
			// Asked again, it stays refused and is not said again.
			FUZZ_CHECK(LoadLevelAsset(1) == nullptr && Reports.Num() == 1);
		}
	}
	FuzzSupport::ForgetEverything();
	return 0;
}

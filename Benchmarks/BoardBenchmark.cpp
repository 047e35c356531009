// Board costs: building the largest shipped level (and its wall slab alone), and sixty frames of
// board animation on the level with the most beams, figures stepping on and off its plates.
#include "EchoBoard.h"
#include "Components/DynamicMeshComponent.h"
#include "EchoLevelAsset.h"
#include "EchoSlabMesh.h"
#include "Engine/AssetImport.h"
#include "Engine/World.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectArray.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// The shipped content: $VANTOREL_CONTENT_DIR, else the Content folder the engine finds itself.
void UseShippedContent()
{
	RegisterEngineBuiltinAssets();
	if (const char* FromEnvironment = std::getenv("VANTOREL_CONTENT_DIR"); FromEnvironment && *FromEnvironment)
	{
		SetContentDir(FString::FromUTF8(FromEnvironment));
	}
}

// The shipped level with the most cells.
UEchoLevelAsset* LargestLevel()
{
	UEchoLevelAsset* Largest = nullptr;
	int32 LargestCells = -1;
	for (int32 Number = 1; UEchoLevelAsset* Asset = LoadLevelAsset(Number); ++Number)
	{
		FEchoLevel Level;
		if (ParseLevel(Asset->Def, Level, nullptr) && Level.Width * Level.Height > LargestCells)
		{
			LargestCells = Level.Width * Level.Height;
			Largest = Asset;
		}
	}
	return Largest;
}

struct FBoardScene
{
	// The largest level, or the one with the most beams.
	explicit FBoardScene(bool bMostBeams = false)
	{
		UseShippedContent();
		World = UWorld::CreateWorld(EWorldType::Game);
		FActorSpawnParameters Params;
		Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
		Board = World->SpawnActor<AEchoBoard>(AEchoBoard::StaticClass(), FVector::ZeroVector, FRotator::ZeroRotator, Params);
		Board->Level = LargestLevel();
		if (bMostBeams)
		{
			int32 MostBeams = -1;
			UEchoLevelAsset* Busiest = nullptr;
			for (int32 Number = 1; UEchoLevelAsset* Asset = LoadLevelAsset(Number); ++Number)
			{
				Board->Level = Asset;
				Board->Build();
				if (Board->Beams.Num() > MostBeams)
				{
					MostBeams = Board->Beams.Num();
					Busiest = Asset;
				}
			}
			Board->Level = Busiest;
		}
	}
	~FBoardScene()
	{
		World->DestroyWorld();
		CollectGarbage();
	}
	UWorld* World = nullptr;
	AEchoBoard* Board = nullptr;
};

void BM_BoardBuildLargestLevel(benchmark::State& State)
{
	FBoardScene Scene;
	Scene.Board->Build();
	for (auto _ : State)
	{
		Scene.Board->Build();
		State.PauseTiming();
		CollectGarbage();
		State.ResumeTiming();
	}
	State.counters["level"] = Scene.Board->Level->LevelNumber;
	State.counters["parts"] = Scene.Board->GetSpawnedParts().Num();
	State.counters["beams"] = Scene.Board->Beams.Num();
}
BENCHMARK(BM_BoardBuildLargestLevel)->Unit(benchmark::kMillisecond);

// The wall slab alone, the part of a build that the engine's mesh generation does.
void BM_BoardWallSlabLargestLevel(benchmark::State& State)
{
	FBoardScene Scene;
	AEchoBoard* Board = Scene.Board;
	Board->Build();
	FEchoSlabParams Params;
	Params.CellSize = Board->TileSize;
	Params.Height = Board->WallHeight + Board->TileSize * 0.06f;
	Params.CornerRadius = Board->WallCornerRadius;
	Params.EdgeRadius = Board->WallEdgeRadius;
	for (auto _ : State)
	{
		benchmark::DoNotOptimize(BuildSlabMesh(Board->WallMesh->GetDynamicMesh(), Board->WallCells, Params));
	}
	State.counters["walls"] = Board->WallCells.Num();
}
BENCHMARK(BM_BoardWallSlabLargestLevel)->Unit(benchmark::kMillisecond);

// Sixty frames: doors and plates sliding, every beam switching look, pulses and the shaft moving.
void BM_BoardAnimateSixtyFrames(benchmark::State& State)
{
	FBoardScene Scene(true);
	AEchoBoard* Board = Scene.Board;
	Board->Build();
	TArray<FIntPoint> PlateCells;
	for (const auto& Plate : Board->Parsed.Plates)
	{
		PlateCells.Append(Plate.Value);
	}
	FEchoRun Run;
	Run.PlayerPos = Board->Parsed.Start;
	int32 Turn = 0;
	for (auto _ : State)
	{
		for (int32 Frame = 0; Frame < 60; ++Frame)
		{
			if (Frame % 8 == 0)
			{
				// A new turn: the player and an echo step on and off the plates; doors follow.
				Run.PlayerPos = PlateCells.IsEmpty() ? Board->Parsed.Start : PlateCells[Turn % PlateCells.Num()];
				Run.Echoes = {TOptional<FIntPoint>(Board->Parsed.Start)};
				Run.OpenDoors = ComputeOpenDoors(Board->Parsed, Run.PlayerPos, Run.Echoes);
				Board->ApplyState(Run);
				++Turn;
			}
			Board->Tick(1.0f / 60.0f);
		}
	}
	State.counters["level"] = Board->Level->LevelNumber;
	State.counters["beams"] = Board->Beams.Num();
	State.counters["per_frame"] = benchmark::Counter(60.0 * State.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BoardAnimateSixtyFrames)->Unit(benchmark::kMillisecond);
} // namespace

#pragma once

// Shared by the figure and camera tests: near-equality checks, a game world over the shipped
// content, and a plain board.

#include "EchoBoard.h"
#include "EchoLevelAsset.h"
#include "Engine/World.h"
#include "ShippedContent.h"

#include <gtest/gtest.h>

#include <optional>

inline ::testing::AssertionResult VectorNear(const FVector& Actual, const FVector& Expected, double Tolerance = 1e-6)
{
	if (Actual.Equals(Expected, Tolerance))
	{
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << Actual << " expected " << Expected;
}

inline ::testing::AssertionResult QuatNear(const FQuat& Actual, const FQuat& Expected, double Tolerance = 1e-5)
{
	if (Actual.Equals(Expected, Tolerance))
	{
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << Actual << " expected " << Expected;
}

inline ::testing::AssertionResult ColorNear(const FLinearColor& Actual, const FLinearColor& Expected, float Tolerance = 1e-4f)
{
	if (Actual.Equals(Expected, Tolerance))
	{
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << Actual << " expected " << Expected;
}

// A game world that has begun play, with the shipped content reachable.
class FGameWorldTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Content.emplace();
		World = UWorld::CreateWorld(EWorldType::Game);
		World->BeginPlay();
	}
	void TearDown() override
	{
		if (World)
		{
			World->DestroyWorld();
			World = nullptr;
		}
		Content.reset();
	}

	// A plain Width x Height level with its start at (0, 0) and its exit in the far corner, built
	// before play begins so the subsystem takes it and places the player.
	AEchoBoard* SpawnPlainBoard(int32 Width, int32 Height)
	{
		UEchoLevelAsset* Asset = NewObject<UEchoLevelAsset>();
		Asset->LevelNumber = 1;
		for (int32 Row = 0; Row < Height; ++Row)
		{
			FString Line;
			for (int32 Column = 0; Column < Width; ++Column)
			{
				Line += Row == 0 && Column == 0 ? TEXT("S") : (Row == Height - 1 && Column == Width - 1 ? TEXT("E") : TEXT("."));
			}
			Asset->Def.Map.Add(Line);
		}
		AEchoBoard* Spawned = World->SpawnActorDeferred<AEchoBoard>(AEchoBoard::StaticClass(), FTransform::Identity);
		if (!Spawned)
		{
			ADD_FAILURE() << "board not spawned";
			return nullptr;
		}
		Spawned->Level = Asset;
		Spawned->FinishSpawning(FTransform::Identity);
		EXPECT_TRUE(Spawned->bBuilt);
		return Spawned;
	}

	std::optional<FShippedContentScope> Content;
	UWorld* World = nullptr;
};

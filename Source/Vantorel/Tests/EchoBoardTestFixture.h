/*
 * Gives board tests a fresh game world each and, where a test needs content files it can alter, a
 * temporary content directory. A test makes a level in memory with MakeLevel and passes it to
 * BuildBoard, which spawns a board, assigns the level and builds it. The scratch folder works
 * through the global content directory setting instead, so it must stay alive while a test loads
 * what it wrote.
 */
#pragma once

// A world with the shipped content, and boards built from hand-made or shipped levels.

#include "Components/InstancedStaticMeshComponent.h"
#include "EchoBoard.h"
#include "EchoLevelAsset.h"
#include "Engine/World.h"
#include "ShippedContent.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include <cstdio>
#include <unistd.h>

class FEchoBoardTest : public ::testing::Test
{
public:
	void SetUp() override
	{
		Content = std::make_unique<FShippedContentScope>();
		World = UWorld::CreateWorld(EWorldType::Game);
	}
	void TearDown() override
	{
		// The check lets a test destroy the world itself without a second DestroyWorld here. The
		// content scope goes last, so it outlives the world created under it.
		if (IsValid(World))
		{
			World->DestroyWorld();
		}
		World = nullptr;
		Content.reset();
	}

	AEchoBoard* SpawnBoard(const FVector& Location = FVector::ZeroVector, const FRotator& Rotation = FRotator::ZeroRotator)
	{
		FActorSpawnParameters Params;
		// A board that overlaps something still spawns, so several can share the default origin.
		Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
		return World->SpawnActor<AEchoBoard>(AEchoBoard::StaticClass(), Location, Rotation, Params);
	}

	static UEchoLevelAsset* MakeLevel(std::initializer_list<const TCHAR*> Rows, std::initializer_list<std::pair<const TCHAR*, const TCHAR*>> Links = {})
	{
		UEchoLevelAsset* Asset = NewObject<UEchoLevelAsset>(nullptr, NAME_None, RF_Transient);
		for (const TCHAR* Row : Rows)
		{
			Asset->Def.Map.Add(FString(Row));
		}
		for (const auto& Link : Links)
		{
			Asset->Def.Links.Add(FString(Link.first), FString(Link.second));
		}
		return Asset;
	}

	AEchoBoard* BuildBoard(UEchoLevelAsset* Asset)
	{
		AEchoBoard* Board = SpawnBoard();
		Board->Level = Asset;
		Board->Build();
		return Board;
	}

	// The board's live components other than its five own ones.
	static int32 CountLiveParts(const AEchoBoard& Board) { return Board.GetComponents().Num() - 5; }

	std::unique_ptr<FShippedContentScope> Content;
	UWorld* World = nullptr;
};

// A content folder of its own for a test, removed afterwards; "/Game/" points at it while it lives.
class FScratchContent
{
public:
	FScratchContent() : Previous(GetContentDir())
	{
		static int32 Made = 0;
		// Needs a running test, since current_test_info() is null outside one. The process id
		// separates parallel runs and the counter separates instances in one process: the first,
		// in test Foo of process 4711, ends in Foo-4711-1.
		Root = std::filesystem::temp_directory_path() / ("vantorel-board-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
															"-" + std::to_string(::getpid()) + "-" + std::to_string(++Made));
		std::filesystem::remove_all(Root);
		std::filesystem::create_directories(Root / "Vantorel" / "Levels");
		SetContentDir(FString::FromUTF8(Root.string()));
	}
	~FScratchContent()
	{
		SetContentDir(Previous);
		// With an error_code, remove_all reports a failure there instead of throwing out of the
		// destructor.
		std::error_code Ignored;
		std::filesystem::remove_all(Root, Ignored);
	}
	FScratchContent(const FScratchContent&) = delete;
	FScratchContent& operator=(const FScratchContent&) = delete;

	// Writes Content/Vantorel/<Relative>.
	std::filesystem::path Write(const std::string& Relative, const std::string& Text) const
	{
		const std::filesystem::path Path = Root / "Vantorel" / Relative;
		std::filesystem::create_directories(Path.parent_path());
		// The temporary stream closes at the end of this statement, so the text is written out
		// before the path is returned.
		std::ofstream(Path) << Text;
		return Path;
	}
	// A level file with the given number and map rows (a JSON array text).
	std::filesystem::path WriteLevel(int32 Number, const std::string& MapJson) const
	{
		char Name[64];
		// Pads to two digits: 7 gives DA_Level_07.json, 123 gives DA_Level_123.json.
		std::snprintf(Name, sizeof(Name), "Levels/DA_Level_%02d.json", Number);
		return Write(Name, "{\"Class\": \"EchoLevelAsset\", \"LevelNumber\": " + std::to_string(Number) + ", \"Def\": {\"Map\": " + MapJson + "}}");
	}
	// Copies a file of the shipped content (path under Content/Vantorel).
	void CopyShipped(const std::string& Relative) const
	{
		const std::filesystem::path To = Root / "Vantorel" / Relative;
		std::filesystem::create_directories(To.parent_path());
		std::filesystem::copy_file(ShippedContentPath() / "Vantorel" / Relative, To, std::filesystem::copy_options::overwrite_existing);
	}

private:
	FString Previous;
	std::filesystem::path Root;
};

/*
 * Checks the game mode twice: first its class defaults alone, with no engine started, then the
 * same rules in a running game. The second test starts an engine on the main map, ticks it, and
 * follows the links between mode, board, camera, controller and subsystem.
 */
#include "EchoBoard.h"
#include "EchoGameMode.h"
#include "EchoIsoCamera.h"
#include "EchoPlayerController.h"
#include "EchoSubsystem.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "GameFramework/HUD.h"
#include "GameFramework/Pawn.h"
#include "ShippedContent.h"

#include <gtest/gtest.h>

namespace
{
TEST(EchoGameMode, NamesTheGamesControllerAndNoPawnAndRefusesEveryRestart)
{
	// The class default object carries the class's default settings, so they can be read without
	// spawning a mode in a world.
	const AEchoGameMode* Defaults = Cast<AEchoGameMode>(AEchoGameMode::StaticClass()->GetDefaultObject());
	ASSERT_NE(Defaults, nullptr);
	EXPECT_EQ(Defaults->PlayerControllerClass.Get(), AEchoPlayerController::StaticClass());
	ASSERT_NE(Defaults->HUDClass.Get(), nullptr);
	EXPECT_TRUE(Defaults->HUDClass->IsChildOf(AHUD::StaticClass()));
	EXPECT_EQ(Defaults->DefaultPawnClass.Get(), nullptr);
	EXPECT_FALSE(const_cast<AEchoGameMode*>(Defaults)->PlayerCanRestart(nullptr));
}

// The shipped map: a board on level 1 framed by the iso camera, under the game's mode; the
// player gets a controller and never a pawn.
TEST(EchoGameMode, TheMainMapPlaysWithoutAPawn)
{
	// Declared before the engine, so the scope lasts past the shutdown and collection at the end.
	const FShippedContentScope Content;
	UGameEngine* Engine = NewObject<UGameEngine>();
	ASSERT_TRUE(Engine->Start(FString(TEXT("/Game/Vantorel/Maps/Main.Main"))));
	UWorld* World = Engine->GetWorld();
	// Three frames of 1/60 s advance the game by 0.05 s before its state is read.
	for (int32 Frame = 0; Frame < 3; ++Frame)
	{
		Engine->Tick(1.f / 60.f);
	}
	AEchoGameMode* Mode = Cast<AEchoGameMode>(World->GetAuthGameMode());
	ASSERT_NE(Mode, nullptr);
	EXPECT_FALSE(Mode->PlayerCanRestart(Engine->GetFirstPlayerController()));

	TArray<AEchoBoard*> Boards;
	World->GetActorsOfClass(Boards);
	TArray<AEchoIsoCamera*> Cameras;
	World->GetActorsOfClass(Cameras);
	// Exactly one of each must exist before index 0 is used below.
	ASSERT_EQ(Boards.Num(), 1);
	ASSERT_EQ(Cameras.Num(), 1);
	EXPECT_EQ(Boards[0]->Camera.Get(), Cameras[0]);
	ASSERT_NE(Boards[0]->Level.Get(), nullptr);
	EXPECT_EQ(Boards[0]->Level->LevelNumber, 1);
	EXPECT_TRUE(Boards[0]->bBuilt);

	APlayerController* Controller = Engine->GetFirstPlayerController();
	ASSERT_NE(Controller, nullptr);
	EXPECT_NE(Cast<AEchoPlayerController>(Controller), nullptr);
	EXPECT_EQ(Controller->GetPawn(), nullptr);
	TArray<APawn*> Pawns;
	World->GetActorsOfClass(Pawns);
	// Covers pawns anywhere in the world, not just one possessed by the controller.
	EXPECT_TRUE(Pawns.IsEmpty());

	UEchoSubsystem* Sub = World->GetSubsystem<UEchoSubsystem>();
	ASSERT_NE(Sub, nullptr);
	EXPECT_EQ(Sub->GetBoard(), Boards[0]);
	EXPECT_TRUE(Sub->bReady);
	Engine->Shutdown();
	CollectGarbage();
}
} // namespace

/*
 * Runs the game from start to shutdown: Start builds the viewport, world, game mode and local
 * player in that order, Tick advances one frame, and Shutdown takes it all down. Start logs the
 * player in before BeginPlay. It can return false halfway, leaving what it has created; Shutdown
 * tests its pointers and so copes with that.
 */
#include "Engine/GameEngine.h"

#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Engine/MapLoader.h"
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "Misc/EngineReport.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectArray.h"

UEngine* GEngine = nullptr;

IMPLEMENT_CLASS(UEngine)
{
}

IMPLEMENT_CLASS(UGameEngine)
{
}

bool UGameEngine::Start(const FString& MapPath, FIntPoint ViewportSize)
{
	GEngine = this;
	Viewport.Resize(ViewportSize);
	GameViewport = NewObject<UGameViewportClient>(this);
	GameViewport->Viewport = &Viewport;

	World = UWorld::CreateWorld(EWorldType::Game, FName(TEXT("GameWorld")));
	FMapDescription Map;
	if (!LoadMap(World, MapPath, Map))
	{
		return false;
	}

	// An empty class name selects AGameModeBase; a name that is unknown or not a game mode is an
	// error, not a fallback.
	UClass* ModeClass = Map.GameModeClass.IsEmpty() ? AGameModeBase::StaticClass() : UClass::FindClass(Map.GameModeClass);
	if (!ModeClass || !ModeClass->IsChildOf(AGameModeBase::StaticClass()))
	{
		EngineReport(FString::Printf(TEXT("Map %s: unknown game mode class \"%s\""), *MapPath, *Map.GameModeClass));
		return false;
	}
	AGameModeBase* GameMode = World->SpawnActor<AGameModeBase>(ModeClass);
	if (!GameMode)
	{
		return false;
	}
	World->SetAuthGameMode(GameMode);

	LocalPlayer = NewObject<ULocalPlayer>(this, FName(TEXT("LocalPlayer")));
	LocalPlayer->ViewportClient = GameViewport.Get();
	LocalPlayer->InitializeSubsystems();
	GameMode->Login(LocalPlayer);

	World->BeginPlay();
	return true;
}

APlayerController* UGameEngine::GetFirstPlayerController() const
{
	return World ? World->GetFirstPlayerController<APlayerController>() : nullptr;
}

void UGameEngine::Tick(float DeltaSeconds)
{
	++FrameNumber;
	RealTime += DeltaSeconds;
	for (FFrameHook& Hook : BeginFrameHooks)
	{
		Hook(*this, DeltaSeconds);
	}
	if (UWorld* GameWorld = World.Get())
	{
		GameWorld->Tick(DeltaSeconds);
		if (APlayerController* Controller = GetFirstPlayerController(); Controller && Controller->PlayerCameraManager)
		{
			// Comes after the world's tick, so the camera is worked out from where this frame has
			// moved things.
			Controller->PlayerCameraManager->UpdateCamera(DeltaSeconds);
		}
		// The frame's presses and axis moves have been seen by PlayerTick.
		if (APlayerController* Controller = GetFirstPlayerController(); Controller && Controller->PlayerInput)
		{
			Controller->PlayerInput->EndFrame();
		}
	}
	if (GameViewport && GameViewport->WidgetLayer)
	{
		GameViewport->WidgetLayer->TickAndLayout(DeltaSeconds, Viewport.GetSizeXY());
	}
	for (FFrameHook& Hook : EndFrameHooks)
	{
		Hook(*this, DeltaSeconds);
	}
	if (RealTime - LastCollection >= GarbageCollectionInterval)
	{
		// Takes the current time, not the due time: with an interval of 10, a collection at 10.3
		// puts the next at 20.3 or later.
		LastCollection = RealTime;
		CollectGarbage();
	}
}

void UGameEngine::Shutdown()
{
	if (UWorld* GameWorld = World.Get())
	{
		GameWorld->DestroyWorld(true, EEndPlayReason::Quit);
	}
	if (ULocalPlayer* Player = LocalPlayer.Get())
	{
		Player->DeinitializeSubsystems();
		Player->MarkAsGarbage();
	}
	if (GameViewport)
	{
		GameViewport->WidgetLayer.reset();
		GameViewport->MarkAsGarbage();
	}
	// Cleared before collecting, so that these members no longer refer to the world and the player
	// during the pass.
	World = nullptr;
	LocalPlayer = nullptr;
	CollectGarbage();
	// If another engine has started since, GEngine is that one's and must stay.
	if (GEngine == this)
	{
		GEngine = nullptr;
	}
}

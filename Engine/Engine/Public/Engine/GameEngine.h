#pragma once

#include "Engine/Viewport.h"
#include "UObject/Class.h"
#include "UObject/ObjectPtr.h"

class UGameViewportClient;
class ULocalPlayer;
class UWorld;
class APlayerController;
class UFont;

// The engine of a running game: one world, one local player, one viewport, and the frame.
//
// One frame (Tick) runs, in this order:
//   1. BeginFrame hooks: platform events, UI pointer routing, key state (platform layer);
//   2. the world tick (UWorld::Tick): the player controllers (PlayerTick fires the input
//      handlers), then timers, then the other actors and the components;
//   3. every player's camera manager takes its view from the view target;
//   4. the viewport's widgets tick and lay out; then the scene render, the HUD canvas, the
//      widgets and present (EndFrame hooks, set by the launcher; nothing when headless);
//   5. garbage collection, every GarbageCollectionInterval seconds of real time.
class UEngine : public UObject
{
	DECLARE_CLASS(UEngine, UObject)

public:
	TObjectPtr<UGameViewportClient> GameViewport;

	// The engine's fonts (defined by the text module).
	static UFont* GetSmallFont();
	static UFont* GetMediumFont();
	static UFont* GetLargeFont();

	void RequestQuit() { bQuitRequested = true; }
	bool IsQuitRequested() const { return bQuitRequested; }

private:
	bool bQuitRequested = false;
};

class UGameEngine : public UEngine
{
	DECLARE_CLASS(UGameEngine, UEngine)

public:
	using FFrameHook = TFunction<void(UGameEngine& Engine, float DeltaSeconds)>;

	// Makes the world, loads the map at MapPath ("/Game/Vantorel/Maps/Main.Main", a JSON map
	// under Content/), spawns its game mode and the local player's controller, and begins play.
	// False when the map cannot be loaded; the reason is on stderr.
	bool Start(const FString& MapPath, FIntPoint ViewportSize = FIntPoint(1280, 720));
	void Tick(float DeltaSeconds);
	// Ends play, tears the world down and frees every object of it.
	void Shutdown();

	UWorld* GetWorld() const override { return World.Get(); }
	ULocalPlayer* GetFirstLocalPlayer() const { return LocalPlayer.Get(); }
	APlayerController* GetFirstPlayerController() const;
	FViewport& GetViewport() { return Viewport; }

	// Work around the world tick, in registration order (see the frame above).
	TArray<FFrameHook> BeginFrameHooks;
	TArray<FFrameHook> EndFrameHooks;

	float GarbageCollectionInterval = 10.f;
	uint64 GetFrameNumber() const { return FrameNumber; }
	double GetRealTimeSeconds() const { return RealTime; }

private:
	TObjectPtr<UWorld> World;
	TObjectPtr<ULocalPlayer> LocalPlayer;
	FViewport Viewport;
	double RealTime = 0.0;
	double LastCollection = 0.0;
	uint64 FrameNumber = 0;
};

// The running engine; null outside a game.
extern UEngine* GEngine;

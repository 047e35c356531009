#pragma once

#include "CoreMinimal.h"

class AActor;
class UActorComponent;

// What a world tick does this frame; the world only ever runs full ticks.
enum ELevelTick
{
	LEVELTICK_TimeOnly = 0,
	LEVELTICK_ViewportsOnly = 1,
	LEVELTICK_All = 2,
	LEVELTICK_PauseTick = 3,
};

// Accepted for code that sets it; the world runs one group (see UWorld::Tick).
enum ETickingGroup
{
	TG_PrePhysics,
	TG_StartPhysics,
	TG_DuringPhysics,
	TG_EndPhysics,
	TG_PostPhysics,
	TG_PostUpdateWork,
	TG_LastDemotable,
	TG_NewlySpawned,
	TG_MAX,
};

// Whether and how an actor or component ticks. Set bCanEverTick in the constructor; the tick is
// registered when the owner begins play, enabled then by bStartWithTickEnabled unless
// SetTickFunctionEnable was called earlier (that call wins).
struct FTickFunction
{
	bool bCanEverTick = false;
	bool bStartWithTickEnabled = true;
	// Ticks while the world is paused (player controllers set it).
	bool bTickEvenWhenPaused = false;
	bool bHighPriority = false;
	ETickingGroup TickGroup = TG_PrePhysics;

	void SetTickFunctionEnable(bool bInEnabled)
	{
		bTickEnabled = bInEnabled;
		bEnableSetExplicitly = true;
	}
	// Enabled and registered (before registration: the state it will start in).
	bool IsTickFunctionEnabled() const { return bRegistered ? bTickEnabled : (bEnableSetExplicitly ? bTickEnabled : bStartWithTickEnabled); }
	bool IsTickFunctionRegistered() const { return bRegistered; }
	// Registered, enabled and allowed to tick at all: what the world checks each frame.
	bool ShouldTick() const { return bCanEverTick && bRegistered && bTickEnabled; }

	void RegisterTickFunction()
	{
		if (!bRegistered)
		{
			bRegistered = true;
			if (!bEnableSetExplicitly)
			{
				bTickEnabled = bStartWithTickEnabled;
			}
		}
	}
	void UnRegisterTickFunction() { bRegistered = false; }

private:
	bool bTickEnabled = true;
	bool bEnableSetExplicitly = false;
	bool bRegistered = false;
};

struct FActorTickFunction : FTickFunction
{
	AActor* Target = nullptr;
};

struct FActorComponentTickFunction : FTickFunction
{
	UActorComponent* Target = nullptr;
};

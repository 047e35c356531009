#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
#include "GameFramework/Actor.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "TimerManager.h"
#include "UObject/ObjectPtr.h"
#include "UObject/UObjectGlobals.h"

#include <memory>

class AGameModeBase;
class APawn;
class APlayerController;
class UWorldSubsystem;
class FSubsystemCollectionBase;

namespace EWorldType
{
enum Type : uint8
{
	None,
	Game,
	Editor,
	PIE,
	EditorPreview,
	GamePreview,
	Inactive,
};
}

struct FActorSpawnParameters
{
	// NAME_None gives a generated name; a name already used in the world refuses the spawn.
	FName Name;
	AActor* Owner = nullptr;
	APawn* Instigator = nullptr;
	// Every method spawns: there is no collision.
	ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::Undefined;
	bool bNoFail = false;
	// Stops after the constructor and the transform; the caller finishes with
	// AActor::FinishSpawning.
	bool bDeferConstruction = false;
	EObjectFlags ObjectFlags = RF_Transactional;
};

// Engine-wide world events.
struct FWorldDelegates
{
	// A world and its subsystems are made, before its map loads and play begins.
	static TMulticastDelegate<void(UWorld*)> OnPostWorldInitialization;
};

// A world: its actors (in spawn order), its subsystems, one timer manager and the clocks.
//
// Life: CreateWorld (which runs InitWorld: every world subsystem is made and initialised), then
// spawn the map's actors, then BeginPlay, then Tick once per frame, then DestroyWorld.
//
// Tick(DeltaSeconds) runs, in this order:
//   1. the clocks advance (game time by the dilated delta unless paused; real time always);
//   2. the player controllers' ticks (PlayerTick, then Tick), in login order;
//   3. the timer manager (skipped while paused);
//   4. the actor phase: Tick of every other actor that has begun play, can tick and has its
//      tick enabled, in spawn order; while paused only those with bTickEvenWhenPaused;
//   5. the component phase: TickComponent of every registered, begun, tick-enabled component of
//      those actors, actor by actor in spawn order, components in creation order.
// Actors destroyed earlier in the frame are skipped in both phases; hidden actors tick.
// An actor spawned before the component phase starts (from input, a timer or another actor's
// Tick) gets its first actor tick and component ticks in this same frame, with the frame's
// full delta. One spawned during the component phase first ticks in the next frame.
class UWorld : public UObject
{
	DECLARE_CLASS(UWorld, UObject)

public:
	UWorld();
	~UWorld() override;

	// A new world in the transient package, initialised (its subsystems exist).
	static UWorld* CreateWorld(EWorldType::Type InWorldType = EWorldType::Game, FName WorldName = NAME_None);

	// Makes the world subsystems. CreateWorld calls it; a second call does nothing.
	void InitWorld();
	// BeginPlay for every actor placed so far (subsystems hear OnWorldBeginPlay first). Actors
	// spawned afterwards begin play inside SpawnActor.
	void BeginPlay();
	void Tick(ELevelTick TickType, float DeltaSeconds);
	void Tick(float DeltaSeconds) { Tick(LEVELTICK_All, DeltaSeconds); }
	// Teardown: EndPlay(Reason) for every actor that began play, Deinitialize of every
	// subsystem (the timer manager still works), then every timer is cleared and every object in
	// the world, the world included, is marked as garbage for the next collection.
	void DestroyWorld(bool bInformEngineOfWorld = true, EEndPlayReason::Type Reason = EEndPlayReason::Quit);

	bool HasBegunPlay() const { return bBegunPlay; }
	bool AreActorsInitialized() const { return bInitialized; }
	bool IsTearingDown() const { return bIsTearingDown; }
	bool IsInTick() const { return bInTick; }
	bool IsGameWorld() const { return WorldType == EWorldType::Game || WorldType == EWorldType::PIE || WorldType == EWorldType::GamePreview; }

	UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }

	// Spawning: the constructor runs, then the root gets the transform (location and rotation;
	// its scale is multiplied into the root's own), the components are registered, OnConstruction
	// runs, and BeginPlay follows at once when the world has begun play. Null when refused: no or
	// abstract class, a name already taken, a world being torn down, or the actor destroyed
	// itself while spawning.
	AActor* SpawnActor(UClass* Class, const FVector* Location = nullptr, const FRotator* Rotation = nullptr,
		const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	AActor* SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	AActor* SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return SpawnActor(Class, &Transform, SpawnParameters);
	}

	template <class T>
	T* SpawnActor(const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return SpawnTyped<T>(T::StaticClass(), nullptr, SpawnParameters);
	}
	template <class T>
	T* SpawnActor(const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		const FTransform Transform(Rotation, Location);
		return SpawnTyped<T>(T::StaticClass(), &Transform, SpawnParameters);
	}
	template <class T>
	T* SpawnActor(const FTransform& Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return SpawnTyped<T>(T::StaticClass(), &Transform, SpawnParameters);
	}
	template <class T>
	T* SpawnActor(UClass* Class, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return SpawnTyped<T>(Class, nullptr, SpawnParameters);
	}
	template <class T>
	T* SpawnActor(UClass* Class, const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		const FTransform Transform(Rotation, Location);
		return SpawnTyped<T>(Class, &Transform, SpawnParameters);
	}
	template <class T>
	T* SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		const FTransform Transform(Rotation ? *Rotation : FRotator::ZeroRotator, Location ? *Location : FVector::ZeroVector);
		return SpawnTyped<T>(Class, &Transform, SpawnParameters);
	}
	template <class T>
	T* SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return SpawnTyped<T>(Class, &Transform, SpawnParameters);
	}
	template <class T>
	T* SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return SpawnTyped<T>(Class, Transform, SpawnParameters);
	}
	// Spawns up to the transform; finish with AActor::FinishSpawning.
	template <class T>
	T* SpawnActorDeferred(UClass* Class, const FTransform& Transform, AActor* Owner = nullptr, APawn* Instigator = nullptr,
		ESpawnActorCollisionHandlingMethod CollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::Undefined)
	{
		FActorSpawnParameters Params;
		Params.Owner = Owner;
		Params.Instigator = Instigator;
		Params.SpawnCollisionHandlingOverride = CollisionHandlingOverride;
		Params.bDeferConstruction = true;
		return SpawnTyped<T>(Class, &Transform, Params);
	}

	// The world's live actors (not destroyed), in spawn order.
	TArray<AActor*> GetActors() const;
	template <class T>
	void GetActorsOfClass(TArray<T*>& OutActors) const
	{
		OutActors.Reset();
		for (AActor* Actor : GetActors())
		{
			if (T* Typed = Cast<T>(Actor))
			{
				OutActors.Add(Typed);
			}
		}
	}
	int32 GetNumActors() const;

	// The subsystem of class T (or a subclass); null when the world has none.
	template <class T>
	T* GetSubsystem() const
	{
		return static_cast<T*>(GetSubsystemBase(T::StaticClass()));
	}
	template <class T>
	static T* GetSubsystem(const UWorld* World)
	{
		return World ? World->GetSubsystem<T>() : nullptr;
	}
	UWorldSubsystem* GetSubsystemBase(UClass* SubsystemClass) const;
	TArray<UWorldSubsystem*> GetSubsystemArray() const;

	FTimerManager& GetTimerManager() const { return *TimerManager; }

	// Game time: the sum of dilated deltas while not paused.
	double GetTimeSeconds() const { return TimeSeconds; }
	// Runs on while paused and is never dilated.
	double GetRealTimeSeconds() const { return RealTimeSeconds; }
	// Dilated, and runs on while paused.
	double GetUnpausedTimeSeconds() const { return UnpausedTimeSeconds; }
	// The dilated delta of the current (or last) frame.
	float GetDeltaSeconds() const { return DeltaTimeSeconds; }
	double TimeSince(double Time) const { return TimeSeconds - Time; }
	bool IsPaused() const { return bPaused; }
	void SetPaused(bool bInPaused) { bPaused = bInPaused; }
	float GetTimeDilation() const { return TimeDilation; }
	void SetTimeDilation(float InTimeDilation) { TimeDilation = InTimeDilation < 0.f ? 0.f : InTimeDilation; }
	uint64 GetFrameCounter() const { return FrameCounter; }

	// The framework registers its player controllers here (login) and removes them (logout).
	void AddPlayerController(AActor* Controller);
	void RemovePlayerController(AActor* Controller);
	int32 GetNumPlayerControllers() const;
	// The first registered controller still alive; null before one exists. (Templated so this
	// header needs no controller class; call it as GetFirstPlayerController().)
	template <class T = APlayerController>
	T* GetFirstPlayerController() const
	{
		AActor* Controller = GetFirstPlayerControllerActor();
		return Controller ? static_cast<T*>(Controller) : nullptr;
	}

	// The game mode, set by the framework when the world starts.
	void SetAuthGameMode(AActor* GameMode);
	template <class T = AGameModeBase>
	T* GetAuthGameMode() const
	{
		AActor* Mode = GetAuthGameModeActor();
		return Mode ? static_cast<T*>(Mode) : nullptr;
	}

	EWorldType::Type WorldType = EWorldType::Game;

private:
	friend class AActor;
	friend class FSubsystemCollectionBase;

	template <class T>
	T* SpawnTyped(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters)
	{
		if (!Class || !Class->IsChildOf(T::StaticClass()))
		{
			return nullptr;
		}
		return static_cast<T*>(SpawnActor(Class, Transform, SpawnParameters));
	}

	UWorldSubsystem* AddAndInitializeSubsystem(UClass* SubsystemClass, FSubsystemCollectionBase& Collection);
	AActor* GetFirstPlayerControllerActor() const;
	AActor* GetAuthGameModeActor() const;
	// Called by AActor::Destroy; the list is compacted when no loop runs over it.
	void RemoveActor(AActor* Actor);
	void CompactActorsIfIdle();

	TArray<TObjectPtr<AActor>> Actors;
	TArray<TObjectPtr<UWorldSubsystem>> Subsystems;
	TArray<TWeakObjectPtr<AActor>> PlayerControllers;
	TWeakObjectPtr<AActor> AuthGameMode;
	TArray<UActorComponent*> TickScratch;
	std::unique_ptr<FTimerManager> TimerManager;

	double TimeSeconds = 0.0;
	double RealTimeSeconds = 0.0;
	double UnpausedTimeSeconds = 0.0;
	float DeltaTimeSeconds = 0.f;
	float TimeDilation = 1.f;
	uint64 FrameCounter = 0;
	int32 ActorIterationDepth = 0;
	bool bActorsNeedCompaction = false;
	bool bInitialized = false;
	bool bInitializingSubsystems = false;
	bool bBegunPlay = false;
	bool bInTick = false;
	bool bPaused = false;
	bool bIsTearingDown = false;
};

/*
 * Runs the life of a world: creation, subsystem setup, start of play, spawning, the per-frame tick
 * and teardown. CreateWorld constructs the object and hands it to InitWorld, which builds the
 * world subsystems; BeginPlay starts the subsystems before the actors. Spawned actors are appended
 * to the Actors list, which the play and tick loops walk by index, while a removal only sets a
 * flag that CompactActorsIfIdle acts on once no loop or tick is running. DestroyWorld ends play,
 * shuts the subsystems down and marks the world's objects as garbage, and its flag bars later
 * initialising, spawning and ticking.
 */
#include "Engine/World.h"

#include "Components/ActorComponent.h"
#include "GameFramework/Actor.h"
#include "Misc/EngineReport.h"
#include "Subsystems/SubsystemCollection.h"
#include "Subsystems/WorldSubsystem.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

IMPLEMENT_CLASS(UWorld)
{
}

namespace
{
// Loops over the actor list defer removals until the outermost one ends.
struct FActorIterationScope
{
	// Depth refers to the world's own counter, so nested scopes add up: a DestroyWorld called from
	// an actor's tick takes it from 1 to 2 and back to 1, and compaction still waits for 0.
	explicit FActorIterationScope(int32& InDepth) : Depth(InDepth) { ++Depth; }
	~FActorIterationScope() { --Depth; }
	// A copied scope would decrement the counter twice for one increment, and the list could then
	// be compacted under a running loop.
	FActorIterationScope(const FActorIterationScope&) = delete;
	FActorIterationScope& operator=(const FActorIterationScope&) = delete;
	int32& Depth;
};
} // namespace

TMulticastDelegate<void(UWorld*)> FWorldDelegates::OnPostWorldInitialization;

// The timer manager is made with the object, so Tick and DestroyWorld use it without a null test.
UWorld::UWorld() : TimerManager(std::make_unique<FTimerManager>())
{
}

UWorld::~UWorld() = default;

UWorld* UWorld::CreateWorld(EWorldType::Type InWorldType, FName WorldName)
{
	UWorld* World = NewObject<UWorld>(GetTransientPackage(), UWorld::StaticClass(), WorldName, RF_Transient);
	World->WorldType = InWorldType;
	World->InitWorld();
	return World;
}

void UWorld::InitWorld()
{
	// BeginPlay calls InitWorld too, so for a world made by CreateWorld the second call has to end
	// here.
	if (bInitialized || bIsTearingDown)
	{
		return;
	}
	bInitialized = true;
	bInitializingSubsystems = true;
	FSubsystemCollectionBase Collection(*this);
	// A copy: making a subsystem may register classes (it never should, but the list must not
	// move under the loop).
	const TArray<UClass*> Classes = UClass::GetAllClasses();
	// Subsystems are made in the order of the class list, except where one asks for another
	// through InitializeDependency and so pulls it forward.
	for (UClass* Class : Classes)
	{
		if (Class->IsChildOf(UWorldSubsystem::StaticClass()) && !Class->IsAbstract())
		{
			AddAndInitializeSubsystem(Class, Collection);
		}
	}
	bInitializingSubsystems = false;
	// A second pass, so that PostInitialize may count on the Initialize calls of the whole first
	// pass being done.
	for (const TObjectPtr<UWorldSubsystem>& Subsystem : Subsystems)
	{
		if (UWorldSubsystem* Live = Subsystem.Get())
		{
			Live->PostInitialize();
		}
	}
	FWorldDelegates::OnPostWorldInitialization.Broadcast(this);
}

// Serves both the loop in InitWorld and dependency requests. If a subsystem asks for a second one
// inside its Initialize, the second is built on the spot, and when the loop reaches that class
// later the search below returns the existing object.
UWorldSubsystem* UWorld::AddAndInitializeSubsystem(UClass* SubsystemClass, FSubsystemCollectionBase& Collection)
{
	if (!SubsystemClass || !SubsystemClass->IsChildOf(UWorldSubsystem::StaticClass()) || SubsystemClass->IsAbstract())
	{
		return nullptr;
	}
	for (const TObjectPtr<UWorldSubsystem>& Existing : Subsystems)
	{
		// The class must match exactly, not by IsA, so a concrete parent class and its subclass
		// each get their own instance.
		if (Existing.Get() && Existing->GetClass() == SubsystemClass)
		{
			return Existing.Get();
		}
	}
	// The class default object is asked, so a subsystem that declines to exist in this world is
	// never constructed.
	const UWorldSubsystem* Default = static_cast<const UWorldSubsystem*>(SubsystemClass->GetDefaultObject());
	if (!Default || !Default->ShouldCreateSubsystem(this))
	{
		return nullptr;
	}
	UWorldSubsystem* Subsystem = NewObject<UWorldSubsystem>(this, SubsystemClass);
	if (!Subsystem)
	{
		return nullptr;
	}
	// Listed before Initialize, so a dependency cycle finds it instead of recursing.
	Subsystems.Add(Subsystem);
	Subsystem->Initialize(Collection);
	return Subsystem;
}

USubsystem* FSubsystemCollectionBase::InitializeDependency(UClass* SubsystemClass)
{
	return World.AddAndInitializeSubsystem(SubsystemClass, *this);
}

// Matches by IsA, so asking for a base class gives the first listed subsystem derived from it, and
// null when there is none.
UWorldSubsystem* UWorld::GetSubsystemBase(UClass* SubsystemClass) const
{
	if (!SubsystemClass)
	{
		return nullptr;
	}
	for (const TObjectPtr<UWorldSubsystem>& Subsystem : Subsystems)
	{
		UWorldSubsystem* Live = Subsystem.Get();
		if (Live && Live->IsA(SubsystemClass))
		{
			return Live;
		}
	}
	return nullptr;
}

// Builds a separate array, so BeginPlay and DestroyWorld can call into subsystems without walking
// the member list itself.
TArray<UWorldSubsystem*> UWorld::GetSubsystemArray() const
{
	TArray<UWorldSubsystem*> Result;
	for (const TObjectPtr<UWorldSubsystem>& Subsystem : Subsystems)
	{
		if (UWorldSubsystem* Live = Subsystem.Get())
		{
			Result.Add(Live);
		}
	}
	return Result;
}

void UWorld::BeginPlay()
{
	if (bBegunPlay || bIsTearingDown)
	{
		return;
	}
	InitWorld();
	// Set before the subsystems and actors are started: an actor spawned from one of their
	// callbacks then finds the world playing and begins at once in FinishSpawning.
	bBegunPlay = true;
	for (UWorldSubsystem* Subsystem : GetSubsystemArray())
	{
		Subsystem->OnWorldBeginPlay(*this);
	}
	{
		// Actors spawned by a BeginPlay begin inside SpawnActor; the loop skips them.
		FActorIterationScope Scope(ActorIterationDepth);
		for (int32 Index = 0; Index < Actors.Num(); ++Index)
		{
			AActor* Actor = Actors[Index].Get();
			if (Actor && IsValid(Actor) && !Actor->IsActorBeingDestroyed())
			{
				Actor->DispatchBeginPlay();
			}
		}
	}
	// Carries out removals that were put off while the loop above held the depth over zero.
	CompactActorsIfIdle();
}

AActor* UWorld::SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation, const FActorSpawnParameters& SpawnParameters)
{
	// A null rotation or location means zero, so callers may give either one alone.
	const FTransform Transform(Rotation ? *Rotation : FRotator::ZeroRotator, Location ? *Location : FVector::ZeroVector);
	return SpawnActor(Class, &Transform, SpawnParameters);
}

// Checks the request, constructs the actor, lists it, sets owner and transform, then lets
// FinishSpawning run the actor's hooks. A refused request is reported and gives null.
AActor* UWorld::SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters)
{
	if (!Class)
	{
		EngineReport(FString(TEXT("SpawnActor failed: no class given")));
		return nullptr;
	}
	if (!Class->IsChildOf(AActor::StaticClass()))
	{
		EngineReport(FString::Printf(TEXT("SpawnActor failed: %s is not an actor class"), *Class->GetCppName()));
		return nullptr;
	}
	if (Class->IsAbstract())
	{
		EngineReport(FString::Printf(TEXT("SpawnActor failed: %s is abstract"), *Class->GetCppName()));
		return nullptr;
	}
	if (bIsTearingDown)
	{
		EngineReport(FString::Printf(TEXT("SpawnActor of %s refused: the world is being torn down"), *Class->GetCppName()));
		return nullptr;
	}
	// Only a name the caller chose is looked up; None skips the search.
	if (!SpawnParameters.Name.IsNone() && StaticFindObjectFast(nullptr, this, SpawnParameters.Name))
	{
		EngineReport(FString::Printf(TEXT("SpawnActor failed: an object named %s already exists in the world"), *SpawnParameters.Name.ToString()));
		return nullptr;
	}

	AActor* Actor = static_cast<AActor*>(StaticConstructObject(Class, this, SpawnParameters.Name, SpawnParameters.ObjectFlags));
	if (!Actor)
	{
		return nullptr;
	}
	// Listed before any hook runs, so code called from FinishSpawning already finds the actor in
	// the world. The append may move the array's storage, which is why loops that call into actors
	// use an index.
	Actors.Add(Actor);
	if (SpawnParameters.Owner)
	{
		Actor->SetOwner(SpawnParameters.Owner);
	}
	if (USceneComponent* Root = Actor->GetRootComponent())
	{
		// The root's scale has to be saved here, because ApplySpawnTransform overwrites it on the
		// next step and needs the saved value if it runs again.
		Actor->SpawnRootScale = Root->GetRelativeScale3D();
	}
	const FTransform& UserTransform = Transform ? *Transform : FTransform::Identity;
	Actor->ApplySpawnTransform(UserTransform);

	// The caller gets the actor before its components are registered and has to call
	// FinishSpawning itself; until then the actor does not begin play.
	if (SpawnParameters.bDeferConstruction)
	{
		Actor->bDeferredSpawn = true;
		return Actor;
	}
	// True says that the transform has been applied already.
	Actor->FinishSpawning(UserTransform, true);
	// The actor may have destroyed itself in one of its hooks; the caller then gets null rather
	// than a dead actor.
	return IsValid(Actor) ? Actor : nullptr;
}

void UWorld::Tick(ELevelTick TickType, float DeltaSeconds)
{
	// A Tick called from inside a tick is dropped, which also keeps TickScratch to a single user.
	if (bIsTearingDown || bInTick)
	{
		return;
	}
	bInTick = true;
	++FrameCounter;

	// A negative delta counts as zero, so the clocks never run backwards through it. With a delta
	// of 0.02 and a dilation of 0.5, RealTimeSeconds grows by 0.02 and UnpausedTimeSeconds by
	// 0.01; TimeSeconds also grows by 0.01, but stands still in a pause.
	const float RawDelta = DeltaSeconds > 0.f ? DeltaSeconds : 0.f;
	const float Delta = RawDelta * TimeDilation;
	RealTimeSeconds += RawDelta;
	UnpausedTimeSeconds += Delta;
	DeltaTimeSeconds = Delta;
	if (!bPaused)
	{
		TimeSeconds += Delta;
	}
	// Reads bPaused at each call, so a pause set by a controller early in the frame already holds
	// back the actors and components after it.
	auto ActorCanTick = [this](const AActor* Actor) {
		return Actor && !Actor->IsActorBeingDestroyed() && Actor->HasActorBegunPlay() && IsValid(Actor) &&
			(!bPaused || Actor->PrimaryActorTick.bTickEvenWhenPaused);
	};
	// Controllers also stand in Actors; this test keeps the actor phase from ticking them a second
	// time in the frame.
	auto IsPlayerController = [this](const AActor* Actor) {
		return PlayerControllers.ContainsByPredicate([Actor](const TWeakObjectPtr<AActor>& Controller) { return Controller.Get(true) == Actor; });
	};

	// The players' controllers first: their input and commands come before timers and the other
	// actors of the frame.
	if (TickType != LEVELTICK_TimeOnly)
	{
		FActorIterationScope Scope(ActorIterationDepth);
		for (int32 Index = 0; Index < PlayerControllers.Num(); ++Index)
		{
			AActor* Controller = PlayerControllers[Index].Get();
			if (ActorCanTick(Controller) && Controller->PrimaryActorTick.ShouldTick())
			{
				Controller->TickActor(Delta, TickType, Controller->PrimaryActorTick);
			}
		}
	}

	// Tested again after the controllers have run, so a player who pauses the game stops this
	// frame's timers as well.
	if (!bPaused)
	{
		TimerManager->Tick(Delta);
	}

	if (TickType != LEVELTICK_TimeOnly)
	{
		FActorIterationScope Scope(ActorIterationDepth);

		// Actor phase; actors appended meanwhile are reached too.
		for (int32 Index = 0; Index < Actors.Num(); ++Index)
		{
			AActor* Actor = Actors[Index].Get();
			if (ActorCanTick(Actor) && Actor->PrimaryActorTick.ShouldTick() && !IsPlayerController(Actor))
			{
				Actor->TickActor(Delta, TickType, Actor->PrimaryActorTick);
			}
		}

		// Component phase, over the actors that existed when it started. Raw pointers are safe
		// here: nothing is freed during a frame, and each entry is re-checked before its call.
		const int32 ActorCount = Actors.Num();
		TickScratch.Reset();
		for (int32 Index = 0; Index < ActorCount; ++Index)
		{
			AActor* Actor = Actors[Index].Get();
			// The count lets actors without ticking components be skipped before their component
			// list is walked.
			if (!Actor || Actor->NumTickingComponents == 0 || !ActorCanTick(Actor))
			{
				continue;
			}
			for (const TObjectPtr<UActorComponent>& Component : Actor->OwnedComponents)
			{
				UActorComponent* Live = Component.Get();
				if (Live && Live->PrimaryComponentTick.bCanEverTick)
				{
					TickScratch.Add(Live);
				}
			}
		}
		for (int32 Index = 0; Index < TickScratch.Num(); ++Index)
		{
			UActorComponent* Component = TickScratch[Index];
			AActor* Owner = Component->GetOwner();
			// The full test belongs here and not in the gathering loop, since an earlier
			// TickComponent may have destroyed, unregistered or disabled a later entry. In a
			// pause, both the component and its owner must allow ticking.
			if (!IsValid(Component) || Component->IsBeingDestroyed() || !Component->IsRegistered() || !Component->HasBegunPlay() ||
				!Component->PrimaryComponentTick.ShouldTick() || !ActorCanTick(Owner) ||
				(bPaused && !Component->PrimaryComponentTick.bTickEvenWhenPaused))
			{
				continue;
			}
			Component->TickComponent(Delta, TickType, &Component->PrimaryComponentTick);
		}
		TickScratch.Reset();
	}

	// Cleared before the compaction call, which returns without doing anything while the flag is
	// set.
	bInTick = false;
	CompactActorsIfIdle();
}

void UWorld::DestroyWorld(bool /*bInformEngineOfWorld*/, EEndPlayReason::Type Reason)
{
	if (bIsTearingDown)
	{
		return;
	}
	// Raised first, so an EndPlay or Deinitialize below cannot spawn new actors or start a second
	// teardown.
	bIsTearingDown = true;

	{
		FActorIterationScope Scope(ActorIterationDepth);
		for (int32 Index = 0; Index < Actors.Num(); ++Index)
		{
			AActor* Actor = Actors[Index].Get();
			if (Actor && !Actor->IsActorBeingDestroyed())
			{
				Actor->RouteEndPlay(Reason);
			}
		}
	}

	// Subsystems go after the actors, so an actor's EndPlay can still use them.
	for (UWorldSubsystem* Subsystem : GetSubsystemArray())
	{
		Subsystem->Deinitialize();
	}
	// Comes after both loops, so timers set during EndPlay or Deinitialize are cleared too.
	TimerManager->ClearAllTimers();

	// Everything inside the world goes at the next collection; flag it now so IsValid is false.
	FUObjectArray& Objects = FUObjectArray::Get();
	for (int32 Index = 0; Index < Objects.GetSlotCount(); ++Index)
	{
		UObject* Object = Objects.GetSlot(Index).Object;
		// Selects by containment rather than from the Actors list, so components and other objects
		// inside the world are caught as well.
		if (Object && Object->IsIn(this))
		{
			if (UActorComponent* Component = Cast<UActorComponent>(Object))
			{
				Component->DestroyWithOwner();
			}
			Object->MarkAsGarbage();
		}
	}
	// Emptying the lists also stops a tick loop that is further up the call stack, since its bound
	// drops to zero.
	Actors.Reset();
	Subsystems.Reset();
	PlayerControllers.Reset();
	AuthGameMode.Reset();
	MarkAsGarbage();
}

// Filters the list, because destroyed actors stay in it until the next compaction. The result is a
// copy, so the caller may spawn or destroy while walking it.
TArray<AActor*> UWorld::GetActors() const
{
	TArray<AActor*> Result;
	Result.Reserve(Actors.Num());
	for (const TObjectPtr<AActor>& Actor : Actors)
	{
		AActor* Live = Actor.Get();
		if (Live && IsValid(Live) && !Live->IsActorBeingDestroyed())
		{
			Result.Add(Live);
		}
	}
	return Result;
}

// Uses the same filter as GetActors, so the count equals the size of that array without building
// it.
int32 UWorld::GetNumActors() const
{
	int32 Count = 0;
	for (const TObjectPtr<AActor>& Actor : Actors)
	{
		AActor* Live = Actor.Get();
		if (Live && IsValid(Live) && !Live->IsActorBeingDestroyed())
		{
			++Count;
		}
	}
	return Count;
}

// Called by AActor::Destroy. The controller and game mode references go at once, while the Actors
// entry may have to wait: for an actor destroyed in its own tick, the call at the end of
// UWorld::Tick drops it.
void UWorld::RemoveActor(AActor* Actor)
{
	PlayerControllers.RemoveAll([Actor](const TWeakObjectPtr<AActor>& Controller) { return Controller.Get(true) == Actor; });
	if (AuthGameMode.Get(true) == Actor)
	{
		AuthGameMode.Reset();
	}
	bActorsNeedCompaction = true;
	CompactActorsIfIdle();
}

void UWorld::CompactActorsIfIdle()
{
	if (ActorIterationDepth > 0 || bInTick || !bActorsNeedCompaction)
	{
		return;
	}
	bActorsNeedCompaction = false;
	// Drops whatever is dead, not one given actor, so a single pass settles the removals gathered
	// during a frame.
	Actors.RemoveAll([](const TObjectPtr<AActor>& Actor) {
		AActor* Live = Actor.Get();
		return !Live || Live->IsActorBeingDestroyed() || !IsValid(Live);
	});
}

void UWorld::AddPlayerController(AActor* Controller)
{
	if (!Controller)
	{
		return;
	}
	// A controller listed twice would be ticked twice in the controller loop of Tick.
	for (const TWeakObjectPtr<AActor>& Existing : PlayerControllers)
	{
		if (Existing.Get(true) == Controller)
		{
			return;
		}
	}
	PlayerControllers.Add(Controller);
}

void UWorld::RemovePlayerController(AActor* Controller)
{
	PlayerControllers.RemoveAll([Controller](const TWeakObjectPtr<AActor>& Existing) { return Existing.Get(true) == Controller; });
}

// The entries are weak, so an expired one may still stand in the list and must not be counted.
int32 UWorld::GetNumPlayerControllers() const
{
	int32 Count = 0;
	for (const TWeakObjectPtr<AActor>& Controller : PlayerControllers)
	{
		if (Controller.IsValid())
		{
			++Count;
		}
	}
	return Count;
}

// Gives the earliest added controller that is still alive, or null.
AActor* UWorld::GetFirstPlayerControllerActor() const
{
	for (const TWeakObjectPtr<AActor>& Controller : PlayerControllers)
	{
		if (AActor* Live = Controller.Get())
		{
			return Live;
		}
	}
	return nullptr;
}

void UWorld::SetAuthGameMode(AActor* GameMode)
{
	AuthGameMode = GameMode;
}

AActor* UWorld::GetAuthGameModeActor() const
{
	return AuthGameMode.Get();
}

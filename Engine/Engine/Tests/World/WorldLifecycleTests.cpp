/*
 * Follows actors and components from spawn to teardown by comparing the shared event log with an
 * exact string. The test classes add an entry as each callback runs, and the tests clear the log
 * before a step so that the string holds just that step's events in order. Because whole strings
 * are compared, an extra, missing or reordered callback fails the test. Worlds are driven by hand
 * through BeginPlay, Tick and DestroyWorld, with fixed time steps.
 */
#include "WorldTestTypes.h"

#include "Misc/EngineReport.h"

using WorldTest::Joined;
using WorldTest::Log;
using WorldTest::Note;

TEST_F(FWorldTest, SpawnRunsConstructionThenBeginPlayOnceThePlayHasBegun)
{
	AWorldTestActor* Early = Spawn(TEXT("Early"), FVector(10.0, 20.0, 30.0));
	ASSERT_NE(Early, nullptr);
	EXPECT_EQ(Joined(), FString(TEXT("Early:Construct Early:OnConstruction")));
	EXPECT_FALSE(Early->HasActorBegunPlay());
	// The actor copies this from the transform handed to OnConstruction. The field starts at -1 on
	// each axis, so a callback that was skipped would show up here.
	EXPECT_EQ(Early->LocationSeenByConstruction, FVector(10.0, 20.0, 30.0)) << "the root has its transform before OnConstruction";
	EXPECT_TRUE(Early->bRootRegisteredInConstruction) << "components are registered before OnConstruction";
	EXPECT_EQ(Early->GetWorld(), World);

	World->BeginPlay();
	EXPECT_TRUE(World->HasBegunPlay());
	EXPECT_TRUE(Early->HasActorBegunPlay());

	// Cleared so that the early actor's entries do not mix with those of the one spawned into a
	// running world.
	Log().Reset();
	AWorldTestActor* Late = Spawn(TEXT("Late"));
	ASSERT_NE(Late, nullptr);
	EXPECT_EQ(Joined(), FString(TEXT("Late:Construct Late:OnConstruction Late:BeginPlay"))) << "BeginPlay runs before SpawnActor returns";

	Log().Reset();
	World->BeginPlay();
	EXPECT_EQ(Joined(), FString()) << "a second BeginPlay does nothing";
	// The actor list keeps spawn order, which the tick order in the tests below follows.
	EXPECT_EQ(World->GetActors(), (TArray<AActor*>{Early, Late}));
}

TEST_F(FWorldTest, SpawnRefusesWhatItCannotMake)
{
	// Collects the engine's reports while it is in scope, so the refused spawns can be counted as
	// well as seen to return null.
	FScopedEngineReportCapture Reports;
	EXPECT_EQ(World->SpawnActor(nullptr), nullptr);
	EXPECT_EQ(World->SpawnActor(USceneComponent::StaticClass()), nullptr) << "not an actor class";
	EXPECT_EQ(World->SpawnActor(AWorldAbstractActor::StaticClass()), nullptr);
	// The class is a valid actor class but does not derive from the requested type, so returning
	// it as that type would be wrong.
	EXPECT_EQ(World->SpawnActor<AWorldTestActor>(AWorldQuietActor::StaticClass()), nullptr) << "class is not a T";
	ASSERT_NE(Spawn(TEXT("Taken")), nullptr);
	EXPECT_EQ(Spawn(TEXT("Taken")), nullptr) << "the name is in use";
	// Only the first actor with the contested name is in the world; none of the refused spawns
	// left an actor behind.
	EXPECT_EQ(World->GetNumActors(), 1);
	EXPECT_GE(Reports.Num(), 4);

	// Every collision method spawns: there is no collision.
	for (ESpawnActorCollisionHandlingMethod Method :
		{ESpawnActorCollisionHandlingMethod::Undefined, ESpawnActorCollisionHandlingMethod::AlwaysSpawn,
			ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButDontSpawnIfColliding, ESpawnActorCollisionHandlingMethod::DontSpawnIfColliding})
	{
		// No name is set, so the four spawns cannot clash by name, and all of them land on the
		// same spot at the origin.
		FActorSpawnParameters Params;
		Params.SpawnCollisionHandlingOverride = Method;
		EXPECT_NE(World->SpawnActor<AWorldTestActor>(FVector::ZeroVector, FRotator::ZeroRotator, Params), nullptr);
	}
}

TEST_F(FWorldTest, SpawnSetsOwnerAndDeferredSpawnsFinishLater)
{
	// Play begins first, so finishing a deferred spawn further down can run the actor's BeginPlay
	// straight away.
	World->BeginPlay();
	AWorldTestActor* Owner = Spawn(TEXT("Owner"));
	FActorSpawnParameters Params;
	Params.Owner = Owner;
	Params.Name = FName(TEXT("Owned"));
	AWorldTestActor* Owned = World->SpawnActor<AWorldTestActor>(FVector::ZeroVector, FRotator::ZeroRotator, Params);
	ASSERT_NE(Owned, nullptr);
	EXPECT_EQ(Owned->GetOwner(), Owner);

	Log().Reset();
	// The actor is built and placed, but OnConstruction and BeginPlay wait for FinishSpawning. The
	// single log entry is the one from the constructor.
	AWorldTestActor* Deferred = World->SpawnActorDeferred<AWorldTestActor>(AWorldTestActor::StaticClass(), FTransform(FVector(5.0, 0.0, 0.0)));
	ASSERT_NE(Deferred, nullptr);
	EXPECT_EQ(Log().Num(), 1) << "only the constructor ran: " << Joined();
	EXPECT_EQ(Deferred->GetActorLocation(), FVector(5.0, 0.0, 0.0));
	// The transform given here replaces the first one: the actor moves from 5 to 7 on X, and
	// OnConstruction sees only the 7.
	Deferred->FinishSpawning(FTransform(FVector(7.0, 0.0, 0.0)));
	EXPECT_EQ(Deferred->GetActorLocation(), FVector(7.0, 0.0, 0.0));
	EXPECT_EQ(Deferred->LocationSeenByConstruction, FVector(7.0, 0.0, 0.0));
	EXPECT_TRUE(Deferred->HasActorBegunPlay());
}

TEST_F(FWorldTest, TickRunsTimersThenActorsThenComponentsInSpawnOrder)
{
	AWorldTestActor* A = Spawn(TEXT("A"));
	AWorldTestActor* B = Spawn(TEXT("B"));
	NewObject<UWorldTestTickComponent>(A, FName(TEXT("CA")))->RegisterComponent();
	NewObject<UWorldTestTickComponent>(B, FName(TEXT("CB")))->RegisterComponent();
	FTimerHandle Timer;
	World->GetTimerManager().SetTimer(Timer, [] { Note(TEXT("Timer")); }, 0.1f, false);
	World->BeginPlay();
	// A component logs before its owner because the test actor calls its base BeginPlay first and
	// adds its own entry afterwards.
	EXPECT_EQ(Joined(), FString(TEXT("A:Construct A:OnConstruction B:Construct B:OnConstruction A:CA:BeginPlay A:BeginPlay B:CB:BeginPlay B:BeginPlay")));

	Log().Reset();
	World->Tick(0.1f);
	// All actors tick before the first component does; the two phases are not interleaved actor by
	// actor. The timer's delay equals the step, so it fires in this first frame.
	EXPECT_EQ(Joined(), FString(TEXT("Timer A:Tick B:Tick A:CA:Tick B:CB:Tick")));
	EXPECT_FLOAT_EQ(A->LastDelta, 0.1f);

	Log().Reset();
	World->Tick(0.1f);
	// The timer does not loop, so it is missing from the second frame.
	EXPECT_EQ(Joined(), FString(TEXT("A:Tick B:Tick A:CA:Tick B:CB:Tick")));
}

TEST_F(FWorldTest, ActorsSpawnedBeforeTheComponentPhaseTickInTheSameFrame)
{
	World->BeginPlay();
	AWorldTestActor* A = Spawn(TEXT("A"));
	UWorldTestTickComponent* Spawner = NewObject<UWorldTestTickComponent>(A, FName(TEXT("C")));
	Spawner->RegisterComponent();
	FTimerHandle Timer;
	World->GetTimerManager().SetTimer(Timer, [this] { Spawn(TEXT("FromTimer")); }, 0.1f, false);
	A->OnTick = [this](AWorldTestActor& Self) {
		// The callback clears itself after one run. A second run would ask for a name that is
		// already taken and be refused.
		Spawn(TEXT("FromTick"));
		Self.OnTick = nullptr;
	};
	Spawner->OnTick = [this](UWorldTestTickComponent& Self) {
		Spawn(TEXT("FromComponent"));
		Self.OnTick = nullptr;
	};

	Log().Reset();
	World->Tick(0.1f);
	// The actor spawned by the timer joins before the actor phase, and the one spawned during that
	// phase is added behind it, so both tick in this frame. The one spawned by the component comes
	// after the actor phase and waits for the next.
	EXPECT_EQ(Joined(), FString(TEXT("FromTimer:Construct FromTimer:OnConstruction FromTimer:BeginPlay "
									 "A:Tick FromTick:Construct FromTick:OnConstruction FromTick:BeginPlay FromTimer:Tick FromTick:Tick "
									 "A:C:Tick FromComponent:Construct FromComponent:OnConstruction FromComponent:BeginPlay")));

	Log().Reset();
	World->Tick(0.1f);
	EXPECT_EQ(Joined(), FString(TEXT("A:Tick FromTimer:Tick FromTick:Tick FromComponent:Tick A:C:Tick")));
}

TEST_F(FWorldTest, DestroyedActorsStopTickingAtOnceEvenFromTheirOwnTick)
{
	AWorldTestActor* A = Spawn(TEXT("A"));
	AWorldTestActor* B = Spawn(TEXT("B"));
	AWorldTestActor* C = Spawn(TEXT("C"));
	NewObject<UWorldTestTickComponent>(A, FName(TEXT("CA")))->RegisterComponent();
	NewObject<UWorldTestTickComponent>(C, FName(TEXT("CC")))->RegisterComponent();
	World->BeginPlay();
	// A destroys itself and C (whose tick is still due this frame); B is hidden and ticks.
	A->OnTick = [C](AWorldTestActor& Self) {
		EXPECT_TRUE(Self.Destroy());
		// The object is marked invalid at once but can still be read inside its own callback,
		// since its memory is only released by a later collection.
		EXPECT_FALSE(IsValid(&Self));
		EXPECT_TRUE(Self.IsActorBeingDestroyed());
		C->Destroy();
	};
	B->SetActorHiddenInGame(true);

	Log().Reset();
	World->Tick(0.1f);
	// Both actors' components end play but never tick, although their tick was still due in this
	// frame. B still ticks after the list shrank in the middle of the pass.
	EXPECT_EQ(Joined(), FString(TEXT("A:Tick A:EndPlay(Destroyed) A:CA:EndPlay C:EndPlay(Destroyed) C:CC:EndPlay B:Tick")));
	EXPECT_EQ(World->GetActors(), (TArray<AActor*>{B}));

	Log().Reset();
	World->Tick(0.1f);
	EXPECT_EQ(Joined(), FString(TEXT("B:Tick")));
	EXPECT_TRUE(A->Destroy()) << "destroying twice is harmless";
	// The count is still the one tick entry from above, so the second Destroy did not run EndPlay
	// again.
	EXPECT_EQ(Log().Num(), 1);
}

TEST_F(FWorldTest, TickFunctionsFollowTheirFlags)
{
	AWorldTestActor* Ticking = Spawn(TEXT("Ticking"));
	AWorldQuietActor* Quiet = World->SpawnActor<AWorldQuietActor>();
	AWorldTestActor* Off = Spawn(TEXT("Off"));
	Off->SetActorTickEnabled(false);
	// Given an owner but not registered, so the actor's BeginPlay and the first tick both pass it
	// by.
	UWorldTestTickComponent* Unregistered = NewObject<UWorldTestTickComponent>(Ticking, FName(TEXT("Unregistered")));
	World->BeginPlay();
	EXPECT_FALSE(Quiet->IsActorTickEnabled());
	EXPECT_FALSE(Unregistered->HasBegunPlay()) << "an unregistered component does not begin play";

	Log().Reset();
	World->Tick(0.1f);
	EXPECT_EQ(Joined(), FString(TEXT("Ticking:Tick")));

	Off->SetActorTickEnabled(true);
	// The owner is already playing, so registering begins play for the component at once instead
	// of waiting for a later call.
	Unregistered->RegisterComponent();
	EXPECT_TRUE(Unregistered->HasBegunPlay());
	Log().Reset();
	World->Tick(0.1f);
	EXPECT_EQ(Joined(), FString(TEXT("Ticking:Tick Off:Tick Ticking:Unregistered:Tick")));

	// The component stays registered; deactivating it is enough to take it out of the tick.
	Unregistered->Deactivate();
	Log().Reset();
	World->Tick(0.1f);
	EXPECT_EQ(Joined(), FString(TEXT("Ticking:Tick Off:Tick")));
}

TEST_F(FWorldTest, ClocksAndPause)
{
	AWorldTestActor* Normal = Spawn(TEXT("Normal"));
	AWorldTestActor* EvenPaused = Spawn(TEXT("EvenPaused"));
	EvenPaused->PrimaryActorTick.bTickEvenWhenPaused = true;
	World->BeginPlay();
	int32 TimerCalls = 0;
	FTimerHandle Timer;
	// The period and steps are exact in binary, so the sums below carry no rounding that could
	// shift a timer call.
	World->GetTimerManager().SetTimer(Timer, [&TimerCalls] { ++TimerCalls; }, 0.25f, true);

	World->Tick(0.25f);
	World->SetTimeDilation(2.f);
	World->Tick(0.25f);
	// Game time is 0.25 + 0.25 * 2 = 0.75, while real time is 0.25 + 0.25 = 0.5. The looping timer
	// fires once in the first step and twice in the second.
	EXPECT_DOUBLE_EQ(World->GetTimeSeconds(), 0.75);
	EXPECT_DOUBLE_EQ(World->GetRealTimeSeconds(), 0.5);
	EXPECT_FLOAT_EQ(World->GetDeltaSeconds(), 0.5f);
	EXPECT_EQ(TimerCalls, 3) << "timers run on dilated game time";

	World->SetTimeDilation(1.f);
	World->SetPaused(true);
	Log().Reset();
	World->Tick(0.25f);
	EXPECT_EQ(Joined(), FString(TEXT("EvenPaused:Tick")));
	EXPECT_DOUBLE_EQ(World->GetTimeSeconds(), 0.75) << "game time stops while paused";
	EXPECT_DOUBLE_EQ(World->GetRealTimeSeconds(), 0.75) << "real time runs on";
	EXPECT_EQ(TimerCalls, 3);
	// Two ticks came from the steps before the pause, and the paused step added none.
	EXPECT_EQ(Normal->TickCount, 2);

	World->SetPaused(false);
	World->Tick(-1.f);
	EXPECT_DOUBLE_EQ(World->GetTimeSeconds(), 0.75) << "a negative delta counts as zero";
	EXPECT_TRUE(World->IsGameWorld());
}

TEST_F(FWorldTest, TeardownEndsPlayThenDeinitializesAndFreesEverything)
{
	// Counted while the fixture's own world already exists, so that world is part of both totals
	// and does not disturb the comparison.
	const int32 ObjectsBefore = FUObjectArray::Get().GetObjectCount();
	UWorld* Second = UWorld::CreateWorld(EWorldType::Game);
	FActorSpawnParameters Params;
	Params.Name = FName(TEXT("One"));
	AWorldTestActor* One = Second->SpawnActor<AWorldTestActor>(FVector::ZeroVector, FRotator::ZeroRotator, Params);
	NewObject<UWorldTestTickComponent>(One, FName(TEXT("C")))->RegisterComponent();
	Second->BeginPlay();
	// These handles must not keep their targets alive, or the collection below could not free them
	// and the checks for null would fail.
	TWeakObjectPtr<AWorldTestActor> WeakOne = One;
	TObjectPtr<USceneComponent> Root = One->Root;
	TWeakObjectPtr<UWorld> WeakWorld = Second;

	Log().Reset();
	Second->DestroyWorld();
	// The entry lacks the "(Destroyed)" suffix because world teardown passes a different reason
	// from an explicit Destroy.
	EXPECT_EQ(Joined(), FString(TEXT("One:EndPlay One:C:EndPlay")));
	EXPECT_FALSE(IsValid(One));
	EXPECT_FALSE(IsValid(Root.Get()));
	{
		FScopedEngineReportCapture Reports;
		// The world object is still in memory until the collection below, so the pointer can be
		// used to show that it refuses new actors.
		EXPECT_EQ(Second->SpawnActor<AWorldTestActor>(), nullptr) << "no spawning into a dying world";
		EXPECT_EQ(Reports.Num(), 1);
	}

	CollectGarbage();
	// Passing true also returns objects that are only marked as garbage, so null here means the
	// object is really gone.
	EXPECT_EQ(WeakOne.Get(true), nullptr);
	EXPECT_EQ(Root.Get(), nullptr);
	EXPECT_EQ(WeakWorld.Get(true), nullptr);
	EXPECT_EQ(FUObjectArray::Get().GetObjectCount(), ObjectsBefore);
}

/*
 * Checks when world subsystems are created, initialised, told of play and shut down. A scoped
 * switch allows the test subsystems to be made, and it has to be on before CreateWorld, which
 * decides what to create. These tests make their own worlds instead of using the fixture, so each
 * one also destroys its world and collects garbage itself.
 */
#include "WorldTestTypes.h"

using WorldTest::Joined;
using WorldTest::Log;

namespace
{
// The switch is static and shared by all tests, so the destructor turns it off again even when a
// failed ASSERT leaves the test early. Hold it in a named variable; a temporary would switch off
// at the end of its statement.
struct FEnableTestSubsystems
{
	FEnableTestSubsystems() { UWorldTestSubsystem::bEnabled = true; }
	~FEnableTestSubsystems() { UWorldTestSubsystem::bEnabled = false; }
};
} // namespace

TEST(WorldSubsystems, LiveFromWorldCreationUntilAfterEveryEndPlay)
{
	const FEnableTestSubsystems Enable;
	// No fixture clears the log here, so entries from earlier tests have to be removed by hand.
	Log().Reset();
	UWorld* World = UWorld::CreateWorld(EWorldType::Game);
	UWorldTestSubsystem* Subsystem = World->GetSubsystem<UWorldTestSubsystem>();
	ASSERT_NE(Subsystem, nullptr);
	EXPECT_EQ(Subsystem->GetWorld(), World);
	EXPECT_EQ(UWorld::GetSubsystem<UWorldTestSubsystem>(World), Subsystem);

	UWorldTestDependentSubsystem* Dependent = World->GetSubsystem<UWorldTestDependentSubsystem>();
	ASSERT_NE(Dependent, nullptr);
	EXPECT_EQ(Dependent->Dependency, Subsystem) << "one instance per class, dependencies included";
	// The dependent one asks for its dependency before logging, so this order holds whichever
	// class the world creates first.
	EXPECT_EQ(Joined(), FString(TEXT("Subsystem:Initialize Dependent:Initialize")));

	FActorSpawnParameters Params;
	Params.Name = FName(TEXT("Board"));
	AWorldTestActor* Board = World->SpawnActor<AWorldTestActor>(FVector::ZeroVector, FRotator::ZeroRotator, Params);
	Log().Reset();
	World->BeginPlay();
	EXPECT_EQ(Board->SubsystemSeenInBeginPlay, Subsystem) << "the subsystem exists before any BeginPlay";
	EXPECT_EQ(Joined(), FString(TEXT("Subsystem:OnWorldBeginPlay Board:BeginPlay")));

	// One second is far short of the subsystem's 100 second timer, which must still be pending at
	// teardown.
	World->Tick(1.f);
	Log().Reset();
	World->DestroyWorld();
	EXPECT_EQ(Joined(), FString(TEXT("Board:EndPlay Subsystem:Deinitialize(timers alive)")))
		<< "deinitialised after the actors' EndPlay, with the timer manager still working";
	EXPECT_FALSE(IsValid(Subsystem));
	CollectGarbage();
}

TEST(WorldSubsystems, AbsentOnesReadNull)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game);
	EXPECT_EQ(World->GetSubsystem<UWorldTestSubsystem>(), nullptr) << "declined to be made";
	EXPECT_EQ(UWorld::GetSubsystem<UWorldTestSubsystem>(nullptr), nullptr);
	World->DestroyWorld();
	CollectGarbage();

	const FEnableTestSubsystems Enable;
	UWorld* Preview = UWorld::CreateWorld(EWorldType::EditorPreview);
	// The switch is on this time, so the refusal comes from the base class check that the override
	// combines with it.
	EXPECT_EQ(Preview->GetSubsystem<UWorldTestSubsystem>(), nullptr) << "world type not supported";
	EXPECT_FALSE(Preview->IsGameWorld());
	Preview->DestroyWorld();
	CollectGarbage();
}

TEST(WorldSubsystems, ThePostInitializationEventSeesThemBeforeAnyPlay)
{
	const FEnableTestSubsystems Enable;
	UWorldTestSubsystem* Seen = nullptr;
	// Starts as true so that the check below fails if the event never fires.
	bool bBegunWhenSeen = true;
	const FDelegateHandle Handle = FWorldDelegates::OnPostWorldInitialization.AddLambda([&](UWorld* Fresh)
	{
		Seen = Fresh->GetSubsystem<UWorldTestSubsystem>();
		bBegunWhenSeen = Fresh->HasBegunPlay();
	});
	UWorld* World = UWorld::CreateWorld(EWorldType::Game);
	// The lambda refers to locals of this test, so it must be unbound before they go out of scope,
	// or a later world would write through dead references.
	EXPECT_TRUE(FWorldDelegates::OnPostWorldInitialization.Remove(Handle));
	EXPECT_NE(Seen, nullptr);
	EXPECT_EQ(Seen, World->GetSubsystem<UWorldTestSubsystem>());
	EXPECT_FALSE(bBegunWhenSeen);
	World->DestroyWorld();
	CollectGarbage();
}

/*
 * Implements the test actor, component and subsystems that record their callbacks as text in one
 * shared log. Where an entry is added relative to the base class call decides the order the tests
 * see, so moving a Note call changes the expected strings. The optional tick callbacks let a test
 * run its own code in the middle of a frame.
 */
#include "WorldTestTypes.h"

#include "UObject/PropertyJson.h"

using WorldTest::Note;

// The list is built on first use and then shared by the whole program, so tests must clear it
// between steps.
TArray<FString>& WorldTest::Log()
{
	static TArray<FString> Events;
	return Events;
}

IMPLEMENT_CLASS(AWorldTestActor)
{
}
IMPLEMENT_CLASS(AWorldQuietActor)
{
}
IMPLEMENT_CLASS(AWorldAbstractActor)
{
}
IMPLEMENT_CLASS(UWorldTestTickComponent)
{
}
IMPLEMENT_CLASS(UWorldTestSubsystem)
{
}
IMPLEMENT_CLASS(UWorldTestDependentSubsystem)
{
}

AWorldTestActor::AWorldTestActor()
{
	PrimaryActorTick.bCanEverTick = true;
	Root = CreateDefaultSubobject<USceneComponent>(TEXT("Root"));
	SetRootComponent(Root);
	// The class default object runs this constructor too, and its entry would otherwise appear in
	// the log of whichever test first touches the class.
	if (!HasAnyFlags(RF_ClassDefaultObject))
	{
		Note(GetName() + TEXT(":Construct"));
	}
}

void AWorldTestActor::OnConstruction(const FTransform& Transform)
{
	LocationSeenByConstruction = Transform.GetLocation();
	bRootRegisteredInConstruction = Root->IsRegistered();
	Note(GetName() + TEXT(":OnConstruction"));
}

void AWorldTestActor::BeginPlay()
{
	Super::BeginPlay();
	// Looked up during the callback itself, so a test can tell whether the subsystem existed by
	// then and not merely later.
	SubsystemSeenInBeginPlay = GetWorld() ? GetWorld()->GetSubsystem<UWorldTestSubsystem>() : nullptr;
	Note(GetName() + TEXT(":BeginPlay"));
}

void AWorldTestActor::EndPlay(const EEndPlayReason::Type Reason)
{
	// Logged before the base call, so the actor's entry comes ahead of those of its components.
	Note(GetName() + (Reason == EEndPlayReason::Destroyed ? TEXT(":EndPlay(Destroyed)") : TEXT(":EndPlay")));
	Super::EndPlay(Reason);
}

void AWorldTestActor::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	LastDelta = DeltaSeconds;
	++TickCount;
	Note(GetName() + TEXT(":Tick"));
	if (OnTick)
	{
		// Called last, so whatever the callback spawns or destroys is logged after this tick's own
		// entry.
		OnTick(*this);
	}
}

void UWorldTestTickComponent::BeginPlay()
{
	Super::BeginPlay();
	// The owner's name is read without a check, so this component needs an owning actor.
	Note(GetOwner()->GetName() + TEXT(":") + GetName() + TEXT(":BeginPlay"));
}

void UWorldTestTickComponent::EndPlay(const EEndPlayReason::Type Reason)
{
	Note(GetOwner()->GetName() + TEXT(":") + GetName() + TEXT(":EndPlay"));
	Super::EndPlay(Reason);
}

void UWorldTestTickComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	Note(GetOwner()->GetName() + TEXT(":") + GetName() + TEXT(":Tick"));
	if (OnTick)
	{
		OnTick(*this);
	}
}

void UWorldTestSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Super::Initialize(Collection);
	Note(TEXT("Subsystem:Initialize"));
}

void UWorldTestSubsystem::OnWorldBeginPlay(UWorld& InWorld)
{
	Super::OnWorldBeginPlay(InWorld);
	Note(TEXT("Subsystem:OnWorldBeginPlay"));
	// A long timer that is still pending at teardown.
	InWorld.GetTimerManager().SetTimer(Timer, [] {}, 100.f, false);
}

void UWorldTestSubsystem::Deinitialize()
{
	// Read before the timer is cleared, since clearing would make it inactive. The timer is set in
	// OnWorldBeginPlay, so in a world that never began play this is false and the shorter entry is
	// logged.
	bTimerAliveAtDeinitialize = GetWorld() && GetWorld()->GetTimerManager().IsTimerActive(Timer);
	if (GetWorld())
	{
		GetWorld()->GetTimerManager().ClearTimer(Timer);
	}
	Note(bTimerAliveAtDeinitialize ? TEXT("Subsystem:Deinitialize(timers alive)") : TEXT("Subsystem:Deinitialize"));
	Super::Deinitialize();
}

void UWorldTestDependentSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	// Asking the collection initialises the other subsystem now if that has not happened yet, so
	// its entry comes before this one's.
	Dependency = Collection.InitializeDependency<UWorldTestSubsystem>();
	Super::Initialize(Collection);
	Note(TEXT("Dependent:Initialize"));
}

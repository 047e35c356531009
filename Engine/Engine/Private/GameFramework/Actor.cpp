/*
 * Carries an actor from spawning to destruction and forwards its position to a root component.
 * FinishSpawning registers the components, runs the construction and initialisation hooks and
 * starts play if the world is already playing; otherwise UWorld::BeginPlay starts it later.
 * PlayState goes from NotBegun through Beginning and Begun to Ended, so an actor's play is started
 * and ended at most once. Destroy ends play, loosens attachments to other actors, tears the
 * components down and tells the world. Transform and attachment methods work through
 * RootComponent, and without one they do nothing or return a neutral value.
 */
#include "GameFramework/Actor.h"

#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(AActor)
{
}

AActor::AActor()
{
	PrimaryActorTick.Target = this;
}

// --- Play --------------------------------------------------------------------------------------

void AActor::BeginPlay()
{
	BeginPlayComponents();
}

void AActor::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	EndPlayComponents(EndPlayReason);
}

void AActor::OnConstruction(const FTransform& /*Transform*/)
{
}

void AActor::Tick(float /*DeltaSeconds*/)
{
}

// The world calls this rather than Tick, so a subclass can put work around the tick, as
// APlayerController does with its input.
void AActor::TickActor(float DeltaTime, ELevelTick /*TickType*/, FActorTickFunction& /*ThisTickFunction*/)
{
	if (!bActorIsBeingDestroyed)
	{
		Tick(DeltaTime);
	}
}

// DispatchBeginPlay runs this a second time after BeginPlay; the HasBegunPlay test leaves only
// components that have not been started yet. Unregistered ones are passed over.
void AActor::BeginPlayComponents()
{
	// Index loop: a BeginPlay may add components.
	for (int32 Index = 0; Index < OwnedComponents.Num(); ++Index)
	{
		UActorComponent* Component = OwnedComponents[Index].Get();
		if (Component && Component->IsRegistered() && !Component->HasBegunPlay() && IsValid(Component))
		{
			Component->DispatchBeginPlay();
		}
	}
}

void AActor::EndPlayComponents(EEndPlayReason::Type Reason)
{
	// Walks a copy, because a component's EndPlay may remove components from the actor.
	const TArray<TObjectPtr<UActorComponent>> Components = OwnedComponents;
	for (const TObjectPtr<UActorComponent>& Component : Components)
	{
		if (UActorComponent* Live = Component.Get(); Live && Live->HasBegunPlay())
		{
			Live->DispatchEndPlay(Reason);
		}
	}
}

// Reached from UWorld::BeginPlay for actors already in the world and from FinishSpawning for later
// ones. The state test makes a repeated call harmless.
void AActor::DispatchBeginPlay()
{
	if (PlayState != EPlayState::NotBegun || bActorIsBeingDestroyed)
	{
		return;
	}
	// Beginning is a state of its own so that a Destroy inside BeginPlay still routes EndPlay, and
	// so that the test after BeginPlay can notice it. Setting Begun without that test would
	// overwrite Ended.
	PlayState = EPlayState::Beginning;
	PrimaryActorTick.RegisterTickFunction();
	BeginPlay();
	if (PlayState != EPlayState::Beginning)
	{
		// Destroyed (and ended) inside its own BeginPlay.
		return;
	}
	PlayState = EPlayState::Begun;
	// Components registered during BeginPlay, or an override that skipped the base.
	BeginPlayComponents();
}

// An actor that never began play gets no EndPlay, but its tick function is unregistered all the
// same.
void AActor::RouteEndPlay(const EEndPlayReason::Type EndPlayReason)
{
	if (PlayState == EPlayState::Beginning || PlayState == EPlayState::Begun)
	{
		// Changed before EndPlay is called, so a Destroy or a second RouteEndPlay from inside it
		// does not end play again.
		PlayState = EPlayState::Ended;
		EndPlay(EndPlayReason);
		// An override that skipped the base.
		EndPlayComponents(EndPlayReason);
	}
	PrimaryActorTick.UnRegisterTickFunction();
}

// The last part of a spawn: SpawnActor calls it directly, or the caller does after a deferred
// spawn. Components are registered before OnConstruction, and the initialisation hooks follow only
// if the actor survived that.
void AActor::FinishSpawning(const FTransform& Transform, bool bIsDefaultTransform)
{
	if (bFinishedSpawning)
	{
		return;
	}
	// Set before the hooks, so a call from inside one of them returns at once.
	bFinishedSpawning = true;
	// Only a deferred spawn may replace the transform here. Passing true for bIsDefaultTransform
	// keeps the one given to SpawnActor.
	if (bDeferredSpawn && !bIsDefaultTransform)
	{
		ApplySpawnTransform(Transform);
	}
	bDeferredSpawn = false;
	UWorld* World = GetWorld();
	RegisterAllComponents();
	// Passes on the root's actual transform, which includes the root's own scale, rather than the
	// Transform argument.
	OnConstruction(GetActorTransform());
	if (bActorIsBeingDestroyed)
	{
		return;
	}
	PreInitializeComponents();
	PostInitializeComponents();
	// In a world that is not playing yet the actor waits for the loop in UWorld::BeginPlay.
	if (!bActorIsBeingDestroyed && World && World->HasBegunPlay())
	{
		DispatchBeginPlay();
	}
}

// Location and rotation replace the root's, while scale is multiplied with the saved
// SpawnRootScale. Starting from the saved value lets it run twice: with a root scale of 2, a spawn
// scale of 3 gives 6, and finishing with a scale of 4 then gives 8, not 24.
void AActor::ApplySpawnTransform(const FTransform& Transform)
{
	if (USceneComponent* Root = RootComponent.Get())
	{
		Root->SetWorldTransform(FTransform(Transform.GetRotation(), Transform.GetLocation(), SpawnRootScale * Transform.GetScale3D()));
	}
}

// Returns true for an actor already being destroyed as well, without running the steps again.
bool AActor::Destroy(bool /*bNetForce*/, bool /*bShouldModifyLevel*/)
{
	if (bActorIsBeingDestroyed)
	{
		return true;
	}
	// Set before EndPlay and Destroyed, so a Destroy called from those hooks stops at the test
	// above.
	bActorIsBeingDestroyed = true;
	RouteEndPlay(EEndPlayReason::Destroyed);
	Destroyed();

	// A copy, since the steps below may change the actor's own component list.
	const TArray<TObjectPtr<UActorComponent>> Components = OwnedComponents;
	// Other actors' components attached to ours, or ours attached to theirs, let go first,
	// keeping their place in the world.
	for (const TObjectPtr<UActorComponent>& Component : Components)
	{
		USceneComponent* Scene = Cast<USceneComponent>(Component.Get());
		if (!Scene)
		{
			continue;
		}
		// Attachments between two components of this actor are left alone, because both ends are
		// destroyed together.
		if (USceneComponent* Parent = Scene->GetAttachParent(); Parent && Parent->GetOwner() != this)
		{
			Scene->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
		}
		// Copied because detaching a child may change the list being walked.
		const TArray<TObjectPtr<USceneComponent>> Children = Scene->GetAttachChildren();
		for (const TObjectPtr<USceneComponent>& Child : Children)
		{
			if (USceneComponent* LiveChild = Child.Get(); LiveChild && LiveChild->GetOwner() != this)
			{
				LiveChild->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
			}
		}
	}
	for (const TObjectPtr<UActorComponent>& Component : Components)
	{
		if (UActorComponent* Live = Component.Get())
		{
			Live->DestroyWithOwner();
		}
	}
	if (UWorld* World = GetWorld())
	{
		World->RemoveActor(this);
	}
	// Comes last, so IsValid still holds for the actor while its hooks and the detaching run.
	MarkAsGarbage();
	return true;
}

// --- Components --------------------------------------------------------------------------------

bool AActor::SetRootComponent(USceneComponent* NewRootComponent)
{
	// A component owned by another actor is refused. Null is accepted and leaves the actor without
	// a root.
	if (NewRootComponent && NewRootComponent->GetOwner() != this)
	{
		return false;
	}
	RootComponent = NewRootComponent;
	return true;
}

TArray<UActorComponent*> AActor::GetComponents() const
{
	TArray<UActorComponent*> Result;
	Result.Reserve(OwnedComponents.Num());
	for (const TObjectPtr<UActorComponent>& Component : OwnedComponents)
	{
		if (UActorComponent* Live = Component.Get(); Live && IsValid(Live))
		{
			Result.Add(Live);
		}
	}
	return Result;
}

// Returns the first match in the order the components were added; a subclass of the asked class
// matches too.
UActorComponent* AActor::GetComponentByClass(TSubclassOf<UActorComponent> ComponentClass) const
{
	UClass* Class = ComponentClass.Get();
	if (!Class)
	{
		return nullptr;
	}
	for (const TObjectPtr<UActorComponent>& Component : OwnedComponents)
	{
		if (UActorComponent* Live = Component.Get(); Live && IsValid(Live) && Live->IsA(Class))
		{
			return Live;
		}
	}
	return nullptr;
}

void AActor::AddOwnedComponent(UActorComponent* Component)
{
	if (!Component)
	{
		return;
	}
	// A second entry would make UWorld::Tick gather the component twice and tick it twice in a
	// frame.
	for (const TObjectPtr<UActorComponent>& Existing : OwnedComponents)
	{
		if (Existing.Get() == Component)
		{
			return;
		}
	}
	OwnedComponents.Add(Component);
}

// Clears out dead entries on the same pass, and drops the root if it is the component that leaves,
// so the transform methods fall back to their defaults.
void AActor::RemoveOwnedComponent(UActorComponent* Component)
{
	OwnedComponents.RemoveAll([Component](const TObjectPtr<UActorComponent>& Existing) {
		UActorComponent* Live = Existing.Get();
		return !Live || Live == Component;
	});
	if (RootComponent.Get() == Component)
	{
		RootComponent = nullptr;
	}
}

void AActor::RegisterAllComponents()
{
	// The size is read again on each round, so components added while another registers are
	// registered too.
	for (int32 Index = 0; Index < OwnedComponents.Num(); ++Index)
	{
		UActorComponent* Component = OwnedComponents[Index].Get();
		if (Component && !Component->IsRegistered() && IsValid(Component))
		{
			Component->RegisterComponent();
		}
	}
}

void AActor::UnregisterAllComponents()
{
	// Walks a copy, so a component that leaves the actor while unregistering does not disturb the
	// loop.
	const TArray<TObjectPtr<UActorComponent>> Components = OwnedComponents;
	for (const TObjectPtr<UActorComponent>& Component : Components)
	{
		if (UActorComponent* Live = Component.Get(); Live && Live->IsRegistered())
		{
			Live->UnregisterComponent();
		}
	}
}

// --- Transform ---------------------------------------------------------------------------------

FVector AActor::GetActorLocation() const
{
	// An actor without a root counts as standing at the origin; the rotation and scale getters
	// below likewise give no rotation and a scale of one.
	const USceneComponent* Root = RootComponent.Get();
	return Root ? Root->GetComponentLocation() : FVector::ZeroVector;
}

FRotator AActor::GetActorRotation() const
{
	const USceneComponent* Root = RootComponent.Get();
	return Root ? Root->GetComponentRotation() : FRotator::ZeroRotator;
}

FQuat AActor::GetActorQuat() const
{
	const USceneComponent* Root = RootComponent.Get();
	return Root ? Root->GetComponentQuat() : FQuat::Identity;
}

FVector AActor::GetActorScale3D() const
{
	const USceneComponent* Root = RootComponent.Get();
	return Root ? Root->GetComponentScale() : FVector::OneVector;
}

// Returns a reference, not a copy. Copy the result to keep it past a move or the destruction of
// the root.
const FTransform& AActor::GetActorTransform() const
{
	const USceneComponent* Root = RootComponent.Get();
	return Root ? Root->GetComponentTransform() : FTransform::Identity;
}

FVector AActor::GetActorForwardVector() const
{
	return GetActorQuat().GetForwardVector();
}

FVector AActor::GetActorRightVector() const
{
	return GetActorQuat().GetRightVector();
}

FVector AActor::GetActorUpVector() const
{
	return GetActorQuat().GetUpVector();
}

// The result tells whether there was a root to move, not whether the actor ended up at
// NewLocation. The other setters that return bool follow the same rule.
bool AActor::SetActorLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	if (OutSweepHitResult)
	{
		OutSweepHitResult->Reset();
	}
	USceneComponent* Root = RootComponent.Get();
	if (!Root)
	{
		return false;
	}
	Root->SetWorldLocation(NewLocation, bSweep, nullptr, Teleport);
	return true;
}

bool AActor::SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport)
{
	USceneComponent* Root = RootComponent.Get();
	if (!Root)
	{
		return false;
	}
	Root->SetWorldRotation(NewRotation, false, nullptr, Teleport);
	return true;
}

bool AActor::SetActorRotation(const FQuat& NewRotation, ETeleportType Teleport)
{
	USceneComponent* Root = RootComponent.Get();
	if (!Root)
	{
		return false;
	}
	Root->SetWorldRotation(NewRotation, false, nullptr, Teleport);
	return true;
}

bool AActor::SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep, FHitResult* OutSweepHitResult,
	ETeleportType Teleport)
{
	// Converts to a quaternion so that both overloads share one path.
	return SetActorLocationAndRotation(NewLocation, NewRotation.Quaternion(), bSweep, OutSweepHitResult, Teleport);
}

bool AActor::SetActorLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep, FHitResult* OutSweepHitResult,
	ETeleportType Teleport)
{
	if (OutSweepHitResult)
	{
		OutSweepHitResult->Reset();
	}
	USceneComponent* Root = RootComponent.Get();
	if (!Root)
	{
		return false;
	}
	Root->SetWorldLocationAndRotation(NewLocation, NewRotation, bSweep, nullptr, Teleport);
	return true;
}

void AActor::SetActorScale3D(const FVector& NewScale3D)
{
	if (USceneComponent* Root = RootComponent.Get())
	{
		Root->SetWorldScale3D(NewScale3D);
	}
}

bool AActor::SetActorTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	if (OutSweepHitResult)
	{
		OutSweepHitResult->Reset();
	}
	USceneComponent* Root = RootComponent.Get();
	if (!Root)
	{
		return false;
	}
	Root->SetWorldTransform(NewTransform, bSweep, nullptr, Teleport);
	return true;
}

// Without a root nothing happens, and OutSweepHitResult keeps whatever the caller had in it.
void AActor::AddActorWorldOffset(const FVector& DeltaLocation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	if (USceneComponent* Root = RootComponent.Get())
	{
		Root->AddWorldOffset(DeltaLocation, bSweep, OutSweepHitResult, Teleport);
	}
}

void AActor::AddActorWorldRotation(const FRotator& DeltaRotation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	if (USceneComponent* Root = RootComponent.Get())
	{
		Root->AddWorldRotation(DeltaRotation, bSweep, OutSweepHitResult, Teleport);
	}
}

// --- Attachment --------------------------------------------------------------------------------

bool AActor::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules, FName SocketName)
{
	USceneComponent* Root = RootComponent.Get();
	return Root && Parent && Root->AttachToComponent(Parent, AttachmentRules, SocketName);
}

// Attaches root to root. A parent actor without a root gives a null parent component, which
// AttachToComponent turns into false.
bool AActor::AttachToActor(AActor* ParentActor, const FAttachmentTransformRules& AttachmentRules, FName SocketName)
{
	return ParentActor && ParentActor != this && AttachToComponent(ParentActor->GetRootComponent(), AttachmentRules, SocketName);
}

void AActor::DetachFromActor(const FDetachmentTransformRules& DetachmentRules)
{
	if (USceneComponent* Root = RootComponent.Get())
	{
		Root->DetachFromComponent(DetachmentRules);
	}
}

AActor* AActor::GetAttachParentActor() const
{
	const USceneComponent* Root = RootComponent.Get();
	return Root ? Root->GetAttachParentActor() : nullptr;
}

// --- Misc --------------------------------------------------------------------------------------

void AActor::SetActorHiddenInGame(bool bNewHidden)
{
	// Setting the same value again is cut short, so the components' render state is not marked
	// dirty for nothing.
	if (bHidden == bNewHidden)
	{
		return;
	}
	bHidden = bNewHidden;
	for (const TObjectPtr<UActorComponent>& Component : OwnedComponents)
	{
		if (UActorComponent* Live = Component.Get())
		{
			Live->MarkRenderStateDirty();
		}
	}
}

void AActor::SetOwner(AActor* NewOwner)
{
	// An actor never owns itself, directly or through its owner chain.
	for (AActor* Up = NewOwner; Up; Up = Up->GetOwner())
	{
		if (Up == this)
		{
			return;
		}
	}
	Owner = NewOwner;
}

// Returns a reference and so has no way to report a missing world; call it only on an actor that
// is in one.
FTimerManager& AActor::GetWorldTimerManager() const
{
	UWorld* World = GetWorld();
	check(World != nullptr);
	return World->GetTimerManager();
}

#pragma once

#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "CoreMinimal.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "TimerManager.h"
#include "UObject/Class.h"
#include "UObject/ObjectPtr.h"

class UWorld;

// Something placed in a world: a set of components, one of them the root that carries the
// actor's transform.
//
// Life: constructor (makes default components), spawn transform, component registration,
// OnConstruction, then BeginPlay (when the world begins play, or at once inside SpawnActor
// during play), Tick every frame while enabled, EndPlay when destroyed or when the world is
// torn down. Destroy ends play at once and flags the actor and its components for collection.
class AActor : public UObject
{
	DECLARE_CLASS(AActor, UObject)

public:
	AActor();

	// bCanEverTick must be set in the constructor for the actor to tick at all.
	FActorTickFunction PrimaryActorTick;
	TArray<FName> Tags;

	// --- Play ----------------------------------------------------------------------------------

	virtual void BeginPlay();
	// The base ends play for every component that began play.
	virtual void EndPlay(const EEndPlayReason::Type EndPlayReason);
	// After the components are registered, before BeginPlay. The base does nothing.
	virtual void OnConstruction(const FTransform& Transform);
	virtual void PreInitializeComponents() {}
	virtual void PostInitializeComponents() {}
	virtual void Tick(float DeltaSeconds);
	// What the world calls each frame; the base calls Tick.
	virtual void TickActor(float DeltaTime, ELevelTick TickType, FActorTickFunction& ThisTickFunction);
	// Right after EndPlay, inside Destroy.
	virtual void Destroyed() {}

	bool HasActorBegunPlay() const { return PlayState == EPlayState::Begun; }
	bool IsActorBeginningPlay() const { return PlayState == EPlayState::Beginning; }
	bool IsActorInitialized() const { return bFinishedSpawning; }

	// Runs BeginPlay once (the world calls it).
	void DispatchBeginPlay();
	// Runs EndPlay once if play began (the world and Destroy call it).
	void RouteEndPlay(const EEndPlayReason::Type EndPlayReason);
	// The rest of a deferred spawn: registration, OnConstruction, BeginPlay when playing.
	void FinishSpawning(const FTransform& Transform, bool bIsDefaultTransform = false);

	// Ends play (reason Destroyed), unregisters every component and flags it and the actor for
	// collection. IsValid turns false at once; the actor gets no further tick, not even later in
	// the frame. May be called from the actor's own Tick. True once the actor is going.
	bool Destroy(bool bNetForce = false, bool bShouldModifyLevel = true);
	bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed; }

	void SetActorTickEnabled(bool bEnabled) { PrimaryActorTick.SetTickFunctionEnable(bEnabled); }
	bool IsActorTickEnabled() const { return PrimaryActorTick.IsTickFunctionEnabled(); }

	// --- Components ----------------------------------------------------------------------------

	bool SetRootComponent(USceneComponent* NewRootComponent);
	USceneComponent* GetRootComponent() const { return RootComponent.Get(); }

	// Every live component the actor owns, in creation order.
	TArray<UActorComponent*> GetComponents() const;
	template <class T>
	void GetComponents(TArray<T*>& OutComponents, bool bIncludeFromChildActors = false) const
	{
		(void)bIncludeFromChildActors;
		OutComponents.Reset();
		for (const TObjectPtr<UActorComponent>& Component : OwnedComponents)
		{
			if (T* Typed = Cast<T>(Component.Get()); Typed && IsValid(Component.Get()))
			{
				OutComponents.Add(Typed);
			}
		}
	}
	// The first live component of that class (or a subclass), or null.
	UActorComponent* GetComponentByClass(TSubclassOf<UActorComponent> ComponentClass) const;
	UActorComponent* FindComponentByClass(TSubclassOf<UActorComponent> ComponentClass) const { return GetComponentByClass(ComponentClass); }
	template <class T>
	T* GetComponentByClass() const
	{
		return static_cast<T*>(GetComponentByClass(T::StaticClass()));
	}
	template <class T>
	T* FindComponentByClass() const
	{
		return static_cast<T*>(GetComponentByClass(T::StaticClass()));
	}

	// Components join the actor in their constructor when the actor is in their outer chain.
	void AddOwnedComponent(UActorComponent* Component);
	void RemoveOwnedComponent(UActorComponent* Component);
	void RegisterAllComponents();
	void UnregisterAllComponents();

	// --- Transform (the root component's; zero and identity without a root) ----------------

	FVector GetActorLocation() const;
	FRotator GetActorRotation() const;
	FQuat GetActorQuat() const;
	FVector GetActorScale3D() const;
	FVector GetActorScale() const { return GetActorScale3D(); }
	const FTransform& GetActorTransform() const;
	FVector GetActorForwardVector() const;
	FVector GetActorRightVector() const;
	FVector GetActorUpVector() const;

	// No sweep happens (there is no collision): the move always succeeds when there is a root.
	bool SetActorLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	bool SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport = ETeleportType::None);
	bool SetActorRotation(const FQuat& NewRotation, ETeleportType Teleport = ETeleportType::None);
	bool SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false,
		FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	bool SetActorLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep = false,
		FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetActorScale3D(const FVector& NewScale3D);
	bool SetActorTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	void AddActorWorldOffset(const FVector& DeltaLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	void AddActorWorldRotation(const FRotator& DeltaRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);

	// --- Attachment of the root to another actor's component -----------------------------------

	bool AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules, FName SocketName = NAME_None);
	bool AttachToActor(AActor* ParentActor, const FAttachmentTransformRules& AttachmentRules, FName SocketName = NAME_None);
	void DetachFromActor(const FDetachmentTransformRules& DetachmentRules);
	AActor* GetAttachParentActor() const;

	// --- Visibility ----------------------------------------------------------------------------

	// Hides every component from rendering, whatever their own visibility. Ticks and timers go on.
	void SetActorHiddenInGame(bool bNewHidden);
	bool IsHidden() const { return bHidden; }

	// --- Misc ----------------------------------------------------------------------------------

	AActor* GetOwner() const { return Owner.Get(); }
	virtual void SetOwner(AActor* NewOwner);
	bool ActorHasTag(FName Tag) const { return Tags.Contains(Tag); }
	// The timer manager of the actor's world; only valid in a world.
	FTimerManager& GetWorldTimerManager() const;

protected:
	TObjectPtr<USceneComponent> RootComponent;

private:
	friend class UWorld;
	friend class UActorComponent;

	enum class EPlayState : uint8
	{
		NotBegun,
		Beginning,
		Begun,
		Ended,
	};

	void BeginPlayComponents();
	void EndPlayComponents(EEndPlayReason::Type Reason);
	void ApplySpawnTransform(const FTransform& Transform);

	TArray<TObjectPtr<UActorComponent>> OwnedComponents;
	TObjectPtr<AActor> Owner;
	FVector SpawnRootScale = FVector::OneVector;
	// Begun components that can tick; the world's component phase skips actors with none.
	int32 NumTickingComponents = 0;
	EPlayState PlayState = EPlayState::NotBegun;
	bool bHidden = false;
	bool bActorIsBeingDestroyed = false;
	bool bFinishedSpawning = false;
	bool bDeferredSpawn = false;
};

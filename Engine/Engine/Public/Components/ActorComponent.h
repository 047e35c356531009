#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

class AActor;
class UWorld;

// A part of an actor. A component whose outer chain reaches an actor belongs to that actor: it
// joins the actor's component list when it is made (by the actor's constructor or by NewObject
// at run time) and leaves it when destroyed.
//
// A component takes part in the world once registered: it is drawn (when it draws), it ticks
// (when it can), and it begins play when its owner has (or does later).
class UActorComponent : public UObject
{
	DECLARE_CLASS(UActorComponent, UObject)

public:
	UActorComponent();

	// bCanEverTick must be set in the constructor for TickComponent to run.
	FActorComponentTickFunction PrimaryComponentTick;
	// Who made it; stored only.
	EComponentCreationMethod CreationMethod = EComponentCreationMethod::Native;
	// Made active when registered.
	bool bAutoActivate = true;
	TArray<FName> ComponentTags;

	// The actor in the outer chain, or null.
	AActor* GetOwner() const { return OwnerPrivate; }
	template <class T>
	T* GetOwner() const
	{
		return Cast<T>(OwnerObject);
	}
	UWorld* GetWorld() const override;

	// Enters the owner's world: drawn from the next frame on, attached to the parent given to
	// SetupAttachment, ticking and begun when the owner plays. Needs an owner in a world; does
	// nothing otherwise or when already registered.
	void RegisterComponent();
	// Leaves the world; a component that had begun play ends it (reason RemovedFromWorld) and
	// begins again if registered anew.
	void UnregisterComponent();
	void ReregisterComponent();
	bool IsRegistered() const { return bRegistered; }

	// Ends play (reason Destroyed), unregisters, detaches, leaves the owner's component list and
	// flags the component for collection (IsValid false at once). Children are not re-parented
	// unless bPromoteChildren (see USceneComponent).
	virtual void DestroyComponent(bool bPromoteChildren = false);
	bool IsBeingDestroyed() const { return bIsBeingDestroyed; }

	virtual void BeginPlay() {}
	virtual void EndPlay(const EEndPlayReason::Type EndPlayReason);
	bool HasBegunPlay() const { return bHasBegunPlay; }

	virtual void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction);
	void SetComponentTickEnabled(bool bEnabled) { PrimaryComponentTick.SetTickFunctionEnable(bEnabled); }
	bool IsComponentTickEnabled() const { return PrimaryComponentTick.IsTickFunctionEnabled(); }

	// Activation also switches the tick on and off (when the component can tick).
	virtual void Activate(bool bReset = false);
	virtual void Deactivate();
	void SetActive(bool bNewActive, bool bReset = false);
	void ToggleActive() { SetActive(!bIsActive); }
	bool IsActive() const { return bIsActive; }

	bool ComponentHasTag(FName Tag) const { return ComponentTags.Contains(Tag); }

	// Something the renderer draws from changed. The serial lets it tell.
	virtual void MarkRenderStateDirty();
	uint32 GetRenderStateSerial() const { return RenderStateSerial; }

	// Called by the owner when it begins and ends play, and by Destroy.
	void DispatchBeginPlay();
	void DispatchEndPlay(EEndPlayReason::Type Reason);
	// Used by AActor::Destroy: the component goes with its actor.
	void DestroyWithOwner();

protected:
	virtual void OnRegister();
	virtual void OnUnregister();
	// Inside DestroyComponent and the owner's Destroy, after unregistering.
	virtual void OnComponentDestroyed(bool bDestroyingHierarchy);

private:
	void RegisterTick();
	void UnregisterTick();

	AActor* OwnerPrivate = nullptr;
	// The same object, typed for Cast without the actor's header.
	UObject* OwnerObject = nullptr;
	uint32 RenderStateSerial = 0;
	bool bRegistered = false;
	// Counted in the owner's number of components that can tick (so the world skips actors
	// with none).
	bool bCountedAsTicking = false;
	bool bHasBegunPlay = false;
	bool bIsBeingDestroyed = false;
	bool bIsActive = false;
};

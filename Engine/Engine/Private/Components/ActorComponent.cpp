/*
 * Runs the life of a component: it joins its owner at construction, is registered, begins play,
 * ticks, ends play and is destroyed. Registering can start play and unregistering ends it, with
 * ticking switched on and off alongside. The flags for registered, in play and being destroyed
 * turn repeated calls into no-ops, and they change before the matching hook runs, so a hook that
 * calls back in finds the new state.
 */
#include "Components/ActorComponent.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(UActorComponent)
{
}

UActorComponent::UActorComponent()
{
	PrimaryComponentTick.Target = this;
	// The owner is looked up through the outers, so the outer must be set before the constructor
	// runs. Without an owning actor RegisterComponent does nothing.
	if (AActor* Actor = GetTypedOuter<AActor>())
	{
		OwnerPrivate = Actor;
		OwnerObject = Actor;
		Actor->AddOwnedComponent(this);
	}
}

UWorld* UActorComponent::GetWorld() const
{
	return OwnerPrivate ? OwnerPrivate->GetWorld() : UObject::GetWorld();
}

void UActorComponent::RegisterComponent()
{
	if (bRegistered || bIsBeingDestroyed || !IsValid(this))
	{
		return;
	}
	if (!OwnerPrivate || OwnerPrivate->IsActorBeingDestroyed() || !GetWorld())
	{
		return;
	}
	bRegistered = true;
	OnRegister();
	if (bAutoActivate && !bIsActive)
	{
		bIsActive = true;
	}
	MarkRenderStateDirty();
	// A component registered after its owner began play catches up here.
	if (!bHasBegunPlay && (OwnerPrivate->HasActorBegunPlay() || OwnerPrivate->IsActorBeginningPlay()))
	{
		DispatchBeginPlay();
	}
}

void UActorComponent::UnregisterComponent()
{
	if (!bRegistered)
	{
		return;
	}
	// Play ends while the component still counts as registered, so EndPlay runs before
	// OnUnregister.
	if (bHasBegunPlay)
	{
		DispatchEndPlay(EEndPlayReason::RemovedFromWorld);
	}
	bRegistered = false;
	UnregisterTick();
	OnUnregister();
	MarkRenderStateDirty();
}

void UActorComponent::ReregisterComponent()
{
	if (bRegistered)
	{
		UnregisterComponent();
		RegisterComponent();
	}
}

void UActorComponent::OnRegister()
{
}

void UActorComponent::OnUnregister()
{
}

void UActorComponent::OnComponentDestroyed(bool /*bDestroyingHierarchy*/)
{
}

void UActorComponent::DestroyComponent(bool /*bPromoteChildren*/)
{
	if (bIsBeingDestroyed)
	{
		return;
	}
	bIsBeingDestroyed = true;
	// Ending play here gives EndPlay the reason Destroyed; left to UnregisterComponent it would be
	// RemovedFromWorld.
	if (bHasBegunPlay)
	{
		DispatchEndPlay(EEndPlayReason::Destroyed);
	}
	UnregisterComponent();
	OnComponentDestroyed(false);
	if (OwnerPrivate)
	{
		OwnerPrivate->RemoveOwnedComponent(this);
	}
	MarkAsGarbage();
}

// Unlike DestroyComponent, this neither calls OnComponentDestroyed nor takes the component out of
// the owner's list, so that list does not change under a loop over it.
void UActorComponent::DestroyWithOwner()
{
	if (bIsBeingDestroyed)
	{
		return;
	}
	bIsBeingDestroyed = true;
	if (bHasBegunPlay)
	{
		DispatchEndPlay(EEndPlayReason::Destroyed);
	}
	UnregisterComponent();
	MarkAsGarbage();
}

void UActorComponent::EndPlay(const EEndPlayReason::Type /*EndPlayReason*/)
{
}

void UActorComponent::DispatchBeginPlay()
{
	if (bHasBegunPlay || bIsBeingDestroyed)
	{
		return;
	}
	bHasBegunPlay = true;
	RegisterTick();
	BeginPlay();
}

void UActorComponent::DispatchEndPlay(EEndPlayReason::Type Reason)
{
	if (!bHasBegunPlay)
	{
		return;
	}
	bHasBegunPlay = false;
	UnregisterTick();
	EndPlay(Reason);
}

void UActorComponent::RegisterTick()
{
	PrimaryComponentTick.RegisterTickFunction();
	// bCountedAsTicking pairs each increment with one decrement, since UnregisterTick runs twice
	// when a component in play is unregistered.
	if (PrimaryComponentTick.bCanEverTick && OwnerPrivate && !bCountedAsTicking)
	{
		bCountedAsTicking = true;
		++OwnerPrivate->NumTickingComponents;
	}
}

void UActorComponent::UnregisterTick()
{
	PrimaryComponentTick.UnRegisterTickFunction();
	if (bCountedAsTicking && OwnerPrivate)
	{
		bCountedAsTicking = false;
		--OwnerPrivate->NumTickingComponents;
	}
}

void UActorComponent::TickComponent(float /*DeltaTime*/, ELevelTick /*TickType*/, FActorComponentTickFunction* /*ThisTickFunction*/)
{
}

void UActorComponent::Activate(bool bReset)
{
	if (bReset || !bIsActive)
	{
		bIsActive = true;
		if (PrimaryComponentTick.bCanEverTick)
		{
			SetComponentTickEnabled(true);
		}
	}
}

void UActorComponent::Deactivate()
{
	if (bIsActive)
	{
		bIsActive = false;
		if (PrimaryComponentTick.bCanEverTick)
		{
			SetComponentTickEnabled(false);
		}
	}
}

void UActorComponent::SetActive(bool bNewActive, bool bReset)
{
	if (bNewActive)
	{
		Activate(bReset);
	}
	else
	{
		Deactivate();
	}
}

void UActorComponent::MarkRenderStateDirty()
{
	++RenderStateSerial;
}

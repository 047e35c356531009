#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"

// A component with a transform, attached to at most one parent and carrying children.
//
// The world transform is the relative transform composed with the parent's world transform:
// scale, then rotation, then translation (Relative * ParentWorld). An absolute flag takes that
// part of the relative transform as the world value, ignoring the parent for it. World
// transforms are cached; a change marks the component and everything below it stale, and a
// read recomputes only the stale chain.
//
// SetupAttachment attaches at once, so the world transform follows the parent from then on;
// registration keeps that attachment. Sockets are recorded by name only.
class USceneComponent : public UActorComponent
{
	DECLARE_CLASS(USceneComponent, UActorComponent)

public:
	USceneComponent();

	// --- Attachment ----------------------------------------------------------------------------

	// For set-up before registration (constructor or run time): records the parent and keeps
	// the relative transform.
	void SetupAttachment(USceneComponent* InParent, FName InSocketName = NAME_None);
	// False when Parent is null, this component, or below this component.
	bool AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules, FName SocketName = NAME_None);
	void DetachFromComponent(const FDetachmentTransformRules& DetachmentRules);
	USceneComponent* GetAttachParent() const { return AttachParent.Get(); }
	FName GetAttachSocketName() const { return AttachSocketName; }
	AActor* GetAttachParentActor() const;
	const TArray<TObjectPtr<USceneComponent>>& GetAttachChildren() const { return AttachChildren; }
	void GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& Children) const;
	int32 GetNumChildrenComponents() const { return AttachChildren.Num(); }
	USceneComponent* GetChildComponent(int32 ChildIndex) const;
	void GetParentComponents(TArray<USceneComponent*>& Parents) const;
	bool IsAttachedTo(const USceneComponent* TestComp) const;

	// With bPromoteChildren the children are re-attached to this component's parent (keeping
	// their world transforms); otherwise they are detached, keeping their world transforms.
	void DestroyComponent(bool bPromoteChildren = false) override;

	// --- Relative transform --------------------------------------------------------------------

	// No sweep happens (there is no collision); the teleport flag is ignored.
	void SetRelativeLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	void SetRelativeRotation(const FRotator& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	void SetRelativeRotation(const FQuat& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	void SetRelativeScale3D(const FVector& NewScale3D);
	void SetRelativeTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	void SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false,
		FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetRelativeLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep = false,
		FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void ResetRelativeTransform();
	void AddRelativeLocation(const FVector& DeltaLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	void AddRelativeRotation(const FRotator& DeltaRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	// In the component's own frame.
	void AddLocalOffset(const FVector& DeltaLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	void AddLocalRotation(const FRotator& DeltaRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);

	FVector GetRelativeLocation() const { return RelativeLocation; }
	FRotator GetRelativeRotation() const { return RelativeRotation; }
	// The rotation exactly as last set (a quaternion set is kept as given).
	FQuat GetRelativeRotationQuat() const { return RelativeRotationQuat; }
	FVector GetRelativeScale3D() const { return RelativeScale3D; }
	FTransform GetRelativeTransform() const { return FTransform(RelativeRotationQuat, RelativeLocation, RelativeScale3D); }

	// --- World transform -----------------------------------------------------------------------

	const FTransform& GetComponentTransform() const
	{
		if (bComponentToWorldDirty)
		{
			UpdateComponentToWorld();
		}
		return ComponentToWorld;
	}
	const FTransform& GetComponentToWorld() const { return GetComponentTransform(); }
	FVector GetComponentLocation() const { return GetComponentTransform().GetLocation(); }
	FRotator GetComponentRotation() const { return GetComponentTransform().Rotator(); }
	FQuat GetComponentQuat() const { return GetComponentTransform().GetRotation(); }
	FVector GetComponentScale() const { return GetComponentTransform().GetScale3D(); }
	FVector GetForwardVector() const { return GetComponentTransform().GetRotation().GetForwardVector(); }
	FVector GetRightVector() const { return GetComponentTransform().GetRotation().GetRightVector(); }
	FVector GetUpVector() const { return GetComponentTransform().GetRotation().GetUpVector(); }

	// Sets the relative values that give these world values under the current parent.
	void SetWorldLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	void SetWorldRotation(const FRotator& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	void SetWorldRotation(const FQuat& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	void SetWorldScale3D(const FVector& NewScale);
	void SetWorldTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	void SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false,
		FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetWorldLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep = false,
		FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void AddWorldOffset(const FVector& DeltaLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	void AddWorldRotation(const FRotator& DeltaRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);

	// --- Absolute parts ------------------------------------------------------------------------

	void SetUsingAbsoluteLocation(bool bInAbsoluteLocation);
	void SetUsingAbsoluteRotation(bool bInAbsoluteRotation);
	void SetUsingAbsoluteScale(bool bInAbsoluteScale);
	void SetAbsolute(bool bNewAbsoluteLocation = false, bool bNewAbsoluteRotation = false, bool bNewAbsoluteScale = false);
	bool IsUsingAbsoluteLocation() const { return bAbsoluteLocation; }
	bool IsUsingAbsoluteRotation() const { return bAbsoluteRotation; }
	bool IsUsingAbsoluteScale() const { return bAbsoluteScale; }

	// --- Visibility ----------------------------------------------------------------------------

	// A parent's visibility does not hide its children unless propagated.
	void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
	void ToggleVisibility(bool bPropagateToChildren = false) { SetVisibility(!bVisible, bPropagateToChildren); }
	bool GetVisibleFlag() const { return bVisible; }
	virtual void SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren = false);
	bool IsHiddenInGame() const { return bHiddenInGame; }
	// Own visibility and not hidden in game. (The owner's hidden flag is the renderer's
	// concern: see UPrimitiveComponent::ShouldRender.)
	virtual bool IsVisible() const { return bVisible && !bHiddenInGame; }

	// --- Mobility ------------------------------------------------------------------------------

	// Stored; every component moves freely.
	void SetMobility(EComponentMobility::Type NewMobility) { Mobility = NewMobility; }
	EComponentMobility::Type GetMobility() const { return Mobility; }
	bool IsMovable() const { return Mobility == EComponentMobility::Movable; }

	EComponentMobility::Type Mobility = EComponentMobility::Movable;

protected:
	void OnComponentDestroyed(bool bDestroyingHierarchy) override;

private:
	void SetRelativeParts(const FVector& NewLocation, const FRotator& NewRotation, const FQuat& NewQuat, const FVector& NewScale);
	// Relative values that give this world transform under the current parent and flags.
	FTransform WorldToRelative(const FTransform& World) const;
	void MarkTransformDirty();
	void UpdateComponentToWorld() const;
	void AttachInternal(USceneComponent* Parent, FName SocketName);
	void DetachInternal();

	TObjectPtr<USceneComponent> AttachParent;
	FName AttachSocketName;
	TArray<TObjectPtr<USceneComponent>> AttachChildren;

	FVector RelativeLocation = FVector::ZeroVector;
	FRotator RelativeRotation = FRotator::ZeroRotator;
	FQuat RelativeRotationQuat = FQuat::Identity;
	FVector RelativeScale3D = FVector::OneVector;

	mutable FTransform ComponentToWorld;
	mutable bool bComponentToWorldDirty = true;

	bool bAbsoluteLocation = false;
	bool bAbsoluteRotation = false;
	bool bAbsoluteScale = false;
	bool bVisible = true;
	bool bHiddenInGame = false;
};

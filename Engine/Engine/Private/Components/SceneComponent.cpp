/*
 * Keeps a tree of components and works out where each stands in the world. Location, rotation and
 * scale are stored relative to the parent; ComponentToWorld is a cache built from them, and
 * bComponentToWorldDirty says it is stale. The transform setters end in SetRelativeParts, which
 * stores the parts and marks the component and its descendants stale; world-space setters convert
 * to relative first. AttachInternal and DetachInternal change the links on both sides, and their
 * callers then settle the pose. Code that changes a relative part, a link or an absolute flag must
 * mark the transform dirty.
 */
#include "Components/SceneComponent.h"

#include "GameFramework/Actor.h"
#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(USceneComponent)
{
}

USceneComponent::USceneComponent() = default;

// --- Attachment --------------------------------------------------------------------------------

void USceneComponent::SetupAttachment(USceneComponent* InParent, FName InSocketName)
{
	if (InParent == GetAttachParent())
	{
		AttachSocketName = InSocketName;
		return;
	}
	if (!InParent)
	{
		DetachInternal();
		return;
	}
	// Attaching to itself or to a descendant would close a loop, and walks up the parents, such as
	// IsAttachedTo, would never end.
	if (InParent == this || InParent->IsAttachedTo(this))
	{
		return;
	}
	// The relative parts stay as they are: unlike AttachToComponent, this does not try to keep the
	// world pose.
	AttachInternal(InParent, InSocketName);
}

bool USceneComponent::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules, FName SocketName)
{
	if (!Parent || Parent == this || Parent->IsAttachedTo(this))
	{
		return false;
	}
	// Has to be read before the parent changes; afterwards the same relative parts would give
	// another world pose.
	const FTransform OldWorld = GetComponentTransform();
	if (Parent != GetAttachParent())
	{
		AttachInternal(Parent, SocketName);
	}
	else
	{
		AttachSocketName = SocketName;
	}

	// Measured against the new parent. For a component at world x 10 and an unrotated, unscaled
	// parent at x 4, KeepWorld gives a relative x of 6, SnapToTarget gives 0, and KeepRelative
	// leaves the stored value, so the component may move.
	const FTransform KeptWorldRelative = WorldToRelative(OldWorld);
	// The three candidates must share one type, because the lambda's return type is deduced from
	// all of its returns.
	auto Apply = [](EAttachmentRule Rule, auto Kept, auto Snapped, auto Current) {
		switch (Rule)
		{
		case EAttachmentRule::KeepWorld: return Kept;
		case EAttachmentRule::SnapToTarget: return Snapped;
		case EAttachmentRule::KeepRelative:
		default: return Current;
		}
	};
	const FVector NewLocation = Apply(AttachmentRules.LocationRule, KeptWorldRelative.GetLocation(), FVector::ZeroVector, RelativeLocation);
	const FVector NewScale = Apply(AttachmentRules.ScaleRule, KeptWorldRelative.GetScale3D(), FVector::OneVector, RelativeScale3D);
	// Rotation is handled apart because it is stored twice, as rotator and quaternion; passing on
	// the stored pair avoids a conversion that could change the rotator's angles.
	if (AttachmentRules.RotationRule == EAttachmentRule::KeepRelative)
	{
		SetRelativeParts(NewLocation, RelativeRotation, RelativeRotationQuat, NewScale);
	}
	else
	{
		const FQuat NewQuat = AttachmentRules.RotationRule == EAttachmentRule::KeepWorld ? KeptWorldRelative.GetRotation() : FQuat::Identity;
		SetRelativeParts(NewLocation, NewQuat.Rotator(), NewQuat, NewScale);
	}
	return true;
}

void USceneComponent::DetachFromComponent(const FDetachmentTransformRules& DetachmentRules)
{
	if (!AttachParent.Get())
	{
		// Still clears a link to a parent that no longer resolves, and any socket name left over.
		DetachInternal();
		return;
	}
	// Read while still attached, since the parent's share is lost afterwards. Under an unrotated,
	// unscaled parent at x 4, a relative x of 6 becomes 10 with KeepWorld and stays 6 otherwise.
	const FTransform OldWorld = GetComponentTransform();
	DetachInternal();
	// With no parent the world values are the relative ones.
	const FVector NewLocation = DetachmentRules.LocationRule == EDetachmentRule::KeepWorld ? OldWorld.GetLocation() : RelativeLocation;
	const FVector NewScale = DetachmentRules.ScaleRule == EDetachmentRule::KeepWorld ? OldWorld.GetScale3D() : RelativeScale3D;
	if (DetachmentRules.RotationRule == EDetachmentRule::KeepWorld)
	{
		SetRelativeParts(NewLocation, OldWorld.Rotator(), OldWorld.GetRotation(), NewScale);
	}
	else
	{
		SetRelativeParts(NewLocation, RelativeRotation, RelativeRotationQuat, NewScale);
	}
}

void USceneComponent::AttachInternal(USceneComponent* Parent, FName SocketName)
{
	// Leaves the old parent's child list first, so a component is never in two lists. It also
	// clears the socket name, so the new one has to be set afterwards.
	DetachInternal();
	AttachParent = Parent;
	AttachSocketName = SocketName;
	Parent->AttachChildren.Add(this);
	// MarkTransformDirty stops at a component that is already stale; clearing the flag makes it
	// run for the new parent.
	bComponentToWorldDirty = false;
	MarkTransformDirty();
}

void USceneComponent::DetachInternal()
{
	if (USceneComponent* Parent = AttachParent.Get())
	{
		// Entries that no longer resolve are swept out along with this component. Because the
		// parent's list shrinks here, loops that detach or move children work on a copy.
		Parent->AttachChildren.RemoveAll([this](const TObjectPtr<USceneComponent>& Child) {
			USceneComponent* Live = Child.Get();
			return !Live || Live == this;
		});
	}
	AttachParent = nullptr;
	AttachSocketName = NAME_None;
	bComponentToWorldDirty = false;
	MarkTransformDirty();
}

AActor* USceneComponent::GetAttachParentActor() const
{
	const USceneComponent* Parent = AttachParent.Get();
	return Parent ? Parent->GetOwner() : nullptr;
}

void USceneComponent::GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& Children) const
{
	Children.Reset();
	if (!bIncludeAllDescendants)
	{
		for (const TObjectPtr<USceneComponent>& Child : AttachChildren)
		{
			if (USceneComponent* Live = Child.Get())
			{
				Children.Add(Live);
			}
		}
		return;
	}
	// Breadth first: every child before any grandchild.
	TArray<const USceneComponent*> Queue;
	// This component seeds the queue but is not part of the result. The queue grows while it is
	// read, so it is walked by index; an iterator could dangle when Add reallocates.
	Queue.Add(this);
	for (int32 Index = 0; Index < Queue.Num(); ++Index)
	{
		for (const TObjectPtr<USceneComponent>& Child : Queue[Index]->AttachChildren)
		{
			if (USceneComponent* Live = Child.Get())
			{
				Children.Add(Live);
				Queue.Add(Live);
			}
		}
	}
}

USceneComponent* USceneComponent::GetChildComponent(int32 ChildIndex) const
{
	return AttachChildren.IsValidIndex(ChildIndex) ? AttachChildren[ChildIndex].Get() : nullptr;
}

void USceneComponent::GetParentComponents(TArray<USceneComponent*>& Parents) const
{
	Parents.Reset();
	for (USceneComponent* Parent = AttachParent.Get(); Parent; Parent = Parent->AttachParent.Get())
	{
		Parents.Add(Parent);
	}
}

// True for an ancestor at any depth but false for the component itself, which is why the attach
// methods test for that separately.
bool USceneComponent::IsAttachedTo(const USceneComponent* TestComp) const
{
	if (!TestComp)
	{
		return false;
	}
	for (const USceneComponent* Parent = AttachParent.Get(); Parent; Parent = Parent->AttachParent.Get())
	{
		if (Parent == TestComp)
		{
			return true;
		}
	}
	return false;
}

// Promoted children go to this component's parent, or stand free when it has none, and keep their
// world pose. Without promotion OnComponentDestroyed detaches them instead. Promotion has to come
// before the base class call, which cuts the links and marks this component as garbage.
void USceneComponent::DestroyComponent(bool bPromoteChildren)
{
	if (IsBeingDestroyed())
	{
		return;
	}
	if (bPromoteChildren)
	{
		USceneComponent* NewParent = AttachParent.Get();
		const TArray<TObjectPtr<USceneComponent>> Children = AttachChildren;
		for (const TObjectPtr<USceneComponent>& Child : Children)
		{
			USceneComponent* Live = Child.Get();
			if (!Live)
			{
				continue;
			}
			if (NewParent)
			{
				Live->AttachToComponent(NewParent, FAttachmentTransformRules::KeepWorldTransform);
			}
			else
			{
				Live->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
			}
		}
		// A promoted child takes over as the actor's root.
		AActor* Owner = GetOwner();
		if (Owner && Owner->GetRootComponent() == this && !Children.IsEmpty())
		{
			for (const TObjectPtr<USceneComponent>& Child : Children)
			{
				// The first live child with the same owner wins; a child belonging to another
				// actor is passed over.
				if (USceneComponent* Live = Child.Get(); Live && Live->GetOwner() == Owner)
				{
					Owner->SetRootComponent(Live);
					break;
				}
			}
		}
	}
	Super::DestroyComponent(bPromoteChildren);
}

void USceneComponent::OnComponentDestroyed(bool bDestroyingHierarchy)
{
	Super::OnComponentDestroyed(bDestroyingHierarchy);
	const TArray<TObjectPtr<USceneComponent>> Children = AttachChildren;
	for (const TObjectPtr<USceneComponent>& Child : Children)
	{
		if (USceneComponent* Live = Child.Get())
		{
			Live->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
		}
	}
	// Comes last: the children's world poses above run through this component's own parent and
	// would shift if that link were cut first.
	DetachInternal();
}

// --- Transforms --------------------------------------------------------------------------------

void USceneComponent::SetRelativeParts(const FVector& NewLocation, const FRotator& NewRotation, const FQuat& NewQuat, const FVector& NewScale)
{
	// The rotator and the quaternion must describe the same rotation: world transforms are built
	// from the quaternion, while the rotator keeps the caller's angles when they were given that
	// way.
	RelativeLocation = NewLocation;
	RelativeRotation = NewRotation;
	RelativeRotationQuat = NewQuat;
	RelativeScale3D = NewScale;
	MarkTransformDirty();
}

void USceneComponent::MarkTransformDirty()
{
	// A stale component has only stale descendants, so a stale one ends the walk.
	if (bComponentToWorldDirty)
	{
		return;
	}
	bComponentToWorldDirty = true;
	for (const TObjectPtr<USceneComponent>& Child : AttachChildren)
	{
		if (USceneComponent* Live = Child.Get())
		{
			Live->MarkTransformDirty();
		}
	}
}

void USceneComponent::UpdateComponentToWorld() const
{
	const FTransform Relative(RelativeRotationQuat, RelativeLocation, RelativeScale3D);
	const USceneComponent* Parent = AttachParent.Get();
	if (!Parent)
	{
		ComponentToWorld = Relative;
	}
	else
	{
		// The relative transform applies first, then the parent's: a relative x of 5 under an
		// unrotated parent at x 100 with scale 2 lands at 110. Parts marked absolute then replace
		// the combined result with the stored value, read as a world value.
		FTransform World = Relative * Parent->GetComponentTransform();
		if (bAbsoluteLocation)
		{
			World.SetLocation(RelativeLocation);
		}
		if (bAbsoluteRotation)
		{
			World.SetRotation(RelativeRotationQuat);
		}
		if (bAbsoluteScale)
		{
			World.SetScale3D(RelativeScale3D);
		}
		ComponentToWorld = World;
	}
	bComponentToWorldDirty = false;
}

// Undoes UpdateComponentToWorld: gives the relative parts that would produce World under the
// current parent. A part marked absolute is copied unchanged, since the parent has no say in it.
FTransform USceneComponent::WorldToRelative(const FTransform& World) const
{
	const USceneComponent* Parent = AttachParent.Get();
	if (!Parent)
	{
		return World;
	}
	const FTransform& ParentWorld = Parent->GetComponentTransform();
	FTransform Relative = World.GetRelativeTransform(ParentWorld);
	if (bAbsoluteLocation)
	{
		Relative.SetLocation(World.GetLocation());
	}
	if (bAbsoluteRotation)
	{
		Relative.SetRotation(World.GetRotation());
	}
	if (bAbsoluteScale)
	{
		Relative.SetScale3D(World.GetScale3D());
	}
	return Relative;
}

// The sweep and teleport arguments have no effect: the new location is stored directly, and a hit
// result passed in is only reset. The other setters treat them the same way.
void USceneComponent::SetRelativeLocation(const FVector& NewLocation, bool, FHitResult* OutSweepHitResult, ETeleportType)
{
	if (OutSweepHitResult)
	{
		OutSweepHitResult->Reset();
	}
	SetRelativeParts(NewLocation, RelativeRotation, RelativeRotationQuat, RelativeScale3D);
}

void USceneComponent::SetRelativeRotation(const FRotator& NewRotation, bool, FHitResult* OutSweepHitResult, ETeleportType)
{
	if (OutSweepHitResult)
	{
		OutSweepHitResult->Reset();
	}
	// The given rotator is stored as it is, so a yaw of 370 stays 370; the quaternion overload has
	// to derive its rotator.
	SetRelativeParts(RelativeLocation, NewRotation, NewRotation.Quaternion(), RelativeScale3D);
}

void USceneComponent::SetRelativeRotation(const FQuat& NewRotation, bool, FHitResult* OutSweepHitResult, ETeleportType)
{
	if (OutSweepHitResult)
	{
		OutSweepHitResult->Reset();
	}
	SetRelativeParts(RelativeLocation, NewRotation.Rotator(), NewRotation, RelativeScale3D);
}

void USceneComponent::SetRelativeScale3D(const FVector& NewScale3D)
{
	SetRelativeParts(RelativeLocation, RelativeRotation, RelativeRotationQuat, NewScale3D);
}

void USceneComponent::SetRelativeTransform(const FTransform& NewTransform, bool, FHitResult* OutSweepHitResult, ETeleportType)
{
	if (OutSweepHitResult)
	{
		OutSweepHitResult->Reset();
	}
	SetRelativeParts(NewTransform.GetLocation(), NewTransform.Rotator(), NewTransform.GetRotation(), NewTransform.GetScale3D());
}

void USceneComponent::SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool, FHitResult* OutSweepHitResult,
	ETeleportType)
{
	if (OutSweepHitResult)
	{
		OutSweepHitResult->Reset();
	}
	SetRelativeParts(NewLocation, NewRotation, NewRotation.Quaternion(), RelativeScale3D);
}

void USceneComponent::SetRelativeLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool, FHitResult* OutSweepHitResult,
	ETeleportType)
{
	if (OutSweepHitResult)
	{
		OutSweepHitResult->Reset();
	}
	SetRelativeParts(NewLocation, NewRotation.Rotator(), NewRotation, RelativeScale3D);
}

void USceneComponent::ResetRelativeTransform()
{
	SetRelativeParts(FVector::ZeroVector, FRotator::ZeroRotator, FQuat::Identity, FVector::OneVector);
}

void USceneComponent::AddRelativeLocation(const FVector& DeltaLocation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	SetRelativeLocation(RelativeLocation + DeltaLocation, bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::AddRelativeRotation(const FRotator& DeltaRotation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	// The delta on the left turns about the parent's axes; AddLocalRotation puts it on the right
	// and so turns about the component's own.
	SetRelativeRotation(DeltaRotation.Quaternion() * RelativeRotationQuat, bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::AddLocalOffset(const FVector& DeltaLocation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	// The offset follows the component's rotation: at a relative yaw of 90, an offset of 10 along
	// X moves it 10 along the parent's Y. The component's scale does not stretch the offset.
	SetRelativeLocation(RelativeLocation + RelativeRotationQuat.RotateVector(DeltaLocation), bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::AddLocalRotation(const FRotator& DeltaRotation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	SetRelativeRotation(RelativeRotationQuat * DeltaRotation.Quaternion(), bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetWorldLocation(const FVector& NewLocation, bool, FHitResult* OutSweepHitResult, ETeleportType)
{
	if (OutSweepHitResult)
	{
		OutSweepHitResult->Reset();
	}
	const USceneComponent* Parent = AttachParent.Get();
	// World x 110 under an unrotated parent at x 100 with scale 2 is stored as 5.
	const FVector NewRelative =
		(!Parent || bAbsoluteLocation) ? NewLocation : Parent->GetComponentTransform().InverseTransformPosition(NewLocation);
	SetRelativeParts(NewRelative, RelativeRotation, RelativeRotationQuat, RelativeScale3D);
}

void USceneComponent::SetWorldRotation(const FRotator& NewRotation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	const USceneComponent* Parent = AttachParent.Get();
	if (!Parent || bAbsoluteRotation)
	{
		// Keeps the rotator as given (no round trip through a quaternion).
		SetRelativeRotation(NewRotation, bSweep, OutSweepHitResult, Teleport);
		return;
	}
	SetWorldRotation(NewRotation.Quaternion(), bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetWorldRotation(const FQuat& NewRotation, bool, FHitResult* OutSweepHitResult, ETeleportType)
{
	if (OutSweepHitResult)
	{
		OutSweepHitResult->Reset();
	}
	const USceneComponent* Parent = AttachParent.Get();
	// The world rotation is the parent's times the relative one, so the parent's inverse on the
	// left leaves the relative part.
	const FQuat NewRelative = (!Parent || bAbsoluteRotation) ? NewRotation : Parent->GetComponentTransform().GetRotation().Inverse() * NewRotation;
	SetRelativeParts(RelativeLocation, NewRelative.Rotator(), NewRelative, RelativeScale3D);
}

void USceneComponent::SetWorldScale3D(const FVector& NewScale)
{
	const USceneComponent* Parent = AttachParent.Get();
	// Takes the parent's scale out axis by axis: a world scale of 1 under a parent scaled by 2 is
	// stored as 0.5.
	const FVector NewRelative =
		(!Parent || bAbsoluteScale) ? NewScale : NewScale * FTransform::GetSafeScaleReciprocal(Parent->GetComponentTransform().GetScale3D());
	SetRelativeParts(RelativeLocation, RelativeRotation, RelativeRotationQuat, NewRelative);
}

void USceneComponent::SetWorldTransform(const FTransform& NewTransform, bool, FHitResult* OutSweepHitResult, ETeleportType)
{
	if (OutSweepHitResult)
	{
		OutSweepHitResult->Reset();
	}
	const FTransform Relative = WorldToRelative(NewTransform);
	SetRelativeParts(Relative.GetLocation(), Relative.Rotator(), Relative.GetRotation(), Relative.GetScale3D());
}

void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep, FHitResult* OutSweepHitResult,
	ETeleportType Teleport)
{
	SetWorldLocation(NewLocation, bSweep, OutSweepHitResult, Teleport);
	// The call above has already reset the hit result, so null is passed here.
	SetWorldRotation(NewRotation, bSweep, nullptr, Teleport);
}

void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep, FHitResult* OutSweepHitResult,
	ETeleportType Teleport)
{
	SetWorldLocation(NewLocation, bSweep, OutSweepHitResult, Teleport);
	SetWorldRotation(NewRotation, bSweep, nullptr, Teleport);
}

void USceneComponent::AddWorldOffset(const FVector& DeltaLocation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	SetWorldLocation(GetComponentLocation() + DeltaLocation, bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::AddWorldRotation(const FRotator& DeltaRotation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	SetWorldRotation(DeltaRotation.Quaternion() * GetComponentQuat(), bSweep, OutSweepHitResult, Teleport);
}

// --- Absolute parts ----------------------------------------------------------------------------

void USceneComponent::SetUsingAbsoluteLocation(bool bInAbsoluteLocation)
{
	// The stored value stays but is read differently: a relative x of 5 now means world x 5, so an
	// attached component may jump.
	bAbsoluteLocation = bInAbsoluteLocation;
	MarkTransformDirty();
}

void USceneComponent::SetUsingAbsoluteRotation(bool bInAbsoluteRotation)
{
	bAbsoluteRotation = bInAbsoluteRotation;
	MarkTransformDirty();
}

void USceneComponent::SetUsingAbsoluteScale(bool bInAbsoluteScale)
{
	bAbsoluteScale = bInAbsoluteScale;
	MarkTransformDirty();
}

void USceneComponent::SetAbsolute(bool bNewAbsoluteLocation, bool bNewAbsoluteRotation, bool bNewAbsoluteScale)
{
	bAbsoluteLocation = bNewAbsoluteLocation;
	bAbsoluteRotation = bNewAbsoluteRotation;
	bAbsoluteScale = bNewAbsoluteScale;
	MarkTransformDirty();
}

// --- Visibility --------------------------------------------------------------------------------

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren)
{
	if (bVisible != bNewVisibility)
	{
		bVisible = bNewVisibility;
		MarkRenderStateDirty();
	}
	// Runs even when this component's own value did not change, so children that differ are still
	// brought in line.
	if (bPropagateToChildren)
	{
		const TArray<TObjectPtr<USceneComponent>> Children = AttachChildren;
		for (const TObjectPtr<USceneComponent>& Child : Children)
		{
			if (USceneComponent* Live = Child.Get())
			{
				Live->SetVisibility(bNewVisibility, true);
			}
		}
	}
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren)
{
	if (bHiddenInGame != bNewHidden)
	{
		bHiddenInGame = bNewHidden;
		MarkRenderStateDirty();
	}
	// As with visibility, children are visited whether or not this component changed, and passing
	// true on reaches the deeper descendants.
	if (bPropagateToChildren)
	{
		const TArray<TObjectPtr<USceneComponent>> Children = AttachChildren;
		for (const TObjectPtr<USceneComponent>& Child : Children)
		{
			if (USceneComponent* Live = Child.Get())
			{
				Live->SetHiddenInGame(bNewHidden, true);
			}
		}
	}
}

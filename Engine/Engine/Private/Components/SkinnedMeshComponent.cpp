/*
 * Keeps a skeletal mesh's pose as one parent-relative transform per bone, derives component-space
 * transforms from it on demand, and lets callers read or override single bones by name. The
 * poseable setters bring their input into component space, then into the parent bone's space,
 * write BoneSpaceTransforms and call MarkPoseChanged. Readers go through
 * GetComponentSpaceTransforms, which rebuilds its cache only when that mark is set, so a write
 * without the call leaves them with the old pose. When a name is not found, setters change nothing
 * and getters return identity or zero.
 */
#include "Components/PoseableMeshComponent.h"
#include "Components/SkinnedMeshComponent.h"

#include "Engine/SkeletalMesh.h"
#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(USkinnedMeshComponent)
{
}

IMPLEMENT_CLASS(UPoseableMeshComponent)
{
}

// --- USkinnedMeshComponent ---------------------------------------------------------------------

void USkinnedMeshComponent::SetSkinnedAssetAndUpdate(USkeletalMesh* NewMesh, bool bReinitPose)
{
	// Compared before the assignment below overwrites the old pointer.
	const bool bChanged = SkinnedAsset.Get() != NewMesh;
	SkinnedAsset = NewMesh;
	const int32 NumBones = NewMesh ? NewMesh->GetRefSkeleton().GetNum() : 0;
	// A new mesh of the same size without a reset keeps the pose.
	if (bReinitPose || BoneSpaceTransforms.Num() != NumBones)
	{
		// Copying the reference pose also resizes the array to the new skeleton. Going from 50
		// bones to 60 resets even with bReinitPose false, and a null mesh leaves the array empty.
		BoneSpaceTransforms = NewMesh ? NewMesh->GetRefSkeleton().GetRefBonePose() : TArray<FTransform>();
	}
	// Needed even when the pose is kept, because the new skeleton may link the same number of
	// bones to different parents.
	MarkPoseChanged();
	if (bChanged)
	{
		MarkRenderStateDirty();
	}
}

int32 USkinnedMeshComponent::GetBoneIndex(FName BoneName) const
{
	const USkeletalMesh* Mesh = SkinnedAsset.Get();
	if (!Mesh || BoneName.IsNone())
	{
		return INDEX_NONE;
	}
	const int32 Index = Mesh->GetRefSkeleton().FindBoneIndex(BoneName);
	// The skeleton's index is also checked against the pose array, so callers may index
	// BoneSpaceTransforms with any result other than INDEX_NONE, as the setters do without a
	// further check.
	return BoneSpaceTransforms.IsValidIndex(Index) ? Index : INDEX_NONE;
}

FName USkinnedMeshComponent::GetBoneName(int32 BoneIndex) const
{
	const USkeletalMesh* Mesh = SkinnedAsset.Get();
	return Mesh ? Mesh->GetRefSkeleton().GetBoneName(BoneIndex) : FName();
}

FName USkinnedMeshComponent::GetParentBone(FName BoneName) const
{
	return GetBoneName(GetParentIndex(GetBoneIndex(BoneName)));
}

int32 USkinnedMeshComponent::GetParentIndex(int32 BoneIndex) const
{
	const USkeletalMesh* Mesh = SkinnedAsset.Get();
	return Mesh && BoneIndex != INDEX_NONE ? Mesh->GetRefSkeleton().GetParentIndex(BoneIndex) : INDEX_NONE;
}

// Const, yet it fills the cache on the first call after a pose change. The returned reference is
// to the cache itself, so copy an entry that must outlast the next change.
const TArray<FTransform>& USkinnedMeshComponent::GetComponentSpaceTransforms() const
{
	if (bComponentSpaceDirty)
	{
		const int32 NumBones = BoneSpaceTransforms.Num();
		ComponentSpaceTransforms.SetNum(NumBones);
		for (int32 Index = 0; Index < NumBones; ++Index)
		{
			// A bone whose parent is missing or does not precede it is treated as a root. Without
			// rotation or scale, a bone at local (5,0,0) under a parent at (10,0,0) ends up at
			// (15,0,0).
			const int32 Parent = GetParentIndex(Index);
			// Parents come first, so the parent's entry is already built.
			ComponentSpaceTransforms[Index] = (Parent >= 0 && Parent < Index) ? BoneSpaceTransforms[Index] * ComponentSpaceTransforms[Parent]
																			  : BoneSpaceTransforms[Index];
		}
		bComponentSpaceDirty = false;
	}
	return ComponentSpaceTransforms;
}

FTransform USkinnedMeshComponent::GetComponentSpaceTransform(int32 BoneIndex) const
{
	const TArray<FTransform>& Pose = GetComponentSpaceTransforms();
	// The identity fallback also serves the setters: a root bone has no valid parent index, so its
	// parent transform comes out as identity and needs no special case.
	return Pose.IsValidIndex(BoneIndex) ? Pose[BoneIndex] : FTransform::Identity;
}

FTransform USkinnedMeshComponent::GetBoneTransform(int32 BoneIndex) const
{
	return GetBoneTransform(BoneIndex, GetComponentTransform());
}

FTransform USkinnedMeshComponent::GetBoneTransform(int32 BoneIndex, const FTransform& LocalToWorld) const
{
	const TArray<FTransform>& Pose = GetComponentSpaceTransforms();
	// An index out of range gives plain identity, not LocalToWorld, so the caller gets the world
	// origin rather than the component's place.
	return Pose.IsValidIndex(BoneIndex) ? Pose[BoneIndex] * LocalToWorld : FTransform::Identity;
}

FVector USkinnedMeshComponent::GetBoneLocation(FName BoneName, EBoneSpaces::Type Space) const
{
	const int32 Index = GetBoneIndex(BoneName);
	if (Index == INDEX_NONE)
	{
		return FVector::ZeroVector;
	}
	const FTransform Bone = GetComponentSpaceTransform(Index);
	return Space == EBoneSpaces::WorldSpace ? GetComponentTransform().TransformPosition(Bone.GetLocation()) : Bone.GetLocation();
}

FQuat USkinnedMeshComponent::GetBoneQuaternion(FName BoneName, EBoneSpaces::Type Space) const
{
	const int32 Index = GetBoneIndex(BoneName);
	if (Index == INDEX_NONE)
	{
		return FQuat::Identity;
	}
	const FQuat Bone = GetComponentSpaceTransform(Index).GetRotation();
	// Quaternion products apply the right operand first, so this is the bone's rotation followed
	// by the component's. Transform products run the other way round, as in Pose * LocalToWorld.
	return Space == EBoneSpaces::WorldSpace ? GetComponentQuat() * Bone : Bone;
}

int32 USkinnedMeshComponent::GetNumMeshMaterials() const
{
	const USkeletalMesh* Mesh = SkinnedAsset.Get();
	return Mesh ? Mesh->GetMaterials().Num() : 0;
}

UMaterialInterface* USkinnedMeshComponent::GetMeshMaterial(int32 ElementIndex) const
{
	const USkeletalMesh* Mesh = SkinnedAsset.Get();
	return Mesh ? Mesh->GetMaterial(ElementIndex) : nullptr;
}

void USkinnedMeshComponent::MarkPoseChanged()
{
	bComponentSpaceDirty = true;
	// Counts marks, not distinct poses: setting the same rotation twice raises it by two.
	++PoseSerial;
}

// --- UPoseableMeshComponent --------------------------------------------------------------------

FTransform UPoseableMeshComponent::ToComponentSpace(const FTransform& Transform, EBoneSpaces::Type BoneSpace) const
{
	// Undoes the multiplication in FromComponentSpace, so a world transform passed through both
	// comes back unchanged apart from rounding.
	return BoneSpace == EBoneSpaces::WorldSpace ? Transform.GetRelativeTransform(GetComponentTransform()) : Transform;
}

FTransform UPoseableMeshComponent::FromComponentSpace(const FTransform& Transform, EBoneSpaces::Type BoneSpace) const
{
	return BoneSpace == EBoneSpaces::WorldSpace ? Transform * GetComponentTransform() : Transform;
}

void UPoseableMeshComponent::SetBoneRotationByName(FName BoneName, const FRotator& InRotation, EBoneSpaces::Type BoneSpace)
{
	const int32 Index = GetBoneIndex(BoneName);
	if (Index == INDEX_NONE)
	{
		return;
	}
	FQuat Rotation = InRotation.Quaternion();
	if (BoneSpace == EBoneSpaces::WorldSpace)
	{
		Rotation = GetComponentQuat().Inverse() * Rotation;
	}
	// The parent's current pose is used, so when posing a chain set parents before children.
	// Moving a parent afterwards carries the child away from the rotation requested here.
	const FQuat ParentRotation = GetComponentSpaceTransform(GetParentIndex(Index)).GetRotation();
	FQuat Local = ParentRotation.Inverse() * Rotation;
	// Keeps rounding in the products above from leaving a quaternion that is not of unit length.
	Local.Normalize();
	// Only the rotation is replaced; the bone's location and scale relative to its parent stay.
	// Its descendants turn with it, because their own local transforms are untouched.
	BoneSpaceTransforms[Index].SetRotation(Local);
	MarkPoseChanged();
}

void UPoseableMeshComponent::SetBoneLocationByName(FName BoneName, const FVector& InLocation, EBoneSpaces::Type BoneSpace)
{
	const int32 Index = GetBoneIndex(BoneName);
	if (Index == INDEX_NONE)
	{
		return;
	}
	const FVector Location = BoneSpace == EBoneSpaces::WorldSpace ? GetComponentTransform().InverseTransformPosition(InLocation) : InLocation;
	const FTransform Parent = GetComponentSpaceTransform(GetParentIndex(Index));
	// With an unrotated, unscaled parent at (10,0,0), a component-space target of (15,0,0) is
	// stored as (5,0,0).
	BoneSpaceTransforms[Index].SetLocation(Parent.InverseTransformPosition(Location));
	MarkPoseChanged();
}

void UPoseableMeshComponent::SetBoneScaleByName(FName BoneName, const FVector& InScale3D, EBoneSpaces::Type BoneSpace)
{
	const int32 Index = GetBoneIndex(BoneName);
	if (Index == INDEX_NONE)
	{
		return;
	}
	// Scale is divided out per axis, first the component's and then the parent's. A world scale of
	// 6 under a component scale of 2 becomes 3, and a parent scale of 1.5 then leaves 2 to store.
	const FVector Scale = BoneSpace == EBoneSpaces::WorldSpace ? InScale3D * FTransform::GetSafeScaleReciprocal(GetComponentScale()) : InScale3D;
	const FTransform Parent = GetComponentSpaceTransform(GetParentIndex(Index));
	BoneSpaceTransforms[Index].SetScale3D(Scale * FTransform::GetSafeScaleReciprocal(Parent.GetScale3D()));
	MarkPoseChanged();
}

void UPoseableMeshComponent::SetBoneTransformByName(FName BoneName, const FTransform& InTransform, EBoneSpaces::Type BoneSpace)
{
	const int32 Index = GetBoneIndex(BoneName);
	if (Index == INDEX_NONE)
	{
		return;
	}
	const FTransform Parent = GetComponentSpaceTransform(GetParentIndex(Index));
	// Replaces rotation, location and scale together, so nothing of the bone's earlier local
	// transform survives.
	BoneSpaceTransforms[Index] = ToComponentSpace(InTransform, BoneSpace).GetRelativeTransform(Parent);
	MarkPoseChanged();
}

FRotator UPoseableMeshComponent::GetBoneRotationByName(FName BoneName, EBoneSpaces::Type BoneSpace) const
{
	return GetBoneTransformByName(BoneName, BoneSpace).Rotator();
}

FVector UPoseableMeshComponent::GetBoneLocationByName(FName BoneName, EBoneSpaces::Type BoneSpace) const
{
	return GetBoneTransformByName(BoneName, BoneSpace).GetLocation();
}

FVector UPoseableMeshComponent::GetBoneScaleByName(FName BoneName, EBoneSpaces::Type BoneSpace) const
{
	return GetBoneTransformByName(BoneName, BoneSpace).GetScale3D();
}

FTransform UPoseableMeshComponent::GetBoneTransformByName(FName BoneName, EBoneSpaces::Type BoneSpace) const
{
	const int32 Index = GetBoneIndex(BoneName);
	if (Index == INDEX_NONE)
	{
		return FTransform::Identity;
	}
	return FromComponentSpace(GetComponentSpaceTransform(Index), BoneSpace);
}

void UPoseableMeshComponent::ResetBoneTransformByName(FName BoneName)
{
	const int32 Index = GetBoneIndex(BoneName);
	const USkeletalMesh* Mesh = GetSkinnedAsset();
	if (Index == INDEX_NONE || !Mesh)
	{
		return;
	}
	const TArray<FTransform>& RefPose = Mesh->GetRefSkeleton().GetRefBonePose();
	if (RefPose.IsValidIndex(Index))
	{
		// Restores only this bone relative to its parent. Overrides on its ancestors and
		// descendants remain, so its component-space place may still differ from the reference
		// pose.
		BoneSpaceTransforms[Index] = RefPose[Index];
		MarkPoseChanged();
	}
}

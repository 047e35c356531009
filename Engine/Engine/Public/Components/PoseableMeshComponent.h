#pragma once

#include "Components/SkinnedMeshComponent.h"
#include "CoreMinimal.h"

// A skinned mesh whose bones code sets directly. Setting a bone in component space keeps its
// parent where it is: the bone's local value becomes inverse(parent's current component-space
// transform) applied to the given one, so its children follow it and every other bone keeps its
// local transform. A name that is not a bone does nothing (getters return zero or identity).
class UPoseableMeshComponent : public USkinnedMeshComponent
{
	DECLARE_CLASS(UPoseableMeshComponent, USkinnedMeshComponent)

public:
	// Only the rotation changes; the bone's local translation and scale stay.
	void SetBoneRotationByName(FName BoneName, const FRotator& InRotation, EBoneSpaces::Type BoneSpace);
	void SetBoneLocationByName(FName BoneName, const FVector& InLocation, EBoneSpaces::Type BoneSpace);
	void SetBoneScaleByName(FName BoneName, const FVector& InScale3D, EBoneSpaces::Type BoneSpace);
	void SetBoneTransformByName(FName BoneName, const FTransform& InTransform, EBoneSpaces::Type BoneSpace);
	FRotator GetBoneRotationByName(FName BoneName, EBoneSpaces::Type BoneSpace) const;
	FVector GetBoneLocationByName(FName BoneName, EBoneSpaces::Type BoneSpace) const;
	FVector GetBoneScaleByName(FName BoneName, EBoneSpaces::Type BoneSpace) const;
	FTransform GetBoneTransformByName(FName BoneName, EBoneSpaces::Type BoneSpace) const;
	// Back to the reference pose for that bone.
	void ResetBoneTransformByName(FName BoneName);

private:
	// The transform in component space, from the given space.
	FTransform ToComponentSpace(const FTransform& Transform, EBoneSpaces::Type BoneSpace) const;
	FTransform FromComponentSpace(const FTransform& Transform, EBoneSpaces::Type BoneSpace) const;
};

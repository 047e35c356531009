#pragma once

#include "Components/MeshComponent.h"
#include "CoreMinimal.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "UObject/ObjectPtr.h"

class USkeletalMesh;

namespace EBoneSpaces
{
enum Type : uint8
{
	WorldSpace,
	ComponentSpace,
};
}

// Draws a skinned mesh from a pose: one local (parent-relative) transform per bone. The
// component-space pose is built from it parents first (bone = local * parent), on demand.
// Without changes the pose is the mesh's reference pose.
class USkinnedMeshComponent : public UMeshComponent
{
	DECLARE_CLASS(USkinnedMeshComponent, UMeshComponent)

public:
	// With bReinitPose (or a different bone count) the pose is reset to the reference pose.
	virtual void SetSkinnedAssetAndUpdate(USkeletalMesh* NewMesh, bool bReinitPose = true);
	USkeletalMesh* GetSkinnedAsset() const { return SkinnedAsset.Get(); }

	int32 GetNumBones() const { return BoneSpaceTransforms.Num(); }
	// INDEX_NONE when there is no mesh or no such bone.
	int32 GetBoneIndex(FName BoneName) const;
	FName GetBoneName(int32 BoneIndex) const;
	FName GetParentBone(FName BoneName) const;

	// In world space (the component's transform applied); identity for an invalid index.
	FTransform GetBoneTransform(int32 BoneIndex) const;
	// With the given component-to-world (FTransform::Identity gives component space).
	FTransform GetBoneTransform(int32 BoneIndex, const FTransform& LocalToWorld) const;
	// One per bone, parents first.
	const TArray<FTransform>& GetComponentSpaceTransforms() const;
	// Local to the parent bone (a root's local to the component).
	const TArray<FTransform>& GetBoneSpaceTransforms() const { return BoneSpaceTransforms; }
	FVector GetBoneLocation(FName BoneName, EBoneSpaces::Type Space = EBoneSpaces::WorldSpace) const;
	FQuat GetBoneQuaternion(FName BoneName, EBoneSpaces::Type Space = EBoneSpaces::WorldSpace) const;

	// Bumped by every pose change, for the renderer.
	uint32 GetPoseSerial() const { return PoseSerial; }

protected:
	int32 GetNumMeshMaterials() const override;
	UMaterialInterface* GetMeshMaterial(int32 ElementIndex) const override;

	int32 GetParentIndex(int32 BoneIndex) const;
	// The bone's component-space transform; identity for INDEX_NONE.
	FTransform GetComponentSpaceTransform(int32 BoneIndex) const;
	void MarkPoseChanged();

	TArray<FTransform> BoneSpaceTransforms;

private:
	TObjectPtr<USkeletalMesh> SkinnedAsset;
	mutable TArray<FTransform> ComponentSpaceTransforms;
	mutable bool bComponentSpaceDirty = true;
	uint32 PoseSerial = 0;
};

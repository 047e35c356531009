#pragma once

#include "CoreMinimal.h"
#include "Engine/StaticMesh.h"
#include "Math/Matrix.h"
#include "Math/Transform.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

struct FMeshBoneInfo
{
	FName Name;
	// INDEX_NONE for a root.
	int32 ParentIndex = INDEX_NONE;
};

// The bones of a skinned mesh and their reference pose. Every parent comes before its
// children, so one pass in index order builds a component-space pose.
class FReferenceSkeleton
{
public:
	int32 GetNum() const { return BoneInfo.Num(); }
	bool IsValidIndex(int32 BoneIndex) const { return BoneInfo.IsValidIndex(BoneIndex); }
	const TArray<FMeshBoneInfo>& GetRefBoneInfo() const { return BoneInfo; }
	// Each bone's transform relative to its parent (a root's relative to the mesh).
	const TArray<FTransform>& GetRefBonePose() const { return BonePose; }
	int32 GetParentIndex(int32 BoneIndex) const { return IsValidIndex(BoneIndex) ? BoneInfo[BoneIndex].ParentIndex : INDEX_NONE; }
	FName GetBoneName(int32 BoneIndex) const { return IsValidIndex(BoneIndex) ? BoneInfo[BoneIndex].Name : FName(); }
	// Names compare without regard to case; INDEX_NONE when there is no such bone.
	int32 FindBoneIndex(FName BoneName) const;

	// Appends a bone; the parent must already be there (or be INDEX_NONE). Returns its index, or
	// INDEX_NONE when the parent is invalid or the name is taken.
	int32 AddBone(FName BoneName, int32 ParentIndex, const FTransform& LocalPose);
	void Empty();

	// The reference pose of every bone in mesh space (local, then each parent up the chain).
	TArray<FTransform> ComputeComponentSpacePose() const;

private:
	TArray<FMeshBoneInfo> BoneInfo;
	TArray<FTransform> BonePose;
	TMap<FName, int32> NameToIndex;
};

// Up to four bones move a vertex; the weights add up to 1 (unused entries have weight 0).
struct FSkinWeightInfo
{
	static constexpr int32 MaxInfluences = 4;
	uint16 InfluenceBones[MaxInfluences] = {0, 0, 0, 0};
	float InfluenceWeights[MaxInfluences] = {1.0f, 0.0f, 0.0f, 0.0f};
};

// A skinned mesh: geometry in the reference pose (engine space, the conventions of
// StaticMesh.h), per-vertex bone influences, the skeleton and one inverse bind matrix per bone.
// A vertex is drawn at the sum over its influences of
//   Weight * (position * InverseBindMatrix[Bone] * ComponentSpaceBoneMatrix[Bone])
// (row vectors, as FMatrix transforms them).
class USkeletalMesh : public UObject
{
	DECLARE_CLASS(USkeletalMesh, UObject)

public:
	const FReferenceSkeleton& GetRefSkeleton() const { return RefSkeleton; }
	FReferenceSkeleton& GetRefSkeleton() { return RefSkeleton; }

	// Replaces the geometry and the influences (one per vertex) and recomputes the bounds.
	void SetGeometry(FMeshGeometry InGeometry, TArray<FSkinWeightInfo> InSkinWeights);
	const FMeshGeometry& GetGeometry() const { return Geometry; }
	const TArray<FSkinWeightInfo>& GetSkinWeights() const { return SkinWeights; }
	uint32 GetGeometrySerial() const { return GeometrySerial; }

	// One per bone: takes a mesh-space point into the bone's space in the reference pose.
	const TArray<FMatrix>& GetRefBasesInvMatrix() const { return InverseBindMatrices; }
	void SetRefBasesInvMatrix(TArray<FMatrix> InMatrices) { InverseBindMatrices = std::move(InMatrices); }
	// The inverses of the reference pose in mesh space, for meshes built in code.
	void CalculateInvRefMatrices();

	FBoxSphereBounds GetBounds() const { return Bounds; }
	FBox GetBoundingBox() const { return Bounds.GetBox(); }

	const TArray<FStaticMaterial>& GetMaterials() const { return Materials; }
	TArray<FStaticMaterial>& GetMaterials() { return Materials; }
	int32 AddMaterialSlot(FName SlotName, UMaterialInterface* Material = nullptr);
	UMaterialInterface* GetMaterial(int32 MaterialIndex) const;

	// Empty when geometry, influences, skeleton and matrices agree, else what is wrong.
	FString Validate() const;

private:
	FReferenceSkeleton RefSkeleton;
	FMeshGeometry Geometry;
	TArray<FSkinWeightInfo> SkinWeights;
	TArray<FMatrix> InverseBindMatrices;
	TArray<FStaticMaterial> Materials;
	FBoxSphereBounds Bounds;
	uint32 GeometrySerial = 0;
};

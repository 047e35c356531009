/*
 * Keeps a bone hierarchy and the skinned geometry bound to it, and checks that the two agree.
 * Bones are added parent first, their local poses are chained into component space, and the
 * inverses of those poses become the bind matrices. Validate compares the matrices and skin
 * weights with the skeleton, so the matrices must be calculated after the last bone is added.
 */
#include "Engine/SkeletalMesh.h"

#include "UObject/PropertyJson.h"

#include <cmath>

IMPLEMENT_CLASS(USkeletalMesh)
{
}

int32 FReferenceSkeleton::FindBoneIndex(FName BoneName) const
{
	if (BoneName.IsNone())
	{
		return INDEX_NONE;
	}
	const int32* Found = NameToIndex.Find(BoneName);
	return Found ? *Found : INDEX_NONE;
}

int32 FReferenceSkeleton::AddBone(FName BoneName, int32 ParentIndex, const FTransform& LocalPose)
{
	// A parent must already be present, so its index is always lower than that of its child.
	// INDEX_NONE as parent marks a root; an unnamed or duplicate bone is refused with the same
	// value.
	if (BoneName.IsNone() || NameToIndex.Contains(BoneName) || (ParentIndex != INDEX_NONE && !IsValidIndex(ParentIndex)))
	{
		return INDEX_NONE;
	}
	// The info and pose arrays grow together and share one index, which the name map also stores.
	const int32 BoneIndex = BoneInfo.Add(FMeshBoneInfo{BoneName, ParentIndex});
	BonePose.Add(LocalPose);
	NameToIndex.Add(BoneName, BoneIndex);
	return BoneIndex;
}

void FReferenceSkeleton::Empty()
{
	BoneInfo.Empty();
	BonePose.Empty();
	NameToIndex.Empty();
}

TArray<FTransform> FReferenceSkeleton::ComputeComponentSpacePose() const
{
	TArray<FTransform> Pose;
	Pose.Reserve(GetNum());
	for (int32 BoneIndex = 0; BoneIndex < GetNum(); ++BoneIndex)
	{
		const int32 Parent = BoneInfo[BoneIndex].ParentIndex;
		// The parent's pose is already computed because parents come first. For bone 2 under bone
		// 1 under root 0, the result is local 2 * local 1 * local 0.
		Pose.Add(Parent == INDEX_NONE ? BonePose[BoneIndex] : BonePose[BoneIndex] * Pose[Parent]);
	}
	return Pose;
}

void USkeletalMesh::SetGeometry(FMeshGeometry InGeometry, TArray<FSkinWeightInfo> InSkinWeights)
{
	Geometry = std::move(InGeometry);
	SkinWeights = std::move(InSkinWeights);
	// Bounds must be taken from the member, since the parameter has been moved from by now.
	Bounds = FBoxSphereBounds(Geometry.Positions.GetData(), Geometry.Positions.Num());
	++GeometrySerial;
}

void USkeletalMesh::CalculateInvRefMatrices()
{
	const TArray<FTransform> Pose = RefSkeleton.ComputeComponentSpacePose();
	InverseBindMatrices.Reset();
	InverseBindMatrices.Reserve(Pose.Num());
	for (const FTransform& BoneTransform : Pose)
	{
		InverseBindMatrices.Add(BoneTransform.ToMatrixWithScale().Inverse());
	}
}

FString USkeletalMesh::Validate() const
{
	FString Problem = Geometry.Validate();
	if (!Problem.IsEmpty())
	{
		return Problem;
	}
	if (RefSkeleton.GetNum() == 0)
	{
		return FString(TEXT("the skeleton has no bones"));
	}
	if (InverseBindMatrices.Num() != RefSkeleton.GetNum())
	{
		return FString::Printf(TEXT("%d bones but %d inverse bind matrices"), RefSkeleton.GetNum(), InverseBindMatrices.Num());
	}
	if (SkinWeights.Num() != Geometry.GetNumVertices())
	{
		return FString::Printf(TEXT("%d vertices but %d skin weights"), Geometry.GetNumVertices(), SkinWeights.Num());
	}
	for (int32 VertexIndex = 0; VertexIndex < SkinWeights.Num(); ++VertexIndex)
	{
		const FSkinWeightInfo& Info = SkinWeights[VertexIndex];
		float Sum = 0.0f;
		for (int32 Influence = 0; Influence < FSkinWeightInfo::MaxInfluences; ++Influence)
		{
			// Only influences with a positive weight need an existing bone, so unused slots may
			// hold any index.
			if (Info.InfluenceWeights[Influence] > 0.0f && Info.InfluenceBones[Influence] >= RefSkeleton.GetNum())
			{
				return FString::Printf(TEXT("vertex %d is bound to bone %d of %d"), VertexIndex,
					static_cast<int32>(Info.InfluenceBones[Influence]), RefSkeleton.GetNum());
			}
			Sum += Info.InfluenceWeights[Influence];
		}
		// The tolerance absorbs rounding: a sum of 0.9995 passes, while 0.998 is off by 0.002 and
		// fails.
		if (std::fabs(Sum - 1.0f) > 1e-3f)
		{
			return FString::Printf(TEXT("the weights of vertex %d add up to %f"), VertexIndex, static_cast<double>(Sum));
		}
	}
	return FString();
}

/*
 * Keeps a list of instance transforms relative to the component, with each instance known by its
 * index in that list. World-space input is converted on the way in and back on the way out.
 * Changes to the list mark the render state dirty, except for an update that asks not to.
 */
#include "Components/InstancedStaticMeshComponent.h"

#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(UInstancedStaticMeshComponent)
{
}

// A world-space instance is stored relative to where the component stands now, so it moves along
// when the component moves later.
FTransform UInstancedStaticMeshComponent::ToComponentSpace(const FTransform& Transform, bool bWorldSpace) const
{
	return bWorldSpace ? Transform.GetRelativeTransform(GetComponentTransform()) : Transform;
}

int32 UInstancedStaticMeshComponent::AddInstance(const FTransform& InstanceTransform, bool bWorldSpace)
{
	const int32 Index = InstanceTransforms.Add(ToComponentSpace(InstanceTransform, bWorldSpace));
	MarkRenderStateDirty();
	return Index;
}

TArray<int32> UInstancedStaticMeshComponent::AddInstances(const TArray<FTransform>& Transforms, bool bShouldReturnIndices, bool bWorldSpace)
{
	TArray<int32> Indices;
	if (bShouldReturnIndices)
	{
		Indices.Reserve(Transforms.Num());
	}
	for (const FTransform& Transform : Transforms)
	{
		const int32 Index = InstanceTransforms.Add(ToComponentSpace(Transform, bWorldSpace));
		if (bShouldReturnIndices)
		{
			Indices.Add(Index);
		}
	}
	// One mark covers the whole batch, however many instances were added.
	MarkRenderStateDirty();
	return Indices;
}

bool UInstancedStaticMeshComponent::UpdateInstanceTransform(int32 InstanceIndex, const FTransform& NewInstanceTransform, bool bWorldSpace,
	bool bMarkRenderStateDirty, bool /*bTeleport*/)
{
	if (!InstanceTransforms.IsValidIndex(InstanceIndex))
	{
		return false;
	}
	InstanceTransforms[InstanceIndex] = ToComponentSpace(NewInstanceTransform, bWorldSpace);
	// A caller changing many instances can pass false and mark once at the end.
	if (bMarkRenderStateDirty)
	{
		MarkRenderStateDirty();
	}
	return true;
}

bool UInstancedStaticMeshComponent::GetInstanceTransform(int32 InstanceIndex, FTransform& OutInstanceTransform, bool bWorldSpace) const
{
	if (!InstanceTransforms.IsValidIndex(InstanceIndex))
	{
		return false;
	}
	OutInstanceTransform = bWorldSpace ? InstanceTransforms[InstanceIndex] * GetComponentTransform() : InstanceTransforms[InstanceIndex];
	return true;
}

bool UInstancedStaticMeshComponent::RemoveInstance(int32 InstanceIndex)
{
	if (!InstanceTransforms.IsValidIndex(InstanceIndex))
	{
		return false;
	}
	// Later instances move down one place, so their indices change: with 0, 1 and 2, removing 1
	// turns the old 2 into 1.
	InstanceTransforms.RemoveAt(InstanceIndex);
	MarkRenderStateDirty();
	return true;
}

void UInstancedStaticMeshComponent::ClearInstances()
{
	InstanceTransforms.Reset();
	MarkRenderStateDirty();
}

void UInstancedStaticMeshComponent::MarkRenderStateDirty()
{
	Super::MarkRenderStateDirty();
	++InstanceRenderSerial;
}

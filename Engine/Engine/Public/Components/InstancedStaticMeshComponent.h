#pragma once

#include "Components/StaticMeshComponent.h"
#include "CoreMinimal.h"
#include "Math/Transform.h"

// Draws its mesh once per instance, each at instance transform * component world transform.
// Instance transforms are stored in component space.
//
// Every change is stored at once. The render copy is refreshed whenever the instance render
// serial changes: on add, remove and clear, on an update that asks for it
// (bMarkRenderStateDirty), and on MarkRenderStateDirty. An update that does not ask for it is
// drawn once a later call does.
class UInstancedStaticMeshComponent : public UStaticMeshComponent
{
	DECLARE_CLASS(UInstancedStaticMeshComponent, UStaticMeshComponent)

public:
	// Appends an instance and returns its index (0, 1, 2, ...). With bWorldSpace the transform
	// is taken into component space with the component's world transform at this call.
	int32 AddInstance(const FTransform& InstanceTransform, bool bWorldSpace = false);
	TArray<int32> AddInstances(const TArray<FTransform>& InstanceTransforms, bool bShouldReturnIndices, bool bWorldSpace = false);
	// False for an index out of range. Teleport only matters to physics and is ignored.
	bool UpdateInstanceTransform(int32 InstanceIndex, const FTransform& NewInstanceTransform, bool bWorldSpace = false,
		bool bMarkRenderStateDirty = false, bool bTeleport = false);
	bool GetInstanceTransform(int32 InstanceIndex, FTransform& OutInstanceTransform, bool bWorldSpace = false) const;
	// Later instances move down one index.
	bool RemoveInstance(int32 InstanceIndex);
	void ClearInstances();
	int32 GetInstanceCount() const { return InstanceTransforms.Num(); }
	bool IsValidInstance(int32 InstanceIndex) const { return InstanceTransforms.IsValidIndex(InstanceIndex); }

	// Component-space transforms, in index order.
	const TArray<FTransform>& GetInstanceTransforms() const { return InstanceTransforms; }
	uint32 GetInstanceRenderSerial() const { return InstanceRenderSerial; }

	void MarkRenderStateDirty() override;

private:
	FTransform ToComponentSpace(const FTransform& Transform, bool bWorldSpace) const;

	TArray<FTransform> InstanceTransforms;
	uint32 InstanceRenderSerial = 0;
};

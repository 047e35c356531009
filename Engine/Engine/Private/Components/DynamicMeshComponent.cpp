/*
 * Holds a dynamic mesh created along with the component, lets another take its place, and marks
 * the render state dirty when the mesh is replaced or reported as changed.
 */
#include "Components/DynamicMeshComponent.h"

#include "UDynamicMesh.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

IMPLEMENT_CLASS(UDynamicMeshComponent)
{
}

UDynamicMeshComponent::UDynamicMeshComponent()
{
	MeshObject = CreateDefaultSubobject<UDynamicMesh>(TEXT("DynamicMesh"));
}

void UDynamicMeshComponent::SetDynamicMesh(UDynamicMesh* NewMesh)
{
	// Null is ignored, so the mesh can be replaced but not cleared here.
	if (NewMesh && NewMesh != MeshObject.Get())
	{
		MeshObject = NewMesh;
		MarkRenderStateDirty();
	}
}

void UDynamicMeshComponent::NotifyMeshUpdated()
{
	if (UDynamicMesh* Mesh = MeshObject.Get())
	{
		Mesh->NotifyMeshChanged();
	}
	MarkRenderStateDirty();
}

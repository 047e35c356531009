#pragma once

#include "Components/MeshComponent.h"
#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"

class UDynamicMesh;

// Draws a UDynamicMesh, one section per material ID (ID k uses slot k). The mesh object is made
// with the component. The component follows every change of the mesh on its own: the renderer
// compares the mesh's change serial with the one it built from.
class UDynamicMeshComponent : public UMeshComponent
{
	DECLARE_CLASS(UDynamicMeshComponent, UMeshComponent)

public:
	UDynamicMeshComponent();

	UDynamicMesh* GetDynamicMesh() const { return MeshObject.Get(); }
	// Replaces the mesh object (null is ignored).
	void SetDynamicMesh(UDynamicMesh* NewMesh);
	// For code that changed the mesh without telling it.
	void NotifyMeshUpdated();

private:
	TObjectPtr<UDynamicMesh> MeshObject;
};

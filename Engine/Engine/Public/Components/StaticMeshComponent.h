#pragma once

#include "Components/MeshComponent.h"
#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"

class UStaticMesh;

// Draws a static mesh. A null mesh is allowed: the component exists and draws nothing.
class UStaticMeshComponent : public UMeshComponent
{
	DECLARE_CLASS(UStaticMeshComponent, UMeshComponent)

public:
	// True when the mesh changed.
	virtual bool SetStaticMesh(UStaticMesh* NewMesh);
	UStaticMesh* GetStaticMesh() const { return StaticMesh.Get(); }

protected:
	int32 GetNumMeshMaterials() const override;
	UMaterialInterface* GetMeshMaterial(int32 ElementIndex) const override;

private:
	TObjectPtr<UStaticMesh> StaticMesh;
};

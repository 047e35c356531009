#pragma once

#include "Components/PrimitiveComponent.h"
#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"

class UMaterialInterface;

// A primitive with material slots. An override set on a slot wins over the mesh's own material.
class UMeshComponent : public UPrimitiveComponent
{
	DECLARE_CLASS(UMeshComponent, UPrimitiveComponent)

public:
	// Slots past the current count grow the list (the new ones empty). A negative slot does
	// nothing. Null clears the override.
	void SetMaterial(int32 ElementIndex, UMaterialInterface* Material) override;
	// The override, else the mesh's material for that slot, else null.
	UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
	// The larger of the override count and the mesh's slot count.
	int32 GetNumMaterials() const override;
	TArray<UMaterialInterface*> GetMaterials() const;
	void EmptyOverrideMaterials();

	TArray<TObjectPtr<UMaterialInterface>> OverrideMaterials;

protected:
	// The mesh asset's own slots; none in this base.
	virtual int32 GetNumMeshMaterials() const { return 0; }
	virtual UMaterialInterface* GetMeshMaterial(int32 /*ElementIndex*/) const { return nullptr; }
};

#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialInterface.h"

// A material asset: a shading model and the parameters it declares, with their defaults. Read
// from a ".json" content file:
//   {
//     "Class": "Material",
//     "ShadingModel": "Ghost",
//     "VectorParameters": { "Color": [0.5, 0.8, 1.0, 1.0] },
//     "ScalarParameters": { "Opacity": 0.14, "Emissive": 1.5, "FresnelStrength": 1.5 }
//   }
// ShadingModel is one of EMaterialShadingModel's names (Lit when left out). Colours are linear
// [R, G, B] or [R, G, B, A] (A = 1 when left out), or sRGB hex strings "#5af78e" / "#5af78eff".
// Only the parameters listed here exist for instances of it.
class UMaterial : public UMaterialInterface
{
	DECLARE_CLASS(UMaterial, UMaterialInterface)
public:
	static constexpr const TCHAR* DefaultMaterialPath = TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial");

	// The engine's built-in material (DefaultMaterialPath): Lit, "Color" a mid grey, "Emissive" 0.
	// Drawn for meshes and instances that have no material.
	static UMaterial* GetDefaultMaterial();

	UMaterial* GetBaseMaterial() const override { return const_cast<UMaterial*>(this); }
	bool GetOwnVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const override;
	bool GetOwnScalarParameterValue(FName ParameterName, float& OutValue) const override;

	// Declares a parameter or changes its default (materials made by code).
	void SetVectorParameterDefault(FName ParameterName, const FLinearColor& Value);
	void SetScalarParameterDefault(FName ParameterName, float Value);

	const TArray<FVectorParameterValue>& GetVectorParameters() const { return VectorParameters; }
	const TArray<FScalarParameterValue>& GetScalarParameters() const { return ScalarParameters; }

	EMaterialShadingModel ShadingModel = EMaterialShadingModel::Lit;
	TArray<FVectorParameterValue> VectorParameters;
	TArray<FScalarParameterValue> ScalarParameters;

protected:
	uint32 GetOwnChangeSerial() const override { return ChangeSerial; }

private:
	uint32 ChangeSerial = 0;
};

// Makes "/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial" loadable; the engine's
// built-in asset registration calls it.
void RegisterDefaultMaterialAsset();

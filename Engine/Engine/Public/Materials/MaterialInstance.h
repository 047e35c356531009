#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialInterface.h"
#include "UObject/ObjectPtr.h"

// A material seen through a parent, with some parameter values overridden. Overrides for
// parameters that the base material does not declare are kept but not drawn.
class UMaterialInstance : public UMaterialInterface
{
	DECLARE_CLASS(UMaterialInstance, UMaterialInterface)
public:
	UMaterial* GetBaseMaterial() const override;
	UMaterialInterface* GetParentMaterial() const override { return Parent.Get(); }
	bool GetOwnVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const override;
	bool GetOwnScalarParameterValue(FName ParameterName, float& OutValue) const override;

	// The overrides of this instance, in the order they were first set.
	const TArray<FVectorParameterValue>& GetVectorParameterOverrides() const { return VectorParameterValues; }
	const TArray<FScalarParameterValue>& GetScalarParameterOverrides() const { return ScalarParameterValues; }

	TObjectPtr<UMaterialInterface> Parent;

protected:
	uint32 GetOwnChangeSerial() const override { return ChangeSerial; }
	void SetVectorOverride(FName ParameterName, const FLinearColor& Value);
	void SetScalarOverride(FName ParameterName, float Value);
	void ClearOverrides();

	TArray<FVectorParameterValue> VectorParameterValues;
	TArray<FScalarParameterValue> ScalarParameterValues;
	uint32 ChangeSerial = 0;
};

// An instance stored as content: a ".json" file naming its parent and its overrides, in the
// format of UMaterial's parameters:
//   { "Class": "MaterialInstanceConstant", "Parent": "/Game/Vantorel/Graybox/M_Outline.M_Outline",
//     "VectorParameters": { "Color": "#0b0e1a" }, "ScalarParameters": { "Width": 2.0 } }
class UMaterialInstanceConstant : public UMaterialInstance
{
	DECLARE_CLASS(UMaterialInstanceConstant, UMaterialInstance)
};

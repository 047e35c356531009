#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialInstance.h"

// An instance made at run time whose parameters code sets, e.g. the colour of a tile. Setting a
// parameter is cheap (no allocation once the parameter has been set before) and shows in the
// next rendered frame on every component that uses the instance.
class UMaterialInstanceDynamic : public UMaterialInstance
{
	DECLARE_CLASS(UMaterialInstanceDynamic, UMaterialInstance)
public:
	// A new instance on every call; caching is the caller's. A null parent still gives one; it is
	// drawn with the engine's default material. Outer null: the transient package.
	static UMaterialInstanceDynamic* Create(UMaterialInterface* ParentMaterial, UObject* InOuter, FName Name = NAME_None);

	// The last value set wins. A parameter the base material lacks is stored (see
	// GetStoredVectorParameterValue) but not drawn (HasVectorParameter tells).
	void SetVectorParameterValue(FName ParameterName, const FLinearColor& Value);
	void SetScalarParameterValue(FName ParameterName, float Value);

	// What was set on this instance, whether or not it is drawn.
	bool GetStoredVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const { return GetOwnVectorParameterValue(ParameterName, OutValue); }
	bool GetStoredScalarParameterValue(FName ParameterName, float& OutValue) const { return GetOwnScalarParameterValue(ParameterName, OutValue); }

	// Forgets every value set, so the parent's show again.
	void ClearParameterValues();
};

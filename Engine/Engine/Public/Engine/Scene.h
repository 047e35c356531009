#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

enum EAutoExposureMethod : uint8
{
	AEM_Histogram,
	AEM_Basic,
	// Fixed exposure: AutoExposureBias (and the camera's physical exposure if applied).
	AEM_Manual,
	AEM_MAX,
};

// A post-process material (or other blendable) with its weight.
struct FWeightedBlendable
{
	float Weight = -1.0f;
	TObjectPtr<UObject> Object;

	FWeightedBlendable() = default;
	FWeightedBlendable(float InWeight, UObject* InObject) : Weight(InWeight), Object(InObject) {}
};

struct FWeightedBlendables
{
	TArray<FWeightedBlendable> Array;
};

// Post-process settings of a view. A value takes effect only with its bOverride_ flag set;
// otherwise the renderer's default for it holds.
struct FPostProcessSettings
{
	bool bOverride_BloomIntensity = false;
	bool bOverride_AutoExposureMethod = false;
	bool bOverride_AutoExposureBias = false;
	bool bOverride_AutoExposureApplyPhysicalCameraExposure = false;
	bool bOverride_LocalExposureHighlightContrastScale = false;
	bool bOverride_LocalExposureShadowContrastScale = false;
	bool bOverride_VignetteIntensity = false;
	bool bOverride_MotionBlurAmount = false;

	float BloomIntensity = 0.675f;
	EAutoExposureMethod AutoExposureMethod = AEM_Histogram;
	// Exposure compensation in stops (0 leaves it unchanged).
	float AutoExposureBias = 0.0f;
	bool AutoExposureApplyPhysicalCameraExposure = true;
	float LocalExposureHighlightContrastScale = 1.0f;
	float LocalExposureShadowContrastScale = 1.0f;
	float VignetteIntensity = 0.4f;
	float MotionBlurAmount = 0.5f;

	FWeightedBlendables WeightedBlendables;

	// Appends the object with this weight, or updates the weight when it is already listed.
	void AddBlendable(UObject* InBlendableObject, float InWeight);
	void RemoveBlendable(UObject* InBlendableObject);
};

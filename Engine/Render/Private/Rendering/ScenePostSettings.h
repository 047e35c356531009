#pragma once

#include "Camera/CameraTypes.h"
#include "Rendering/SceneMaterialParams.h"

struct FSceneLightingSettings;

// The view's post-process settings as the post passes use them. A value without its override
// keeps the renderer's default; the view's blend weight moves a value from the default towards
// its own.
struct FScenePostSettings
{
	float BloomIntensity = 0.f;
	// Scale of the linear colour before the tonemap.
	float Exposure = 1.f;
	float Vignette = 0.f;
	// The first outline blendable: drawn around the custom-depth silhouettes when there is one
	// with an opacity and a width.
	bool bOutline = false;
	FSceneMaterialParams Outline;
	float OutlineWeight = 0.f;

	static FScenePostSettings Resolve(const FMinimalViewInfo& Camera, const FSceneLightingSettings& Lighting);
	// The outline's width in pixels of a view Height pixels high; never thinner than a pixel.
	float GetOutlinePixels(int32 Height) const;
	// Equal only for settings that draw the same.
	uint64 GetKey() const;
};

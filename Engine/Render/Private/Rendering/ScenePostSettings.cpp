/*
 * Turns a camera's post-process overrides into the final values for the post passes and hashes
 * them, so that a change shows as a different key. Overridden values are blended from the
 * renderer's defaults by the clamped view weight, and the outline comes from the weighted
 * blendables.
 */
#include "ScenePostSettings.h"

#include "Materials/MaterialInterface.h"
#include "SceneGLObjects.h"
#include "Rendering/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
float ResolvePost(bool bOverride, float Value, float Default, float Weight)
{
	// Default 0.5, value 1.5 and weight 0.5 give 1.0.
	return bOverride ? Default + (Value - Default) * Weight : Default;
}
} // namespace

FScenePostSettings FScenePostSettings::Resolve(const FMinimalViewInfo& Camera, const FSceneLightingSettings& Lighting)
{
	const FPostProcessSettings& Post = Camera.PostProcessSettings;
	const float Weight = std::clamp(Camera.PostProcessBlendWeight, 0.f, 1.f);
	FScenePostSettings Settings;
	Settings.BloomIntensity = std::max(ResolvePost(Post.bOverride_BloomIntensity, Post.BloomIntensity, Lighting.DefaultBloomIntensity, Weight), 0.f);
	// The bias is in powers of two: 1 doubles the colour, -1 halves it, and the default 0 leaves
	// it alone.
	Settings.Exposure = std::exp2(ResolvePost(Post.bOverride_AutoExposureBias, Post.AutoExposureBias, 0.f, Weight));
	Settings.Vignette = std::clamp(ResolvePost(Post.bOverride_VignetteIntensity, Post.VignetteIntensity, Lighting.DefaultVignetteIntensity, Weight), 0.f, 1.f);
	if (Weight > 0.f)
	{
		for (const FWeightedBlendable& Blendable : Post.WeightedBlendables.Array)
		{
			const UMaterialInterface* Material = Cast<UMaterialInterface>(Blendable.Object.Get());
			if (Blendable.Weight > 0.f && Material && Material->GetShadingModel() == EMaterialShadingModel::Outline)
			{
				Settings.Outline = FSceneMaterialParams::FromMaterial(Material);
				// The blendable's own weight is capped before the view's scales it: 2.0 in a view
				// of weight 0.5 gives 0.5.
				Settings.OutlineWeight = std::min(Blendable.Weight, 1.f) * Weight;
				Settings.bOutline = Settings.Outline.Opacity > 0.f && Settings.Outline.Width > 0.f;
				// The first outline material ends the search even when its opacity or width is
				// zero and bOutline stays false.
				break;
			}
		}
	}
	return Settings;
}

// A width of 3 gives 2 pixels at height 720; at 270 it would be 0.75 and is raised to 1.
float FScenePostSettings::GetOutlinePixels(int32 Height) const
{
	// The width is given for a 1080-pixel-high view.
	return std::max(Outline.Width * static_cast<float>(Height) / 1080.f, 1.f);
}

uint64 FScenePostSettings::GetKey() const
{
	// A new setting that changes the picture must join this list, or the key will not show its
	// changes.
	const float Values[] = {BloomIntensity, Exposure, Vignette, bOutline ? 1.f : 0.f, OutlineWeight, Outline.Color.R, Outline.Color.G, Outline.Color.B,
		Outline.Color.A, Outline.Opacity, Outline.Width};
	uint64 Key = 0x706f7374;
	for (const float Value : Values)
	{
		uint32 Bits = 0;
		std::memcpy(&Bits, &Value, sizeof(Bits));
		Key = CombineSceneKey(Key, Bits);
	}
	return Key;
}

#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialInterface.h"
#include "Math/Color.h"

// The values one shading model draws with, read from a material by parameter name. Each model
// reads only the parameters it knows:
//   Lit       Color, Emissive, SoftSpec, RimSheen      opaque, sun and sky, soft highlight, rim
//   Unlit     Color, Emissive                          opaque, not lit
//   Ghost     Color, Opacity, Emissive, FresnelStrength, Intensity   translucent with a rim
//   ExitShaft Color, Opacity, Emissive, FresnelStrength              translucent glowing column
//   Glow      Color, Intensity                         additive disc on a flat card
//   Light     Color, Intensity, Emissive               additive light strip
//   Outline   Color, Width, Opacity                    post-process around custom depth
// A parameter the material does not declare keeps the model's default below; a value an
// instance sets for a parameter its base lacks is not drawn.
struct FSceneMaterialParams
{
	EMaterialShadingModel ShadingModel = EMaterialShadingModel::Lit;
	FLinearColor Color = FLinearColor(0.5f, 0.5f, 0.5f, 1.f);
	float Emissive = 0.f;
	float SoftSpec = 0.f;
	float RimSheen = 0.f;
	float Opacity = 1.f;
	float FresnelStrength = 0.f;
	float Intensity = 1.f;
	// Outline width in pixels of a 1080-pixel-high view.
	float Width = 0.f;

	// Null reads as the engine's default material (plain lit grey).
	static FSceneMaterialParams FromMaterial(const UMaterialInterface* Material);
	// The values of a model when its material declares nothing.
	static FSceneMaterialParams GetModelDefaults(EMaterialShadingModel Model);

	// Drawn after the opaque pass, back to front, without writing depth.
	bool IsTranslucent() const;
	// Adds light to what is behind it instead of covering it.
	bool IsAdditive() const { return ShadingModel == EMaterialShadingModel::Glow || ShadingModel == EMaterialShadingModel::Light; }
	// Part of the opaque pass (and of the shadow map for casters).
	bool IsOpaque() const { return ShadingModel == EMaterialShadingModel::Lit || ShadingModel == EMaterialShadingModel::Unlit || ShadingModel == EMaterialShadingModel::Outline; }
};

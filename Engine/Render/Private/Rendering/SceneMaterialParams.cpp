/*
 * Turns a material into the plain set of values the scene shades with. It starts from defaults
 * chosen by the shading model and then overwrites those for which the material supplies a
 * parameter, so an absent parameter keeps its default. Colour is looked up for every model,
 * scalars only where the model's case lists them.
 */
#include "Rendering/SceneMaterialParams.h"

#include "Materials/Material.h"

namespace
{
struct FParameterNames
{
	FName Color = FName(TEXT("Color"));
	FName Emissive = FName(TEXT("Emissive"));
	FName SoftSpec = FName(TEXT("SoftSpec"));
	FName RimSheen = FName(TEXT("RimSheen"));
	FName Opacity = FName(TEXT("Opacity"));
	FName FresnelStrength = FName(TEXT("FresnelStrength"));
	FName Intensity = FName(TEXT("Intensity"));
	FName Width = FName(TEXT("Width"));
};

const FParameterNames& Names()
{
	// Built on the first call and reused, since materials are read for each gathered section.
	static const FParameterNames Cached;
	return Cached;
}

void ReadScalar(const UMaterialInterface& Material, FName Name, float& InOut)
{
	float Value = 0.f;
	// The lookup writes to a local, so a failed one can't disturb the default already in InOut.
	if (Material.GetScalarParameterValue(Name, Value))
	{
		InOut = Value;
	}
}
} // namespace

FSceneMaterialParams FSceneMaterialParams::GetModelDefaults(EMaterialShadingModel Model)
{
	FSceneMaterialParams Params;
	Params.ShadingModel = Model;
	// Fields a case doesn't set keep the struct's own initial values, as does a model with no case
	// here.
	switch (Model)
	{
	case EMaterialShadingModel::Lit:
		Params.SoftSpec = 0.2f;
		Params.RimSheen = 0.1f;
		break;
	case EMaterialShadingModel::Unlit:
		Params.Color = FLinearColor(1.f, 1.f, 1.f, 1.f);
		break;
	case EMaterialShadingModel::Ghost:
		Params.Color = FLinearColor(0.4f, 0.8f, 1.f, 1.f);
		Params.Opacity = 0.3f;
		Params.Emissive = 0.5f;
		Params.FresnelStrength = 1.5f;
		break;
	case EMaterialShadingModel::ExitShaft:
		Params.Color = FLinearColor(0.1f, 0.9f, 0.3f, 1.f);
		Params.Opacity = 0.15f;
		Params.Emissive = 1.f;
		Params.FresnelStrength = 1.5f;
		break;
	case EMaterialShadingModel::Glow:
	case EMaterialShadingModel::Light:
		Params.Color = FLinearColor(1.f, 1.f, 1.f, 1.f);
		break;
	case EMaterialShadingModel::Outline:
		Params.Color = FLinearColor(0.f, 0.f, 0.f, 1.f);
		Params.Width = 2.f;
		break;
	}
	return Params;
}

FSceneMaterialParams FSceneMaterialParams::FromMaterial(const UMaterialInterface* Material)
{
	// Null takes the default material, and if there is none either, the Lit defaults are returned,
	// so callers may pass null.
	const UMaterialInterface* Source = Material ? Material : UMaterial::GetDefaultMaterial();
	if (!Source)
	{
		return GetModelDefaults(EMaterialShadingModel::Lit);
	}
	const EMaterialShadingModel Model = Source->GetShadingModel();
	FSceneMaterialParams Params = GetModelDefaults(Model);
	const FParameterNames& N = Names();
	FLinearColor Color;
	if (Source->GetVectorParameterValue(N.Color, Color))
	{
		Params.Color = Color;
	}
	// A Ghost material that sets only Opacity to 0.6 ends with 0.6 and keeps Emissive 0.5 and
	// FresnelStrength 1.5. A parameter outside its model's case is ignored, such as Opacity on a
	// Lit material.
	switch (Model)
	{
	case EMaterialShadingModel::Lit:
		ReadScalar(*Source, N.Emissive, Params.Emissive);
		ReadScalar(*Source, N.SoftSpec, Params.SoftSpec);
		ReadScalar(*Source, N.RimSheen, Params.RimSheen);
		break;
	case EMaterialShadingModel::Unlit:
		ReadScalar(*Source, N.Emissive, Params.Emissive);
		break;
	case EMaterialShadingModel::Ghost:
		ReadScalar(*Source, N.Opacity, Params.Opacity);
		ReadScalar(*Source, N.Emissive, Params.Emissive);
		ReadScalar(*Source, N.FresnelStrength, Params.FresnelStrength);
		ReadScalar(*Source, N.Intensity, Params.Intensity);
		break;
	case EMaterialShadingModel::ExitShaft:
		ReadScalar(*Source, N.Opacity, Params.Opacity);
		ReadScalar(*Source, N.Emissive, Params.Emissive);
		ReadScalar(*Source, N.FresnelStrength, Params.FresnelStrength);
		break;
	case EMaterialShadingModel::Glow:
		ReadScalar(*Source, N.Intensity, Params.Intensity);
		break;
	case EMaterialShadingModel::Light:
		ReadScalar(*Source, N.Intensity, Params.Intensity);
		ReadScalar(*Source, N.Emissive, Params.Emissive);
		break;
	case EMaterialShadingModel::Outline:
		ReadScalar(*Source, N.Width, Params.Width);
		ReadScalar(*Source, N.Opacity, Params.Opacity);
		break;
	}
	return Params;
}

bool FSceneMaterialParams::IsTranslucent() const
{
	// The exact complement of IsOpaque, so a section lands in just one of the two draw lists.
	return !IsOpaque();
}

/*
 * Checks how a material turns into the flat parameter set the scene is drawn with. The tests make
 * or load materials, pass them through FSceneMaterialParams::FromMaterial and compare the fields
 * that come back with values written out here. The first test is driven by a table, so a new
 * content material needs only a new row. The other two cover the outline material and the fallback
 * for missing ones.
 */
#include "SceneTestContent.h"

#include "Materials/Material.h"
#include "Rendering/SceneMaterialParams.h"

#include <gtest/gtest.h>

namespace
{
// One row: the first fields build the instance, the rest are what FromMaterial must return for it.
struct FMaterialCase
{
	const char* Name;
	const TCHAR* Parent;
	// Null leaves the parent's colour in place, and the colour check is then skipped.
	const TCHAR* ColorHex;
	std::initializer_list<std::pair<const TCHAR*, float>> Scalars;
	EMaterialShadingModel Model;
	bool bTranslucent;
	bool bAdditive;
	// Values expected after resolution (the model's reading of the parameters).
	float Emissive;
	float SoftSpec;
	float Opacity;
	float FresnelStrength;
	float Intensity;
};
} // namespace

// Each content material is drawn by its model; a parameter the model lacks, even one set on the
// instance, changes nothing.
TEST(SceneMaterial, ContentMaterialsResolveToTheirModelAndParameters)
{
	// Declared first, so it outlives the material work in this test.
	FSceneContentScope Content;
	// The rows set parameters their model ignores on purpose. The player body sets Opacity 0.2 but
	// expects 1 because Lit has none, and the echo body sets SoftSpec 0.9 but expects 0.
	const FMaterialCase Cases[] = {
		{"player body", SceneMaterialPaths::Graybox, TEXT("f5f6fa"), {{TEXT("Emissive"), 0.35f}, {TEXT("SoftSpec"), 0.35f}, {TEXT("RimSheen"), 0.3f}, {TEXT("Opacity"), 0.2f}},
			EMaterialShadingModel::Lit, false, false, 0.35f, 0.35f, 1.f, 0.f, 1.f},
		{"graybox defaults", SceneMaterialPaths::Graybox, nullptr, {}, EMaterialShadingModel::Lit, false, false, 0.f, 0.25f, 1.f, 0.f, 1.f},
		{"echo body", SceneMaterialPaths::Ghost, TEXT("c56cf0"), {{TEXT("Emissive"), 0.6f}, {TEXT("Opacity"), 0.55f}, {TEXT("FresnelStrength"), 2.5f}, {TEXT("SoftSpec"), 0.9f}},
			EMaterialShadingModel::Ghost, true, false, 0.6f, 0.f, 0.55f, 2.5f, 1.f},
		{"glow disc", SceneMaterialPaths::Glow, TEXT("7fe3ff"), {{TEXT("Intensity"), 0.55f}, {TEXT("Emissive"), 4.f}}, EMaterialShadingModel::Glow, true, true, 0.f, 0.f, 1.f, 0.f,
			0.55f},
		{"exit shaft", SceneMaterialPaths::ExitShaft, TEXT("5af78e"), {{TEXT("Opacity"), 0.14f}}, EMaterialShadingModel::ExitShaft, true, false, 1.5f, 0.f, 0.14f, 1.5f, 1.f},
		{"light beam", SceneMaterialPaths::Light, TEXT("ffd166"), {{TEXT("Intensity"), 2.f}}, EMaterialShadingModel::Light, true, true, 1.f, 0.f, 1.f, 0.f, 2.f},
	};
	for (const FMaterialCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UMaterialInstanceDynamic* Instance = MakeSceneMID(Case.Parent, Case.ColorHex, Case.Scalars);
		const FSceneMaterialParams Params = FSceneMaterialParams::FromMaterial(Instance);
		EXPECT_EQ(Params.ShadingModel, Case.Model);
		EXPECT_EQ(Params.IsTranslucent(), Case.bTranslucent);
		EXPECT_EQ(Params.IsAdditive(), Case.bAdditive);
		EXPECT_FLOAT_EQ(Params.Emissive, Case.Emissive);
		EXPECT_FLOAT_EQ(Params.SoftSpec, Case.SoftSpec);
		EXPECT_FLOAT_EQ(Params.Opacity, Case.Opacity);
		EXPECT_FLOAT_EQ(Params.FresnelStrength, Case.FresnelStrength);
		EXPECT_FLOAT_EQ(Params.Intensity, Case.Intensity);
		if (Case.ColorHex)
		{
			// The expected colour goes through the same hex conversion as the instance, so the two
			// agree exactly; alpha is not compared.
			const FLinearColor Expected = SceneHex(Case.ColorHex);
			EXPECT_FLOAT_EQ(Params.Color.R, Expected.R);
			EXPECT_FLOAT_EQ(Params.Color.G, Expected.G);
			EXPECT_FLOAT_EQ(Params.Color.B, Expected.B);
		}
		// The instance is dropped at the end of its row, after its last use.
		Instance->MarkAsGarbage();
	}
}

TEST(SceneMaterial, OutlineBlendableReadsColourWidthAndOpacity)
{
	FSceneContentScope Content;
	// Read from the loaded asset itself, so these are the material's own defaults.
	const FSceneMaterialParams Outline = FSceneMaterialParams::FromMaterial(LoadSceneMaterial(SceneMaterialPaths::Outline));
	EXPECT_EQ(Outline.ShadingModel, EMaterialShadingModel::Outline);
	EXPECT_FLOAT_EQ(Outline.Width, 2.f);
	EXPECT_FLOAT_EQ(Outline.Opacity, 0.85f);
	const FLinearColor Expected = SceneHex(TEXT("0b0e1a"));
	EXPECT_FLOAT_EQ(Outline.Color.B, Expected.B);
}

// No material, or an instance without a parent, draws as the engine's plain lit grey.
TEST(SceneMaterial, MissingMaterialDrawsPlainLitGrey)
{
	FSceneContentScope Content;
	UMaterialInstanceDynamic* Orphan = UMaterialInstanceDynamic::Create(nullptr, nullptr);
	// The casts give both entries one type, which the braced list needs to deduce its element
	// type.
	for (const UMaterialInterface* Material : {static_cast<const UMaterialInterface*>(nullptr), static_cast<const UMaterialInterface*>(Orphan)})
	{
		const FSceneMaterialParams Params = FSceneMaterialParams::FromMaterial(Material);
		EXPECT_EQ(Params.ShadingModel, EMaterialShadingModel::Lit);
		EXPECT_FALSE(Params.IsTranslucent());
		EXPECT_NEAR(Params.Color.R, Params.Color.G, 1e-6);
		EXPECT_NEAR(Params.Color.G, Params.Color.B, 1e-6);
		// The bounds rule out black and white without fixing the exact grey.
		EXPECT_GT(Params.Color.R, 0.1f);
		EXPECT_LT(Params.Color.R, 0.9f);
		EXPECT_FLOAT_EQ(Params.Emissive, 0.f);
	}
	Orphan->MarkAsGarbage();
}

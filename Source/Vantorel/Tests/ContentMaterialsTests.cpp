// The materials the game ships in Content/Vantorel/Graybox: each loads without a report, has the
// shading model it is drawn with, and declares every parameter the game sets on its instances.

#include "Materials/Material.h"
#include "Materials/MaterialInstance.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Misc/EngineReport.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectGlobals.h"
#include "ShippedContent.h"

#include <gtest/gtest.h>

#include <optional>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <vector>

namespace
{
// One row of the table that drives these tests. bInstance tells a constant material instance
// (true) from a base material (false), and the two name lists hold the colour and the scalar
// parameters, so a name in the wrong list fails.
struct FShippedMaterial
{
	const TCHAR* Path;
	EMaterialShadingModel ShadingModel;
	bool bInstance;
	std::vector<const TCHAR*> VectorNames;
	std::vector<const TCHAR*> ScalarNames;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the struct; a failing case then prints its asset path instead of raw bytes.
void PrintTo(const FShippedMaterial& Material, std::ostream* Os) { *Os << FString(Material.Path); }

// What the game sets on instances of each material.
const FShippedMaterial ShippedMaterials[] = {
	{TEXT("/Game/Vantorel/Graybox/M_Graybox.M_Graybox"), EMaterialShadingModel::Lit, false, {TEXT("Color")},
		{TEXT("Emissive"), TEXT("SoftSpec"), TEXT("RimSheen")}},
	{TEXT("/Game/Vantorel/Graybox/M_Ghost.M_Ghost"), EMaterialShadingModel::Ghost, false, {TEXT("Color")},
		{TEXT("Opacity"), TEXT("Emissive"), TEXT("FresnelStrength"), TEXT("Intensity")}},
	{TEXT("/Game/Vantorel/Graybox/M_Glow.M_Glow"), EMaterialShadingModel::Glow, false, {TEXT("Color")}, {TEXT("Intensity")}},
	{TEXT("/Game/Vantorel/Graybox/M_Light.M_Light"), EMaterialShadingModel::Light, false, {TEXT("Color")},
		{TEXT("Intensity"), TEXT("Emissive")}},
	{TEXT("/Game/Vantorel/Graybox/M_ExitShaft.M_ExitShaft"), EMaterialShadingModel::ExitShaft, false, {TEXT("Color")},
		{TEXT("Opacity"), TEXT("Emissive"), TEXT("FresnelStrength")}},
	{TEXT("/Game/Vantorel/Graybox/MI_Outline.MI_Outline"), EMaterialShadingModel::Outline, true, {TEXT("Color")},
		{TEXT("Width"), TEXT("Opacity")}},
};

// Each TEST_P below runs once per table row, so a new row is covered by all three without further
// code.
class ContentMaterialsTest : public ::testing::TestWithParam<FShippedMaterial>
{
protected:
	// The content scope opens here and closes in TearDown, so each case loads its asset within a
	// scope of its own.
	void SetUp() override { Content.emplace(); }
	void TearDown() override { Content.reset(); }

	// Null when the load fails and also when the loaded object is no material, so callers assert
	// on it before use.
	static UMaterialInterface* Load(const TCHAR* Path) { return Cast<UMaterialInterface>(LoadShippedAsset(UMaterialInterface::StaticClass(), FString(Path))); }

	std::optional<FShippedContentScope> Content;
};

TEST_P(ContentMaterialsTest, LoadsWithItsShadingModel)
{
	const FShippedMaterial& Case = GetParam();
	UMaterialInterface* Material = Load(Case.Path);
	ASSERT_NE(Material, nullptr);
	// Together the two checks pin the exact kind: MI_Outline must be an instance and no base
	// material, the other rows the reverse.
	EXPECT_EQ(Material->IsA(UMaterialInstanceConstant::StaticClass()), Case.bInstance);
	EXPECT_EQ(Material->IsA(UMaterial::StaticClass()), !Case.bInstance);
	UMaterial* Base = Material->GetBaseMaterial();
	ASSERT_NE(Base, nullptr) << "the parent did not load";
	// A fallback to the default material could still match a row's shading model, so it is ruled
	// out by identity.
	EXPECT_NE(Base, UMaterial::GetDefaultMaterial());
	EXPECT_EQ(Material->GetShadingModel(), Case.ShadingModel) << Material->GetShadingModelName();
}

TEST_P(ContentMaterialsTest, DeclaresEveryParameterTheGameSets)
{
	const FShippedMaterial& Case = GetParam();
	UMaterialInterface* Material = Load(Case.Path);
	ASSERT_NE(Material, nullptr);
	for (const TCHAR* Name : Case.VectorNames)
	{
		// Starts out of range: a getter that returned true without writing would leave -1 and fail
		// the checks below.
		FLinearColor Value(-1.f, -1.f, -1.f, -1.f);
		ASSERT_TRUE(Material->GetVectorParameterValue(FName(Name), Value)) << FString(Name);
		EXPECT_FALSE(Material->HasScalarParameter(FName(Name))) << FString(Name) << " is a colour";
		// Only red, green and blue are held to 0..1; alpha just has to be above 0.
		for (float Channel : {Value.R, Value.G, Value.B})
		{
			EXPECT_TRUE(Channel >= 0.f && Channel <= 1.f) << FString(Name) << " = " << Value;
		}
		EXPECT_GT(Value.A, 0.f) << FString(Name);
	}
	for (const TCHAR* Name : Case.ScalarNames)
	{
		float Value = -1.f;
		ASSERT_TRUE(Material->GetScalarParameterValue(FName(Name), Value)) << FString(Name);
		EXPECT_FALSE(Material->HasVectorParameter(FName(Name))) << FString(Name) << " is a scalar";
		// The finite test is needed for infinity, which would pass the lower bound. There is no
		// general upper bound, only the one for Opacity below.
		EXPECT_TRUE(std::isfinite(Value) && Value >= 0.f) << FString(Name) << " = " << Value;
		if (FName(Name) == FName(TEXT("Opacity")))
		{
			EXPECT_TRUE(Value > 0.f && Value <= 1.f) << "Opacity = " << Value;
		}
	}
}

TEST_P(ContentMaterialsTest, DynamicInstanceDrawsTheValuesSetOnIt)
{
	const FShippedMaterial& Case = GetParam();
	UMaterialInterface* Material = Load(Case.Path);
	ASSERT_NE(Material, nullptr);
	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Material, nullptr);
	ASSERT_NE(Instance, nullptr);
	EXPECT_EQ(Instance->GetShadingModel(), Case.ShadingModel);

	// Four different channel values, so a swapped or dropped channel shows in the exact
	// comparison.
	const FLinearColor Set(0.2f, 0.4f, 0.6f, 0.8f);
	for (const TCHAR* Name : Case.VectorNames)
	{
		Instance->SetVectorParameterValue(FName(Name), Set);
		EXPECT_TRUE(Instance->HasVectorParameter(FName(Name))) << FString(Name);
		FLinearColor Drawn;
		EXPECT_TRUE(Instance->GetVectorParameterValue(FName(Name), Drawn) && Drawn == Set) << FString(Name) << " = " << Drawn;
	}
	// Every scalar gets its own value, for M_Ghost 0.25, 0.75, 1.25 and 1.75, so reading back a
	// neighbour's value fails.
	float Next = 0.25f;
	for (const TCHAR* Name : Case.ScalarNames)
	{
		Instance->SetScalarParameterValue(FName(Name), Next);
		EXPECT_TRUE(Instance->HasScalarParameter(FName(Name))) << FString(Name);
		float Drawn = -1.f;
		EXPECT_TRUE(Instance->GetScalarParameterValue(FName(Name), Drawn)) << FString(Name);
		EXPECT_FLOAT_EQ(Drawn, Next) << FString(Name);
		Next += 0.5f;
	}
}

INSTANTIATE_TEST_SUITE_P(Shipped, ContentMaterialsTest, ::testing::ValuesIn(ShippedMaterials),
	[](const ::testing::TestParamInfo<FShippedMaterial>& Info)
	{
		const FString Path(Info.param.Path);
		const std::string Text = Path.ToUTF8();
		// Keeps what follows the last dot, "M_Graybox" for the first row, because test names must
		// be unique and may not contain slashes or dots.
		return Text.substr(Text.rfind('.') + 1);
	});

// An override the parent does not declare is stored but never drawn.
TEST(ContentMaterials, InstanceOverridesAreDeclaredByTheirParent)
{
	// A plain TEST has no fixture, so it holds its own scope until it returns.
	const FShippedContentScope Content;
	for (const FShippedMaterial& Case : ShippedMaterials)
	{
		const UMaterialInstance* Instance = Cast<UMaterialInstance>(LoadObject<UMaterialInterface>(nullptr, Case.Path));
		// Base materials fail the cast and are skipped, as is an asset that did not load;
		// LoadsWithItsShadingModel reports the latter.
		if (!Instance)
		{
			continue;
		}
		const UMaterial* Base = Instance->GetBaseMaterial();
		ASSERT_NE(Base, nullptr) << FString(Case.Path);
		// Fails only when both lists are empty; one override of either kind is enough.
		EXPECT_FALSE(Instance->GetVectorParameterOverrides().IsEmpty() && Instance->GetScalarParameterOverrides().IsEmpty())
			<< FString(Case.Path) << " overrides nothing";
		for (const FVectorParameterValue& Override : Instance->GetVectorParameterOverrides())
		{
			EXPECT_TRUE(Base->HasVectorParameter(Override.ParameterName)) << FString(Case.Path) << ": " << Override.ParameterName;
		}
		for (const FScalarParameterValue& Override : Instance->GetScalarParameterOverrides())
		{
			EXPECT_TRUE(Base->HasScalarParameter(Override.ParameterName)) << FString(Case.Path) << ": " << Override.ParameterName;
		}
	}
}
} // namespace

// The material reader: the input is a material file beside the shipped ones (so an instance
// can name a shipped parent), loaded by path as a mesh component loads its material, then asked
// for what the renderer asks.
//
// Every input gives a material and no report, or null and exactly one report.
//
// Run: MaterialFuzz -max_total_time=60 <scratch dir> Fuzz/Seeds/MaterialFuzz
#include "FuzzSupport.h"

#include "Materials/Material.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Materials/MaterialInterface.h"
#include "UObject/AssetLoading.h"

#include <cmath>

namespace
{
namespace fs = std::filesystem;

fs::path MaterialFile;
const TCHAR* const MaterialPath = TEXT("/Game/Vantorel/Graybox/M_Fuzz.M_Fuzz");

// Every parameter a renderer could ask for: the material's own names and the shipped ones.
TArray<FName> ParameterNames(const UMaterialInterface* Material)
{
	TArray<FName> Names;
	for (const TCHAR* Name : {TEXT("Color"), TEXT("Emissive"), TEXT("Opacity"), TEXT("FresnelStrength"), TEXT("Intensity"), TEXT("Width"), TEXT("")})
	{
		Names.Add(FName(Name));
	}
	if (const UMaterial* Base = Material->GetRenderMaterial())
	{
		for (const FVectorParameterValue& Entry : Base->GetVectorParameters())
		{
			Names.Add(Entry.ParameterName);
		}
		for (const FScalarParameterValue& Entry : Base->GetScalarParameters())
		{
			Names.Add(Entry.ParameterName);
		}
	}
	return Names;
}

void AskAsTheRendererDoes(UMaterialInterface* Material)
{
	FUZZ_CHECK(Material->GetRenderMaterial() != nullptr);
	Material->GetShadingModel();
	FUZZ_CHECK(!Material->GetShadingModelName().IsNone());
	Material->GetChangeSerial();
	for (const FName Name : ParameterNames(Material))
	{
		FLinearColor Color;
		float Scalar = 0.f;
		FUZZ_CHECK(Material->GetVectorParameterValue(Name, Color) == Material->HasVectorParameter(Name));
		FUZZ_CHECK(Material->GetScalarParameterValue(Name, Scalar) == Material->HasScalarParameter(Name));
	}
	UMaterialInstanceDynamic* Dynamic = UMaterialInstanceDynamic::Create(Material, nullptr);
	FUZZ_CHECK(Dynamic && Dynamic->GetRenderMaterial() == Material->GetRenderMaterial());
	const uint32 Serial = Dynamic->GetChangeSerial();
	Dynamic->SetScalarParameterValue(FName(TEXT("Opacity")), 0.5f);
	FUZZ_CHECK(Dynamic->GetChangeSerial() != Serial);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	MaterialFile = FuzzSupport::MakeContentFolder({"Vantorel/Graybox"}) / "Vantorel/Graybox/M_Fuzz.json";
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FuzzSupport::WriteFile(MaterialFile, Data, Size);
	{
		FuzzSupport::FReports Reports;
		UMaterialInterface* Material = LoadObject<UMaterialInterface>(nullptr, MaterialPath);
		FUZZ_CHECK(Material ? Reports.Num() == 0 : Reports.Num() == 1);
		FUZZ_CHECK(Material || Reports.LastContains(FString::FromUTF8(MaterialFile.string())));
		if (Material)
		{
			AskAsTheRendererDoes(Material);
		}
	}
	FuzzSupport::ForgetEverything();
	return 0;
}

/*
 * Exercises materials from JSON file to resolved parameter. Files written to the fixture's content
 * folder are loaded as base materials or constant instances, dynamic instances are stacked on top,
 * and values are read back through the chain, where the nearest override wins and the base
 * supplies the defaults. Other tests cover refused files, the default material that stands in when
 * there is no parent, and the change serial that shows whether anything along the chain has
 * changed. The small helpers below do the loading and reading for the tests.
 */
#include "Materials/Material.h"
#include "Materials/MaterialInstance.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Misc/EngineReport.h"
#include "TempFolder.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
using MaterialTest = AssetTestFolder::FContentFolderTest;

const FName Color(TEXT("Color"));
const FName Emissive(TEXT("Emissive"));
const FName Opacity(TEXT("Opacity"));

// Asks for the interface class so that one helper loads both base materials and instances. Gives
// null when the load fails. The quiet flags do not hide the report for a malformed file, which the
// refusal test counts.
UMaterialInterface* LoadMaterial(const TCHAR* Path)
{
	return Cast<UMaterialInterface>(StaticLoadObject(UMaterialInterface::StaticClass(), nullptr, Path, nullptr, LOAD_NoWarn | LOAD_Quiet));
}

// Starts from -1 in every channel, a value no test expects, so a failed lookup also fails the
// caller's comparison. The check inside is non-fatal, so the test carries on.
FLinearColor VectorOf(const UMaterialInterface* Material, FName Name)
{
	FLinearColor Value(-1.f, -1.f, -1.f, -1.f);
	EXPECT_TRUE(Material->GetVectorParameterValue(Name, Value)) << Name;
	return Value;
}

float ScalarOf(const UMaterialInterface* Material, FName Name)
{
	float Value = -1.f;
	EXPECT_TRUE(Material->GetScalarParameterValue(Name, Value)) << Name;
	return Value;
}

TEST_F(MaterialTest, MaterialFileGivesShadingModelAndParameterDefaults)
{
	Write("Graybox/M_Ghost.json", R"({
		"Class": "Material",
		"ShadingModel": "Ghost",
		"VectorParameters": {"Color": [0.25, 0.5, 1.0], "Rim": [0, 0, 0, 0.5], "Tint": "#5af78e"},
		"ScalarParameters": {"Opacity": 0.14, "Emissive": 1.5}
	})");
	UMaterialInterface* Loaded = LoadMaterial(TEXT("/Game/Graybox/M_Ghost.M_Ghost"));
	ASSERT_NE(Loaded, nullptr);
	UMaterial* Ghost = Cast<UMaterial>(Loaded);
	ASSERT_NE(Ghost, nullptr);
	EXPECT_EQ(Ghost->GetBaseMaterial(), Ghost);
	EXPECT_EQ(Ghost->GetShadingModel(), EMaterialShadingModel::Ghost);
	EXPECT_EQ(Ghost->GetShadingModelName(), FName(TEXT("Ghost")));
	EXPECT_EQ(VectorOf(Ghost, Color), FLinearColor(0.25f, 0.5f, 1.f, 1.f)) << "alpha is 1 when left out";
	// Stored as "Rim" and found as "rim", because FName comparison ignores case. The fourth number
	// is kept as alpha.
	EXPECT_EQ(VectorOf(Ghost, FName(TEXT("rim"))), FLinearColor(0.f, 0.f, 0.f, 0.5f));
	// Hex goes through the sRGB curve while arrays are taken as linear: 0x5a is 90/255, about
	// 0.35, and becomes roughly 0.10.
	EXPECT_EQ(VectorOf(Ghost, FName(TEXT("Tint"))), FLinearColor::FromSRGBColor(FColor(0x5a, 0xf7, 0x8e))) << "hex is sRGB";
	EXPECT_FLOAT_EQ(ScalarOf(Ghost, Opacity), 0.14f);
	EXPECT_FLOAT_EQ(ScalarOf(Ghost, FName(TEXT("EMISSIVE"))), 1.5f);
	// Preset to 7 to show that a failed lookup leaves the output argument alone.
	float Missing = 7.f;
	EXPECT_FALSE(Ghost->GetScalarParameterValue(FName(TEXT("Intensity")), Missing));
	EXPECT_FLOAT_EQ(Missing, 7.f);

	Write("Graybox/M_Numbered.json", R"({"Class": "Material", "ShadingModel": 2})");
	UMaterialInterface* Numbered = LoadMaterial(TEXT("/Game/Graybox/M_Numbered.M_Numbered"));
	ASSERT_NE(Numbered, nullptr);
	EXPECT_EQ(Numbered->GetShadingModel(), EMaterialShadingModel::Ghost) << "a model may be given by its number";

	// The class name is accepted with its U prefix as well as without, and a file that names no
	// shading model gets Lit.
	Write("Graybox/M_Plain.json", R"({"Class": "UMaterial"})");
	UMaterialInterface* Plain = LoadMaterial(TEXT("/Game/Graybox/M_Plain.M_Plain"));
	ASSERT_NE(Plain, nullptr);
	EXPECT_EQ(Plain->GetShadingModel(), EMaterialShadingModel::Lit);
}

TEST_F(MaterialTest, MalformedMaterialIsRefusedWithTheReason)
{
	// Each Body is a fragment of JSON members and each Reason a part of the expected report.
	// Channels count from 0, so the bad "2" in [1, "2", 3] is channel 1. The number 300 would turn
	// into 44 if cut to eight bits, so the range check has to see the full value, which the report
	// repeats. Both 1e39 and -4e38 lie outside float's range of about 3.4e38 either way.
	const struct
	{
		const char* Body;
		const TCHAR* Reason;
	} Cases[] = {
		{R"("ShadingModel": "Ghots")", TEXT("unknown EMaterialShadingModel value \"Ghots\"")},
		{R"("ShadingModel": 3.5)", TEXT("ShadingModel")},
		{R"("VectorParameters": {"Color": [1, 2]})", TEXT("VectorParameters.Color: expected 3 or 4 numbers, found 2")},
		{R"("VectorParameters": {"Color": [1, "2", 3]})", TEXT("channel 1: expected a number")},
		{R"("VectorParameters": {"Color": "#12345"})", TEXT("is not a colour")},
		{R"("VectorParameters": {"Color": "#12345g"})", TEXT("is not a colour")},
		{R"("VectorParameters": [1, 2, 3])", TEXT("VectorParameters: expected an object of parameter names")},
		{R"("ScalarParameters": {"Emissive": "bright"})", TEXT("ScalarParameters.Emissive: expected a number, found a string")},
		{R"("ScalarParameters": {"": 1})", TEXT("a parameter needs a name")},
		// Values the renderer would get as no shading model at all, or as an infinity.
		{R"("ShadingModel": 200)", TEXT("ShadingModel: unknown EMaterialShadingModel value 200")},
		{R"("ShadingModel": 300)", TEXT("ShadingModel: unknown EMaterialShadingModel value 300")},
		{R"("ShadingModel": -1)", TEXT("ShadingModel: unknown EMaterialShadingModel value -1")},
		{R"("VectorParameters": {"Color": [1, 1e39, 0]})", TEXT("VectorParameters.Color: channel 1: number out of range")},
		{R"("ScalarParameters": {"Emissive": -4e38})", TEXT("ScalarParameters.Emissive: number out of range")},
	};
	int32 Index = 0;
	for (const auto& Case : Cases)
	{
		const std::string Name = "M_Bad" + std::to_string(Index++);
		// Splices the fragment in after the class, giving for instance {"Class": "Material",
		// "ShadingModel": 3.5}. The numbered name keeps every case on its own asset path.
		Write("Bad/" + Name + ".json", std::string(R"({"Class": "Material", )") + Case.Body + "}");
		FScopedEngineReportCapture Capture;
		EXPECT_EQ(LoadMaterial(*FString::Printf(TEXT("/Game/Bad/%s.%s"), Name.c_str(), Name.c_str())), nullptr) << Case.Body;
		// Fatal on purpose: the next lines read report 0, which must exist.
		ASSERT_EQ(Capture.Num(), 1) << Case.Body;
		EXPECT_TRUE(Capture.GetReports()[0].Contains(FString::FromUTF8(Name + ".json"))) << Capture.GetReports()[0];
		EXPECT_TRUE(Capture.GetReports()[0].Contains(FString(Case.Reason))) << Capture.GetReports()[0];
	}
}

TEST_F(MaterialTest, CreateGivesANewInstanceEveryCall)
{
	UMaterial* Parent = UMaterial::GetDefaultMaterial();
	ASSERT_NE(Parent, nullptr);
	UObject* Outer = NewObject<UPackage>(nullptr, UPackage::StaticClass(), FName(TEXT("/Temp/MaterialOuter")));

	UMaterialInstanceDynamic* A = UMaterialInstanceDynamic::Create(Parent, Outer);
	UMaterialInstanceDynamic* B = UMaterialInstanceDynamic::Create(Parent, Outer);
	UMaterialInstanceDynamic* NoParentA = UMaterialInstanceDynamic::Create(nullptr, Outer);
	// Without an outer the instance lands in the transient package, and a given name is used as it
	// is.
	UMaterialInstanceDynamic* NoParentB = UMaterialInstanceDynamic::Create(nullptr, nullptr, FName(TEXT("Named")));
	ASSERT_TRUE(A && B && NoParentA && NoParentB);
	EXPECT_NE(A, B);
	EXPECT_NE(NoParentA, NoParentB);
	EXPECT_EQ(A->GetOuter(), Outer);
	EXPECT_EQ(A->Parent.Get(), Parent);
	EXPECT_EQ(NoParentB->GetOuter(), GetTransientPackage());
	EXPECT_EQ(NoParentB->GetFName(), FName(TEXT("Named")));

	A->SetScalarParameterValue(Emissive, 3.f);
	EXPECT_FLOAT_EQ(ScalarOf(A, Emissive), 3.f);
	// The 0 is the default material's own Emissive, reached through B's parent; A's 3 stays in A.
	EXPECT_FLOAT_EQ(ScalarOf(B, Emissive), 0.f) << "instances share nothing but the parent";
	Outer->MarkAsGarbage();
}

TEST_F(MaterialTest, ParametersResolveThroughTheParentChain)
{
	// SoftSpec is set only here, while Emissive is 0 here and 2 in the instance below, so the
	// value read back tells which level answered.
	Write("Graybox/M_Graybox.json", R"({
		"Class": "Material",
		"ShadingModel": "Lit",
		"VectorParameters": {"Color": [0.5, 0.5, 0.5, 1]},
		"ScalarParameters": {"Emissive": 0, "SoftSpec": 0.2}
	})");
	Write("Graybox/MI_Bright.json", R"({
		"Class": "MaterialInstanceConstant",
		"Parent": "/Game/Graybox/M_Graybox.M_Graybox",
		"ScalarParameters": {"Emissive": 2}
	})");
	UMaterialInterface* Bright = LoadMaterial(TEXT("/Game/Graybox/MI_Bright.MI_Bright"));
	ASSERT_NE(Bright, nullptr);
	// Loaded after the instance, yet expected to be the very object the instance already holds as
	// its parent.
	UMaterial* Base = Cast<UMaterial>(LoadMaterial(TEXT("/Game/Graybox/M_Graybox.M_Graybox")));
	ASSERT_NE(Base, nullptr);
	EXPECT_EQ(Bright->GetBaseMaterial(), Base);
	EXPECT_EQ(Bright->GetParentMaterial(), Base);

	// Makes a chain of three: this instance, then MI_Bright, then M_Graybox. Colour comes from the
	// last, Emissive from the middle.
	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Bright, nullptr);
	EXPECT_EQ(Instance->GetBaseMaterial(), Base);
	EXPECT_EQ(Instance->GetShadingModel(), EMaterialShadingModel::Lit);
	EXPECT_EQ(VectorOf(Instance, Color), FLinearColor(0.5f, 0.5f, 0.5f, 1.f)) << "from the base";
	EXPECT_FLOAT_EQ(ScalarOf(Instance, Emissive), 2.f) << "from the middle of the chain";
	EXPECT_FLOAT_EQ(ScalarOf(Instance, FName(TEXT("SoftSpec"))), 0.2f);

	Instance->SetVectorParameterValue(FName(TEXT("color")), FLinearColor(1.f, 0.f, 0.f, 1.f));
	Instance->SetScalarParameterValue(Emissive, 4.f);
	// Differs from the previous call only in case, so it must overwrite the 4 with 5 in the same
	// entry; the override count of 1 below confirms it.
	Instance->SetScalarParameterValue(FName(TEXT("EMISSIVE")), 5.f);
	EXPECT_EQ(VectorOf(Instance, FName(TEXT("COLOR"))), FLinearColor(1.f, 0.f, 0.f, 1.f));
	EXPECT_FLOAT_EQ(ScalarOf(Instance, Emissive), 5.f) << "names ignore case; the last value wins";
	EXPECT_EQ(Instance->GetScalarParameterOverrides().Num(), 1);
	EXPECT_FLOAT_EQ(ScalarOf(Bright, Emissive), 2.f) << "the parent is untouched";

	// A parameter the base lacks is kept, and reported as not drawn.
	Instance->SetScalarParameterValue(Opacity, 0.4f);
	// The base has no Opacity, so the ordinary lookup fails although 0.4 is held in the instance.
	// Only the stored-value getter returns it.
	float Value = -1.f;
	EXPECT_FALSE(Instance->GetScalarParameterValue(Opacity, Value));
	EXPECT_FALSE(Instance->HasScalarParameter(Opacity));
	EXPECT_TRUE(Instance->HasScalarParameter(Emissive));
	EXPECT_TRUE(Instance->GetStoredScalarParameterValue(Opacity, Value));
	EXPECT_FLOAT_EQ(Value, 0.4f);

	// Drops the instance's own overrides, so Emissive falls back to 2 from MI_Bright, not to the
	// base's 0.
	Instance->ClearParameterValues();
	EXPECT_FLOAT_EQ(ScalarOf(Instance, Emissive), 2.f);
}

TEST_F(MaterialTest, InstanceWithoutParentDrawsWithTheDefaultMaterial)
{
	// No file is written for this path; the default material loads without one, and repeated loads
	// give the same object.
	UMaterialInterface* Builtin = LoadMaterial(UMaterial::DefaultMaterialPath);
	ASSERT_NE(Builtin, nullptr);
	EXPECT_EQ(LoadMaterial(UMaterial::DefaultMaterialPath), Builtin);
	EXPECT_EQ(UMaterial::GetDefaultMaterial(), Builtin);
	EXPECT_EQ(Builtin->GetShadingModel(), EMaterialShadingModel::Lit);
	EXPECT_EQ(VectorOf(Builtin, Color), FLinearColor(0.5f, 0.5f, 0.5f, 1.f));

	UMaterialInstanceDynamic* Orphan = UMaterialInstanceDynamic::Create(nullptr, nullptr);
	// The base stays null, so callers can tell that there is no parent, while GetRenderMaterial
	// and parameter lookups fall back to the default material.
	EXPECT_EQ(Orphan->GetBaseMaterial(), nullptr);
	EXPECT_EQ(Orphan->GetRenderMaterial(), Builtin);
	EXPECT_EQ(VectorOf(Orphan, Color), FLinearColor(0.5f, 0.5f, 0.5f, 1.f));
	// An override still wins over the fallback when there is no parent.
	Orphan->SetVectorParameterValue(Color, FLinearColor(0.f, 1.f, 0.f, 1.f));
	EXPECT_EQ(VectorOf(Orphan, Color), FLinearColor(0.f, 1.f, 0.f, 1.f));
}

TEST_F(MaterialTest, ChangeSerialFollowsRealChangesAlongTheChainWithoutAllocating)
{
	UMaterialInstanceDynamic* Parent = UMaterialInstanceDynamic::Create(UMaterial::GetDefaultMaterial(), nullptr);
	UMaterialInstanceDynamic* Child = UMaterialInstanceDynamic::Create(Parent, nullptr);
	// Serials are compared only for being equal or different; nothing here relies on the size or
	// direction of a step.
	const uint32 Start = Child->GetChangeSerial();

	Child->SetScalarParameterValue(Emissive, 1.f);
	const uint32 AfterSet = Child->GetChangeSerial();
	EXPECT_NE(AfterSet, Start);
	Child->SetScalarParameterValue(Emissive, 1.f);
	EXPECT_EQ(Child->GetChangeSerial(), AfterSet) << "the same value again changes nothing";
	Parent->SetVectorParameterValue(Color, FLinearColor(1.f, 1.f, 0.f, 1.f));
	EXPECT_NE(Child->GetChangeSerial(), AfterSet) << "a change up the chain shows below";

	// The per-frame pattern: the same two parameters set again and again.
	Child->SetScalarParameterValue(FName(TEXT("Intensity")), 0.f);
	// Taken once both Emissive and Intensity have entries, so the array has finished growing. From
	// here on, a moved pointer or a changed capacity would mean a reallocation.
	const FScalarParameterValue* Storage = Child->GetScalarParameterOverrides().GetData();
	const int32 Capacity = Child->GetScalarParameterOverrides().Max();
	uint32 Last = Child->GetChangeSerial();
	// Starts at 1 so that the first pass is already a real change: Intensity goes from 0 to 1 and
	// Emissive from 1 to 1.5. Starting at 0 would write the same Intensity again.
	for (int32 Frame = 1; Frame <= 100; ++Frame)
	{
		Child->SetScalarParameterValue(FName(TEXT("Intensity")), static_cast<float>(Frame));
		Child->SetScalarParameterValue(Emissive, static_cast<float>(Frame) + 0.5f);
		EXPECT_NE(Child->GetChangeSerial(), Last);
		Last = Child->GetChangeSerial();
	}
	EXPECT_EQ(Child->GetScalarParameterOverrides().GetData(), Storage);
	EXPECT_EQ(Child->GetScalarParameterOverrides().Max(), Capacity);
	// Two hundred writes later there are still two entries, so setting a known name replaces its
	// value instead of appending.
	EXPECT_EQ(Child->GetScalarParameterOverrides().Num(), 2);
}
} // namespace

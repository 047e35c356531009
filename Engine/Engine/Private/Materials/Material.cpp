// Every material class lives in this file, with the built-in default material, so that using
// any of them links the whole set (class names for content files included).

#include "Materials/Material.h"
#include "Materials/MaterialInstance.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Materials/MaterialInterface.h"

#include "UObject/AssetLoading.h"
#include "UObject/Package.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>
#include <memory>
#include <string>

namespace
{
using FJson = nlohmann::ordered_json;

// Takes either an array of 3 or 4 numbers or a hex string. Out is written only on success and
// OutError only on failure, so a caller can keep its old colour when this returns false.
bool ReadColor(const FJson& In, FLinearColor& Out, FString& OutError)
{
	if (In.is_array())
	{
		if (In.size() != 3 && In.size() != 4)
		{
			OutError = FString::Printf(TEXT("expected 3 or 4 numbers, found %d"), static_cast<int32>(In.size()));
			return false;
		}
		// Alpha starts at 1, so the three-number form [1, 0, 0] ends as (1, 0, 0, 1), fully
		// opaque.
		float Channels[4] = {0.f, 0.f, 0.f, 1.f};
		for (size_t Index = 0; Index < In.size(); ++Index)
		{
			if (!In[Index].is_number())
			{
				OutError = FString::Printf(TEXT("channel %d: expected a number, found %s"), static_cast<int32>(Index), PropertyJson::Describe(In[Index]).c_str());
				return false;
			}
			// The test runs on the double, before the cast below: a value such as 1e39 parses as a
			// JSON number but has no finite float.
			if (!PropertyJson::FitsFinite<float>(In[Index].get<double>()))
			{
				OutError = FString::Printf(TEXT("channel %d: number out of range"), static_cast<int32>(Index));
				return false;
			}
			Channels[Index] = static_cast<float>(In[Index].get<double>());
		}
		Out = FLinearColor(Channels[0], Channels[1], Channels[2], Channels[3]);
		return true;
	}
	if (In.is_string())
	{
		FString Hex = FString::FromUTF8(In.get<std::string>());
		if (Hex.StartsWith(FString(TEXT("#"))))
		{
			Hex = Hex.RightChop(1);
		}
		// The length is checked without the optional leading #, and the loop can only turn the
		// flag off. "#FFF" therefore fails on its length of 3, and "#GG0000" fails on its digits.
		bool bDigits = Hex.Len() == 6 || Hex.Len() == 8;
		for (const TCHAR Character : Hex)
		{
			bDigits = bDigits && FChar::IsHexDigit(Character);
		}
		if (!bDigits)
		{
			OutError = FString::Printf(TEXT("\"%s\" is not a colour (#RRGGBB or #RRGGBBAA)"), In.get<std::string>().c_str());
			return false;
		}
		// Hex text is read as sRGB and converted to linear, while array channels are taken as
		// linear already. "#808080" gives about 0.216 per channel, not the 0.5 that [0.5, 0.5,
		// 0.5] gives.
		Out = FLinearColor::FromSRGBColor(FColor::FromHex(Hex));
		return true;
	}
	OutError = FString::Printf(TEXT("expected a colour ([R, G, B, A] or \"#RRGGBB\"), found %s"), PropertyJson::Describe(In).c_str());
	return false;
}

// A list of named parameters, read and written as a JSON object of name to value.
template <typename TContainer, typename TEntry>
class TParameterListProperty final : public FProperty
{
public:
	TParameterListProperty(const TCHAR* InName, TArray<TEntry> TContainer::*InMember) : FProperty(FName(InName), CPF_Edit), Member(InMember) {}

	// Container has to be the address of a TContainer itself, because a cast from void* neither
	// checks the type nor adjusts the pointer.
	void* ContainerPtrToValuePtr(void* Container) const override { return &(static_cast<TContainer*>(Container)->*Member); }
	const void* ContainerPtrToValuePtr(const void* Container) const override { return &(static_cast<const TContainer*>(Container)->*Member); }

	void ExportJson(const void* Container, FJson& Out) const override
	{
		// Starting from an explicit object makes an empty list come out as {} instead of null,
		// which ImportJson would refuse.
		Out = FJson::object();
		for (const TEntry& Entry : static_cast<const TContainer*>(Container)->*Member)
		{
			// The ordered JSON type keeps keys in the order they are added, so the output follows
			// the order of the list.
			FJson& Value = Out[Entry.ParameterName.ToString().ToUTF8()];
			if constexpr (std::is_same_v<TEntry, FVectorParameterValue>)
			{
				const FLinearColor& Color = Entry.ParameterValue;
				// Writes the raw linear channels, the form that ReadColor takes back without an
				// sRGB conversion.
				Value = FJson::array({Color.R, Color.G, Color.B, Color.A});
			}
			else
			{
				Value = Entry.ParameterValue;
			}
		}
	}

	// Builds the new list in a local and swaps it in only after the last entry has passed, so one
	// bad entry leaves the container's list as it was. The import replaces the list and does not
	// merge: names absent from the JSON are gone afterwards.
	bool ImportJson(void* Container, const FJson& In, FPropertyImportContext& Context) const override
	{
		if (!In.is_object())
		{
			return PropertyJson::Mismatch(Context, GetName(), "an object of parameter names", In);
		}
		TArray<TEntry> Result;
		for (auto It = In.begin(); It != In.end(); ++It)
		{
			const FString Where = FString::Printf(TEXT("%s.%s"), *GetName(), It.key().c_str());
			if (It.key().empty())
			{
				Context.AddError(Where, TEXT("a parameter needs a name"));
				return false;
			}
			const FName ParameterName(FString::FromUTF8(It.key()));
			if constexpr (std::is_same_v<TEntry, FVectorParameterValue>)
			{
				FLinearColor Color;
				FString Error;
				if (!ReadColor(It.value(), Color, Error))
				{
					Context.AddError(Where, Error);
					return false;
				}
				// Going through Set instead of appending keeps names unique: two keys that compare
				// equal as FName end as one entry holding the later value.
				MaterialParameters::Set(Result, ParameterName, Color);
			}
			else
			{
				if (!It.value().is_number())
				{
					return PropertyJson::Mismatch(Context, Where, "a number", It.value());
				}
				if (!PropertyJson::FitsFinite<float>(It.value().template get<double>()))
				{
					Context.AddError(Where, TEXT("number out of range"));
					return false;
				}
				MaterialParameters::Set(Result, ParameterName, static_cast<float>(It.value().template get<double>()));
			}
		}
		static_cast<TContainer*>(Container)->*Member = std::move(Result);
		return true;
	}

private:
	TArray<TEntry> TContainer::*Member;
};

// Both template types are deduced from the member pointer, so a caller passes just the property
// name and the member.
template <typename TContainer, typename TEntry>
void AddParameterList(FClassBuilder& Class, const TCHAR* Name, TArray<TEntry> TContainer::*Member)
{
	Class.GetClass().AddProperty(std::make_unique<TParameterListProperty<TContainer, TEntry>>(Name, Member));
}

// OutValue stays untouched when the name is missing. The chain lookups depend on this, as they
// pass the same OutValue to one link after another.
template <typename TEntry>
bool FindOwn(const TArray<TEntry>& List, FName Name, decltype(TEntry::ParameterValue)& OutValue)
{
	if (const TEntry* Found = MaterialParameters::Find(List, Name))
	{
		OutValue = Found->ParameterValue;
		return true;
	}
	return false;
}

// A value set again to what it was changes nothing (a NaN always counts as a change).
bool SameValue(float A, float B)
{
	return A == B;
}
bool SameValue(const FLinearColor& A, const FLinearColor& B)
{
	return A == B;
}

// Updates the entry with this name in place or appends a new one, which keeps each name in the
// list once. The result says whether anything changed, and the setters raise ChangeSerial only on
// true: setting "Emissive" to 0 when it already holds 0 returns false.
template <typename TEntry, typename TValue>
bool SetInList(TArray<TEntry>& List, FName Name, const TValue& Value)
{
	for (TEntry& Entry : List)
	{
		if (Entry.ParameterName == Name)
		{
			if (SameValue(Entry.ParameterValue, Value))
			{
				return false;
			}
			Entry.ParameterValue = Value;
			return true;
		}
	}
	// A new name counts as a change whatever its value, since its presence alone alters what a
	// lookup finds.
	TEntry& Added = List.Emplace_GetRef();
	Added.ParameterName = Name;
	Added.ParameterValue = Value;
	return true;
}

// Factory for the built-in material. GetRenderMaterial falls back to it when a chain has no base,
// and then "Color" and "Emissive" are the only parameters that can be found, because lookups
// accept just the names the render material declares.
UObject* MakeDefaultMaterial(UPackage* Package, FName ObjectName)
{
	UMaterial* Material = NewObject<UMaterial>(Package, UMaterial::StaticClass(), ObjectName, RF_Public | RF_Standalone);
	Material->ShadingModel = EMaterialShadingModel::Lit;
	Material->SetVectorParameterDefault(FName(TEXT("Color")), FLinearColor(0.5f, 0.5f, 0.5f, 1.f));
	Material->SetScalarParameterDefault(FName(TEXT("Emissive")), 0.f);
	return Material;
}

// The constant exists for the side effect of its initialiser, which registers the default material
// during static initialisation with no explicit call.
const bool bDefaultMaterialRegistered = [] {
	RegisterDefaultMaterialAsset();
	return true;
}();
} // namespace

// Registers the factory function under the path, not a finished object, so no material is created
// here.
void RegisterDefaultMaterialAsset()
{
	RegisterBuiltinAsset(UMaterial::DefaultMaterialPath, &MakeDefaultMaterial);
}

namespace MaterialParameters
{
// The result points into the list itself, or is null when the name is absent. Don't hold it across
// a Set, which may grow the list and move its entries.
const FVectorParameterValue* Find(const TArray<FVectorParameterValue>& List, FName Name)
{
	return List.FindByPredicate([Name](const FVectorParameterValue& Entry) { return Entry.ParameterName == Name; });
}

const FScalarParameterValue* Find(const TArray<FScalarParameterValue>& List, FName Name)
{
	return List.FindByPredicate([Name](const FScalarParameterValue& Entry) { return Entry.ParameterName == Name; });
}

bool Set(TArray<FVectorParameterValue>& List, FName Name, const FLinearColor& Value)
{
	return SetInList(List, Name, Value);
}

bool Set(TArray<FScalarParameterValue>& List, FName Name, float Value)
{
	return SetInList(List, Name, Value);
}
} // namespace MaterialParameters

// UMaterialInterface

IMPLEMENT_CLASS(UMaterialInterface)
{
}

// Can still return null when the default material fails to load, which is why the callers below
// test the result.
UMaterial* UMaterialInterface::GetRenderMaterial() const
{
	if (UMaterial* Base = GetBaseMaterial())
	{
		return Base;
	}
	return UMaterial::GetDefaultMaterial();
}

EMaterialShadingModel UMaterialInterface::GetShadingModel() const
{
	const UMaterial* Base = GetRenderMaterial();
	return Base ? Base->ShadingModel : EMaterialShadingModel::Lit;
}

FName UMaterialInterface::GetShadingModelName() const
{
	return FName(StaticEnum<EMaterialShadingModel>()->GetAuthoredNameStringByValue(static_cast<int64>(GetShadingModel())));
}

// Only the render material declares parameters. An override stored on an instance under a name the
// material lacks does not make this true.
bool UMaterialInterface::HasVectorParameter(FName ParameterName) const
{
	const UMaterial* Base = GetRenderMaterial();
	return Base && MaterialParameters::Find(Base->GetVectorParameters(), ParameterName);
}

bool UMaterialInterface::HasScalarParameter(FName ParameterName) const
{
	const UMaterial* Base = GetRenderMaterial();
	return Base && MaterialParameters::Find(Base->GetScalarParameters(), ParameterName);
}

// The nearest value wins: this object first, then each parent, then the render material's default.
// If the material has grey for "Color", the parent instance has red and this instance has nothing,
// the result is red.
bool UMaterialInterface::GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const
{
	const UMaterial* Base = GetRenderMaterial();
	// Checked before the walk, so an override for a name the render material does not declare is
	// ignored even when this object holds one.
	if (!Base || !MaterialParameters::Find(Base->GetVectorParameters(), ParameterName))
	{
		return false;
	}
	int32 Depth = 0;
	// The depth cap makes the walk end even if the parent links form a loop.
	for (const UMaterialInterface* Link = this; Link && Depth < MaterialParameters::MaxChainDepth; Link = Link->GetParentMaterial(), ++Depth)
	{
		if (Link->GetOwnVectorParameterValue(ParameterName, OutValue))
		{
			return true;
		}
	}
	// An instance without a parent ends short of its render material.
	return Base->GetOwnVectorParameterValue(ParameterName, OutValue);
}

// Follows the same order as the vector lookup: declared by the render material, then nearest
// override, then default. Keep the two in step when changing either.
bool UMaterialInterface::GetScalarParameterValue(FName ParameterName, float& OutValue) const
{
	const UMaterial* Base = GetRenderMaterial();
	if (!Base || !MaterialParameters::Find(Base->GetScalarParameters(), ParameterName))
	{
		return false;
	}
	int32 Depth = 0;
	for (const UMaterialInterface* Link = this; Link && Depth < MaterialParameters::MaxChainDepth; Link = Link->GetParentMaterial(), ++Depth)
	{
		if (Link->GetOwnScalarParameterValue(ParameterName, OutValue))
		{
			return true;
		}
	}
	// Reached when no link held a value, for instance when the default material stands in for a
	// missing base and so is not part of the chain.
	return Base->GetOwnScalarParameterValue(ParameterName, OutValue);
}

// Adds up the serials along the parent chain, so an edit to a parent also shows on the instances
// below it. With 2 on the instance and 5 on its parent the sum is 7, and one change to the parent
// makes it 8.
uint32 UMaterialInterface::GetChangeSerial() const
{
	// Each serial only grows, so the sum changes whenever one of them does.
	uint32 Sum = 0;
	int32 Depth = 0;
	for (const UMaterialInterface* Link = this; Link && Depth < MaterialParameters::MaxChainDepth; Link = Link->GetParentMaterial(), ++Depth)
	{
		Sum += Link->GetOwnChangeSerial();
	}
	return Sum;
}

// UMaterial

IMPLEMENT_CLASS(UMaterial)
{
	Class.Property(TEXT("ShadingModel"), &UMaterial::ShadingModel);
	AddParameterList(Class, TEXT("VectorParameters"), &UMaterial::VectorParameters);
	AddParameterList(Class, TEXT("ScalarParameters"), &UMaterial::ScalarParameters);
}

// The cache is a weak pointer, so it does not keep the material alive by itself. A stale or
// unrooted entry leads to a fresh load.
UMaterial* UMaterial::GetDefaultMaterial()
{
	// Loaded assets stay rooted until the loader forgets them (tests), so a rooted one is current.
	static TWeakObjectPtr<UMaterial> Known;
	if (UMaterial* Material = Known.Get(); Material && Material->IsRooted())
	{
		return Material;
	}
	UMaterial* Loaded = Cast<UMaterial>(StaticLoadObject(UMaterial::StaticClass(), nullptr, DefaultMaterialPath));
	// A failed load stores null, so the next call tries again instead of remembering the failure.
	Known = Loaded;
	return Loaded;
}

bool UMaterial::GetOwnVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const
{
	return FindOwn(VectorParameters, ParameterName, OutValue);
}

bool UMaterial::GetOwnScalarParameterValue(FName ParameterName, float& OutValue) const
{
	return FindOwn(ScalarParameters, ParameterName, OutValue);
}

// The None name is ignored, and the serial rises only when the stored value really changes, so
// repeating a value does not look like an edit.
void UMaterial::SetVectorParameterDefault(FName ParameterName, const FLinearColor& Value)
{
	if (!ParameterName.IsNone() && MaterialParameters::Set(VectorParameters, ParameterName, Value))
	{
		++ChangeSerial;
	}
}

void UMaterial::SetScalarParameterDefault(FName ParameterName, float Value)
{
	if (!ParameterName.IsNone() && MaterialParameters::Set(ScalarParameters, ParameterName, Value))
	{
		++ChangeSerial;
	}
}

// UMaterialInstance

IMPLEMENT_CLASS(UMaterialInstance)
{
	Class.Property(TEXT("Parent"), &UMaterialInstance::Parent);
	// Exposed under the same property names as on UMaterial, although the members here are called
	// differently, so both classes share one JSON layout for their lists.
	AddParameterList(Class, TEXT("VectorParameters"), &UMaterialInstance::VectorParameterValues);
	AddParameterList(Class, TEXT("ScalarParameters"), &UMaterialInstance::ScalarParameterValues);
}

// Climbs from Parent to the link that has no parent of its own and asks that one for its base.
// Returns null when there is no parent or when the depth cap is reached first, as with a loop of
// parents; GetRenderMaterial then supplies the default.
UMaterial* UMaterialInstance::GetBaseMaterial() const
{
	int32 Depth = 0;
	for (const UMaterialInterface* Link = Parent.Get(); Link && Depth < MaterialParameters::MaxChainDepth; Link = Link->GetParentMaterial(), ++Depth)
	{
		if (Link->GetParentMaterial() == nullptr)
		{
			return Link->GetBaseMaterial();
		}
	}
	return nullptr;
}

bool UMaterialInstance::GetOwnVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const
{
	return FindOwn(VectorParameterValues, ParameterName, OutValue);
}

bool UMaterialInstance::GetOwnScalarParameterValue(FName ParameterName, float& OutValue) const
{
	return FindOwn(ScalarParameterValues, ParameterName, OutValue);
}

// The name is not checked against the base material. An override for an undeclared name is stored
// and raises the serial, but lookups skip it until the render material declares that name.
void UMaterialInstance::SetVectorOverride(FName ParameterName, const FLinearColor& Value)
{
	if (!ParameterName.IsNone() && MaterialParameters::Set(VectorParameterValues, ParameterName, Value))
	{
		++ChangeSerial;
	}
}

void UMaterialInstance::SetScalarOverride(FName ParameterName, float Value)
{
	if (!ParameterName.IsNone() && MaterialParameters::Set(ScalarParameterValues, ParameterName, Value))
	{
		++ChangeSerial;
	}
}

void UMaterialInstance::ClearOverrides()
{
	// Clearing an instance without overrides is no change and leaves the serial alone; otherwise
	// it rises once for both lists together.
	if (!VectorParameterValues.IsEmpty() || !ScalarParameterValues.IsEmpty())
	{
		VectorParameterValues.Reset();
		ScalarParameterValues.Reset();
		++ChangeSerial;
	}
}

IMPLEMENT_CLASS(UMaterialInstanceConstant)
{
}

// UMaterialInstanceDynamic

IMPLEMENT_CLASS(UMaterialInstanceDynamic)
{
}

// A null ParentMaterial is accepted: lookups on the instance then resolve against the default
// material. RF_Transient marks the object as one that is not saved.
UMaterialInstanceDynamic* UMaterialInstanceDynamic::Create(UMaterialInterface* ParentMaterial, UObject* InOuter, FName Name)
{
	UMaterialInstanceDynamic* Instance = NewObject<UMaterialInstanceDynamic>(InOuter, UMaterialInstanceDynamic::StaticClass(), Name, RF_Transient);
	if (Instance)
	{
		Instance->Parent = ParentMaterial;
	}
	return Instance;
}

// Forwards to the shared override code, so the rules for None and for unchanged values hold here
// too.
void UMaterialInstanceDynamic::SetVectorParameterValue(FName ParameterName, const FLinearColor& Value)
{
	SetVectorOverride(ParameterName, Value);
}

void UMaterialInstanceDynamic::SetScalarParameterValue(FName ParameterName, float Value)
{
	SetScalarOverride(ParameterName, Value);
}

void UMaterialInstanceDynamic::ClearParameterValues()
{
	ClearOverrides();
}

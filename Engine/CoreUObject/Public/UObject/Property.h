#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include <memory>
#include <nlohmann/json_fwd.hpp>

class UClass;

// What reading a file needs beyond the values: the file's name for messages, and how an object
// reference written in the file turns into an object.
struct FPropertyImportContext
{
	FString SourceName;
	// Resolves an object reference (an asset path or the name of another object of the file).
	TFunction<UObject*(const FString& Reference, UClass* ExpectedClass)> ResolveObject;
	TArray<FString> Errors;

	void AddError(const FString& Where, const FString& What);
};

// One reflected member of a class or struct.
class FProperty
{
public:
	FProperty(FName InName, EPropertyFlags InFlags) : Name(InName), Flags(InFlags) {}
	virtual ~FProperty() = default;

	FName GetFName() const { return Name; }
	FString GetName() const { return Name.ToString(); }
	EPropertyFlags GetPropertyFlags() const { return Flags; }
	bool HasAnyPropertyFlags(EPropertyFlags Mask) const { return (static_cast<uint64>(Flags) & static_cast<uint64>(Mask)) != 0; }

	virtual void* ContainerPtrToValuePtr(void* Container) const = 0;
	virtual const void* ContainerPtrToValuePtr(const void* Container) const = 0;
	virtual void ExportJson(const void* Container, nlohmann::ordered_json& Out) const = 0;
	// False when the value does not fit; the reason goes to the context.
	virtual bool ImportJson(void* Container, const nlohmann::ordered_json& In, FPropertyImportContext& Context) const = 0;

private:
	FName Name;
	EPropertyFlags Flags;
};

// Defined in UObject/PropertyJson.h, which every file registering properties includes.
template <typename TContainer, typename TValue>
std::unique_ptr<FProperty> MakeMemberProperty(const TCHAR* PropertyName, TValue TContainer::*Member, EPropertyFlags PropertyFlags);

// The reflection of a plain struct: its name and its properties.
class UScriptStruct
{
public:
	explicit UScriptStruct(const TCHAR* InName) : Name(InName) {}
	const FString& GetName() const { return Name; }
	const TArray<std::unique_ptr<FProperty>>& GetProperties() const { return Properties; }
	const FProperty* FindPropertyByName(FName PropertyName) const;
	void AddProperty(std::unique_ptr<FProperty> Property) { Properties.Add(std::move(Property)); }

private:
	FString Name;
	TArray<std::unique_ptr<FProperty>> Properties;
};

template <typename T>
struct TStructReflection
{
	static constexpr bool bReflected = false;
};

class FStructBuilder
{
public:
	explicit FStructBuilder(UScriptStruct& InStruct) : Struct(InStruct) {}
	template <typename TContainer, typename TValue>
	FStructBuilder& Property(const TCHAR* PropertyName, TValue TContainer::*Member, EPropertyFlags PropertyFlags = CPF_Edit)
	{
		Struct.AddProperty(MakeMemberProperty(PropertyName, Member, PropertyFlags));
		return *this;
	}

private:
	UScriptStruct& Struct;
};

// In a header: makes the struct's reflection visible to property code.
#define DECLARE_STRUCT_REFLECTION(TStruct)                                                        \
	template <>                                                                                    \
	struct TStructReflection<TStruct>                                                              \
	{                                                                                              \
		static constexpr bool bReflected = true;                                                   \
		static const UScriptStruct* Get();                                                         \
		static void Register(FStructBuilder& Struct);                                              \
	};

// In one source file, with the engine name of the struct (no F prefix), then the body:
//   IMPLEMENT_STRUCT_REFLECTION(FMyStruct, "MyStruct") { Struct.Property(TEXT("A"), &FMyStruct::A); }
#define IMPLEMENT_STRUCT_REFLECTION(TStruct, EngineName)                                          \
	const UScriptStruct* TStructReflection<TStruct>::Get()                                         \
	{                                                                                              \
		static const UScriptStruct* const Struct = [] {                                            \
			UScriptStruct* Made = new UScriptStruct(TEXT(EngineName));                             \
			FStructBuilder Builder(*Made);                                                         \
			Register(Builder);                                                                     \
			return Made;                                                                           \
		}();                                                                                       \
		return Struct;                                                                             \
	}                                                                                              \
	void TStructReflection<TStruct>::Register([[maybe_unused]] FStructBuilder& Struct)

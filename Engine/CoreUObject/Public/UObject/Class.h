#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/Property.h"

#include <memory>
#include <type_traits>

// The reflection of an object class: its super class, how to make one, and its properties.
class UClass
{
public:
	using FConstructor = UObject* (*)();

	UClass(const TCHAR* InCppName, UClass* InSuper, FConstructor InConstructor);

	// The name without its type prefix ("Actor" for AActor).
	const FString& GetName() const { return Name; }
	FName GetFName() const { return FName(Name); }
	// The name as written in code ("AActor").
	const FString& GetCppName() const { return CppName; }
	UClass* GetSuperClass() const { return Super; }
	bool IsChildOf(const UClass* SomeBase) const;
	template <typename T>
	bool IsChildOf() const
	{
		return IsChildOf(T::StaticClass());
	}
	bool IsAbstract() const { return Constructor == nullptr; }

	// Makes a new instance; only StaticConstructObject calls this.
	UObject* CreateInstance() const { return Constructor ? Constructor() : nullptr; }

	// This class's own properties followed by none of the super's.
	const TArray<std::unique_ptr<FProperty>>& GetOwnProperties() const { return Properties; }
	// Every property, the super class's first.
	TArray<const FProperty*> GetAllProperties() const;
	const FProperty* FindPropertyByName(FName PropertyName) const;

	// A default instance made with the class's constructor, kept for the whole process.
	UObject* GetDefaultObject() const;

	void AddProperty(std::unique_ptr<FProperty> Property) { Properties.Add(std::move(Property)); }

	// Finds a class by its code name ("AEchoBoard") or its short name ("EchoBoard").
	static UClass* FindClass(const FString& ClassName);
	static const TArray<UClass*>& GetAllClasses();

private:
	FString CppName;
	FString Name;
	UClass* Super = nullptr;
	FConstructor Constructor = nullptr;
	TArray<std::unique_ptr<FProperty>> Properties;
	mutable UObject* DefaultObject = nullptr;
};

// Used in StaticRegisterReflection: adds properties to the class being registered.
class FClassBuilder
{
public:
	explicit FClassBuilder(UClass& InClass) : Class(InClass) {}

	template <typename TContainer, typename TValue>
	FClassBuilder& Property(const TCHAR* PropertyName, TValue TContainer::*Member, EPropertyFlags PropertyFlags = CPF_Edit)
	{
		Class.AddProperty(MakeMemberProperty(PropertyName, Member, PropertyFlags));
		return *this;
	}

	UClass& GetClass() { return Class; }

private:
	UClass& Class;
};

// A class that derives from UObject through T's own base; used by TSubclassOf.
template <typename T>
class TSubclassOf
{
public:
	TSubclassOf() = default;
	TSubclassOf(UClass* InClass) : Class(InClass && InClass->IsChildOf(T::StaticClass()) ? InClass : nullptr) {}
	UClass* Get() const { return Class; }
	operator UClass*() const { return Class; }
	UClass* operator*() const { return Class; }
	UClass* operator->() const { return Class; }
	explicit operator bool() const { return Class != nullptr; }
	bool operator==(const TSubclassOf& Other) const = default;

private:
	UClass* Class = nullptr;
};

namespace ClassRegistration
{
template <typename T>
UObject* Construct()
{
	if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
	{
		return nullptr;
	}
	else
	{
		return new T();
	}
}

template <typename T>
UClass* Make(const TCHAR* CppName, UClass* Super)
{
	UClass::FConstructor Constructor = (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) ? nullptr : &Construct<T>;
	UClass* Class = new UClass(CppName, Super, Constructor);
	FClassBuilder Builder(*Class);
	T::StaticRegisterReflection(Builder);
	return Class;
}

// Makes a class known by name at program start, so maps and save files can name it.
struct FAutoRegister
{
	explicit FAutoRegister(UClass* (*StaticClassFunc)()) { StaticClassFunc(); }
};
} // namespace ClassRegistration

// Defines StaticClass and opens the body of the class's reflection registration:
//   IMPLEMENT_CLASS(AMyActor) { Class.Property(TEXT("Speed"), &AMyActor::Speed); }
#define IMPLEMENT_CLASS(TClass)                                                                   \
	UClass* TClass::StaticClass()                                                                  \
	{                                                                                              \
		static UClass* const Class = ClassRegistration::Make<TClass>(TEXT(#TClass), TClass::Super::StaticClass()); \
		return Class;                                                                              \
	}                                                                                              \
	static const ClassRegistration::FAutoRegister AutoRegister_##TClass(&TClass::StaticClass);    \
	void TClass::StaticRegisterReflection([[maybe_unused]] FClassBuilder& Class)

template <typename T>
T* Cast(UObject* Object)
{
	return Object && Object->IsA(T::StaticClass()) ? static_cast<T*>(Object) : nullptr;
}
template <typename T>
const T* Cast(const UObject* Object)
{
	return Object && Object->IsA(T::StaticClass()) ? static_cast<const T*>(Object) : nullptr;
}
template <typename T>
T* CastChecked(UObject* Object)
{
	T* Result = Cast<T>(Object);
	check(Result != nullptr);
	return Result;
}
template <typename T>
T* ExactCast(UObject* Object)
{
	return Object && Object->GetClass() == T::StaticClass() ? static_cast<T*>(Object) : nullptr;
}

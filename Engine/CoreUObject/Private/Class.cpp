/*
 * Lists each UClass as it is constructed and answers questions by walking the Super chain:
 * ancestry, inherited properties and property lookup. FindClass searches the list by name, and
 * GetDefaultObject builds a class's default object on first request through StaticConstructObject.
 */
#include "UObject/Class.h"

#include "UObject/UObjectGlobals.h"

namespace
{
TArray<UClass*>& Registry()
{
	// Never destroyed, like the classes it lists.
	static TArray<UClass*>* const Classes = new TArray<UClass*>();
	return *Classes;
}

// The second letter must be upper case as well, so "Apple" is left alone.
FString StripPrefix(const FString& CppName)
{
	// AActor -> Actor, UObject -> Object; a name without the prefix convention stays.
	if (CppName.Len() > 1 && (CppName[0] == u'A' || CppName[0] == u'U') && FChar::IsUpper(CppName[1]))
	{
		return CppName.RightChop(1);
	}
	return CppName;
}
} // namespace

// Members initialize in declaration order, so CppName must stay declared before Name, which is
// derived from it.
UClass::UClass(const TCHAR* InCppName, UClass* InSuper, FConstructor InConstructor)
	: CppName(InCppName), Name(StripPrefix(CppName)), Super(InSuper), Constructor(InConstructor)
{
	Registry().Add(this);
}

// A class counts as a child of itself; a null base gives false.
bool UClass::IsChildOf(const UClass* SomeBase) const
{
	for (const UClass* Current = this; Current; Current = Current->Super)
	{
		if (Current == SomeBase)
		{
			return true;
		}
	}
	return false;
}

// Inherited properties come first, from the root class down.
TArray<const FProperty*> UClass::GetAllProperties() const
{
	TArray<const FProperty*> Result;
	if (Super)
	{
		Result = Super->GetAllProperties();
	}
	for (const auto& Property : Properties)
	{
		Result.Add(Property.get());
	}
	return Result;
}

// Searches from the derived class upwards, so the nearest property of that name wins.
const FProperty* UClass::FindPropertyByName(FName PropertyName) const
{
	for (const UClass* Current = this; Current; Current = Current->Super)
	{
		for (const auto& Property : Current->Properties)
		{
			if (Property->GetFName() == PropertyName)
			{
				return Property.get();
			}
		}
	}
	return nullptr;
}

UObject* UClass::GetDefaultObject() const
{
	// A class without a constructor function gets null.
	if (!DefaultObject && Constructor)
	{
		const FString DefaultName = FString(TEXT("Default__")) + Name;
		DefaultObject = StaticConstructObject(const_cast<UClass*>(this), GetTransientPackage(), FName(DefaultName), RF_ClassDefaultObject);
		if (DefaultObject)
		{
			DefaultObject->AddToRoot();
		}
	}
	return DefaultObject;
}

// Accepts "AActor" as well as "Actor"; the class registered first wins.
UClass* UClass::FindClass(const FString& ClassName)
{
	for (UClass* Class : Registry())
	{
		if (Class->CppName.Equals(ClassName, ESearchCase::CaseSensitive) || Class->Name.Equals(ClassName, ESearchCase::CaseSensitive))
		{
			return Class;
		}
	}
	return nullptr;
}

const TArray<UClass*>& UClass::GetAllClasses()
{
	return Registry();
}

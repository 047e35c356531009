/*
 * Creates objects by pushing an FObjectInitializer, calling the class's CreateInstance and popping
 * again; in between, the UObject constructor reads its identity from the top of the stack. Missing
 * outers and names are filled in beforehand.
 */
#include "UObject/ObjectConstruction.h"

#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <vector>

namespace
{
// A stack, because a constructor may create further objects before it returns.
std::vector<FObjectInitializer>& Stack()
{
	static std::vector<FObjectInitializer> Initializers;
	return Initializers;
}

// Generated names count per class name, as "StaticMeshComponent_12".
TMap<FString, int32>& NameCounters()
{
	static TMap<FString, int32> Counters;
	return Counters;
}
} // namespace

const FObjectInitializer* FObjectInitializer::Top()
{
	// Valid until the next Push, which may move the vector's elements.
	return Stack().empty() ? nullptr : &Stack().back();
}

void FObjectInitializer::MarkTopConsumed()
{
	Stack().back().bConsumed = true;
}

void FObjectInitializer::Push(const FObjectInitializer& Init)
{
	Stack().push_back(Init);
}

void FObjectInitializer::Pop()
{
	Stack().pop_back();
}

UObject* StaticConstructObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags)
{
	if (!Class || Class->IsAbstract())
	{
		return nullptr;
	}
	// Packages may stay without an outer. The transient package depends on this: filling one in
	// would re-enter GetTransientPackage during its own initialization.
	if (!Outer && Class != UPackage::StaticClass())
	{
		Outer = GetTransientPackage();
	}
	if (Name.IsNone())
	{
		// Counted up before use, so the first unnamed object of a class gets number 1.
		int32& Counter = NameCounters().FindOrAdd(Class->GetName());
		// Base name plus number: no new name table entry per object.
		Name = FName(FName(Class->GetName()), ++Counter);
	}
	FObjectInitializer::Push(FObjectInitializer{Class, Outer, Name, Flags, false});
	UObject* Object = Class->CreateInstance();
	FObjectInitializer::Pop();
	if (Object)
	{
		// Called once the whole constructor chain is done.
		Object->PostInitProperties();
	}
	return Object;
}

// Scans every slot, so the cost grows with the array. A null Class accepts any class, while a null
// Outer matches just objects without one.
UObject* StaticFindObjectFast(UClass* Class, UObject* Outer, FName Name)
{
	FUObjectArray& Array = FUObjectArray::Get();
	for (int32 Index = 0; Index < Array.GetSlotCount(); ++Index)
	{
		UObject* Object = Array.GetSlot(Index).Object;
		if (Object && Object->GetOuter() == Outer && Object->GetFName() == Name && (!Class || Object->IsA(Class)))
		{
			return Object;
		}
	}
	return nullptr;
}

IMPLEMENT_CLASS(UPackage)
{
}

UPackage* GetTransientPackage()
{
	static UPackage* const Package = [] {
		UPackage* Made = NewObject<UPackage>(nullptr, UPackage::StaticClass(), FName(TEXT("/Engine/Transient")), RF_Transient);
		Made->AddToRoot();
		return Made;
	}();
	return Package;
}

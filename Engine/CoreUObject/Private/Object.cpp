/*
 * Gives each UObject its identity and a slot in FUObjectArray. The constructor takes class, outer,
 * name and flags from the top FObjectInitializer and then claims the slot, which also holds the
 * garbage and root marks. Path, containment and world queries follow the Outer chain.
 */
#include "UObject/Object.h"

#include "UObject/Class.h"
#include "UObject/ObjectConstruction.h"
#include "UObject/UObjectArray.h"

UObject::UObject()
{
	// NewObject leaves what it is making on the construction stack; a bare `new` has nothing there.
	if (const FObjectInitializer* Init = FObjectInitializer::Top(); Init && !Init->bConsumed)
	{
		Class = Init->Class;
		Outer = Init->Outer;
		Name = Init->Name;
		Flags = Init->Flags;
		// Keeps a second object created by plain `new` inside this one's constructor from taking
		// the same identity.
		FObjectInitializer::MarkTopConsumed();
	}
	InternalIndex = FUObjectArray::Get().Allocate(this);
}

UObject::~UObject()
{
	// The collector frees slots before it deletes objects, so the slot may be empty or reused by
	// now; comparing with this avoids freeing another object's slot.
	if (InternalIndex != INDEX_NONE && FUObjectArray::Get().IsValidIndex(InternalIndex) && FUObjectArray::Get().GetSlot(InternalIndex).Object == this)
	{
		FUObjectArray::Get().Free(InternalIndex);
	}
}

UObject* UObject::GetOuter() const
{
	return Outer;
}

FString UObject::GetPathName() const
{
	FString Path = GetName();
	for (const UObject* Up = Outer; Up; Up = Up->Outer)
	{
		Path = Up->GetName() + TEXT(".") + Path;
	}
	return Path;
}

// False for an object without a class, as a bare `new` may leave it.
bool UObject::IsA(const UClass* SomeBase) const
{
	return Class && Class->IsChildOf(SomeBase);
}

// Starts at the outer, so an object is not in itself.
bool UObject::IsIn(const UObject* SomeOuter) const
{
	for (const UObject* Up = Outer; Up; Up = Up->Outer)
	{
		if (Up == SomeOuter)
		{
			return true;
		}
	}
	return false;
}

void UObject::MarkAsGarbage()
{
	FUObjectArray::Get().GetSlot(InternalIndex).bGarbage = true;
}

void UObject::AddToRoot()
{
	FUObjectArray::Get().GetSlot(InternalIndex).bRooted = true;
}

void UObject::RemoveFromRoot()
{
	FUObjectArray::Get().GetSlot(InternalIndex).bRooted = false;
}

bool UObject::IsRooted() const
{
	return FUObjectArray::Get().GetSlot(InternalIndex).bRooted;
}

UWorld* UObject::GetWorld() const
{
	return Outer ? Outer->GetWorld() : nullptr;
}

UClass* UObject::StaticClass()
{
	static UClass* const Class = [] {
		// No constructor function is passed, so GetDefaultObject makes nothing for this class.
		UClass* Made = new UClass(TEXT("UObject"), nullptr, nullptr);
		return Made;
	}();
	return Class;
}

void UObject::StaticRegisterReflection(FClassBuilder&)
{
}

#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "UObject/UObjectArray.h"

class UWorld;
class UClass;

// The base of every engine object: a class, an outer, a name and flags. Objects are made with
// NewObject and freed only by garbage collection, after they have been marked as garbage (or
// their outer has been collected).
class UObject
{
public:
	using ThisClass = UObject;
	static UClass* StaticClass();
	static void StaticRegisterReflection(class FClassBuilder& Class);

	UObject();
	virtual ~UObject();
	UObject(const UObject&) = delete;
	UObject& operator=(const UObject&) = delete;

	UClass* GetClass() const { return Class; }
	UObject* GetOuter() const;
	FName GetFName() const { return Name; }
	FString GetName() const { return Name.ToString(); }
	// Outer names joined by ".", the outermost first.
	FString GetPathName() const;
	uint32 GetUniqueID() const { return static_cast<uint32>(InternalIndex); }
	int32 GetInternalIndex() const { return InternalIndex; }

	bool IsA(const UClass* SomeBase) const;
	template <typename T>
	bool IsA() const
	{
		return IsA(T::StaticClass());
	}

	EObjectFlags GetFlags() const { return Flags; }
	bool HasAnyFlags(EObjectFlags Mask) const { return (Flags & Mask) != RF_NoFlags; }
	void SetFlags(EObjectFlags Mask) { Flags = Flags | Mask; }
	void ClearFlags(EObjectFlags Mask) { Flags = Flags & ~Mask; }

	// Flags the object for collection: IsValid turns false at once; memory is freed by the next
	// collection, together with every object inside it.
	void MarkAsGarbage();
	bool IsGarbage() const { return FUObjectArray::Get().GetSlot(InternalIndex).bGarbage; }
	bool IsPendingKill() const { return IsGarbage(); }
	void AddToRoot();
	void RemoveFromRoot();
	bool IsRooted() const;

	template <typename T>
	T* GetTypedOuter() const
	{
		for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter())
		{
			if (Outer->IsA(T::StaticClass()))
			{
				return static_cast<T*>(Outer);
			}
		}
		return nullptr;
	}
	// True when Outer is somewhere in this object's outer chain.
	bool IsIn(const UObject* SomeOuter) const;

	// Makes a component or other part owned by this object; call it from a constructor.
	template <typename T>
	T* CreateDefaultSubobject(FName SubobjectName, bool bTransient = false);

	// The world this object lives in, through its outers; null outside a world.
	virtual UWorld* GetWorld() const;

	// After construction, once the object is fully made.
	virtual void PostInitProperties() {}
	// After properties were read from a file.
	virtual void PostLoad() {}
	// Just before the object is freed; every object of the collection is still readable.
	virtual void BeginDestroy() {}

private:
	friend class FUObjectArray;
	friend UObject* StaticConstructObject(UClass*, UObject*, FName, EObjectFlags);

	UClass* Class = nullptr;
	UObject* Outer = nullptr;
	FName Name;
	EObjectFlags Flags = RF_NoFlags;
	int32 InternalIndex = INDEX_NONE;
};

// Non-null and not marked as garbage. (A collected object must not be passed: keep object or
// weak pointers, which read null once their object is collected.)
inline bool IsValid(const UObject* Object)
{
	return Object && Object->GetInternalIndex() != INDEX_NONE && !FUObjectArray::Get().GetSlot(Object->GetInternalIndex()).bGarbage;
}

template <typename T>
class TObjectPtr;

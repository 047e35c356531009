#pragma once

#include "CoreMinimal.h"

#include <vector>

class UObject;

// Every live object by index. A slot's serial number changes when its object is freed, so weak
// and object pointers (which keep index and serial) read null once their object is gone.
class FUObjectArray
{
public:
	struct FSlot
	{
		UObject* Object = nullptr;
		int32 Serial = 1;
		bool bGarbage = false;
		bool bRooted = false;
	};

	static FUObjectArray& Get()
	{
		// Never destroyed: objects still alive at exit stay reachable, and nothing frees them
		// after the statics they use are gone.
		static FUObjectArray* const Array = new FUObjectArray();
		return *Array;
	}

	int32 Allocate(UObject* Object);
	void Free(int32 Index);

	// The object at Index if the slot still holds the object that had Serial.
	UObject* Resolve(int32 Index, int32 Serial) const
	{
		if (Index < 0 || static_cast<size_t>(Index) >= Slots.size())
		{
			return nullptr;
		}
		const FSlot& Slot = Slots[static_cast<size_t>(Index)];
		return Slot.Serial == Serial ? Slot.Object : nullptr;
	}
	int32 GetSerial(int32 Index) const { return IsValidIndex(Index) ? Slots[static_cast<size_t>(Index)].Serial : 0; }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && static_cast<size_t>(Index) < Slots.size(); }
	FSlot& GetSlot(int32 Index) { return Slots[static_cast<size_t>(Index)]; }
	const FSlot& GetSlot(int32 Index) const { return Slots[static_cast<size_t>(Index)]; }
	int32 GetSlotCount() const { return static_cast<int32>(Slots.size()); }
	int32 GetObjectCount() const { return LiveCount; }

private:
	std::vector<FSlot> Slots;
	std::vector<int32> FreeIndices;
	int32 LiveCount = 0;
};

// Frees every object marked as garbage and every object whose outer chain reaches one. Returns
// the number freed. Call only between frames: raw pointers to the freed objects dangle after it.
int32 CollectGarbage();

// Runs at the start of every CollectGarbage, before it decides what goes: a module marks as garbage
// what it has let go of since (widgets removed from their panels, for one). Not run at shutdown.
void AddPreGarbageCollectCallback(TFunction<void()> Callback);

// Frees every object, rooted ones included (process shutdown).
void ShutdownObjects();

#include "UObject/UObjectArray.h"

#include "UObject/Object.h"

#include <vector>

int32 FUObjectArray::Allocate(UObject* Object)
{
	int32 Index;
	if (!FreeIndices.empty())
	{
		Index = FreeIndices.back();
		FreeIndices.pop_back();
	}
	else
	{
		Index = static_cast<int32>(Slots.size());
		Slots.emplace_back();
	}
	FSlot& Slot = Slots[static_cast<size_t>(Index)];
	Slot.Object = Object;
	Slot.bGarbage = false;
	Slot.bRooted = false;
	++LiveCount;
	return Index;
}

void FUObjectArray::Free(int32 Index)
{
	FSlot& Slot = Slots[static_cast<size_t>(Index)];
	if (!Slot.Object)
	{
		return;
	}
	Slot.Object = nullptr;
	Slot.bGarbage = false;
	Slot.bRooted = false;
	// A new serial makes every pointer still holding the old one read null.
	++Slot.Serial;
	FreeIndices.push_back(Index);
	--LiveCount;
}

namespace
{
enum class EVerdict : uint8
{
	Unknown,
	Keep,
	Free,
	Visiting,
};

int32 FreeObjects(bool bEverything)
{
	FUObjectArray& Array = FUObjectArray::Get();
	const int32 Count = Array.GetSlotCount();
	std::vector<EVerdict> Verdicts(static_cast<size_t>(Count), EVerdict::Unknown);

	// An object goes when it is garbage or anything in its outer chain goes.
	auto Decide = [&](int32 Start) {
		std::vector<int32> Chain;
		int32 Index = Start;
		EVerdict Result = EVerdict::Keep;
		while (true)
		{
			const FUObjectArray::FSlot& Slot = Array.GetSlot(Index);
			if (Verdicts[static_cast<size_t>(Index)] == EVerdict::Keep || Verdicts[static_cast<size_t>(Index)] == EVerdict::Free)
			{
				Result = Verdicts[static_cast<size_t>(Index)];
				break;
			}
			if (bEverything || Slot.bGarbage)
			{
				Result = EVerdict::Free;
				Chain.push_back(Index);
				break;
			}
			Chain.push_back(Index);
			const UObject* Outer = Slot.Object->GetOuter();
			if (!Outer)
			{
				Result = EVerdict::Keep;
				break;
			}
			Index = Outer->GetInternalIndex();
		}
		for (const int32 Member : Chain)
		{
			Verdicts[static_cast<size_t>(Member)] = Result;
		}
	};

	std::vector<UObject*> Doomed;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		if (!Array.GetSlot(Index).Object)
		{
			continue;
		}
		if (Verdicts[static_cast<size_t>(Index)] == EVerdict::Unknown)
		{
			Decide(Index);
		}
		if (Verdicts[static_cast<size_t>(Index)] == EVerdict::Free)
		{
			Doomed.push_back(Array.GetSlot(Index).Object);
		}
	}

	// Every doomed object still sees the others while it tears down; then all are unlinked at
	// once, so no pointer resolves to one of them; then the memory goes.
	for (UObject* Object : Doomed)
	{
		Object->BeginDestroy();
	}
	for (UObject* Object : Doomed)
	{
		Array.Free(Object->GetInternalIndex());
	}
	for (UObject* Object : Doomed)
	{
		delete Object;
	}
	return static_cast<int32>(Doomed.size());
}
} // namespace

namespace
{
TArray<TFunction<void()>>& PreCollectCallbacks()
{
	static TArray<TFunction<void()>>* const Callbacks = new TArray<TFunction<void()>>();
	return *Callbacks;
}
} // namespace

void AddPreGarbageCollectCallback(TFunction<void()> Callback)
{
	if (Callback)
	{
		PreCollectCallbacks().Add(std::move(Callback));
	}
}

int32 CollectGarbage()
{
	for (const TFunction<void()>& Callback : PreCollectCallbacks())
	{
		Callback();
	}
	return FreeObjects(false);
}

void ShutdownObjects()
{
	FreeObjects(true);
}

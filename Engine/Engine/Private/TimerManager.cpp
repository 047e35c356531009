/*
 * Keeps timers in reusable slots and fires them from Tick in order of expiry. A handle pairs a
 * slot index with a serial, and FindTimer turns away handles whose slot has been freed or reused.
 * New timers go straight into the active queue, except while Tick is running, when they wait in a
 * pending list that Tick arms after its loop. Callbacks may add or clear timers, so Tick looks its
 * record up again after each one.
 */
#include "TimerManager.h"

#include <algorithm>
#include <string>
#include <utility>

namespace
{
// Shared by every manager, so a handle from one manager never names a timer of another.
uint64 NextTimerSerial = 0;
} // namespace

FString FTimerHandle::ToString() const
{
	if (!IsValid())
	{
		return FString(TEXT("Invalid"));
	}
	return FString::FromUTF8(std::to_string(GetIndex()) + ":" + std::to_string(GetSerial()));
}

FTimerManager::FTimerData* FTimerManager::FindTimer(FTimerHandle Handle)
{
	return const_cast<FTimerData*>(static_cast<const FTimerManager*>(this)->FindTimer(Handle));
}

const FTimerManager::FTimerData* FTimerManager::FindTimer(FTimerHandle Handle) const
{
	if (!Handle.IsValid())
	{
		return nullptr;
	}
	const int32 Index = Handle.GetIndex();
	if (Index < 0 || static_cast<size_t>(Index) >= Slots.size())
	{
		return nullptr;
	}
	const FSlot& Slot = Slots[static_cast<size_t>(Index)];
	// The serial tells apart successive users of one slot: once slot 3 is freed and reused, the
	// old handle 3:7 no longer matches the new serial 9.
	return Slot.bUsed && Slot.Serial == Handle.GetSerial() ? &Slot.Data : nullptr;
}

FTimerHandle FTimerManager::AddTimer(FTimerDelegate&& Delegate, float Rate, bool bLoop, double Delay)
{
	int32 Index;
	if (!FreeSlots.empty())
	{
		Index = FreeSlots.back();
		FreeSlots.pop_back();
	}
	else
	{
		Index = static_cast<int32>(Slots.size());
		// The index has to fit into the bits the handle reserves for it.
		check(static_cast<uint64>(Index) <= FTimerHandle::IndexMask);
		Slots.emplace_back();
	}

	FSlot& Slot = Slots[static_cast<size_t>(Index)];
	Slot.bUsed = true;
	// Incremented before use, so the first serial is 1 and no timer gets 0.
	Slot.Serial = ++NextTimerSerial;
	FTimerHandle Handle;
	Handle.Set(Index, Slot.Serial);

	FTimerData& Timer = Slot.Data;
	Timer.Delegate = std::move(Delegate);
	Timer.Rate = Rate;
	Timer.bLoop = bLoop;
	// Tick advances InternalTime before it runs callbacks, so a delay set inside one counts from
	// the new time of that tick.
	Timer.ExpireTime = InternalTime + Delay;
	Timer.Period = Delay;
	++NumTimers;

	if (bTicking)
	{
		Timer.Status = ETimerStatus::Pending;
		PendingTimers.push_back(Handle);
	}
	else
	{
		Arm(Handle, Timer);
	}
	return Handle;
}

// The timer must not be queued already. RemoveTimer rebuilds this key from ExpireTime and Order to
// erase it, so neither may change while the timer is active.
void FTimerManager::Arm(FTimerHandle Handle, FTimerData& Timer)
{
	Timer.Status = ETimerStatus::Active;
	Timer.Order = NextOrder++;
	ActiveTimers.insert(FQueueKey{Timer.ExpireTime, Timer.Order, Handle});
}

void FTimerManager::RemoveTimer(FTimerHandle Handle)
{
	FTimerData* Timer = FindTimer(Handle);
	if (!Timer)
	{
		return;
	}
	// Only active timers have a queue entry; Tick has already taken out the one that is executing.
	if (Timer->Status == ETimerStatus::Active)
	{
		ActiveTimers.erase(FQueueKey{Timer->ExpireTime, Timer->Order, Handle});
	}
	// A pending entry stays in PendingTimers; it no longer resolves once the slot is freed.
	const int32 Index = Handle.GetIndex();
	FSlot& Slot = Slots[static_cast<size_t>(Index)];
	Slot.bUsed = false;
	// Resetting the record also drops the delegate, and with it whatever the callable captured.
	Slot.Data = FTimerData();
	FreeSlots.push_back(Index);
	--NumTimers;
}

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, FTimerDelegate Delegate, float Rate, bool bLoop, float FirstDelay)
{
	// The old timer goes first, even if the new one is then refused, so a rate of 0 or an unbound
	// delegate acts as a plain clear.
	RemoveTimer(InOutHandle);
	InOutHandle.Invalidate();
	if (Rate <= 0.f || !Delegate.IsBound())
	{
		return;
	}
	// A negative FirstDelay means one full Rate, and 0 means due at once. A loop with Rate 2 and
	// FirstDelay 0.5, set at time 0, is due at 0.5, 2.5 and 4.5.
	const double Delay = FirstDelay >= 0.f ? FirstDelay : Rate;
	InOutHandle = AddTimer(std::move(Delegate), Rate, bLoop, Delay);
}

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, TFunction<void()> Callback, float Rate, bool bLoop, float FirstDelay)
{
	SetTimer(InOutHandle, FTimerDelegate::CreateLambda(std::move(Callback)), Rate, bLoop, FirstDelay);
}

FTimerHandle FTimerManager::SetTimerForNextTick(FTimerDelegate Delegate)
{
	if (!Delegate.IsBound())
	{
		return FTimerHandle();
	}
	// Due at once: a Tick always reaches it, but one already running holds it as pending.
	return AddTimer(std::move(Delegate), 0.f, false, 0.0);
}

FTimerHandle FTimerManager::SetTimerForNextTick(TFunction<void()> Callback)
{
	return SetTimerForNextTick(FTimerDelegate::CreateLambda(std::move(Callback)));
}

void FTimerManager::ClearTimer(FTimerHandle& InOutHandle)
{
	RemoveTimer(InOutHandle);
	InOutHandle.Invalidate();
}

void FTimerManager::ClearAllTimersForObject(const void* Object)
{
	if (!Object)
	{
		return;
	}
	// Removal frees slots without shrinking the array, so walking by index stays valid.
	for (size_t Index = 0; Index < Slots.size(); ++Index)
	{
		const FSlot& Slot = Slots[Index];
		if (Slot.bUsed && Slot.Data.Delegate.IsBoundToObject(Object))
		{
			FTimerHandle Handle;
			Handle.Set(static_cast<int32>(Index), Slot.Serial);
			RemoveTimer(Handle);
		}
	}
}

void FTimerManager::ClearAllTimers()
{
	for (size_t Index = 0; Index < Slots.size(); ++Index)
	{
		if (Slots[Index].bUsed)
		{
			FTimerHandle Handle;
			Handle.Set(static_cast<int32>(Index), Slots[Index].Serial);
			RemoveTimer(Handle);
		}
	}
}

bool FTimerManager::IsTimerActive(FTimerHandle Handle) const
{
	// True for pending and executing timers too, not just for those with Active status.
	return FindTimer(Handle) != nullptr;
}

bool FTimerManager::IsTimerPending(FTimerHandle Handle) const
{
	const FTimerData* Timer = FindTimer(Handle);
	return Timer && Timer->Status == ETimerStatus::Pending;
}

bool FTimerManager::TimerExists(FTimerHandle Handle) const
{
	return FindTimer(Handle) != nullptr;
}

float FTimerManager::GetTimerRate(FTimerHandle Handle) const
{
	const FTimerData* Timer = FindTimer(Handle);
	return Timer ? Timer->Rate : -1.f;
}

float FTimerManager::GetTimerElapsed(FTimerHandle Handle) const
{
	const FTimerData* Timer = FindTimer(Handle);
	if (!Timer)
	{
		return -1.f;
	}
	const double Remaining = std::max(Timer->ExpireTime - InternalTime, 0.0);
	// With a period of 2 and 0.5 remaining, 1.5 has elapsed. Period is the first delay until a
	// loop first fires, and Rate from then on.
	return static_cast<float>(std::max(Timer->Period - Remaining, 0.0));
}

float FTimerManager::GetTimerRemaining(FTimerHandle Handle) const
{
	const FTimerData* Timer = FindTimer(Handle);
	if (!Timer)
	{
		return -1.f;
	}
	return static_cast<float>(std::max(Timer->ExpireTime - InternalTime, 0.0));
}

void FTimerManager::Tick(float DeltaTime)
{
	// A call from inside a callback does nothing and does not advance time.
	if (bTicking)
	{
		return;
	}
	InternalTime += std::max(DeltaTime, 0.f);
	bTicking = true;

	while (!ActiveTimers.empty())
	{
		const FQueueKey Top = *ActiveTimers.begin();
		if (Top.ExpireTime > InternalTime)
		{
			break;
		}
		ActiveTimers.erase(ActiveTimers.begin());

		FTimerData* Timer = FindTimer(Top.Handle);
		if (!Timer)
		{
			continue;
		}
		Timer->Status = ETimerStatus::Executing;
		if (!Timer->Delegate.IsBound())
		{
			RemoveTimer(Top.Handle);
			continue;
		}
		if (Timer->bLoop)
		{
			// Whole rates from the old expiry: a late loop catches up without drifting.
			Timer->ExpireTime += Timer->Rate;
			Timer->Period = Timer->Rate;
		}

		// The callback may clear or replace this timer (freeing its record) or add timers (moving
		// the records); the copy keeps the callable alive and the record is looked up again.
		const FTimerDelegate Callback = Timer->Delegate;
		Callback.Execute();

		Timer = FindTimer(Top.Handle);
		// A timer cleared or set again by its own callback no longer resolves through the old
		// handle, so it must not be armed or removed here.
		if (!Timer || Timer->Status != ETimerStatus::Executing)
		{
			continue;
		}
		if (Timer->bLoop && Timer->Delegate.IsBound())
		{
			// The new expiry may already be due, and the loop then fires it again. With Rate 1
			// from time 0, a single tick of 3.5 fires at 1, 2 and 3 and leaves 4 queued.
			Arm(Top.Handle, *Timer);
		}
		else
		{
			RemoveTimer(Top.Handle);
		}
	}

	bTicking = false;

	std::vector<FTimerHandle> Started;
	// Armed only now, so a callback that keeps asking for the next tick cannot keep the loop above
	// running. Handles cleared in the meantime fail the lookup and are skipped.
	Started.swap(PendingTimers);
	for (const FTimerHandle& Handle : Started)
	{
		FTimerData* Timer = FindTimer(Handle);
		if (Timer && Timer->Status == ETimerStatus::Pending)
		{
			Arm(Handle, *Timer);
		}
	}
}

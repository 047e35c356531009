#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

#include <set>
#include <vector>

// Names one timer of a timer manager. Invalid by default. Every timer gets a new serial, so a
// handle kept after its timer ended never matches a later timer.
class FTimerHandle
{
public:
	FTimerHandle() = default;

	bool IsValid() const { return Handle != 0; }
	void Invalidate() { Handle = 0; }

	bool operator==(const FTimerHandle& Other) const { return Handle == Other.Handle; }

	FString ToString() const;
	friend uint32 GetTypeHash(const FTimerHandle& Value) { return GetTypeHash(Value.Handle); }

private:
	friend class FTimerManager;

	static constexpr uint32 IndexBits = 24;
	static constexpr uint64 IndexMask = (uint64(1) << IndexBits) - 1;

	int32 GetIndex() const { return static_cast<int32>(Handle & IndexMask); }
	uint64 GetSerial() const { return Handle >> IndexBits; }
	void Set(int32 Index, uint64 Serial) { Handle = (Serial << IndexBits) | static_cast<uint64>(Index); }

	uint64 Handle = 0;
};

// Calls delegates after a delay, once or in a loop, on the manager's own clock: the sum of the
// deltas given to Tick. Due timers fire in order of expiry (earliest first; equal times in the
// order they were armed), and only inside Tick.
//
// Timers set while Tick runs (from a callback) are pending: they count their delay from this
// tick's clock and cannot fire before the next Tick. A timer may clear or re-set itself from its
// own callback; it is then not re-armed. A looping timer late by several rates fires that many
// times in one Tick; its expiry moves on by whole rates, so it never drifts. A timer bound to an
// object that is gone is dropped without a call.
class FTimerManager
{
public:
	FTimerManager() = default;
	FTimerManager(const FTimerManager&) = delete;
	FTimerManager& operator=(const FTimerManager&) = delete;

	// Calls Delegate after FirstDelay seconds (one Rate when FirstDelay < 0), then every Rate when
	// bLoop. A timer still active on InOutHandle is replaced. Rate <= 0 or an unbound delegate
	// clears that timer and invalidates the handle instead.
	void SetTimer(FTimerHandle& InOutHandle, FTimerDelegate Delegate, float Rate, bool bLoop = false, float FirstDelay = -1.f);
	// Calls Object->Method, holding the object weakly.
	template <typename UserClass>
		requires(!std::is_const_v<UserClass>)
	void SetTimer(FTimerHandle& InOutHandle, UserClass* Object, typename FTimerDelegate::template TMethodPtr<UserClass> Method, float Rate,
		bool bLoop = false, float FirstDelay = -1.f)
	{
		SetTimer(InOutHandle, FTimerDelegate::CreateUObject(Object, Method), Rate, bLoop, FirstDelay);
	}
	template <typename UserClass>
	void SetTimer(FTimerHandle& InOutHandle, UserClass* Object, typename FTimerDelegate::template TConstMethodPtr<UserClass> Method, float Rate,
		bool bLoop = false, float FirstDelay = -1.f)
	{
		SetTimer(InOutHandle, FTimerDelegate::CreateUObject(Object, Method), Rate, bLoop, FirstDelay);
	}
	void SetTimer(FTimerHandle& InOutHandle, TFunction<void()> Callback, float Rate, bool bLoop = false, float FirstDelay = -1.f);

	// Calls once, in the next Tick (the one after this, when set from inside a Tick).
	FTimerHandle SetTimerForNextTick(FTimerDelegate Delegate);
	template <typename UserClass>
		requires(!std::is_const_v<UserClass>)
	FTimerHandle SetTimerForNextTick(UserClass* Object, typename FTimerDelegate::template TMethodPtr<UserClass> Method)
	{
		return SetTimerForNextTick(FTimerDelegate::CreateUObject(Object, Method));
	}
	template <typename UserClass>
	FTimerHandle SetTimerForNextTick(UserClass* Object, typename FTimerDelegate::template TConstMethodPtr<UserClass> Method)
	{
		return SetTimerForNextTick(FTimerDelegate::CreateUObject(Object, Method));
	}
	FTimerHandle SetTimerForNextTick(TFunction<void()> Callback);

	// Clears the timer if the manager knows it, then invalidates the handle.
	void ClearTimer(FTimerHandle& InOutHandle);
	// Clears every timer whose delegate is bound to Object.
	void ClearAllTimersForObject(const void* Object);
	void ClearAllTimers();

	// The manager knows the timer: pending, waiting or running its callback. Timers cannot be
	// paused, so this is the same as TimerExists.
	bool IsTimerActive(FTimerHandle Handle) const;
	// Set during the current Tick and not started yet.
	bool IsTimerPending(FTimerHandle Handle) const;
	bool TimerExists(FTimerHandle Handle) const;
	// -1 when the manager does not know the timer.
	float GetTimerRate(FTimerHandle Handle) const;
	// Time since the current period started, and time left until the next call (0 when due or
	// running its last call). -1 when unknown.
	float GetTimerElapsed(FTimerHandle Handle) const;
	float GetTimerRemaining(FTimerHandle Handle) const;
	int32 GetNumTimers() const { return NumTimers; }

	// Advances the clock by DeltaTime (negative counts as 0) and fires every due timer.
	// A Tick from inside a callback does nothing.
	void Tick(float DeltaTime);
	// The clock: the sum of every delta given to Tick.
	double GetTime() const { return InternalTime; }
	bool IsTicking() const { return bTicking; }

private:
	enum class ETimerStatus : uint8
	{
		Pending,
		Active,
		Executing,
	};

	struct FTimerData
	{
		FTimerDelegate Delegate;
		float Rate = 0.f;
		bool bLoop = false;
		ETimerStatus Status = ETimerStatus::Active;
		double ExpireTime = 0.0;
		// Length of the period that ends at ExpireTime.
		double Period = 0.0;
		// Arming order, to break ties between equal expiry times.
		uint64 Order = 0;
	};

	struct FSlot
	{
		FTimerData Data;
		uint64 Serial = 0;
		bool bUsed = false;
	};

	struct FQueueKey
	{
		double ExpireTime;
		uint64 Order;
		FTimerHandle Handle;
		bool operator<(const FQueueKey& Other) const
		{
			return ExpireTime != Other.ExpireTime ? ExpireTime < Other.ExpireTime : Order < Other.Order;
		}
	};

	FTimerData* FindTimer(FTimerHandle Handle);
	const FTimerData* FindTimer(FTimerHandle Handle) const;
	FTimerHandle AddTimer(FTimerDelegate&& Delegate, float Rate, bool bLoop, double Delay);
	void RemoveTimer(FTimerHandle Handle);
	void Arm(FTimerHandle Handle, FTimerData& Timer);

	std::vector<FSlot> Slots;
	std::vector<int32> FreeSlots;
	std::set<FQueueKey> ActiveTimers;
	std::vector<FTimerHandle> PendingTimers;
	double InternalTime = 0.0;
	uint64 NextOrder = 0;
	int32 NumTimers = 0;
	bool bTicking = false;
};

/*
 * Checks when FTimerManager fires, in which order, and what becomes of a timer and its handle
 * afterwards. Tests set timers whose callbacks log a name with the running tick or count calls,
 * then step the clock by chosen deltas and compare the results. Long deltas are used on purpose,
 * since a single tick may cover several due times and must still respect their order. Other tests
 * change timers from inside a running callback, or destroy the object a timer is bound to. Targets
 * are held weakly, because some are collected before the fixture is torn down.
 */
#include "TimerManager.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace
{
// One frame at 60 Hz. A delay of 0.11 s is 6.6 frames, so it fires on the 7th.
constexpr float Frame60 = 1.f / 60.f;

// A target for timers bound to an object's method; the count shows whether the method really ran
// on it.
class UTimerTestTarget : public UObject
{
	DECLARE_CLASS(UTimerTestTarget, UObject)
public:
	int32 Fired = 0;
	void OnTimer() { ++Fired; }
};

class TimerManagerTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		for (const TWeakObjectPtr<UTimerTestTarget>& Target : Targets)
		{
			// A test may have marked or collected its target already, and a raw pointer kept here
			// would then dangle.
			if (Target.IsValid())
			{
				Target->MarkAsGarbage();
			}
		}
		CollectGarbage();
	}

	UTimerTestTarget* MakeTarget()
	{
		UTimerTestTarget* Target = NewObject<UTimerTestTarget>();
		Targets.push_back(Target);
		return Target;
	}

	// A callback that logs Name with the tick it runs in.
	TFunction<void()> Logger(const std::string& Name)
	{
		// TickCount is read when the timer fires, not when it is set, while Name is captured by
		// value and outlives the caller's string.
		return [this, Name] { Log.push_back(Name + "@" + std::to_string(TickCount)); };
	}
	void Tick(float DeltaTime)
	{
		// Counted before the manager runs, so a callback in the first tick logs "@1".
		++TickCount;
		Manager.Tick(DeltaTime);
	}

	FTimerManager Manager;
	std::vector<std::string> Log;
	int32 TickCount = 0;
	std::vector<TWeakObjectPtr<UTimerTestTarget>> Targets;
};
} // namespace

IMPLEMENT_CLASS(UTimerTestTarget)
{
}

TEST_F(TimerManagerTest, FiresOnFrameBoundariesAt60Hz)
{
	struct FCase
	{
		float Rate;
		bool bLoop;
		float FirstDelay;
		std::vector<int32> FiringTicks; // within the first 30 ticks
	};
	// A first delay of -1 means the rate is used instead. Looping due times build on the previous
	// due time, not on the frame that fired: with rate 0.105 and first delay 0 they are 0, 0.105,
	// 0.21, 0.315 and 0.42 s. In frames that is 0, 6.3, 12.6, 18.9 and 25.2, hence ticks 1, 7, 13,
	// 19 and 26.
	const FCase Cases[] = {
		{0.11f, false, -1.f, {7}},			   // 0.11 s cooldown: the 7th frame, about 0.117 s
		{0.19f, true, -1.f, {12, 23}},		   // the first call comes one rate after the start
		{0.105f, true, 0.f, {1, 7, 13, 19, 26}}, // first delay 0: the very next tick
		{0.5f, false, 0.31f, {19}},
	};
	for (const FCase& Case : Cases)
	{
		// A manager for each case starts the clock at zero with no timers left from the case
		// before.
		FTimerManager Timers;
		std::vector<int32> Ticks;
		int32 Frame = 0;
		FTimerHandle Handle;
		Timers.SetTimer(Handle, [&] { Ticks.push_back(Frame); }, Case.Rate, Case.bLoop, Case.FirstDelay);
		EXPECT_FLOAT_EQ(Timers.GetTimerRate(Handle), Case.Rate);
		// The callback captures Frame by reference, so the loop variable itself is the tick number
		// it records.
		for (Frame = 1; Frame <= 30; ++Frame)
		{
			Timers.Tick(Frame60);
		}
		EXPECT_EQ(Ticks, Case.FiringTicks) << "rate " << Case.Rate << " first delay " << Case.FirstDelay;
		// A one-shot is gone once it has fired; a loop stays until it is cleared.
		EXPECT_EQ(Timers.TimerExists(Handle), Case.bLoop);
	}
}

TEST_F(TimerManagerTest, FiresInExpiryOrderNotCreationOrder)
{
	FTimerHandle Late, Early, Middle;
	Manager.SetTimer(Late, Logger("Late"), 0.3f);
	Manager.SetTimer(Early, Logger("Early"), 0.1f);
	Manager.SetTimer(Middle, Logger("Middle"), 0.2f);
	Tick(1.f);
	EXPECT_THAT(Log, ElementsAre("Early@1", "Middle@1", "Late@1"));

	// A looping watch timer arms a cooldown at each call; the cooldown ends before the next
	// watch call even when one long frame covers both.
	Log.clear();
	FTimerHandle Watch, Cooldown;
	Manager.SetTimer(
		Watch,
		[&]
		{
			Log.push_back("Watch@" + std::to_string(TickCount));
			// At 0.38 the cooldown has already fired, so it is armed again, now due at 0.7 + 0.11
			// = 0.81. At 0.57 it still exists and is left alone, which is why only one
			// "Cooldown@3" is logged.
			if (!Manager.TimerExists(Cooldown))
			{
				Manager.SetTimer(Cooldown, Logger("Cooldown"), 0.11f);
			}
		},
		0.19f, true);
	Tick(0.2f); // from the watch's start: the watch at 0.19, which arms a cooldown due at 0.2 + 0.11
	Tick(0.5f); // to 0.7: the cooldown (0.31), then the watch at 0.38 and 0.57
	EXPECT_THAT(Log, ElementsAre("Watch@2", "Cooldown@3", "Watch@3", "Watch@3"));
}

TEST_F(TimerManagerTest, TimerSetInsideTickWaitsForTheNextTick)
{
	FTimerHandle Outer, Inner, NextTick;
	Manager.SetTimer(
		Outer,
		[&]
		{
			Log.push_back("Outer@" + std::to_string(TickCount));
			// A first delay of 0 makes Inner due at once, the hardest case for holding it back: it
			// counts as active and has 0 s remaining, yet must stay pending until this tick is
			// over.
			Manager.SetTimer(Inner, Logger("Inner"), 0.05f, false, 0.f);
			NextTick = Manager.SetTimerForNextTick(Logger("NextTick"));
			EXPECT_TRUE(Manager.IsTimerPending(Inner));
			EXPECT_TRUE(Manager.IsTimerActive(Inner));
			EXPECT_FLOAT_EQ(Manager.GetTimerRemaining(Inner), 0.f);
			EXPECT_TRUE(Manager.IsTicking());
		},
		0.1f);
	Tick(1.f);
	EXPECT_THAT(Log, ElementsAre("Outer@1")) << "nothing set during the tick fires in it, even when due";
	EXPECT_FALSE(Manager.IsTimerPending(Inner));
	// No time needs to pass: a zero delta still takes in the pending timers and fires those that
	// are due.
	Tick(0.f);
	EXPECT_THAT(Log, ElementsAre("Outer@1", "Inner@2", "NextTick@2"));
	EXPECT_FALSE(Manager.TimerExists(NextTick));
}

TEST_F(TimerManagerTest, NextTickTimersRunOnceInTheFollowingTick)
{
	UTimerTestTarget* Target = MakeTarget();
	const FTimerHandle Method = Manager.SetTimerForNextTick(Target, &UTimerTestTarget::OnTimer);
	Manager.SetTimerForNextTick(Logger("Function"));
	Manager.SetTimerForNextTick(FTimerDelegate::CreateLambda(Logger("Delegate")));
	EXPECT_TRUE(Method.IsValid());
	// An unbound delegate has nothing to call, so no timer is made and the returned handle is
	// invalid.
	EXPECT_FALSE(Manager.SetTimerForNextTick(FTimerDelegate()).IsValid());
	EXPECT_FLOAT_EQ(Manager.GetTimerRate(Method), 0.f);

	Tick(0.f);
	// The second tick would show any next-tick timer that ran twice.
	Tick(Frame60);
	EXPECT_EQ(Target->Fired, 1);
	EXPECT_THAT(Log, ElementsAre("Function@1", "Delegate@1"));
	EXPECT_EQ(Manager.GetNumTimers(), 0);
}

TEST_F(TimerManagerTest, ResettingTheRunningTimerFromItsCallbackReplacesIt)
{
	FTimerHandle Move;
	FTimerHandle FirstHandle;
	int32 Calls = 0;
	TFunction<void()> OnMove;
	// OnMove is declared first and assigned afterwards so that the lambda can pass itself to
	// SetTimer.
	OnMove = [&]
	{
		++Calls;
		Log.push_back("Move@" + std::to_string(TickCount));
		if (Calls < 3)
		{
			Manager.SetTimer(Move, OnMove, 0.11f);
		}
	};
	Manager.SetTimer(Move, OnMove, 0.11f, true);
	FirstHandle = Move;
	Tick(1.f); // the loop would catch up nine times, but its callback replaced it with a one-shot
	EXPECT_THAT(Log, ElementsAre("Move@1"));
	EXPECT_FALSE(Manager.TimerExists(FirstHandle)) << "the old timer is not re-armed";
	EXPECT_TRUE(Manager.TimerExists(Move));
	EXPECT_FALSE(Move == FirstHandle);
	EXPECT_EQ(Manager.GetNumTimers(), 1);

	// The one-shot was set at clock 1.0 and is due at 1.11. This tick reaches 1.1 and fires
	// nothing, the next reaches 1.12 and sets a new one for 1.23, and the third reaches 1.32. That
	// is the third call, which sets no more, so the last tick is silent.
	Tick(0.1f);
	Tick(0.02f);
	Tick(0.2f);
	Tick(1.f);
	EXPECT_THAT(Log, ElementsAre("Move@1", "Move@3", "Move@4"));
	EXPECT_FALSE(Manager.TimerExists(Move));
}

TEST_F(TimerManagerTest, ClearingALoopingTimerFromItsCallbackStopsIt)
{
	for (const bool bClearAll : {false, true})
	{
		FTimerManager Timers;
		UTimerTestTarget* Target = MakeTarget();
		FTimerHandle Watch;
		FTimerHandle Extras[16];
		int32 Calls = 0;
		int32 CallsAfterClear = 0;
		// The weak lambda ties the callable to Target, which is what lets ClearAllTimersForObject
		// find a timer that calls no method of the object.
		Timers.SetTimer(
			Watch,
			FTimerDelegate::CreateWeakLambda(Target,
				[&]
				{
					if (++Calls == 2)
					{
						bClearAll ? Timers.ClearAllTimersForObject(Target) : Timers.ClearTimer(Watch);
						// Still running with its own timer gone: the captures must live on, and
						// the manager's storage may grow under the running timer (a sanitizer
						// build catches a stale record or callable here).
						for (FTimerHandle& Extra : Extras)
						{
							Timers.SetTimer(Extra, [] {}, 5.f);
						}
						++CallsAfterClear;
					}
				}),
			0.1f, true);
		Timers.Tick(1.05f); // ten calls due; the second one clears the timer
		EXPECT_EQ(Calls, 2) << (bClearAll ? "ClearAllTimersForObject" : "ClearTimer");
		EXPECT_EQ(CallsAfterClear, 1);
		Timers.Tick(1.f);
		EXPECT_EQ(Calls, 2);
		EXPECT_FALSE(Timers.TimerExists(Watch));
		// Only the extras remain: they were set at clock 1.05 with a rate of 5 s, and the clock is
		// now at 2.05.
		EXPECT_EQ(Timers.GetNumTimers(), 16);
	}
}

TEST_F(TimerManagerTest, LateLoopingTimerCatchesUpWithoutDrift)
{
	FTimerHandle Loop;
	Manager.SetTimer(Loop, Logger("Loop"), 0.25f, true);
	Tick(1.1f); // due at 0.25, 0.5, 0.75 and 1.0
	EXPECT_EQ(Log.size(), 4u);
	EXPECT_NEAR(Manager.GetTimerRemaining(Loop), 0.15f, 1e-5f) << "the next call is still at 1.25";
	// Elapsed time counts from the last due time, 1.0, and not from the tick at 1.1 that made the
	// late calls.
	EXPECT_NEAR(Manager.GetTimerElapsed(Loop), 0.1f, 1e-5f);
	Tick(0.15f);
	EXPECT_EQ(Log.size(), 5u);
	// The clock goes from 1.25 to 1.45, short of the sixth call at 1.5.
	Tick(0.2f);
	EXPECT_EQ(Log.size(), 5u);
	EXPECT_NEAR(Manager.GetTime(), 1.45, 1e-6);
}

TEST_F(TimerManagerTest, HandlesGoStaleOnceTheirTimerEnds)
{
	FTimerHandle Once;
	EXPECT_FALSE(Once.IsValid());
	Manager.SetTimer(Once, Logger("Once"), 0.1f);
	// A copy keeps the old value for the stale-handle checks further down.
	const FTimerHandle Kept = Once;
	Tick(0.2f);
	ASSERT_EQ(Log.size(), 1u);
	EXPECT_TRUE(Once.IsValid()) << "the handle keeps its value";
	EXPECT_FALSE(Manager.TimerExists(Once));
	EXPECT_FALSE(Manager.IsTimerActive(Once));
	// -1 is the answer for a handle that names no timer, which keeps it apart from a real 0.
	EXPECT_EQ(Manager.GetTimerRate(Once), -1.f);
	EXPECT_EQ(Manager.GetTimerElapsed(Once), -1.f);
	EXPECT_EQ(Manager.GetTimerRemaining(Once), -1.f);

	// A later timer takes the freed slot; the old handle must not reach it.
	FTimerHandle Later;
	Manager.SetTimer(Later, Logger("Later"), 0.1f);
	FTimerHandle Stale = Kept;
	EXPECT_FALSE(Manager.TimerExists(Stale));
	// ClearTimer resets the handle it is given even when that names no live timer, and must leave
	// Later's timer alone.
	Manager.ClearTimer(Stale);
	EXPECT_FALSE(Stale.IsValid());
	EXPECT_TRUE(Manager.TimerExists(Later));

	// A handle from another manager names nothing here either.
	FTimerManager Other;
	FTimerHandle Foreign;
	Other.SetTimer(Foreign, Logger("Foreign"), 0.1f);
	EXPECT_FALSE(Manager.TimerExists(Foreign));
	Manager.ClearTimer(Foreign);
	EXPECT_FALSE(Foreign.IsValid());
	EXPECT_EQ(Other.GetNumTimers(), 1);
}

TEST_F(TimerManagerTest, SettingAnActiveHandleReplacesAndZeroRateClears)
{
	FTimerHandle Handle;
	Manager.SetTimer(Handle, Logger("First"), 0.5f);
	Manager.SetTimer(Handle, Logger("Second"), 0.2f);
	EXPECT_EQ(Manager.GetNumTimers(), 1);
	// The tick passes both 0.5 and 0.2, so the replaced timer would show in the log if it were
	// still there.
	Tick(1.f);
	EXPECT_THAT(Log, ElementsAre("Second@1"));

	for (const float Rate : {0.f, -1.f})
	{
		Manager.SetTimer(Handle, Logger("Cleared"), 0.2f, true);
		// Handle is about to be reset, so the old timer can only be looked up through this copy.
		const FTimerHandle Before = Handle;
		Manager.SetTimer(Handle, Logger("Zero"), Rate, true);
		EXPECT_FALSE(Handle.IsValid());
		EXPECT_FALSE(Manager.TimerExists(Before));
	}
	Manager.SetTimer(Handle, FTimerDelegate(), 0.2f);
	EXPECT_FALSE(Handle.IsValid()) << "an unbound delegate sets nothing";
	Tick(1.f);
	EXPECT_THAT(Log, ElementsAre("Second@1"));
	EXPECT_EQ(Manager.GetNumTimers(), 0);
}

TEST_F(TimerManagerTest, TimerOfAGoneObjectCallsNothing)
{
	UTimerTestTarget* Kept = MakeTarget();
	UTimerTestTarget* Gone = MakeTarget();
	FTimerHandle KeptTimer, GoneTimer, GoneLoop;
	Manager.SetTimer(KeptTimer, Kept, &UTimerTestTarget::OnTimer, 0.1f);
	Manager.SetTimer(GoneTimer, Gone, &UTimerTestTarget::OnTimer, 0.1f);
	Manager.SetTimer(GoneLoop, Gone, &UTimerTestTarget::OnTimer, 0.05f, true);
	Manager.SetTimerForNextTick(Gone, &UTimerTestTarget::OnTimer);

	// Marking alone must stop the calls. The memory stays readable until CollectGarbage, which is
	// why Gone->Fired can still be read below.
	Gone->MarkAsGarbage();
	Tick(0.2f);
	EXPECT_EQ(Kept->Fired, 1);
	EXPECT_EQ(Gone->Fired, 0);
	EXPECT_FALSE(Manager.TimerExists(GoneLoop)) << "dropped when due";
	CollectGarbage();
	Tick(0.2f);
	EXPECT_EQ(Manager.GetNumTimers(), 0);

	FTimerHandle AfterCollection;
	Manager.SetTimer(AfterCollection, Kept, &UTimerTestTarget::OnTimer, 0.1f);
	Kept->MarkAsGarbage();
	// Here the object is freed before its timer falls due, so the manager meets a target that no
	// longer exists. Kept must not be read after this line.
	CollectGarbage();
	Tick(0.2f);
	EXPECT_FALSE(Manager.TimerExists(AfterCollection));
}

TEST_F(TimerManagerTest, ClearAllTimersForObjectKeepsOthers)
{
	UTimerTestTarget* A = MakeTarget();
	UTimerTestTarget* B = MakeTarget();
	FTimerHandle A1, A2, B1, Free;
	Manager.SetTimer(A1, A, &UTimerTestTarget::OnTimer, 0.1f);
	Manager.SetTimer(A2, A, &UTimerTestTarget::OnTimer, 0.2f, true);
	Manager.SetTimer(B1, B, &UTimerTestTarget::OnTimer, 0.1f);
	Manager.SetTimer(Free, Logger("Free"), 0.1f);
	// Timers are matched by the object they are bound to: A loses its one-shot and its loop, while
	// B's timer and the unbound logger stay.
	Manager.ClearAllTimersForObject(A);
	EXPECT_FALSE(Manager.TimerExists(A1));
	EXPECT_FALSE(Manager.TimerExists(A2));
	Tick(0.5f);
	EXPECT_EQ(A->Fired, 0);
	EXPECT_EQ(B->Fired, 1);
	EXPECT_EQ(Log.size(), 1u);
}

TEST_F(TimerManagerTest, ElapsedAndRemainingFollowTheClock)
{
	FTimerHandle Handle;
	// The first delay, 0.25, replaces the rate for the first call only; later calls are 0.5 apart.
	Manager.SetTimer(Handle, Logger("Loop"), 0.5f, true, 0.25f);
	EXPECT_FLOAT_EQ(Manager.GetTimerRemaining(Handle), 0.25f);
	EXPECT_FLOAT_EQ(Manager.GetTimerElapsed(Handle), 0.f);
	Tick(0.125f);
	EXPECT_FLOAT_EQ(Manager.GetTimerRemaining(Handle), 0.125f);
	EXPECT_FLOAT_EQ(Manager.GetTimerElapsed(Handle), 0.125f);
	Tick(0.25f); // fired at 0.25; the next call is at 0.75
	// The clock is at 0.375: 0.75 - 0.375 = 0.375 remains, and 0.125 has passed since the call at
	// 0.25.
	EXPECT_FLOAT_EQ(Manager.GetTimerRemaining(Handle), 0.375f);
	EXPECT_FLOAT_EQ(Manager.GetTimerElapsed(Handle), 0.125f);
	Tick(-1.f);
	EXPECT_DOUBLE_EQ(Manager.GetTime(), 0.375) << "a negative delta does not turn the clock back";
}

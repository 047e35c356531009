/*
 * Checks single-cast, native multicast and dynamic multicast delegates: who is called, in what
 * order, and what happens when an object goes away or the bindings change during a call. Listeners
 * append a line to one shared log, and tests compare that log with the expected sequence. The
 * fixture clears the log before each test and afterwards marks its listeners as garbage and
 * collects them. Marking is the moment that matters for weak bindings; CollectGarbage later frees
 * the memory.
 */
#include "Delegates/Delegate.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace
{
enum class EListenerEvent : uint8
{
	Moved,
	Opened,
	Won,
};

enum class EListenerCue : uint8
{
	Step,
	Rewind,
};

// Shared by listeners and test lambdas, so one sequence shows the order across different
// receivers.
std::vector<std::string> CallLog;

// Receiver with one handler per signature under test. Each handler counts its call and logs its
// Tag with the arguments, such as "A.Resize3/9" for a viewport value of 3 and flags 9.
class UDelegateListener : public UObject
{
	DECLARE_CLASS(UDelegateListener, UObject)
public:
	std::string Tag = "L";
	int32 Calls = 0;
	// Keeps only the address of the array, to compare with the caller's and so detect a copy. It
	// is valid no longer than that array and must not be read through later.
	const TArray<EListenerEvent>* LastEvents = nullptr;

	void HandlePing()
	{
		++Calls;
		CallLog.push_back(Tag + ".Ping");
	}
	void HandleEvents(const TArray<EListenerEvent>& Events)
	{
		++Calls;
		LastEvents = &Events;
		CallLog.push_back(Tag + ".Events" + std::to_string(Events.Num()));
	}
	void HandleCue(EListenerCue Cue)
	{
		++Calls;
		CallLog.push_back(Tag + ".Cue" + std::to_string(static_cast<int>(Cue)));
	}
	void HandleResize(int32* Viewport, uint32 Flags)
	{
		++Calls;
		CallLog.push_back(Tag + ".Resize" + std::to_string(*Viewport) + "/" + std::to_string(Flags));
	}
	// Mixes in Calls, so the result depends on this object's state and not on the argument alone:
	// 4 gives 40 before the first call is counted.
	int32 Scale(int32 Value) { return Value * 10 + Calls; }
	int32 GetCalls() const { return Calls; }
};

// Not a UObject, so nothing can tell a delegate when it is gone; whoever binds it must keep it
// alive while the binding may be called.
struct FRawScaler
{
	int32 Factor = 10;
	int32 Scale(int32 Value) const { return Value * Factor; }
};

DECLARE_DELEGATE_RetVal_OneParam(int32, FScaleDelegate, int32);
DECLARE_DELEGATE_RetVal(int32, FCountDelegate);
DECLARE_MULTICAST_DELEGATE_TwoParams(FResizeEvent, int32*, uint32);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FPingSignature);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FEventsSignature, const TArray<EListenerEvent>&, Events);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FCueSignature, EListenerCue, Cue);

class DelegateTest : public ::testing::Test
{
protected:
	void SetUp() override { CallLog.clear(); }
	// Objects live until they are marked and collected, so listeners would otherwise pile up
	// across tests. The list is weak because a test may already have freed some of them, and a raw
	// pointer would then dangle.
	void TearDown() override
	{
		for (const TWeakObjectPtr<UDelegateListener>& Listener : Listeners)
		{
			if (Listener.IsValid())
			{
				Listener->MarkAsGarbage();
			}
		}
		CollectGarbage();
	}

	UDelegateListener* MakeListener(const char* Tag)
	{
		UDelegateListener* Listener = NewObject<UDelegateListener>();
		Listener->Tag = Tag;
		Listeners.push_back(Listener);
		return Listener;
	}

	std::vector<TWeakObjectPtr<UDelegateListener>> Listeners;
};
} // namespace

IMPLEMENT_CLASS(UDelegateListener)
{
}

// Single-cast delegates

TEST_F(DelegateTest, UObjectBindingCallsNothingOnceTheObjectIsGone)
{
	UDelegateListener* Listener = MakeListener("A");
	FScaleDelegate Scale = FScaleDelegate::CreateUObject(Listener, &UDelegateListener::Scale);
	FSimpleDelegate Ping;
	Ping.BindUObject(Listener, &UDelegateListener::HandlePing);
	const UDelegateListener* ConstListener = Listener;
	FCountDelegate Count = FCountDelegate::CreateUObject(ConstListener, &UDelegateListener::GetCalls);

	ASSERT_TRUE(Scale.IsBound());
	EXPECT_EQ(Scale.Execute(4), 40);
	EXPECT_TRUE(Ping.ExecuteIfBound());
	// The count is 1 because Ping ran once just before; Scale reads Calls but doesn't change it.
	EXPECT_EQ(Count.Execute(), 1);
	EXPECT_EQ(Scale.GetUObject(), Listener);
	EXPECT_TRUE(Ping.IsBoundToObject(Listener));

	// A copy carries the same weak binding, not a hold on the object, so it goes dead together
	// with the original.
	const FSimpleDelegate Copy = Ping;
	Listener->MarkAsGarbage();
	EXPECT_FALSE(Scale.IsBound()) << "garbage is gone for a weak binding";
	EXPECT_FALSE(Ping.ExecuteIfBound());
	EXPECT_FALSE(Copy.ExecuteIfBound());
	EXPECT_EQ(Scale.GetUObject(), nullptr);
	// The bindings are tested in both stages: first while the object is marked but still in
	// memory, then after its slot has been freed.
	CollectGarbage();
	EXPECT_FALSE(Count.IsBound());
	EXPECT_FALSE(Ping.ExecuteIfBound());
	EXPECT_EQ(CallLog, std::vector<std::string>{"A.Ping"});
}

TEST_F(DelegateTest, LambdaWeakLambdaRawAndUnbind)
{
	UDelegateListener* Owner = MakeListener("Owner");
	FRawScaler Unmanaged;
	int32 LambdaCalls = 0;
	int32 WeakCalls = 0;
	FSimpleDelegate Lambda = FSimpleDelegate::CreateLambda([&LambdaCalls] { ++LambdaCalls; });
	FSimpleDelegate Weak = FSimpleDelegate::CreateWeakLambda(Owner, [&WeakCalls] { ++WeakCalls; });
	FScaleDelegate Raw = FScaleDelegate::CreateRaw(&Unmanaged, &FRawScaler::Scale);
	FSimpleDelegate Empty;
	// Wrapping an empty function gives an unbound delegate, so ExecuteIfBound can't end up calling
	// an empty TFunction.
	FSimpleDelegate FromEmptyFunction = FSimpleDelegate::CreateLambda(TFunction<void()>());

	EXPECT_FALSE(Empty.IsBound());
	EXPECT_FALSE(Empty.ExecuteIfBound());
	EXPECT_FALSE(FromEmptyFunction.IsBound());
	EXPECT_TRUE(Lambda.ExecuteIfBound());
	EXPECT_TRUE(Weak.ExecuteIfBound());
	EXPECT_EQ(Raw.Execute(2), 20);
	EXPECT_TRUE(Weak.IsBoundToObject(Owner));

	Owner->MarkAsGarbage();
	EXPECT_FALSE(Weak.ExecuteIfBound());
	EXPECT_TRUE(Lambda.ExecuteIfBound());
	Lambda.Unbind();
	EXPECT_FALSE(Lambda.ExecuteIfBound());
	// The plain lambda has no owner, so it ran before and after Owner was marked and stopped only
	// at Unbind. The weak one ran just the first time.
	EXPECT_EQ(LambdaCalls, 2);
	EXPECT_EQ(WeakCalls, 1);
}

TEST_F(DelegateTest, DelegateMayUnbindItselfWhileRunning)
{
	FSimpleDelegate Delegate;
	auto Token = std::make_shared<int32>(7);
	int32 Seen = 0;
	Delegate.BindLambda(
		[&Delegate, &Seen, Token]
		{
			Delegate.Unbind();
			Seen = *Token; // the captures must outlive the unbinding
		});
	// Leaves the lambda's copy of Token as the last owner of the 7. If Unbind destroyed the
	// running lambda's captures at once, the read after it would touch freed memory.
	Token.reset();
	Delegate.Execute();
	EXPECT_EQ(Seen, 7);
	EXPECT_FALSE(Delegate.IsBound());
}

// Native multicast delegates

TEST_F(DelegateTest, MulticastHandlesAddRemoveAndRemoveAll)
{
	UDelegateListener* A = MakeListener("A");
	UDelegateListener* B = MakeListener("B");
	FResizeEvent Resized;
	const FDelegateHandle HandleA = Resized.AddUObject(A, &UDelegateListener::HandleResize);
	const FDelegateHandle HandleLambda = Resized.AddLambda([](int32*, uint32 Flags) { CallLog.push_back("Lambda/" + std::to_string(Flags)); });
	const FDelegateHandle HandleB1 = Resized.AddUObject(B, &UDelegateListener::HandleResize);
	// Bound to the same object and method as the line above, but raw. Both bindings count
	// separately, so B is called twice, and RemoveAll finds both by the object.
	const FDelegateHandle HandleB2 = Resized.AddRaw(B, &UDelegateListener::HandleResize);

	EXPECT_TRUE(HandleA.IsValid());
	EXPECT_FALSE(HandleA == HandleLambda);
	EXPECT_FALSE(HandleB1 == HandleB2);
	EXPECT_FALSE(Resized.Add(FResizeEvent::FDelegate()).IsValid()) << "an unbound delegate is not added";

	int32 Viewport = 3;
	Resized.Broadcast(&Viewport, 9u);
	EXPECT_THAT(CallLog, ElementsAre("A.Resize3/9", "Lambda/9", "B.Resize3/9", "B.Resize3/9"));

	CallLog.clear();
	EXPECT_TRUE(Resized.Remove(HandleA));
	EXPECT_FALSE(Resized.Remove(HandleA)) << "a handle removes once";
	EXPECT_EQ(Resized.RemoveAll(B), 2) << "weak and raw bindings to B";
	EXPECT_FALSE(Resized.IsBoundToObject(B));
	Resized.Broadcast(&Viewport, 1u);
	EXPECT_THAT(CallLog, ElementsAre("Lambda/1"));

	// Reset empties this copy of the handle only; the lambda stays bound until Clear, and removing
	// with an empty handle matches nothing.
	FDelegateHandle Cleared = HandleLambda;
	Cleared.Reset();
	EXPECT_FALSE(Cleared.IsValid());
	EXPECT_FALSE(Resized.Remove(Cleared));
	Resized.Clear();
	EXPECT_FALSE(Resized.IsBound());
}

TEST_F(DelegateTest, MulticastSkipsGoneObjectsAndHonoursChangesDuringBroadcast)
{
	UDelegateListener* Gone = MakeListener("Gone");
	UDelegateListener* Later = MakeListener("Later");
	FResizeEvent Resized;
	// Declared before the lambda that captures it by reference, and filled in afterwards: the
	// lambda must be bound ahead of Later in order to remove it before its turn.
	FDelegateHandle LaterHandle;
	Resized.AddUObject(Gone, &UDelegateListener::HandleResize);
	Resized.AddLambda(
		[&](int32*, uint32)
		{
			CallLog.push_back("First");
			Resized.Remove(LaterHandle);
			Resized.AddLambda([](int32*, uint32) { CallLog.push_back("Added"); });
		});
	LaterHandle = Resized.AddUObject(Later, &UDelegateListener::HandleResize);

	Gone->MarkAsGarbage();
	int32 Viewport = 1;
	Resized.Broadcast(&Viewport, 0u);
	EXPECT_THAT(CallLog, ElementsAre("First")) << "removed during the broadcast: not called; added: not yet";

	// The lambda adds another "Added" on each run. This time the one from the first broadcast is
	// called, and the new one waits in turn.
	CallLog.clear();
	Resized.Broadcast(&Viewport, 0u);
	EXPECT_THAT(CallLog, ElementsAre("First", "Added"));

	FResizeEvent OnlyGone;
	OnlyGone.AddUObject(Later, &UDelegateListener::HandleResize);
	Later->MarkAsGarbage();
	EXPECT_FALSE(OnlyGone.IsBound());
}

// Dynamic multicast delegates

TEST(DelegateNames, MemberFunctionNameIsTheBareName)
{
	// The expressions are the text of a member pointer, as a macro would see it. Only the part
	// after the last "::" counts, without spaces and closing brackets; a name with no scope stays
	// as it is.
	const struct
	{
		const char* Expression;
		const char* Name;
	} Cases[] = {
		{"&AEchoPlayerController::HandleTick", "HandleTick"},
		{"& AEchoPlayerController :: HandleCue", "HandleCue"},
		{"&Outer::Inner::HandleStateChanged", "HandleStateChanged"},
		{"(&UButton::HandleClicked)", "HandleClicked"},
		{"HandleTick", "HandleTick"},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(DelegateDetail::MemberFunctionName(Case.Expression), FName(Case.Name)) << Case.Expression;
	}
}

TEST_F(DelegateTest, DynamicBroadcastRunsInBindingOrderWithArguments)
{
	UDelegateListener* A = MakeListener("A");
	UDelegateListener* B = MakeListener("B");
	FEventsSignature OnEvents;
	FCueSignature OnCue;
	FPingSignature OnPing;
	// B is bound before A although it was made after it, so the expected log can only come from
	// binding order.
	OnEvents.AddDynamic(B, &UDelegateListener::HandleEvents);
	OnEvents.AddDynamic(A, &UDelegateListener::HandleEvents);
	OnCue.AddDynamic(A, &UDelegateListener::HandleCue);
	OnPing.AddDynamic(A, &UDelegateListener::HandlePing);

	EXPECT_TRUE(OnEvents.IsAlreadyBound(A, &UDelegateListener::HandleEvents));
	EXPECT_TRUE(OnEvents.Contains(B, FName("HandleEvents")));
	EXPECT_FALSE(OnCue.IsAlreadyBound(B, &UDelegateListener::HandleCue));

	const TArray<EListenerEvent> Events = {EListenerEvent::Moved, EListenerEvent::Won};
	OnEvents.Broadcast(Events);
	OnCue.Broadcast(EListenerCue::Rewind);
	OnPing.Broadcast();

	EXPECT_THAT(CallLog, ElementsAre("B.Events2", "A.Events2", "A.Cue1", "A.Ping"));
	EXPECT_EQ(A->LastEvents, &Events) << "a const reference parameter reaches the handler uncopied";
	EXPECT_EQ(B->LastEvents, &Events);
}

TEST_F(DelegateTest, DynamicRemoveTakesFirstMatchThenCompacts)
{
	UDelegateListener* A = MakeListener("A");
	UDelegateListener* B = MakeListener("B");
	UDelegateListener* Gone = MakeListener("Gone");
	FCueSignature OnCue;
	OnCue.AddDynamic(A, &UDelegateListener::HandleCue);
	OnCue.AddDynamic(Gone, &UDelegateListener::HandleCue);
	OnCue.AddDynamic(B, &UDelegateListener::HandleCue);
	OnCue.AddDynamic(A, &UDelegateListener::HandleCue);
	// Adds nothing, because A is already bound to this function. The four bindings are then A,
	// Gone, B, A.
	OnCue.AddUniqueDynamic(A, &UDelegateListener::HandleCue);
	EXPECT_EQ(OnCue.Num(), 4) << "AddDynamic allows a duplicate, AddUniqueDynamic does not";

	Gone->MarkAsGarbage();
	// Nothing matches, yet the count drops from 4 to 3: even a removal that returns false sweeps
	// out the binding to Gone. Don't take an unchanged count for granted after a failed removal.
	EXPECT_FALSE(OnCue.Remove(B, FName("HandleEvents"))) << "the name must match too";
	EXPECT_EQ(OnCue.Num(), 3) << "a removal compacts away bindings whose object is gone";
	EXPECT_TRUE(OnCue.Remove(A, FName("HandleCue")));
	EXPECT_EQ(OnCue.Num(), 2);
	OnCue.Broadcast(EListenerCue::Step);
	EXPECT_THAT(CallLog, ElementsAre("B.Cue0", "A.Cue0")) << "the first of A's two bindings went";

	// Takes the last binding to A and leaves B's, so the delegate remains bound. The two added
	// next are both removed by RemoveAll.
	OnCue.RemoveDynamic(A, &UDelegateListener::HandleCue);
	EXPECT_FALSE(OnCue.IsAlreadyBound(A, &UDelegateListener::HandleCue));
	EXPECT_TRUE(OnCue.IsBound());
	OnCue.AddDynamic(A, &UDelegateListener::HandleCue);
	OnCue.AddDynamic(A, &UDelegateListener::HandleCue);
	EXPECT_EQ(OnCue.RemoveAll(A), 2);
	OnCue.Clear();
	EXPECT_FALSE(OnCue.IsBound());
	EXPECT_EQ(OnCue.Num(), 0);
}

// A broadcast calls the bindings that existed when it began, so a removal during it takes effect
// from the next one. Whether the object still exists is checked at each call. Native multicast
// differs: there a binding removed during the broadcast is skipped.
TEST_F(DelegateTest, DynamicBroadcastWorksOnASnapshot)
{
	UDelegateListener* A = MakeListener("A");
	UDelegateListener* B = MakeListener("B");
	UDelegateListener* C = MakeListener("C");
	UDelegateListener* D = MakeListener("D");
	FPingSignature OnPing;
	// Binds a lambda to A under a made-up name; its life follows A, and the name is what
	// identifies the binding.
	OnPing.Add(A, FName("Changer"),
		[&]
		{
			CallLog.push_back("A.Changer");
			OnPing.RemoveDynamic(B, &UDelegateListener::HandlePing);
			C->MarkAsGarbage();
			OnPing.AddDynamic(D, &UDelegateListener::HandlePing);
		});
	OnPing.AddDynamic(B, &UDelegateListener::HandlePing);
	OnPing.AddDynamic(C, &UDelegateListener::HandlePing);

	OnPing.Broadcast();
	EXPECT_THAT(CallLog, ElementsAre("A.Changer", "B.Ping")) << "B was in the snapshot, C's object went, D came too late";

	CallLog.clear();
	OnPing.Broadcast();
	EXPECT_THAT(CallLog, ElementsAre("A.Changer", "D.Ping")) << "the second D, added during this broadcast, waits";
	// The three are the changer and two bindings to D; those of B and C are gone.
	EXPECT_EQ(OnPing.Num(), 3);
}

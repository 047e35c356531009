/*
 * Drives a headless engine on a generated, empty map and checks how key and wheel input becomes
 * action events. Handlers append text to one shared journal; Frame clears it, ticks the engine
 * once and returns a copy, so an expected list covers a single frame and its order counts. A test
 * maps keys on Context, adds that context to Subsystem and binds handlers on Component, then
 * alternates Press, Release or Wheel with Frame. The last test needs no engine and checks the
 * value type alone.
 */
#include "EnhancedInputComponent.h"
#include "EnhancedInputSubsystems.h"
#include "InputAction.h"
#include "InputMappingContext.h"

#include "Engine/GameEngine.h"
#include "Engine/LocalPlayer.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using FLines = std::vector<std::string>;

// What the handlers did, in order.
FLines& Journal()
{
	// One list for the whole process, shared by recorders, controller and lambdas. Callers get a
	// reference, so lines that must outlive the next clear have to be copied.
	static FLines Lines;
	return Lines;
}

// Handlers of every shape, each writing "<label> <what>" to the journal.
class UInputRecorder : public UObject
{
	DECLARE_CLASS(UInputRecorder, UObject)
public:
	void OnStarted() { Journal().push_back(Label + " started"); }
	void OnTriggered() { Journal().push_back(Label + " triggered"); }
	void OnCompleted() { Journal().push_back(Label + " completed"); }
	// A recorder labelled "value" on a Boolean action writes "value true" or "value false", which
	// shows what value a Completed handler is given.
	void OnValue(const FInputActionValue& Value) { Journal().push_back(Label + " " + Value.ToString().ToUTF8()); }
	// The const member function checks that BindAction also takes const handlers.
	void OnStartedConst() const { Journal().push_back(Label + " const"); }

	// Labels need not be unique: the first test gives two recorders the label "right".
	std::string Label;
};

// Writes around its base PlayerTick, so the test sees where the handlers run.
class AInputTestController : public APlayerController
{
	DECLARE_CLASS(AInputTestController, APlayerController)
public:
	void SetupInputComponent() override
	{
		Super::SetupInputComponent();
		// Noted during setup, because looking at InputComponent later could not tell whether the
		// class was already right at this point.
		bEnhancedComponentInSetup = Cast<UEnhancedInputComponent>(InputComponent) != nullptr;
	}
	void PlayerTick(float DeltaTime) override
	{
		if (bJournalTicks)
		{
			Journal().push_back("player tick");
		}
		Super::PlayerTick(DeltaTime);
		if (bJournalTicks)
		{
			Journal().push_back("after input");
		}
	}
	bool bEnhancedComponentInSetup = false;
	// Off by default, so the other tests see nothing but handler lines in their journals.
	bool bJournalTicks = false;
};

class AInputTestGameMode : public AGameModeBase
{
	DECLARE_CLASS(AInputTestGameMode, AGameModeBase)
public:
	// SetUp casts the engine's first player controller to AInputTestController, which depends on
	// this class being chosen here.
	AInputTestGameMode() { PlayerControllerClass = AInputTestController::StaticClass(); }
	bool PlayerCanRestart_Implementation(APlayerController*) override { return false; }
};
} // namespace

// The classes live in an unnamed namespace but stay visible by plain name in the rest of the file,
// so these macros can stand between its two blocks.
IMPLEMENT_CLASS(UInputRecorder)
{
}

IMPLEMENT_CLASS(AInputTestController)
{
}

IMPLEMENT_CLASS(AInputTestGameMode)
{
}

namespace
{
namespace fs = std::filesystem;

// A running headless game with an empty map; input goes into the player's UPlayerInput between
// frames, as the platform layer does.
class EnhancedInputTest : public ::testing::Test
{
protected:
	// The map file and the content folder must be in place before Engine->Start, which is given
	// that map. A failed ASSERT ends SetUp and skips the test body, but TearDown still runs.
	void SetUp() override
	{
		// mkdtemp overwrites the six X characters in place, so it needs this writable string;
		// every test gets a folder of its own.
		std::string Template = (fs::temp_directory_path() / "vantorel-input-XXXXXX").string();
		ASSERT_NE(::mkdtemp(Template.data()), nullptr);
		ContentFolder = Template;
		fs::create_directories(ContentFolder / "Maps");
		// The temporary stream is destroyed at the end of the statement, which closes the file
		// before the engine starts.
		std::ofstream(ContentFolder / "Maps" / "Input.json") << R"({"GameMode": "AInputTestGameMode", "Actors": []})";
		PreviousContent = GetContentDir();
		SetContentDir(FString::FromUTF8(ContentFolder.string()));

		Journal().clear();
		Engine = NewObject<UGameEngine>();
		ASSERT_TRUE(Engine->Start(FString(TEXT("/Game/Maps/Input.Input"))));
		Controller = Cast<AInputTestController>(Engine->GetFirstPlayerController());
		ASSERT_NE(Controller, nullptr);
		Subsystem = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(Controller->GetLocalPlayer());
		ASSERT_NE(Subsystem, nullptr);
		Component = Cast<UEnhancedInputComponent>(Controller->InputComponent);
		ASSERT_NE(Component, nullptr);
		// Created but not added to the subsystem: each test does that itself and so picks the
		// moment, the priority and the options.
		Context = NewObject<UInputMappingContext>(Controller, FName(TEXT("IMC_Test")));
	}

	void TearDown() override
	{
		// Engine is still null when SetUp failed before creating it.
		if (Engine)
		{
			Engine->Shutdown();
			Engine->MarkAsGarbage();
		}
		// Collection comes after the engine is marked as garbage, and the content folder is
		// deleted only once the previous one is set again.
		CollectGarbage();
		ResetLoadedAssetsForTests();
		SetContentDir(PreviousContent);
		// With an error_code, remove_all reports a failed delete there instead of throwing out of
		// TearDown.
		std::error_code Ignored;
		fs::remove_all(ContentFolder, Ignored);
	}

	UInputAction* MakeAction(const TCHAR* Name, EInputActionValueType ValueType = EInputActionValueType::Boolean)
	{
		UInputAction* Action = NewObject<UInputAction>(Controller, FName(Name));
		Action->ValueType = ValueType;
		return Action;
	}
	UInputRecorder* MakeRecorder(const std::string& Label)
	{
		UInputRecorder* Recorder = NewObject<UInputRecorder>(Controller);
		Recorder->Label = Label;
		return Recorder;
	}
	// Started, Triggered and Completed of Action, in that binding order.
	UInputRecorder* BindAll(const UInputAction* Action, const std::string& Label)
	{
		// All three bindings share one recorder and label, so "up started" and "up completed" in a
		// journal belong to the same action.
		UInputRecorder* Recorder = MakeRecorder(Label);
		Component->BindAction(Action, ETriggerEvent::Started, Recorder, &UInputRecorder::OnStarted);
		Component->BindAction(Action, ETriggerEvent::Triggered, Recorder, &UInputRecorder::OnTriggered);
		Component->BindAction(Action, ETriggerEvent::Completed, Recorder, &UInputRecorder::OnCompleted);
		return Recorder;
	}

	// This only feeds the event in. Frame clears the journal before ticking, so the lines tests
	// expect must come from handlers run by the tick, not by this call.
	void Press(const FKey& Key) { Controller->PlayerInput->InputKey(Key, IE_Pressed); }
	void Release(const FKey& Key) { Controller->PlayerInput->InputKey(Key, IE_Released); }
	// Several calls before one frame add up, as the wheel test shows.
	void Wheel(float Notches) { Controller->PlayerInput->InputAxis(EKeys::MouseWheelAxis, Notches); }
	// One engine frame; what the handlers wrote during it.
	FLines Frame()
	{
		// Clearing first drops whatever was written between frames; the return by value keeps the
		// result intact when the next call clears the list.
		Journal().clear();
		Engine->Tick(1.f / 60.f);
		return Journal();
	}

	fs::path ContentFolder;
	FString PreviousContent;
	UGameEngine* Engine = nullptr;
	AInputTestController* Controller = nullptr;
	UEnhancedInputLocalPlayerSubsystem* Subsystem = nullptr;
	UEnhancedInputComponent* Component = nullptr;
	UInputMappingContext* Context = nullptr;
};

TEST_F(EnhancedInputTest, HooksGiveTheControllerAnEnhancedComponentAndHandlersRunInsidePlayerTick)
{
	EXPECT_TRUE(Controller->bEnhancedComponentInSetup) << "the component class is set before the controller sets up its input";
	UInputAction* Action = MakeAction(TEXT("IA_Right"));
	Context->MapKey(Action, EKeys::Right);
	Subsystem->AddMappingContext(Context, 0);
	EXPECT_TRUE(Subsystem->HasMappingContext(Context));
	BindAll(Action, "right");
	// Bound after the Completed handler, to tell binding order apart from grouping by event.
	Component->BindAction(Action, ETriggerEvent::Started, MakeRecorder("right"), &UInputRecorder::OnStartedConst);

	Controller->bJournalTicks = true;
	Press(EKeys::Right);
	// "right const" is a Started handler yet follows "right triggered": handlers run in the order
	// they were bound, whatever event they name.
	EXPECT_EQ(Frame(), (FLines{"player tick", "right started", "right triggered", "right const", "after input"}));
}

TEST_F(EnhancedInputTest, StartedOncePerPressAndNeverWhileHeld)
{
	UInputAction* Action = MakeAction(TEXT("IA_Right"));
	Context->MapKey(Action, EKeys::Right);
	Subsystem->AddMappingContext(Context, 0);
	BindAll(Action, "right");
	UInputRecorder* Values = MakeRecorder("value");
	Component->BindAction(Action, ETriggerEvent::Triggered, Values, &UInputRecorder::OnValue);
	Component->BindAction(Action, ETriggerEvent::Completed, Values, &UInputRecorder::OnValue);

	// The context is already added here, but with no key down no event is sent.
	EXPECT_EQ(Frame(), FLines{});
	Press(EKeys::Right);
	EXPECT_EQ(Frame(), (FLines{"right started", "right triggered", "value true"}));
	for (int32 Held = 0; Held < 3; ++Held)
	{
		// OS key repeat, and a second press event without a release, change nothing.
		Controller->PlayerInput->InputKey(EKeys::Right, IE_Repeat);
		Press(EKeys::Right);
		EXPECT_EQ(Frame(), (FLines{"right triggered", "value true"})) << "held frame " << Held;
	}
	Release(EKeys::Right);
	// The frame of the release sends Completed with a false value and no further Triggered.
	EXPECT_EQ(Frame(), (FLines{"right completed", "value false"}));
	EXPECT_EQ(Frame(), FLines{});
	Press(EKeys::Right);
	EXPECT_EQ(Frame(), (FLines{"right started", "right triggered", "value true"}));
	EXPECT_TRUE(Subsystem->GetActionValue(Action).Get<bool>());

	// Losing focus lets the key go.
	Controller->PlayerInput->FlushPressedKeys();
	// No release event was sent; the flush alone ends the actuation, with the same single
	// Completed as a real release.
	EXPECT_EQ(Frame(), (FLines{"right completed", "value false"}));
	EXPECT_FALSE(Subsystem->GetActionValue(Action).IsNonZero());
}

TEST_F(EnhancedInputTest, KeysOfOneActionCombine)
{
	UInputAction* Up = MakeAction(TEXT("IA_Up"));
	Context->MapKey(Up, EKeys::Up);
	Context->MapKey(Up, EKeys::W);
	Context->MapKey(Up, EKeys::Gamepad_DPad_Up);
	Subsystem->AddMappingContext(Context, 0);
	BindAll(Up, "up");
	EXPECT_EQ(Subsystem->QueryKeysMappedToAction(Up), TArray<FKey>{}) << "mappings are built on the next input tick";
	Frame();
	// The keys come back in the order in which they were mapped.
	EXPECT_EQ(Subsystem->QueryKeysMappedToAction(Up), (TArray<FKey>{EKeys::Up, EKeys::W, EKeys::Gamepad_DPad_Up}));

	Press(EKeys::Up);
	EXPECT_EQ(Frame(), (FLines{"up started", "up triggered"}));
	Press(EKeys::W);
	EXPECT_EQ(Frame(), (FLines{"up triggered"})) << "W while Up is held starts nothing";
	Release(EKeys::Up);
	EXPECT_EQ(Frame(), (FLines{"up triggered"})) << "still held through W";
	Press(EKeys::Gamepad_DPad_Up);
	Release(EKeys::W);
	// The pad button went down before W came up, so some key of the action is held at the end of
	// the frame and it neither completes nor starts again.
	EXPECT_EQ(Frame(), (FLines{"up triggered"}));
	Release(EKeys::Gamepad_DPad_Up);
	EXPECT_EQ(Frame(), (FLines{"up completed"}));
	Press(EKeys::W);
	EXPECT_EQ(Frame(), (FLines{"up started", "up triggered"})) << "after all its keys were released";
}

TEST_F(EnhancedInputTest, TapInsideOneFrameStillStarts)
{
	UInputAction* Wait = MakeAction(TEXT("IA_Wait"));
	Context->MapKey(Wait, EKeys::SpaceBar);
	Context->MapKey(Wait, EKeys::Period);
	Subsystem->AddMappingContext(Context, 0);
	BindAll(Wait, "wait");
	// Builds the mappings first, so the taps below meet an action that is already mapped.
	Frame();

	Press(EKeys::SpaceBar);
	Release(EKeys::SpaceBar);
	// The key is up again before the tick, yet the tap counts as held for this one frame;
	// Completed moves to the next.
	EXPECT_EQ(Frame(), (FLines{"wait started", "wait triggered"}));
	EXPECT_EQ(Frame(), (FLines{"wait completed"}));

	// A tap of another key of the action while one is held is part of the same actuation.
	Press(EKeys::Period);
	EXPECT_EQ(Frame(), (FLines{"wait started", "wait triggered"}));
	Press(EKeys::SpaceBar);
	Release(EKeys::SpaceBar);
	// Period is still down, so the tap of SpaceBar brings neither a second Started nor, a frame
	// later, a Completed.
	EXPECT_EQ(Frame(), (FLines{"wait triggered"}));
	Release(EKeys::Period);
	EXPECT_EQ(Frame(), (FLines{"wait completed"}));
}

TEST_F(EnhancedInputTest, WheelTriggersWithEachFramesAccumulatedValue)
{
	UInputAction* Zoom = MakeAction(TEXT("IA_Zoom"), EInputActionValueType::Axis1D);
	Context->MapKey(Zoom, EKeys::MouseWheelAxis);
	Subsystem->AddMappingContext(Context, 0);
	TArray<float> Values;
	TArray<float> FirstComponents;
	// The lambdas hold references to the locals of this test, so no frame may run after its body
	// returns.
	Component->BindActionValueLambda(Zoom, ETriggerEvent::Triggered, [&](const FInputActionValue& Value) {
		EXPECT_EQ(Value.GetValueType(), EInputActionValueType::Axis1D);
		Values.Add(Value.Get<float>());
		FirstComponents.Add(static_cast<float>(Value.Get<FVector>().X));
	});
	int32 Started = 0;
	Component->BindActionValueLambda(Zoom, ETriggerEvent::Started, [&](const FInputActionValue&) { ++Started; });

	// The frame sums are 1, 0, 2, -1, -3, 0 and 0.5. The two zero frames trigger nothing, which
	// leaves five values. Starts fall on the first, third and last frame; going from 2 to -1 is no
	// new start, since the value never rests at zero between frames.
	const TArray<float> NotchesPerFrame[] = {{1.f}, {}, {1.f, 1.f}, {-1.f}, {-1.f, -1.f, -1.f}, {1.f, -1.f}, {0.5f}};
	for (const TArray<float>& Notches : NotchesPerFrame)
	{
		for (float Notch : Notches)
		{
			Wheel(Notch);
		}
		Frame();
	}
	EXPECT_EQ(Values, (TArray<float>{1.f, 2.f, -1.f, -3.f, 0.5f}));
	// A one-axis value read as a vector has its number in X.
	EXPECT_EQ(FirstComponents, Values);
	EXPECT_EQ(Started, 3) << "each run of non-zero frames starts once";
}

TEST_F(EnhancedInputTest, KeysHeldWhenAContextIsAddedWaitForARelease)
{
	struct FCase
	{
		const char* Name;
		FModifyContextOptions Options;
		bool bPressBeforeAdding; // else pressed after AddMappingContext, before the next frame
		// True when the D press must start the action in the first frame after adding, false when
		// D must first be released.
		bool bStartsAtOnce;
	};
	const FCase Cases[] = {
		{"default options, held before", FModifyContextOptions(), true, false},
		{"default options, pressed after adding", FModifyContextOptions(), false, true},
		{"not ignoring held keys", FModifyContextOptions{.bIgnoreAllPressedKeysUntilRelease = false}, true, true},
		{"rebuilt immediately, pressed after", FModifyContextOptions{.bForceImmediately = true}, false, true},
		{"rebuilt immediately, held before", FModifyContextOptions{.bForceImmediately = true}, true, false},
	};
	UInputAction* Right = MakeAction(TEXT("IA_Right"));
	UInputAction* Left = MakeAction(TEXT("IA_Left"));
	Context->MapKey(Right, EKeys::D);
	Context->MapKey(Left, EKeys::A);
	BindAll(Right, "right");
	BindAll(Left, "left");
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// In the first round the context has not been added yet, so this also relies on removing
		// an absent context being harmless.
		Subsystem->RemoveMappingContext(Context);
		Frame();
		if (Case.bPressBeforeAdding)
		{
			Press(EKeys::D);
			// This frame makes D a key that is already held when the context arrives.
			EXPECT_EQ(Frame(), FLines{}) << "nothing mapped yet";
		}
		Subsystem->AddMappingContext(Context, 0, Case.Options);
		if (!Case.bPressBeforeAdding)
		{
			// The mappings may be built only on the next tick, but D was up when AddMappingContext
			// ran, so it is not ignored. The moment of adding decides, not the moment of building.
			Press(EKeys::D);
		}
		if (Case.bStartsAtOnce)
		{
			EXPECT_EQ(Frame(), (FLines{"right started", "right triggered"}));
			Release(EKeys::D);
			EXPECT_EQ(Frame(), (FLines{"right completed"}));
		}
		else
		{
			// D is still down and ignored here; A starting normally shows that ignoring works key
			// by key.
			Press(EKeys::A);
			EXPECT_EQ(Frame(), (FLines{"left started", "left triggered"})) << "a key pressed afterwards works";
			Release(EKeys::A);
			EXPECT_EQ(Frame(), (FLines{"left completed"}));
			EXPECT_EQ(Frame(), FLines{});
			Release(EKeys::D);
			EXPECT_EQ(Frame(), FLines{}) << "the ignored key's release completes nothing";
		}
		// Whichever branch ran, D has been released by now and must work like any other key.
		Press(EKeys::D);
		EXPECT_EQ(Frame(), (FLines{"right started", "right triggered"}));
		// Leaves D up, so the next case does not begin with a held key.
		Release(EKeys::D);
		Frame();
	}
}

TEST_F(EnhancedInputTest, IgnoredKeyReleasedAndPressedAgainInOneFrameCounts)
{
	UInputAction* Right = MakeAction(TEXT("IA_Right"));
	Context->MapKey(Right, EKeys::D);
	BindAll(Right, "right");
	Press(EKeys::D);
	Frame();
	Subsystem->AddMappingContext(Context, 0);
	EXPECT_EQ(Frame(), FLines{});
	Release(EKeys::D);
	// D is down at the end of both frames, so comparing those states would miss the release. The
	// release event itself has to end the ignoring.
	Press(EKeys::D);
	EXPECT_EQ(Frame(), (FLines{"right started", "right triggered"}));
}

// The key map of the game: every key starts its own action once, and no other.
TEST_F(EnhancedInputTest, EveryKeyOfTheGamesKeyMapStartsItsAction)
{
	struct FRow
	{
		const TCHAR* Action;
		std::vector<const TCHAR*> Keys;
	};
	const FRow Rows[] = {
		{TEXT("IA_EchoUp"), {TEXT("Up"), TEXT("W"), TEXT("Gamepad_DPad_Up")}},
		{TEXT("IA_EchoDown"), {TEXT("Down"), TEXT("S"), TEXT("Gamepad_DPad_Down")}},
		{TEXT("IA_EchoLeft"), {TEXT("Left"), TEXT("A"), TEXT("Gamepad_DPad_Left")}},
		{TEXT("IA_EchoRight"), {TEXT("Right"), TEXT("D"), TEXT("Gamepad_DPad_Right")}},
		{TEXT("IA_EchoWait"), {TEXT("SpaceBar"), TEXT("Period"), TEXT("Gamepad_FaceButton_Bottom")}},
		{TEXT("IA_EchoRewind"), {TEXT("R"), TEXT("Gamepad_FaceButton_Top")}},
		{TEXT("IA_EchoUndo"), {TEXT("Z"), TEXT("BackSpace"), TEXT("Gamepad_FaceButton_Right")}},
		{TEXT("IA_EchoRestart"), {TEXT("X"), TEXT("Gamepad_Special_Left")}},
		{TEXT("IA_EchoConfirm"), {TEXT("Enter"), TEXT("Gamepad_Special_Right")}},
		{TEXT("IA_EchoBack"), {TEXT("Escape")}},
		{TEXT("IA_EchoLevels"), {TEXT("L"), TEXT("Gamepad_RightShoulder")}},
		{TEXT("IA_EchoWatch"), {TEXT("H"), TEXT("Gamepad_FaceButton_Left")}},
		{TEXT("IA_EchoMute"), {TEXT("M")}},
	};
	for (const FRow& Row : Rows)
	{
		UInputAction* Action = MakeAction(Row.Action);
		for (const TCHAR* Key : Row.Keys)
		{
			Context->MapKey(Action, FKey(Key));
		}
		// Binding only Started keeps the journal to one line per press and empty while the key is
		// held or let go.
		Component->BindAction(Action, ETriggerEvent::Started, MakeRecorder(FString(Row.Action).ToUTF8()), &UInputRecorder::OnStarted);
	}
	Subsystem->AddMappingContext(Context, 0, FModifyContextOptions{.bForceImmediately = true});

	// The platform layer uses the engine's key constants.
	const TMap<FString, FKey> Constants = {
		{TEXT("Gamepad_DPad_Up"), EKeys::Gamepad_DPad_Up},
		{TEXT("Gamepad_FaceButton_Bottom"), EKeys::Gamepad_FaceButton_Bottom},
		{TEXT("Gamepad_Special_Right"), EKeys::Gamepad_Special_Right},
		{TEXT("Gamepad_RightShoulder"), EKeys::Gamepad_RightShoulder},
	};
	for (const FRow& Row : Rows)
	{
		for (const TCHAR* KeyName : Row.Keys)
		{
			SCOPED_TRACE(FString(KeyName).ToUTF8());
			const FKey* Constant = Constants.Find(FString(KeyName));
			// Keys listed in Constants are pressed through the engine's constant although they
			// were mapped by name, so the two must compare equal.
			const FKey Key = Constant ? *Constant : FKey(KeyName);
			Press(Key);
			// The exact comparison also shows that no other action of the map started with this
			// key.
			EXPECT_EQ(Frame(), (FLines{FString(Row.Action).ToUTF8() + " started"}));
			EXPECT_EQ(Frame(), FLines{});
			Release(Key);
			EXPECT_EQ(Frame(), FLines{});
		}
	}
}

TEST_F(EnhancedInputTest, DestroyedObjectsAndRebindingHandlersDoNotBreakTheLoop)
{
	UInputAction* Action = MakeAction(TEXT("IA_Wait"));
	Context->MapKey(Action, EKeys::SpaceBar);
	Subsystem->AddMappingContext(Context, 0);

	// Gone is destroyed before the key press, Victim by a handler during the dispatch, and Stays
	// survives both.
	UInputRecorder* Gone = MakeRecorder("gone");
	UInputRecorder* Victim = MakeRecorder("victim");
	UInputRecorder* Stays = MakeRecorder("stays");
	Component->BindAction(Action, ETriggerEvent::Started, Gone, &UInputRecorder::OnStarted);
	// Both handles are captured by reference, because LaterHandle gets its value only after the
	// lambda has been bound.
	uint32 LaterHandle = 0;
	uint32 SelfHandle = 0;
	SelfHandle = Component->BindActionValueLambda(Action, ETriggerEvent::Started, [&](const FInputActionValue&) {
		Journal().push_back("rebinder");
		// Destroys a later handler's object, removes a later binding and itself, adds a new one.
		Victim->MarkAsGarbage();
		Component->RemoveBindingByHandle(LaterHandle);
		Component->RemoveBindingByHandle(SelfHandle);
		// OnCompleted is bound to Started here merely for its text: "stays completed" marks the
		// binding that was added during the dispatch.
		Component->BindAction(Action, ETriggerEvent::Started, Stays, &UInputRecorder::OnCompleted);
	}).GetHandle();
	Component->BindAction(Action, ETriggerEvent::Started, Victim, &UInputRecorder::OnStarted);
	LaterHandle = Component->BindAction(Action, ETriggerEvent::Started, Stays, &UInputRecorder::OnTriggered).GetHandle();
	Component->BindAction(Action, ETriggerEvent::Started, Stays, &UInputRecorder::OnStarted);

	Gone->MarkAsGarbage();
	Press(EKeys::SpaceBar);
	// Gone is skipped, the rebinder runs, Victim has just been destroyed and the OnTriggered
	// binding removed, which leaves the last original binding.
	EXPECT_EQ(Frame(), (FLines{"rebinder", "stays started"})) << "the binding added by a handler waits for the next frame";
	EXPECT_FALSE(Component->RemoveBindingByHandle(SelfHandle)) << "the lambda removed itself";

	// Collected objects are skipped as well.
	CollectGarbage();
	Release(EKeys::SpaceBar);
	Frame();
	Press(EKeys::SpaceBar);
	// The rebinder no longer appears, and the binding it added now runs after the older one.
	EXPECT_EQ(Frame(), (FLines{"stays started", "stays completed"}));
	Release(EKeys::SpaceBar);
	Frame();

	Component->ClearBindingsForObject(Stays);
	Press(EKeys::SpaceBar);
	// Both remaining bindings belonged to Stays, so clearing that object leaves nothing to call.
	EXPECT_EQ(Frame(), FLines{});
}

TEST_F(EnhancedInputTest, HandlerDestroyingTheControllerEndsTheFrameCleanly)
{
	UInputAction* Action = MakeAction(TEXT("IA_Back"));
	Context->MapKey(Action, EKeys::Escape);
	Subsystem->AddMappingContext(Context, 0);
	Component->BindActionValueLambda(Action, ETriggerEvent::Started, [this](const FInputActionValue&) {
		Journal().push_back("destroy");
		Controller->Destroy();
	});
	// Bound after the destroying handler, so its text would show a dispatch that went on after the
	// controller was gone.
	Component->BindActionValueLambda(Action, ETriggerEvent::Started, [](const FInputActionValue&) { Journal().push_back("after destroy"); });
	Press(EKeys::Escape);
	EXPECT_EQ(Frame(), (FLines{"destroy"}));
	CollectGarbage();
	EXPECT_EQ(Frame(), FLines{});
	// The engine is asked because Controller still holds the address of the destroyed object and
	// must not be used after the collection.
	EXPECT_EQ(Engine->GetFirstPlayerController(), nullptr);
}

TEST_F(EnhancedInputTest, HigherPriorityContextTakesASharedKey)
{
	UInputAction* Low = MakeAction(TEXT("IA_Low"));
	UInputAction* High = MakeAction(TEXT("IA_High"));
	UInputMappingContext* HighContext = NewObject<UInputMappingContext>(Controller, FName(TEXT("IMC_High")));
	Context->MapKey(Low, EKeys::SpaceBar);
	HighContext->MapKey(High, EKeys::SpaceBar);
	BindAll(Low, "low");
	BindAll(High, "high");
	Subsystem->AddMappingContext(Context, 0);
	Subsystem->AddMappingContext(HighContext, 1);
	// Starts at a value other than the expected 1, so the check fails if the call leaves it
	// unwritten.
	int32 Priority = -1;
	EXPECT_TRUE(Subsystem->HasMappingContext(HighContext, Priority));
	EXPECT_EQ(Priority, 1);

	Press(EKeys::SpaceBar);
	// Low's handlers were bound first but get nothing: the context with priority 1 takes SpaceBar
	// before the one with priority 0.
	EXPECT_EQ(Frame(), (FLines{"high started", "high triggered"}));

	// The key goes back to the lower context when the higher one leaves, but only after a release.
	Subsystem->RemoveMappingContext(HighContext);
	EXPECT_FALSE(Subsystem->HasMappingContext(HighContext));
	EXPECT_EQ(Frame(), (FLines{"high completed"}));
	// SpaceBar is still down, and Low must not start from a press that was meant for High.
	EXPECT_EQ(Frame(), FLines{});
	Release(EKeys::SpaceBar);
	Frame();
	Press(EKeys::SpaceBar);
	EXPECT_EQ(Frame(), (FLines{"low started", "low triggered"}));
	Release(EKeys::SpaceBar);
	Frame();

	// Re-adding with a lower priority than the other context gives the key away.
	Subsystem->AddMappingContext(HighContext, -1);
	EXPECT_TRUE(Subsystem->HasMappingContext(HighContext, Priority));
	EXPECT_EQ(Priority, -1);
	Press(EKeys::SpaceBar);
	EXPECT_EQ(Frame(), (FLines{"low started", "low triggered"}));
	Release(EKeys::SpaceBar);
	Frame();

	// An action that does not consume its keys shares them with lower contexts.
	Subsystem->AddMappingContext(HighContext, 1);
	High->bConsumeInput = false;
	// bConsumeInput belongs to the action, so setting it leaves the Revision of the context
	// unchanged; the rebuild is requested explicitly.
	Subsystem->RequestRebuildControlMappings();
	Press(EKeys::SpaceBar);
	// Low comes first although High has the higher priority, since the order of handlers follows
	// the bindings.
	EXPECT_EQ(Frame(), (FLines{"low started", "low triggered", "high started", "high triggered"}));
	Release(EKeys::SpaceBar);
	Frame();

	Subsystem->ClearAllMappings();
	EXPECT_FALSE(Subsystem->HasMappingContext(Context));
	Press(EKeys::SpaceBar);
	EXPECT_EQ(Frame(), FLines{});
}

TEST_F(EnhancedInputTest, EditsOfAnAddedContextApplyOnTheNextFrame)
{
	UInputAction* Mute = MakeAction(TEXT("IA_Mute"));
	Subsystem->AddMappingContext(Context, 0);
	BindAll(Mute, "mute");
	// Mappings are built here from an empty context, so the key mapped next can only arrive
	// through a later rebuild.
	Frame();
	Context->MapKey(Mute, EKeys::M);
	Press(EKeys::M);
	EXPECT_EQ(Frame(), (FLines{"mute started", "mute triggered"}));
	Context->UnmapKey(Mute, EKeys::M);
	// M is never released: losing the mapping alone ends the actuation.
	EXPECT_EQ(Frame(), (FLines{"mute completed"})) << "an action that loses its key completes";
	EXPECT_EQ(Frame(), FLines{});
}

TEST(InputActionValue, ValueTypesKeepTheirAxes)
{
	// Three different non-zero components show which axes a type keeps and which it sets to zero.
	const FVector Raw(-2.0, 3.0, 4.0);
	const FInputActionValue Boolean(EInputActionValueType::Boolean, Raw);
	EXPECT_TRUE(Boolean.Get<bool>());
	// A Boolean keeps no magnitude: -2 in X reads back as 1.
	EXPECT_EQ(Boolean.Get<float>(), 1.f);
	EXPECT_FALSE(FInputActionValue(EInputActionValueType::Boolean, FVector(0.0, 0.0, 0.0)).Get<bool>());

	const FInputActionValue Axis1D(EInputActionValueType::Axis1D, Raw);
	EXPECT_EQ(Axis1D.Get<float>(), -2.f);
	EXPECT_EQ(Axis1D.Get<FVector>(), FVector(-2.0, 0.0, 0.0));
	EXPECT_FLOAT_EQ(Axis1D.GetMagnitude(), 2.f);

	const FInputActionValue Axis2D(EInputActionValueType::Axis2D, Raw);
	EXPECT_EQ(Axis2D.Get<FVector2D>(), FVector2D(-2.0, 3.0));
	EXPECT_EQ(Axis2D[2], 0.f);

	const FInputActionValue Axis3D(EInputActionValueType::Axis3D, Raw);
	EXPECT_EQ(Axis3D.Get<FVector>(), Raw);
	// The squares of -2, 3 and 4 add up to 29.
	EXPECT_FLOAT_EQ(Axis3D.GetMagnitude(), std::sqrt(29.f));

	// Tiny values count as zero: 0.00001 falls within the tolerance, 0.01 in either direction does
	// not.
	EXPECT_FALSE(FInputActionValue(0.00001f).IsNonZero());
	EXPECT_TRUE(FInputActionValue(-0.01f).IsNonZero());
}
} // namespace

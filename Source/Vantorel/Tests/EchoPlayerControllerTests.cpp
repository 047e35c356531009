// The player controller on the shipped map, driven by keys and buttons fed to the player's input
// between real engine frames.

#include "Audio/SoundPlaybackLog.h"
#include "EchoBoard.h"
#include "EchoGameMode.h"
#include "EchoIsoCamera.h"
#include "EchoLevelAsset.h"
#include "EchoPlayerController.h"
#include "EchoSubsystem.h"
#include "EnhancedInputComponent.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "InputAction.h"
#include "InputMappingContext.h"
#include "Kismet/GameplayStatics.h"
#include "ShippedContent.h"
#include "Sound/SoundBase.h"
#include "VantorelSaveGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace
{
constexpr float FrameTime = 1.f / 60.f;

// The shipped game running headless, with its own save folder and a silent audio device.
class FControllerGame
{
public:
	// SaveSetup, when given, fills the slot before the game starts.
	explicit FControllerGame(bool bShowTitle = false, const std::function<void(UVantorelSaveGame&)>& SaveSetup = nullptr)
	{
		// The process id and the counter together give each game its own folder, so the many games
		// one test builds, and test processes running side by side, don't read each other's saves.
		static int Counter = 0;
		SaveDir = std::filesystem::temp_directory_path() / ("vantorel-pc-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++));
		std::filesystem::create_directories(SaveDir);
		// The variable has to be set before SaveSetup's save is written and before the engine
		// starts, since both have to use the same folder.
		setenv("VANTOREL_SAVE_DIR", SaveDir.string().c_str(), 1);
		// The last argument 0 keeps an audio driver the caller has already chosen; "dummy" is only
		// the default.
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		ResetLevelCountForTests();
		// The map names these classes; naming them here links them into the test.
		AEchoGameMode::StaticClass();
		AEchoBoard::StaticClass();
		AEchoIsoCamera::StaticClass();
		if (SaveSetup)
		{
			// This object only carries the values into the slot. It is dropped once written, and
			// the game started below takes its save from the slot.
			UVantorelSaveGame* Save = NewObject<UVantorelSaveGame>();
			SaveSetup(*Save);
			EXPECT_TRUE(SaveToSlot(Save));
			Save->MarkAsGarbage();
		}
		// The log is shared by all the games in the process, so what earlier ones played is
		// dropped here.
		FSoundPlaybackLog::Clear();

		Engine = NewObject<UGameEngine>();
		bStarted = Engine->Start(FString(TEXT("/Game/Vantorel/Maps/Main.Main")));
		// A failure here is only recorded, because gtest's fatal assertions can't be used in a
		// constructor. Each test therefore asserts IsRunning() before it touches the pointers.
		EXPECT_TRUE(bStarted);
		Controller = Cast<AEchoPlayerController>(Engine->GetFirstPlayerController());
		EXPECT_NE(Controller, nullptr) << "the game mode makes the game's controller";
		if (Controller)
		{
			// This has to come after Start, which makes the controller, and before the first
			// frame, which reads it to choose between the title and play.
			Controller->bShowTitle = bShowTitle;
			Input = Controller->PlayerInput.Get();
			Echo = GetEchoSubsystem(Controller);
		}
		// The first frame binds the subsystem and shows the first screen.
		Frames(1);
	}
	// The engine shuts down while the save variable still names this folder, and the folder goes
	// last. The error code keeps a failed removal from throwing out of the destructor.
	~FControllerGame()
	{
		Engine->Shutdown();
		Engine->MarkAsGarbage();
		unsetenv("VANTOREL_SAVE_DIR");
		ResetLevelCountForTests();
		std::error_code Ignored;
		std::filesystem::remove_all(SaveDir, Ignored);
	}
	// A copy would shut the same engine down twice and delete a folder still in use.
	FControllerGame(const FControllerGame&) = delete;
	FControllerGame& operator=(const FControllerGame&) = delete;

	bool IsRunning() const { return bStarted && Controller && Input && Echo; }

	// Runs whole engine frames one after another. Tests that measure a delay pass their own
	// DeltaSeconds, so the time that has passed is exact.
	void Frames(int32 Count, float DeltaSeconds = FrameTime)
	{
		for (int32 Frame = 0; Frame < Count; ++Frame)
		{
			Engine->Tick(DeltaSeconds);
		}
	}
	// This only hands the event to the player's input; nothing reacts until Frames runs the next
	// engine tick.
	void Press(const FKey& Key) { Input->InputKey(Key, IE_Pressed); }
	void Release(const FKey& Key) { Input->InputKey(Key, IE_Released); }
	// Down for one frame, up for the next.
	void Tap(const FKey& Key)
	{
		// An axis has no press and release, so it gets a single value of 1. Running two frames
		// makes a tap cost the same time for each kind of key, which the tests that count frames
		// rely on.
		if (Key.IsAxis1D())
		{
			Input->InputAxis(Key, 1.f);
			Frames(2);
			return;
		}
		Press(Key);
		Frames(1);
		Release(Key);
		Frames(1);
	}
	// A tap, then frames until the move cooldown has surely ended.
	void Step(const FKey& Key)
	{
		Tap(Key);
		// With the two frames of the tap, a step takes ten frames, about 0.167 s. Tests that time
		// something from their last move use Tap or Press for it instead.
		Frames(8);
	}
	void PlayLetters(const FString& Letters)
	{
		// Plays a string in the form the level assets use for their solutions, one full step per
		// letter.
		for (const TCHAR Letter : Letters)
		{
			Step(LetterKey(Letter));
		}
	}
	static FKey LetterKey(TCHAR Letter)
	{
		switch (Letter)
		{
		case 'U':
			return EKeys::Up;
		case 'D':
			return EKeys::Down;
		case 'L':
			return EKeys::Left;
		case 'R':
			return EKeys::Right;
		// Any letter other than the four directions counts as a wait.
		default:
			return EKeys::SpaceBar;
		}
	}
	// Names of the sounds asked to play since the last clear.
	static TArray<FString> PlayedSounds()
	{
		// The names keep the order of play and any repeats, so comparing the whole array checks
		// order and count as well as the names.
		TArray<FString> Names;
		for (const FSoundPlayRecord& Record : FSoundPlaybackLog::GetRecords())
		{
			Names.Add(Record.SoundName);
		}
		return Names;
	}
	FString SoundName(const TCHAR* Name) const
	{
		USoundBase* Sound = Controller->FindSound(FName(Name));
		// A sound that isn't found gives a text no real sound should match, so the comparison
		// fails with a readable message instead of reading through null.
		return Sound ? Sound->GetName() : FString(TEXT("<missing>"));
	}
	// Null whenever the view target is something other than the isometric camera.
	AEchoIsoCamera* GetCamera() const { return Cast<AEchoIsoCamera>(Controller->GetViewTarget()); }

	// As a member it is constructed before the constructor's body and destroyed after the
	// destructor's, so the shipped content is in place for the engine's whole life.
	FShippedContentScope Content;
	std::filesystem::path SaveDir;
	UGameEngine* Engine = nullptr;
	AEchoPlayerController* Controller = nullptr;
	UPlayerInput* Input = nullptr;
	UEchoSubsystem* Echo = nullptr;
	bool bStarted = false;
};

// What a command can change, read before and after it.
struct FGameSnapshot
{
	EEchoScreen Screen = EEchoScreen::None;
	EEchoScreen PrevScreen = EEchoScreen::None;
	int32 Level = 0;
	int32 Tick = 0;
	int32 Loop = 0;
	TArray<EEchoAction> Actions;
	bool bWatching = false;
	bool bMuted = false;
	float Zoom = 0.f;

	static FGameSnapshot Take(FControllerGame& Game)
	{
		FGameSnapshot S;
		S.Screen = Game.Controller->GetScreen();
		S.PrevScreen = Game.Controller->GetPrevScreen();
		S.Level = Game.Echo->GetLevelNumber();
		S.Tick = Game.Echo->Run.Tick;
		S.Loop = Game.Echo->Run.Loop;
		// The array is copied, so turns played after the snapshot don't change it.
		S.Actions = Game.Echo->Run.Actions;
		S.bWatching = Game.Echo->bWatching;
		// With no save the game counts as not muted, and below, with no camera, the zoom reads 0.
		S.bMuted = Game.Echo->GetSave() && Game.Echo->GetSave()->bMuted;
		S.Zoom = Game.GetCamera() ? Game.GetCamera()->Zoom : 0.f;
		return S;
	}
	// Compares every field, so a command that changes something its effect doesn't name fails the
	// test. A field added to the struct joins the comparison without further work.
	bool operator==(const FGameSnapshot&) const = default;
};

// Lets gtest print both snapshots when they differ. Only the number of actions is written, so two
// runs of equal length with different actions print alike though they compare unequal.
std::ostream& operator<<(std::ostream& Out, const FGameSnapshot& S)
{
	Out << "{screen " << UEnumValueAsString(S.Screen).ToUTF8() << ", prev " << UEnumValueAsString(S.PrevScreen).ToUTF8() << ", level " << S.Level
		<< ", tick " << S.Tick << ", loop " << S.Loop << ", actions " << S.Actions.Num() << ", watching " << S.bWatching << ", muted " << S.bMuted
		<< ", zoom " << S.Zoom << "}";
	return Out;
}

// What a command is expected to do to the snapshot.
enum class EEffect
{
	Nothing,
	Move,
	Rewind,
	UndoOne,
	Restart,
	// Restart and show play (the Win and End screens' Undo and Restart).
	Replay,
	// Level 2 loaded, play shown.
	NextLevel,
	OpenSelect,
	ToPrevScreen,
	Watch,
	Mute,
	Zoom,
};

FGameSnapshot Expected(const FGameSnapshot& Before, const FGameSnapshot& After, EEffect Effect, EEchoAction MoveAction)
{
	// Starts from the state before the command and edits only what the effect should change, so
	// the rest is expected to stay as it was. After is read only where the exact result can't be
	// known beforehand.
	FGameSnapshot E = Before;
	auto Restarted = [&E]
	{
		// A restart goes back to loop 1, while a rewind goes on to the next loop; that is how the
		// snapshot tells them apart.
		E.Tick = 0;
		E.Loop = 1;
		E.Actions.Empty();
	};
	switch (Effect)
	{
	case EEffect::Nothing:
		break;
	// After the two steps of PrepareScreen, the tick goes from 2 to 3 and the actions become
	// Right, Right, MoveAction.
	case EEffect::Move:
		++E.Tick;
		E.Actions.Add(MoveAction);
		break;
	case EEffect::Rewind:
		++E.Loop;
		E.Tick = 0;
		E.Actions.Empty();
		break;
	// Needs at least one action in the run, since Pop on an empty array is an error. PrepareScreen
	// leaves two, so one remains.
	case EEffect::UndoOne:
		--E.Tick;
		E.Actions.Pop();
		break;
	case EEffect::Restart:
		Restarted();
		break;
	// PrevScreen is left alone here and in NextLevel: going back to play doesn't record the screen
	// that was left.
	case EEffect::Replay:
		Restarted();
		E.Screen = EEchoScreen::None;
		break;
	case EEffect::NextLevel:
		Restarted();
		// The number is fixed because PrepareScreen stays on level 1 and opens level 2.
		E.Level = 2;
		E.Screen = EEchoScreen::None;
		break;
	case EEffect::OpenSelect:
		E.Screen = EEchoScreen::Select;
		E.PrevScreen = Before.Screen;
		break;
	case EEffect::ToPrevScreen:
		// Only the shown screen changes; the remembered one keeps its value after going back.
		E.Screen = Before.PrevScreen;
		break;
	case EEffect::Watch:
		// The playback restarts the level and runs on its own clock.
		E.Screen = EEchoScreen::None;
		E.bWatching = true;
		// These three are taken from After and so always match. What is checked for this effect is
		// the screen, the watching flag and the untouched fields.
		E.Tick = After.Tick;
		E.Loop = After.Loop;
		E.Actions = After.Actions;
		break;
	case EEffect::Mute:
		E.bMuted = !Before.bMuted;
		break;
	case EEffect::Zoom:
		// An unchanged zoom makes the expectation Before + 1, which After can't equal, so the
		// check fails. Any change passes, whatever its size or direction.
		E.Zoom = After.Zoom != Before.Zoom ? After.Zoom : Before.Zoom + 1.f;
		break;
	}
	return E;
}

// Level 1, two steps right taken, the save opening level 2, then the screen shown.
void PrepareScreen(FControllerGame& Game, EEchoScreen Screen)
{
	// Without this, confirming on the Win screen would have no open level 2 to load.
	Game.Echo->GetSave()->UnlockedLevel = 2;
	// Two steps give tick 2 in loop 1, from which the commands end apart: undo at tick 1 of loop
	// 1, rewind at tick 0 of loop 2, restart at tick 0 of loop 1.
	Game.Step(EKeys::Right);
	Game.Step(EKeys::Right);
	if (Screen == EEchoScreen::Select)
	{
		// Opened from the title, so going back is visible.
		Game.Controller->SetScreen(EEchoScreen::Title);
		Game.Tap(EKeys::L);
	}
	else
	{
		// The screen is set directly, so Win and End appear here over a run that still holds two
		// steps and wasn't won.
		Game.Controller->SetScreen(Screen);
	}
}
} // namespace

TEST(EchoPlayerController, BuildsItsActionsAndKeyMapOnceAndBindsThem)
{
	FControllerGame Game;
	ASSERT_TRUE(Game.IsRunning());
	AEchoPlayerController* Controller = Game.Controller;

	// This is a copy, kept to compare with what the controller returns after the second
	// CreateInputAssets.
	const TArray<UInputAction*> Actions = Controller->GetInputActions();
	// The order matters: the position in this list is the index used below, where 8 is the zoom
	// and the only action with an axis value.
	const TCHAR* Names[] = {TEXT("IA_EchoUp"), TEXT("IA_EchoDown"), TEXT("IA_EchoLeft"), TEXT("IA_EchoRight"), TEXT("IA_EchoWait"),
		TEXT("IA_EchoRewind"), TEXT("IA_EchoUndo"), TEXT("IA_EchoRestart"), TEXT("IA_EchoZoom"), TEXT("IA_EchoConfirm"), TEXT("IA_EchoBack"),
		TEXT("IA_EchoLevels"), TEXT("IA_EchoWatch"), TEXT("IA_EchoMute")};
	ASSERT_EQ(Actions.Num(), 14);
	for (int32 Index = 0; Index < 14; ++Index)
	{
		SCOPED_TRACE(FString(Names[Index]).ToUTF8());
		ASSERT_NE(Actions[Index], nullptr);
		EXPECT_EQ(Actions[Index]->GetName(), FString(Names[Index]));
		EXPECT_EQ(Actions[Index]->GetOuter(), Controller);
		EXPECT_EQ(Actions[Index]->ValueType, Index == 8 ? EInputActionValueType::Axis1D : EInputActionValueType::Boolean);
	}
	UInputMappingContext* Mapping = Controller->GetMappingContext();
	ASSERT_NE(Mapping, nullptr);
	EXPECT_EQ(Mapping->GetName(), FString(TEXT("IMC_Echo")));
	// The thirty keys in the table of EveryMappedKeyReachesItsCommand and the mouse wheel add up
	// to 31.
	EXPECT_EQ(Mapping->GetMappings().Num(), 31);
	EXPECT_TRUE(Controller->bShowMouseCursor);

	// SetupInputComponent and BeginPlay both ran; the second call built nothing new.
	Controller->CreateInputAssets();
	// Both checks compare pointers, so replacing the assets by equal new ones would fail as well.
	EXPECT_EQ(Controller->GetMappingContext(), Mapping);
	EXPECT_EQ(Controller->GetInputActions(), Actions);
	EXPECT_EQ(Mapping->GetMappings().Num(), 31);

	UEnhancedInputComponent* Input = Cast<UEnhancedInputComponent>(Controller->InputComponent.Get());
	ASSERT_NE(Input, nullptr);
	ASSERT_EQ(Input->GetNumActionEventBindings(), 14);
	// Thirteen presses on Started, then the wheel on Triggered.
	const int32 BoundOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 8};
	for (int32 Index = 0; Index < 14; ++Index)
	{
		const FEnhancedInputActionEventBinding* Binding = Input->GetActionEventBinding(Index);
		EXPECT_EQ(Binding->GetAction(), Actions[BoundOrder[Index]]) << Index;
		EXPECT_EQ(Binding->GetTriggerEvent(), Index == 13 ? ETriggerEvent::Triggered : ETriggerEvent::Started) << Index;
	}
}

TEST(EchoPlayerController, HoldingAKeyStepsOnceAndEachNewPressStepsAgain)
{
	FControllerGame Game;
	ASSERT_TRUE(Game.IsRunning());
	Game.Press(EKeys::Right);
	// Forty frames are about 0.67 s, far beyond the move cooldown, so a command that repeated
	// while held would show up as extra actions.
	Game.Frames(40);
	EXPECT_EQ(Game.Echo->Run.Actions, (TArray<EEchoAction>{EEchoAction::Right}));
	// A second key of the same action while the first is held adds nothing.
	Game.Press(EKeys::D);
	Game.Frames(10);
	Game.Release(EKeys::D);
	// The action has to end before a press can start it again, so both keys go up and frames run
	// before the next step.
	Game.Release(EKeys::Right);
	Game.Frames(10);
	EXPECT_EQ(Game.Echo->Run.Actions.Num(), 1);
	Game.Step(EKeys::Right);
	EXPECT_EQ(Game.Echo->Run.Actions, (TArray<EEchoAction>{EEchoAction::Right, EEchoAction::Right}));
}

TEST(EchoPlayerController, EveryMappedKeyReachesItsCommand)
{
	struct FCase
	{
		FKey Key;
		EEffect Effect;
		// Used only by rows whose effect is Move; Expected ignores it for the others.
		EEchoAction Action = EEchoAction::Up;
		// Confirm only acts on the title.
		EEchoScreen Screen = EEchoScreen::None;
	};
	// Each group holds the keyboard and gamepad keys of one command. Rows without a screen run
	// during play, where Enter and Escape do nothing, so those keys name a screen on which they
	// act.
	const FCase Cases[] = {
		{EKeys::Up, EEffect::Move, EEchoAction::Up},
		{EKeys::W, EEffect::Move, EEchoAction::Up},
		{EKeys::Gamepad_DPad_Up, EEffect::Move, EEchoAction::Up},
		{EKeys::Down, EEffect::Move, EEchoAction::Down},
		{EKeys::S, EEffect::Move, EEchoAction::Down},
		{EKeys::Gamepad_DPad_Down, EEffect::Move, EEchoAction::Down},
		{EKeys::Left, EEffect::Move, EEchoAction::Left},
		{EKeys::A, EEffect::Move, EEchoAction::Left},
		{EKeys::Gamepad_DPad_Left, EEffect::Move, EEchoAction::Left},
		{EKeys::Right, EEffect::Move, EEchoAction::Right},
		{EKeys::D, EEffect::Move, EEchoAction::Right},
		{EKeys::Gamepad_DPad_Right, EEffect::Move, EEchoAction::Right},
		{EKeys::SpaceBar, EEffect::Move, EEchoAction::Wait},
		{EKeys::Period, EEffect::Move, EEchoAction::Wait},
		{EKeys::Gamepad_FaceButton_Bottom, EEffect::Move, EEchoAction::Wait},
		{EKeys::R, EEffect::Rewind},
		{EKeys::Gamepad_FaceButton_Top, EEffect::Rewind},
		{EKeys::Z, EEffect::UndoOne},
		{EKeys::BackSpace, EEffect::UndoOne},
		{EKeys::Gamepad_FaceButton_Right, EEffect::UndoOne},
		{EKeys::X, EEffect::Restart},
		{EKeys::Gamepad_Special_Left, EEffect::Restart},
		{EKeys::Enter, EEffect::NextLevel, EEchoAction::Up, EEchoScreen::Title},
		{EKeys::Gamepad_Special_Right, EEffect::NextLevel, EEchoAction::Up, EEchoScreen::Title},
		{EKeys::Escape, EEffect::ToPrevScreen, EEchoAction::Up, EEchoScreen::Select},
		{EKeys::L, EEffect::OpenSelect},
		{EKeys::Gamepad_RightShoulder, EEffect::OpenSelect},
		{EKeys::H, EEffect::Watch},
		{EKeys::Gamepad_FaceButton_Left, EEffect::Watch},
		{EKeys::M, EEffect::Mute},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Key.ToString().ToUTF8());
		// A new game for each key, because commands change the level, the save and the mute
		// setting, and the next row has to start from the same state.
		FControllerGame Game;
		ASSERT_TRUE(Game.IsRunning());
		PrepareScreen(Game, Case.Screen);
		const FGameSnapshot Before = FGameSnapshot::Take(Game);
		Game.Tap(Case.Key);
		const FGameSnapshot After = FGameSnapshot::Take(Game);
		EXPECT_EQ(After, Expected(Before, After, Case.Effect, Case.Action));
	}
}

TEST(EchoPlayerController, CommandsActByTheScreenShown)
{
	using enum EEffect;
	struct FRow
	{
		// Compared with the key again below to pick the action a move should add.
		FKey Key;
		// None, Title, Select, Win, End.
		EEffect Effects[5];
	};
	// The columns follow the order of Screens below, and the two have to change together. Space is
	// a wait in play but confirms on Title and Win; L opens the level select and closes it when it
	// is already shown.
	const FRow Rows[] = {
		{EKeys::Right, {Move, Nothing, Nothing, Nothing, Nothing}},
		{EKeys::SpaceBar, {Move, NextLevel, Nothing, NextLevel, Nothing}},
		{EKeys::R, {Rewind, Nothing, Nothing, Nothing, Nothing}},
		{EKeys::Z, {UndoOne, Nothing, Nothing, Replay, Replay}},
		{EKeys::X, {Restart, Nothing, Nothing, Replay, Replay}},
		{EKeys::Enter, {Nothing, NextLevel, Nothing, NextLevel, Nothing}},
		{EKeys::Escape, {Nothing, Nothing, ToPrevScreen, Nothing, Nothing}},
		{EKeys::L, {OpenSelect, OpenSelect, ToPrevScreen, OpenSelect, OpenSelect}},
		{EKeys::H, {Watch, Nothing, Nothing, Watch, Nothing}},
		{EKeys::M, {Mute, Mute, Mute, Mute, Mute}},
	};
	const EEchoScreen Screens[] = {EEchoScreen::None, EEchoScreen::Title, EEchoScreen::Select, EEchoScreen::Win, EEchoScreen::End};
	for (const FRow& Row : Rows)
	{
		for (int32 Column = 0; Column < 5; ++Column)
		{
			SCOPED_TRACE(Row.Key.ToString().ToUTF8() + " on " + UEnumValueAsString(Screens[Column]).ToUTF8());
			FControllerGame Game;
			ASSERT_TRUE(Game.IsRunning());
			PrepareScreen(Game, Screens[Column]);
			const FGameSnapshot Before = FGameSnapshot::Take(Game);
			Game.Tap(Row.Key);
			const FGameSnapshot After = FGameSnapshot::Take(Game);
			// Only the Right and Space rows contain Move, so these two actions are enough.
			const EEchoAction Action = Row.Key == EKeys::SpaceBar ? EEchoAction::Wait : EEchoAction::Right;
			EXPECT_EQ(After, Expected(Before, After, Row.Effects[Column], Action));
		}
	}
}

TEST(EchoPlayerController, TheWheelZoomsTheCameraOnlyDuringPlay)
{
	const EEchoScreen Screens[] = {EEchoScreen::None, EEchoScreen::Title, EEchoScreen::Select, EEchoScreen::Win, EEchoScreen::End};
	for (const EEchoScreen Screen : Screens)
	{
		SCOPED_TRACE(UEnumValueAsString(Screen).ToUTF8());
		FControllerGame Game;
		ASSERT_TRUE(Game.IsRunning());
		// Without a camera both snapshots would read zoom 0, and the screens where nothing should
		// happen would pass without testing anything.
		ASSERT_NE(Game.GetCamera(), nullptr) << "the camera took the view";
		PrepareScreen(Game, Screen);
		const FGameSnapshot Before = FGameSnapshot::Take(Game);
		Game.Tap(EKeys::MouseWheelAxis);
		const FGameSnapshot After = FGameSnapshot::Take(Game);
		// The action passed is a filler, since neither effect reads it.
		EXPECT_EQ(After, Expected(Before, After, Screen == EEchoScreen::None ? EEffect::Zoom : EEffect::Nothing, EEchoAction::Up));
	}

	// Without the camera as the view target the wheel does nothing.
	FControllerGame Game;
	ASSERT_TRUE(Game.IsRunning());
	// The pointer is fetched before the view target changes, because GetCamera returns null
	// afterwards.
	AEchoIsoCamera* Camera = Game.GetCamera();
	ASSERT_NE(Camera, nullptr);
	const float Zoom = Camera->Zoom;
	Game.Controller->SetViewTarget(Game.Controller);
	Game.Tap(EKeys::MouseWheelAxis);
	EXPECT_EQ(Camera->Zoom, Zoom);
}

TEST(EchoPlayerController, WhileTheSolutionPlaysTheFirstCommandOnlyStopsIt)
{
	struct FCase
	{
		FKey Key;
		EEchoScreen ScreenAfter;
	};
	const FCase Cases[] = {
		{EKeys::Left, EEchoScreen::None},
		{EKeys::SpaceBar, EEchoScreen::None},
		{EKeys::R, EEchoScreen::None},
		{EKeys::Z, EEchoScreen::None},
		{EKeys::X, EEchoScreen::None},
		{EKeys::Enter, EEchoScreen::None},
		{EKeys::Escape, EEchoScreen::None},
		{EKeys::H, EEchoScreen::None},
		// The level select stops the playback too, and opens.
		{EKeys::L, EEchoScreen::Select},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Key.ToString().ToUTF8());
		FControllerGame Game;
		ASSERT_TRUE(Game.IsRunning());
		Game.Tap(EKeys::H);
		ASSERT_TRUE(Game.Echo->bWatching);
		// A copy of the whole run, taken while the playback is on. Equal actions and loop
		// afterwards show that the key stopped the playback without also moving, undoing or
		// rewinding.
		const FEchoRun Before = Game.Echo->Run;
		Game.Tap(Case.Key);
		EXPECT_FALSE(Game.Echo->bWatching);
		EXPECT_EQ(Game.Echo->Run.Actions, Before.Actions);
		EXPECT_EQ(Game.Echo->Run.Loop, Before.Loop);
		EXPECT_EQ(Game.Controller->GetScreen(), Case.ScreenAfter);
	}

	// Once stopped, the next press plays.
	FControllerGame Game;
	ASSERT_TRUE(Game.IsRunning());
	Game.Tap(EKeys::H);
	Game.Step(EKeys::Left);
	// Counted after the stop, because the playback may already have taken steps of its own; only
	// the difference of one is checked.
	const int32 Played = Game.Echo->Run.Actions.Num();
	Game.Step(EKeys::Left);
	// Fatal, since Last() below needs an array that isn't empty.
	ASSERT_EQ(Game.Echo->Run.Actions.Num(), Played + 1);
	EXPECT_EQ(Game.Echo->Run.Actions.Last(), EEchoAction::Left);
}

TEST(EchoPlayerController, LevelSelectReturnsToTheScreenItWasOpenedFrom)
{
	FControllerGame Game(true);
	ASSERT_TRUE(Game.IsRunning());
	ASSERT_EQ(Game.Controller->GetScreen(), EEchoScreen::Title);
	Game.Tap(EKeys::L);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Select);
	// Opening it again while shown keeps where it came from.
	Game.Controller->OpenLevels();
	EXPECT_EQ(Game.Controller->GetPrevScreen(), EEchoScreen::Title);
	Game.Tap(EKeys::Gamepad_RightShoulder);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Title);

	// A locked level does nothing; an open one loads and shows play.
	Game.Tap(EKeys::L);
	// A new save opens only level 1, so 2 is locked. The 0 tried next lies below the first level.
	Game.Controller->StartLevel(2);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Select);
	EXPECT_EQ(Game.Echo->GetLevelNumber(), 1);
	Game.Controller->StartLevel(0);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Select);
	// Opening level 3 in the live save is enough; StartLevel accepts it at once.
	Game.Echo->GetSave()->UnlockedLevel = 3;
	Game.Controller->StartLevel(3);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	EXPECT_EQ(Game.Echo->GetLevelNumber(), 3);
}

TEST(EchoPlayerController, FirstTickChoosesTheLevelFromTheSave)
{
	ResetLevelCountForTests();
	// Counts the levels in a content scope that closes with the lambda, before each game opens its
	// own.
	const int32 Count = [] {
		FShippedContentScope Content;
		return GetLevelCount();
	}();
	// The second row needs level 3 to lie below the last one, so that it tests the saved level and
	// not the upper limit.
	ASSERT_GT(Count, 3);
	struct FCase
	{
		int32 Unlocked;
		bool bShowTitle;
		int32 Level;
		EEchoScreen Screen;
	};
	// The third row stores more than there is and expects the last level: with 10 levels, a stored
	// 15 starts level 10.
	const FCase Cases[] = {
		{1, true, 1, EEchoScreen::Title},
		{3, true, 3, EEchoScreen::Title},
		{Count + 5, true, Count, EEchoScreen::Title},
		// Without the title, play starts on the board's own level.
		{3, false, 1, EEchoScreen::None},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "unlocked " << Case.Unlocked << ", title " << Case.bShowTitle);
		// The function runs inside the constructor and isn't kept, so capturing the row by
		// reference doesn't outlive it.
		FControllerGame Game(Case.bShowTitle, [&Case](UVantorelSaveGame& Save) { Save.UnlockedLevel = Case.Unlocked; });
		ASSERT_TRUE(Game.IsRunning());
		EXPECT_EQ(Game.Echo->GetLevelNumber(), Case.Level);
		EXPECT_EQ(Game.Controller->GetScreen(), Case.Screen);
		EXPECT_TRUE(Game.Controller->IsBoundToSubsystem());
	}
}

TEST(EchoPlayerController, BindsToTheSubsystemOnceAndUnbindsAtEndPlay)
{
	FControllerGame Game;
	ASSERT_TRUE(Game.IsRunning());
	// Others may listen to the same delegates, so the test compares with these counts instead of
	// expecting fixed numbers.
	const int32 Ticks = Game.Echo->OnTick.Num();
	const int32 Cues = Game.Echo->OnCue.Num();
	const int32 Changes = Game.Echo->OnStateChanged.Num();
	EXPECT_GE(Ticks, 1);
	// The first frame has already run this once; a second binding would raise the counts and play
	// each sound twice.
	Game.Controller->OnFirstTick();
	EXPECT_EQ(Game.Echo->OnTick.Num(), Ticks);
	EXPECT_EQ(Game.Echo->OnCue.Num(), Cues);
	EXPECT_EQ(Game.Echo->OnStateChanged.Num(), Changes);

	// The subsystem outlives the controller, so its delegates can still be read. Game.Controller
	// must not be used from here on.
	Game.Controller->Destroy();
	EXPECT_EQ(Game.Echo->OnTick.Num(), Ticks - 1);
	EXPECT_EQ(Game.Echo->OnCue.Num(), Cues - 1);
	EXPECT_EQ(Game.Echo->OnStateChanged.Num(), Changes - 1);
}

TEST(EchoPlayerController, EachKindOfEventSoundsOncePerTurn)
{
	FControllerGame Game;
	ASSERT_TRUE(Game.IsRunning());
	for (const TCHAR* Name : {TEXT("Move"), TEXT("Bump"), TEXT("DoorOpen"), TEXT("DoorClose"), TEXT("EchoDie"), TEXT("Die"), TEXT("Win"), TEXT("Rewind"), TEXT("Undo")})
	{
		// Checked first, so that a wrong sound further down can't simply be one that wasn't found.
		EXPECT_NE(Game.Controller->FindSound(FName(Name)), nullptr) << FString(Name).ToUTF8();
	}

	using enum EEchoEvent;
	struct FCase
	{
		TArray<EEchoEvent> Events;
		TArray<const TCHAR*> Sounds;
	};
	// Each event kind sounds at its first place in the turn and repeats are dropped: Move, Move,
	// Bump, Move gives Move, Bump. Timeout has no sound, and neither does an empty turn.
	const FCase Cases[] = {
		{{Move, Move, Bump, Move}, {TEXT("Move"), TEXT("Bump")}},
		{{Timeout}, {}},
		{{DoorOpen, Move, DoorClose, EchoDie, DoorOpen, Win}, {TEXT("DoorOpen"), TEXT("Move"), TEXT("DoorClose"), TEXT("EchoDie"), TEXT("Win")}},
		{{}, {}},
	};
	for (const FCase& Case : Cases)
	{
		FSoundPlaybackLog::Clear();
		// Broadcast straight to the listeners without a turn or a frame, so the log holds just
		// what this list of events asked for.
		Game.Echo->OnTick.Broadcast(Case.Events);
		TArray<FString> Expected;
		for (const TCHAR* Name : Case.Sounds)
		{
			Expected.Add(Game.SoundName(Name));
		}
		EXPECT_EQ(FControllerGame::PlayedSounds(), Expected);
	}
	// The events above include the death of an echo, which sounds but doesn't flash.
	EXPECT_EQ(Game.Controller->GetFlashColor().A, 0.f) << "only a death flashes";

	// A real turn: one step right on the first level.
	FSoundPlaybackLog::Clear();
	Game.Step(EKeys::Right);
	EXPECT_EQ(FControllerGame::PlayedSounds(), (TArray<FString>{Game.SoundName(TEXT("Move"))}));
}

TEST(EchoPlayerController, DeathSoundsAndFlashesRedThenTheRewindFlashesBlue)
{
	FControllerGame Game;
	ASSERT_TRUE(Game.IsRunning());
	// Loading through the subsystem gets past the lock that StartLevel keeps on level 2.
	ASSERT_TRUE(Game.Echo->LoadLevel(2));
	// Late enough for the red flash to fade out first.
	Game.Echo->AutoRewindDelay = 0.55f;
	FSoundPlaybackLog::Clear();

	// Straight down from the start is a spike.
	Game.Press(EKeys::Down);
	Game.Frames(1, 0.1f);
	ASSERT_EQ(Game.Echo->Run.Status, EEchoStatus::Dead);
	// The step onto the spike and the death belong to the same turn, so both sound, in that order.
	EXPECT_EQ(FControllerGame::PlayedSounds(), (TArray<FString>{Game.SoundName(TEXT("Move")), Game.SoundName(TEXT("Die"))}));

	// The red fades evenly over 0.4 s: each 0.1 s frame takes a quarter of 0.45, which is 0.1125.
	// The first value is still full because the flash began in the frame just played.
	const float Peaks[] = {0.45f, 0.3375f, 0.225f, 0.1125f, 0.f};
	for (int32 Index = 0; Index < 5; ++Index)
	{
		const FLinearColor Color = Game.Controller->GetFlashColor();
		EXPECT_NEAR(Color.A, Peaks[Index], 1e-5f) << Index;
		// Only the alpha fades. The colour stays exactly the same, even at alpha 0, so a rewind
		// that came too early would show here.
		EXPECT_EQ(Color.R, 1.0f);
		EXPECT_EQ(Color.G, 0.33f);
		EXPECT_EQ(Color.B, 0.44f);
		if (Index == 0)
		{
			Game.Release(EKeys::Down);
		}
		Game.Frames(1, 0.1f);
	}
	// The automatic rewind came in the frame just played.
	const FLinearColor Rewind = Game.Controller->GetFlashColor();
	EXPECT_EQ(Game.Echo->Run.Status, EEchoStatus::Play);
	// The blue flash is also at full strength in the frame that starts it.
	EXPECT_EQ(Rewind, FLinearColor(0.6f, 0.7f, 1.0f, 0.25f));
	EXPECT_EQ(FControllerGame::PlayedSounds().Last(), Game.SoundName(TEXT("Rewind")));
}

TEST(EchoPlayerController, MuteSilencesTheNextEventAndIsSaved)
{
	FControllerGame Game;
	ASSERT_TRUE(Game.IsRunning());
	Game.Tap(EKeys::M);
	ASSERT_TRUE(Game.Echo->GetSave()->bMuted);
	{
		// Read from the slot into a separate object, which shows that the key press alone wrote
		// the setting to disk. Nothing else refers to this object, so the test marks it as garbage
		// itself.
		USaveGame* Stored = UGameplayStatics::LoadGameFromSlot(SaveSlotName, 0);
		ASSERT_NE(Cast<UVantorelSaveGame>(Stored), nullptr);
		EXPECT_TRUE(Cast<UVantorelSaveGame>(Stored)->bMuted);
		Stored->MarkAsGarbage();
	}
	FSoundPlaybackLog::Clear();
	Game.Step(EKeys::Right);
	// The step and the undo would each sound if the game weren't muted. The tick goes 0, 1, 0, so
	// both commands did run.
	Game.Tap(EKeys::Z);
	EXPECT_TRUE(FControllerGame::PlayedSounds().IsEmpty());
	EXPECT_EQ(Game.Echo->Run.Tick, 0) << "muted, the commands still work";

	Game.Tap(EKeys::M);
	EXPECT_FALSE(IsMuted(Game.Controller));
	Game.Step(EKeys::Right);
	EXPECT_EQ(FControllerGame::PlayedSounds(), (TArray<FString>{Game.SoundName(TEXT("Move"))}));
	USaveGame* Stored = UGameplayStatics::LoadGameFromSlot(SaveSlotName, 0);
	ASSERT_NE(Cast<UVantorelSaveGame>(Stored), nullptr);
	EXPECT_FALSE(Cast<UVantorelSaveGame>(Stored)->bMuted);
	Stored->MarkAsGarbage();
}

TEST(EchoPlayerController, WinPanelFollowsTheWinAfterItsDelay)
{
	FControllerGame Game;
	ASSERT_TRUE(Game.IsRunning());
	// Six steps, then a Down that wins level 1. That last move is a Tap, so only two frames pass
	// before the timer is looked at.
	Game.PlayLetters(TEXT("RRDRRR"));
	Game.Tap(EKeys::Down);
	ASSERT_EQ(Game.Echo->Run.Status, EEchoStatus::Won);
	EXPECT_TRUE(Game.Controller->GetWinTimer().IsValid());
	// 0.45 s: 27 frames at 60 Hz, two of them already gone.
	Game.Frames(24);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	Game.Frames(2);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Win);
	EXPECT_FALSE(Game.Controller->GetWinTimer().IsValid());

	// The next level is open now: Enter loads it.
	Game.Tap(EKeys::Enter);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	EXPECT_EQ(Game.Echo->GetLevelNumber(), 2);
}

TEST(EchoPlayerController, AScreenChangeDuringTheDelayCancelsThePanel)
{
	FControllerGame Game;
	ASSERT_TRUE(Game.IsRunning());
	Game.PlayLetters(TEXT("RRDRRR"));
	Game.Tap(EKeys::Down);
	ASSERT_EQ(Game.Echo->Run.Status, EEchoStatus::Won);
	// The handle is copied before the screen changes, so the timer manager can be asked about this
	// very timer whatever the controller does with its own handle.
	const FTimerHandle Timer = Game.Controller->GetWinTimer();
	EXPECT_TRUE(Game.Engine->GetWorld()->GetTimerManager().TimerExists(Timer));
	Game.Tap(EKeys::L);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Select);
	EXPECT_FALSE(Game.Engine->GetWorld()->GetTimerManager().TimerExists(Timer));
	// One second, more than twice the delay, so a panel that was still pending would have replaced
	// the select.
	Game.Frames(60);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Select);
}

TEST(EchoPlayerController, NoDelayStillWaitsAHundredthOfASecond)
{
	FControllerGame Game;
	ASSERT_TRUE(Game.IsRunning());
	// A negative delay is raised to the smallest wait of 0.01 s, so the panel still doesn't appear
	// in the winning frame.
	Game.Controller->WinPanelDelay = -1.f;
	Game.PlayLetters(TEXT("RRDRRR"));
	Game.Press(EKeys::Down);
	// The winning frame counts towards the wait. The three frames reach 0.005, 0.009 and 0.011 s,
	// and only the last is past 0.01.
	Game.Frames(1, 0.005f);
	ASSERT_EQ(Game.Echo->Run.Status, EEchoStatus::Won);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	Game.Frames(1, 0.004f);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	Game.Frames(1, 0.002f);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Win);
}

TEST(EchoPlayerController, WinningTheLastLevelShowsTheEnd)
{
	ResetLevelCountForTests();
	// The count is needed for the save before the game exists, so it is read in a short content
	// scope of its own.
	const int32 Count = [] {
		FShippedContentScope Content;
		return GetLevelCount();
	}();
	// With all levels open the title starts on the last one, so Enter goes straight into it.
	FControllerGame Game(true, [Count](UVantorelSaveGame& Save) { Save.UnlockedLevel = Count; });
	ASSERT_TRUE(Game.IsRunning());
	ASSERT_EQ(Game.Echo->GetLevelNumber(), Count);
	Game.Tap(EKeys::Enter);
	ASSERT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);

	// One string per loop. The asset's own solution is played, so the test keeps working when the
	// last level changes.
	const TArray<FString> Solution = Game.Echo->GetLevelAsset()->Def.Solution;
	for (int32 Loop = 0; Loop < Solution.Num(); ++Loop)
	{
		if (Loop > 0)
		{
			// A rewind separates the loops, so there is none before the first.
			Game.Step(EKeys::R);
		}
		Game.PlayLetters(Solution[Loop]);
	}
	ASSERT_EQ(Game.Echo->Run.Status, EEchoStatus::Won);
	// Half a second, past the 0.45 s delay. On the last level the same timer shows End instead of
	// Win.
	Game.Frames(30);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::End);
	// Space does nothing there; X plays the level again.
	Game.Tap(EKeys::SpaceBar);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::End);
	Game.Tap(EKeys::X);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	EXPECT_EQ(Game.Echo->Run.Status, EEchoStatus::Play);
	EXPECT_EQ(Game.Echo->GetLevelNumber(), Count);
}

TEST(EchoPlayerController, AWatchedWinRestartsTheLevelWithoutAPanel)
{
	FControllerGame Game;
	ASSERT_TRUE(Game.IsRunning());
	Game.Tap(EKeys::H);
	ASSERT_TRUE(Game.Echo->bWatching);
	bool bWon = false;
	// Four seconds of frames, long enough for the playback to win and for the level to restart
	// after it.
	for (int32 Frame = 0; Frame < 60 * 4; ++Frame)
	{
		Game.Frames(1);
		// The win is remembered because the status is back to Play by the end of the loop.
		bWon = bWon || Game.Echo->Run.Status == EEchoStatus::Won;
		// Checked in every frame, so a panel that shows only briefly is caught too.
		ASSERT_EQ(Game.Controller->GetScreen(), EEchoScreen::None) << "frame " << Frame;
	}
	EXPECT_TRUE(bWon);
	EXPECT_EQ(Game.Echo->Run.Status, EEchoStatus::Play);
	EXPECT_EQ(Game.Echo->Run.Tick, 0);
	EXPECT_EQ(Game.Echo->GetSave()->UnlockedLevel, 1) << "a watched win unlocks nothing";
}

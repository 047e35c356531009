/*
 * Drives the echo subsystem, mostly on the real map, and checks the run state, broadcasts, timers,
 * save slot, figures and bursts that follow. The fixture starts a headless game with its own save
 * folder; tests then send requests and step frames by hand, so game time passes only when the
 * engine is ticked. A listener logs broadcasts as lines of text, which makes their order
 * comparable. Load and StartGame empty that log, and tests that measure a later step empty it
 * again first. Two parameterised suites cover broadcast order and win results.
 */
#include "Components/InstancedStaticMeshComponent.h"
#include "EchoBoard.h"
#include "EchoBurst.h"
#include "EchoFigure.h"
#include "EchoGameMode.h"
#include "EchoLevelAsset.h"
#include "EchoPlayerController.h"
#include "EchoSubsystem.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "ShippedContent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Writes down what the subsystem broadcasts, in order.
class UEchoTestListener : public UObject
{
	DECLARE_CLASS(UEchoTestListener, UObject)
public:
	// Puts a whole turn on one line, with its events joined by commas in the order they came, such
	// as Tick:Move,Die. Expected logs can then state both the events of a turn and their order.
	void HandleTick(const TArray<EEchoEvent>& Events)
	{
		FString Line(TEXT("Tick:"));
		for (int32 Index = 0; Index < Events.Num(); ++Index)
		{
			Line += (Index ? TEXT(",") : TEXT("")) + StaticEnum<EEchoEvent>()->GetAuthoredNameStringByValue(static_cast<int64>(Events[Index]));
		}
		Log.Add(Line);
	}
	void HandleStateChanged() { Log.Add(FString(TEXT("State"))); }
	void HandleCue(EEchoCue Cue) { Log.Add(FString(TEXT("Cue:")) + StaticEnum<EEchoCue>()->GetAuthoredNameStringByValue(static_cast<int64>(Cue))); }

	TArray<FString> Log;
};

IMPLEMENT_CLASS(UEchoTestListener)
{
}

namespace
{
namespace fs = std::filesystem;

constexpr float FrameSeconds = 1.f / 60.f;

TArray<FString> Lines(std::initializer_list<const TCHAR*> Items)
{
	TArray<FString> Result;
	for (const TCHAR* Item : Items)
	{
		Result.Add(FString(Item));
	}
	return Result;
}

std::string Joined(const TArray<FString>& Log)
{
	std::string Text;
	for (const FString& Line : Log)
	{
		Text += (Text.empty() ? "" : " ") + Line.ToUTF8();
	}
	return Text;
}

// The game on its real map, headless, with a save folder of its own, stepped at 60 frames a
// second.
class EchoGameTest : public ::testing::Test
{
protected:
	// The save folder has to be in the environment before the game starts, because the slot is
	// read during start-up.
	void SetUp() override
	{
		Content = std::make_unique<FShippedContentScope>();
		std::string Template = (fs::temp_directory_path() / "vantorel-turns-XXXXXX").string();
		ASSERT_NE(::mkdtemp(Template.data()), nullptr);
		SaveFolder = Template;
		if (const char* Old = std::getenv("VANTOREL_SAVE_DIR"))
		{
			PreviousSaveDir = Old;
		}
		::setenv("VANTOREL_SAVE_DIR", SaveFolder.c_str(), 1);
		StartGame();
	}
	// Undoes SetUp in reverse: the game stops while its save folder and content are still there.
	void TearDown() override
	{
		StopGame();
		if (PreviousSaveDir)
		{
			::setenv("VANTOREL_SAVE_DIR", PreviousSaveDir->c_str(), 1);
		}
		else
		{
			::unsetenv("VANTOREL_SAVE_DIR");
		}
		std::error_code Ignored;
		fs::remove_all(SaveFolder, Ignored);
		Content.reset();
	}

	// BeforePlay runs on the new world's subsystem before play begins: the menu already reads the
	// save while it is built.
	void StartGame(const std::function<void(UEchoSubsystem&)>& BeforePlay = {})
	{
		FDelegateHandle Handle;
		if (BeforePlay)
		{
			Handle = FWorldDelegates::OnPostWorldInitialization.AddLambda([&BeforePlay](UWorld* Fresh)
			{
				if (UEchoSubsystem* FreshSubsystem = Fresh->GetSubsystem<UEchoSubsystem>())
				{
					BeforePlay(*FreshSubsystem);
				}
			});
		}
		Engine = NewObject<UGameEngine>();
		const bool bStarted = Engine->Start(FString(TEXT("/Game/Vantorel/Maps/Main.Main")));
		// The handler refers to a parameter of this call, so it is removed before the assertion
		// can return early and leave it registered.
		FWorldDelegates::OnPostWorldInitialization.Remove(Handle);
		ASSERT_TRUE(bStarted);
		World = Engine->GetWorld();
		Sub = World->GetSubsystem<UEchoSubsystem>();
		ASSERT_NE(Sub, nullptr);
		Board = Sub->GetBoard();
		ASSERT_NE(Board, nullptr);
		Listener = NewObject<UEchoTestListener>();
		// The listener joins only after the engine has started, so broadcasts from the start
		// itself are not logged; those of the first frame are cleared below.
		Sub->OnTick.AddDynamic(Listener, &UEchoTestListener::HandleTick);
		Sub->OnStateChanged.AddDynamic(Listener, &UEchoTestListener::HandleStateChanged);
		Sub->OnCue.AddDynamic(Listener, &UEchoTestListener::HandleCue);
		// Let the start-up calls of the next tick run before the test speaks.
		Advance(FrameSeconds);
		Listener->Log.Reset();
	}
	void StopGame()
	{
		// Tests call this themselves to start a second world, and TearDown calls it again, so it
		// has to cope with a game already stopped. The pointers are cleared before the collection,
		// and a test must not use them until StartGame has run again.
		if (Engine)
		{
			Engine->Shutdown();
			Engine = nullptr;
		}
		if (IsValid(Listener))
		{
			Listener->MarkAsGarbage();
		}
		Listener = nullptr;
		World = nullptr;
		Sub = nullptr;
		Board = nullptr;
		CollectGarbage();
	}

	void Advance(float Seconds)
	{
		// Rounds up to whole frames and steps at least one. The small subtraction keeps float
		// error from adding a frame: 0.5 s is 30 frames, not 31, while 0.12 s is 7.2 and becomes
		// 8, about 0.133 s. Tests that sit close to a timer depend on this rounding.
		const int32 Frames = FMath::Max(1, static_cast<int32>(FMath::CeilToInt(Seconds / FrameSeconds - 1e-3f)));
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			Engine->Tick(FrameSeconds);
		}
	}

	void Load(int32 Number)
	{
		ASSERT_TRUE(Sub->LoadLevel(Number));
		ASSERT_EQ(Sub->GetLevelNumber(), Number);
		Listener->Log.Reset();
	}

	// Letters are turns, '|' a rewind by hand, '<' an undo, '~' half a second of waiting.
	// Every command is followed by enough time for the cooldown to end.
	void Play(const TCHAR* Script)
	{
		for (const TCHAR* Letter = Script; *Letter; ++Letter)
		{
			EEchoAction Action = EEchoAction::Wait;
			if (*Letter == u'|')
			{
				Sub->Rewind();
			}
			else if (*Letter == u'<')
			{
				Sub->Undo();
			}
			else if (*Letter == u'~')
			{
				Advance(0.5f);
				// Skips the short wait below: half a second is already enough for an automatic
				// rewind after 0.45 s.
				continue;
			}
			else
			{
				ASSERT_TRUE(ParseAction(*Letter, Action));
				Sub->RequestStep(Action);
			}
			// Eight frames, longer than the default cooldown of 0.11 s, so the next letter is
			// played and not queued.
			Advance(0.12f);
		}
	}

	TArray<AEchoBurst*> LiveBursts() const
	{
		TArray<AEchoBurst*> Bursts;
		World->GetActorsOfClass(Bursts);
		return Bursts;
	}
	TArray<AEchoBurst*> BurstsSince(const TArray<AEchoBurst*>& Before) const
	{
		TArray<AEchoBurst*> New;
		// Keeps bursts that are alive now and were not in the earlier list. Bursts that ended in
		// between drop out, so take Before directly ahead of the step under test.
		for (AEchoBurst* Burst : LiveBursts())
		{
			if (!Before.Contains(Burst))
			{
				New.Add(Burst);
			}
		}
		return New;
	}
	static FLinearColor BurstColor(const AEchoBurst* Burst)
	{
		FLinearColor Color;
		const UMaterialInstanceDynamic* Glow = Cast<UMaterialInstanceDynamic>(Burst->Shards->GetMaterial(0));
		EXPECT_NE(Glow, nullptr);
		if (Glow)
		{
			Glow->GetStoredVectorParameterValue(FName(TEXT("Color")), Color);
		}
		return Color;
	}
	static void ExpectBurst(const AEchoBurst* Burst, const FVector& Where, const FLinearColor& Color, int32 Shards, float Lifetime)
	{
		ASSERT_NE(Burst, nullptr);
		EXPECT_TRUE(Burst->GetActorLocation().Equals(Where, 1e-3)) << Burst->GetActorLocation().ToString().ToUTF8() << " vs " << Where.ToString().ToUTF8();
		EXPECT_EQ(Burst->ShardStates.Num(), Shards);
		EXPECT_FLOAT_EQ(Burst->Lifetime, Lifetime);
		EXPECT_TRUE(BurstColor(Burst).Equals(Color));
	}

	FVector Tile(FIntPoint Cell) const { return Board->TileToWorld(Cell); }
	// The index is not checked here, so it must be below the number of echoes in the run.
	AEchoFigure* EchoFigure(int32 Index) const { return Sub->GetEchoFigures()[Index].Get(); }

	fs::path SlotFile() const { return SaveFolder / "Vantorel.sav"; }

	std::unique_ptr<FShippedContentScope> Content;
	fs::path SaveFolder;
	std::optional<std::string> PreviousSaveDir;
	UGameEngine* Engine = nullptr;
	UWorld* World = nullptr;
	UEchoSubsystem* Sub = nullptr;
	AEchoBoard* Board = nullptr;
	UEchoTestListener* Listener = nullptr;
};

TEST_F(EchoGameTest, TheMapStartsLevelOneReadyWithThePlayerOnTheStart)
{
	EXPECT_NE(Cast<AEchoGameMode>(World->GetAuthGameMode()), nullptr);
	EXPECT_TRUE(Sub->bReady);
	EXPECT_EQ(Sub->GetLevelNumber(), 1);
	EXPECT_EQ(GetEchoSubsystem(Board), Sub);
	EXPECT_EQ(Sub->Run.Loop, 1);
	EXPECT_EQ(Sub->Run.PlayerPos, Sub->Level.Start);
	ASSERT_NE(Sub->GetPlayerFigure(), nullptr);
	EXPECT_TRUE(Sub->GetPlayerFigure()->IsPlayer());
	EXPECT_TRUE(Sub->GetPlayerFigure()->GetActorLocation().Equals(Tile(Sub->Level.Start), 1e-3));
	EXPECT_TRUE(Sub->GetEchoFigures().IsEmpty());
	EXPECT_TRUE(Sub->History.IsEmpty());

	// Created without a world as its outer, so the lookup has nothing to find and must return
	// null.
	AActor* Loose = NewObject<AActor>();
	EXPECT_EQ(GetEchoSubsystem(Loose), nullptr) << "an actor outside any world";
	EXPECT_EQ(GetEchoSubsystem(nullptr), nullptr);
	Loose->MarkAsGarbage();
}

// A bare world has the subsystem but no board. In that state each request must be refused without
// a broadcast, not even a cue, and the level getters stay at 0 and null.
TEST(EchoSubsystemAlone, RefusesEverythingUntilABoardHandsItselfOver)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game);
	UEchoSubsystem* Sub = World->GetSubsystem<UEchoSubsystem>();
	ASSERT_NE(Sub, nullptr);
	EXPECT_FLOAT_EQ(Sub->MoveDuration, 0.11f);
	EXPECT_FLOAT_EQ(Sub->AutoRewindDelay, 0.45f);
	EXPECT_FLOAT_EQ(Sub->WatchInterval, 0.19f);
	EXPECT_TRUE(Sub->bSaveToDisk);
	UEchoTestListener* Listener = NewObject<UEchoTestListener>();
	Sub->OnStateChanged.AddDynamic(Listener, &UEchoTestListener::HandleStateChanged);
	Sub->OnCue.AddDynamic(Listener, &UEchoTestListener::HandleCue);
	Sub->OnTick.AddDynamic(Listener, &UEchoTestListener::HandleTick);

	Sub->RequestStep(EEchoAction::Right);
	Sub->Rewind();
	Sub->Undo();
	Sub->Restart();
	Sub->ResetFromBoard(nullptr);
	EXPECT_FALSE(Sub->StartWatching());
	EXPECT_FALSE(Sub->LoadLevel(1));
	EXPECT_FALSE(Sub->bReady);
	EXPECT_EQ(Sub->GetLevelNumber(), 0);
	EXPECT_EQ(Sub->GetLevelAsset(), nullptr);
	EXPECT_TRUE(Sub->History.IsEmpty());
	EXPECT_TRUE(Listener->Log.IsEmpty()) << Joined(Listener->Log);
	World->DestroyWorld();
	Listener->MarkAsGarbage();
	CollectGarbage();
}

// What each operation broadcasts, and in which order.
struct FOrderCase
{
	const char* Name;
	int32 Level;
	float MoveDuration;
	float AutoRewindDelay;
	// Played before the log is cleared.
	const TCHAR* Before;
	std::function<void(UEchoSubsystem&)> Act;
	TArray<FString> Expected;
	// Then, after half a second.
	TArray<FString> ExpectedLater;
};

// GoogleTest finds this by argument lookup and uses it in place of a byte dump when it prints a
// case. It must stay in the namespace of FOrderCase.
void PrintTo(const FOrderCase& Case, std::ostream* Out)
{
	*Out << Case.Name;
}

class EchoBroadcastOrder : public EchoGameTest, public ::testing::WithParamInterface<FOrderCase>
{
};

TEST_P(EchoBroadcastOrder, StateBeforeCue)
{
	const FOrderCase& Case = GetParam();
	Load(Case.Level);
	// Set after the load and ahead of the script, so the moves in Before already run with the
	// case's times.
	Sub->MoveDuration = Case.MoveDuration;
	Sub->AutoRewindDelay = Case.AutoRewindDelay;
	Play(Case.Before);
	// What Before caused is dropped; from here the log holds just the broadcasts made inside the
	// call to Act, since no frame passes before the check.
	Listener->Log.Reset();
	Case.Act(*Sub);
	EXPECT_EQ(Listener->Log, Case.Expected) << Joined(Listener->Log);
	Listener->Log.Reset();
	// Half a second outlasts the 0.45 s delay, so a rewind left pending by Act shows up here. An
	// empty ExpectedLater after a move also proves that the end of a cooldown is silent.
	Advance(0.5f);
	EXPECT_EQ(Listener->Log, Case.ExpectedLater) << Joined(Listener->Log);
}

auto StepWith(EEchoAction Action)
{
	return [Action](UEchoSubsystem& Sub) { Sub.RequestStep(Action); };
}

// Death and timeout show the two ways a rewind can come. With a delay of 0.45 s the turn logs Tick
// and State, and State and Cue:Rewind follow later. With a delay of 0 all four lines fall into the
// one request. Level 4 allows 11 turns, so ten waits come first and the eleventh runs out the
// loop. Refused requests, such as a step after the win or an undo with no history, must log
// nothing. The names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Subsystem, EchoBroadcastOrder,
	::testing::Values(
		FOrderCase{"Move", 1, 0.11f, 0.45f, TEXT(""), StepWith(EEchoAction::Right), Lines({TEXT("Tick:Move"), TEXT("State")}), {}},
		FOrderCase{"BumpIntoAWall", 1, 0.11f, 0.45f, TEXT(""), StepWith(EEchoAction::Up), Lines({TEXT("Tick:Bump"), TEXT("State")}), {}},
		FOrderCase{"DeathThenTheRewindLater", 12, 0.11f, 0.45f, TEXT(""), StepWith(EEchoAction::Up), Lines({TEXT("Tick:Move,Die"), TEXT("State")}),
			Lines({TEXT("State"), TEXT("Cue:Rewind")})},
		FOrderCase{"TimeoutWithoutDelayRewindsInTheTurn", 4, 0.11f, 0.f, TEXT("WWWWWWWWWW"), StepWith(EEchoAction::Wait),
			Lines({TEXT("Tick:Timeout"), TEXT("State"), TEXT("State"), TEXT("Cue:Rewind")}), {}},
		FOrderCase{"Win", 1, 0.11f, 0.45f, TEXT("RRDRRR"), StepWith(EEchoAction::Down), Lines({TEXT("Tick:Move,Win"), TEXT("State"), TEXT("Cue:Won")}), {}},
		FOrderCase{"RefusedAfterTheWin", 1, 0.11f, 0.45f, TEXT("RRDRRRD"), StepWith(EEchoAction::Up), {}, {}},
		FOrderCase{"Rewind", 3, 0.11f, 0.45f, TEXT("RR"), [](UEchoSubsystem& Sub) { Sub.Rewind(); }, Lines({TEXT("State"), TEXT("Cue:Rewind")}), {}},
		FOrderCase{"RewindAtTurnZero", 3, 0.11f, 0.45f, TEXT(""), [](UEchoSubsystem& Sub) { Sub.Rewind(); }, Lines({TEXT("State"), TEXT("Cue:Rewind")}), {}},
		FOrderCase{"Undo", 1, 0.11f, 0.45f, TEXT("R"), [](UEchoSubsystem& Sub) { Sub.Undo(); }, Lines({TEXT("State"), TEXT("Cue:Undo")}), {}},
		FOrderCase{"UndoWithNothingToUndo", 1, 0.11f, 0.45f, TEXT(""), [](UEchoSubsystem& Sub) { Sub.Undo(); }, {}, {}},
		FOrderCase{"Restart", 1, 0.11f, 0.45f, TEXT("R"), [](UEchoSubsystem& Sub) { Sub.Restart(); }, Lines({TEXT("State"), TEXT("Cue:Restart")}), {}},
		FOrderCase{"RestartWhileWatching", 1, 0.11f, 0.45f, TEXT(""),
			[](UEchoSubsystem& Sub)
			{
				ASSERT_TRUE(Sub.StartWatching());
				Sub.Restart();
				EXPECT_FALSE(Sub.bWatching);
				EXPECT_FALSE(Sub.bUsedSolution);
			},
			// Start: reset and playback; restart: playback stopped, reset, cue.
			Lines({TEXT("State"), TEXT("State"), TEXT("State"), TEXT("State"), TEXT("Cue:Restart")}), {}},
		FOrderCase{"LoadLevelSendsNoCue", 1, 0.11f, 0.45f, TEXT("R"), [](UEchoSubsystem& Sub) { EXPECT_TRUE(Sub.LoadLevel(1)); }, Lines({TEXT("State")}), {}},
		FOrderCase{"StopWatchingWhenIdle", 1, 0.11f, 0.45f, TEXT(""), [](UEchoSubsystem& Sub) { Sub.StopWatching(); }, {}, {}}),
	[](const ::testing::TestParamInfo<FOrderCase>& Info) { return std::string(Info.param.Name); });

TEST_F(EchoGameTest, CooldownPlaysOnlyTheLatestQueuedMove)
{
	Load(1);
	// The first move plays at once and starts the cooldown. The next two arrive during it and
	// share a single slot, so Right replaces Up.
	Sub->RequestStep(EEchoAction::Right);
	EXPECT_TRUE(Sub->bMoveLocked);
	Sub->RequestStep(EEchoAction::Up);
	Sub->RequestStep(EEchoAction::Right);
	EXPECT_EQ(Sub->History.Num(), 1) << "queued, not played";
	ASSERT_TRUE(Sub->QueuedAction.IsSet());
	EXPECT_EQ(Sub->QueuedAction.GetValue(), EEchoAction::Right);

	// Six frames make 0.1 s, just short of the 0.11 s cooldown. The next two frames pass it.
	Advance(0.1f);
	EXPECT_EQ(Sub->History.Num(), 1) << "the cooldown lasts MoveDuration";
	Advance(0.02f);
	EXPECT_EQ(Sub->History.Num(), 2);
	EXPECT_EQ(Sub->Run.PlayerPos, FIntPoint(3, 1)) << "the Up was replaced";
	EXPECT_FALSE(Sub->QueuedAction.IsSet());
	EXPECT_TRUE(Sub->bMoveLocked) << "the queued move starts the next cooldown";
	Advance(0.2f);
	EXPECT_FALSE(Sub->bMoveLocked);
	EXPECT_EQ(Sub->History.Num(), 2);
}

TEST_F(EchoGameTest, UndoDropsTheQueuedMove)
{
	Load(1);
	Sub->RequestStep(EEchoAction::Right);
	Sub->RequestStep(EEchoAction::Right);
	// Takes back the one move that was played and clears the one still waiting. The half second
	// afterwards would let a forgotten timer play it.
	Sub->Undo();
	EXPECT_FALSE(Sub->bMoveLocked);
	EXPECT_FALSE(Sub->QueuedAction.IsSet());
	Advance(0.5f);
	EXPECT_EQ(Sub->Run.PlayerPos, Sub->Level.Start);
	EXPECT_TRUE(Sub->History.IsEmpty());
}

TEST_F(EchoGameTest, RewindDuringTheCooldownDropsTheQueuedMoveAndJumpsToTheStart)
{
	Load(3);
	Sub->RequestStep(EEchoAction::Right);
	Sub->RequestStep(EEchoAction::Right);
	Sub->Rewind();
	EXPECT_FALSE(Sub->bMoveLocked);
	EXPECT_EQ(Sub->Run.Loop, 2);
	EXPECT_EQ(Sub->Run.PlayerPos, Sub->Level.Start);
	EXPECT_FALSE(Sub->GetPlayerFigure()->IsMoving()) << "jumped, not tweened";
	EXPECT_TRUE(Sub->GetPlayerFigure()->GetActorLocation().Equals(Tile(Sub->Level.Start), 1e-3));
	Advance(0.5f);
	EXPECT_EQ(Sub->Run.Tick, 0);
	EXPECT_EQ(Sub->History.Num(), 2);
}

TEST_F(EchoGameTest, WithoutCooldownEveryRequestStepsAtOnceAndNoBurstIsSpawned)
{
	Load(1);
	Sub->MoveDuration = 0.f;
	// Up runs into the wall from the start, and a bump still uses a turn, so three of them and the
	// step right give four entries.
	for (int32 Turn = 0; Turn < 3; ++Turn)
	{
		Sub->RequestStep(EEchoAction::Up);
	}
	Sub->RequestStep(EEchoAction::Right);
	EXPECT_EQ(Sub->History.Num(), 4);
	EXPECT_FALSE(Sub->bMoveLocked);
	EXPECT_TRUE(LiveBursts().IsEmpty());
	EXPECT_FALSE(Sub->GetPlayerFigure()->IsMoving()) << "the figure jumps";
	EXPECT_TRUE(Sub->GetPlayerFigure()->GetActorLocation().Equals(Tile(FIntPoint(2, 1)), 1e-3));
}

TEST_F(EchoGameTest, DeathRewindsAutomaticallyAfterTheDelayAndDropsTheLoop)
{
	Load(12);
	Sub->RequestStep(EEchoAction::Up);
	EXPECT_EQ(Sub->Run.Status, EEchoStatus::Dead);
	EXPECT_TRUE(Sub->bRewindPending);
	EXPECT_TRUE(Sub->bRewindDiscard);
	EXPECT_FALSE(Sub->bMoveLocked);

	// The delay is 0.45 s. Two waits of 0.2 s stay inside it, and the last 0.1 s brings the total
	// to 0.5 s, so the rewind falls between the two groups of checks.
	Advance(0.2f);
	Sub->RequestStep(EEchoAction::Left);
	Sub->Rewind();
	EXPECT_EQ(Sub->History.Num(), 1) << "refused while the rewind is pending";
	Advance(0.2f);
	EXPECT_EQ(Sub->Run.Loop, 1);
	EXPECT_EQ(Sub->Run.Status, EEchoStatus::Dead);
	Advance(0.1f);
	EXPECT_FALSE(Sub->bRewindPending);
	EXPECT_EQ(Sub->Run.Status, EEchoStatus::Play);
	EXPECT_EQ(Sub->Run.Loop, 2);
	EXPECT_EQ(Sub->Run.PlayerPos, Sub->Level.Start);
	EXPECT_TRUE(Sub->Run.Echoes.IsEmpty()) << "a death is not recorded";
	// The death turn itself stays in the history, so it can be undone and it counts as a move.
	EXPECT_EQ(Sub->History.Num(), 1) << "the automatic rewind adds no entry";
	EXPECT_FALSE(Sub->GetPlayerFigure()->IsDead());
}

TEST_F(EchoGameTest, UndoAcrossLoops)
{
	Load(3);
	// Makes four history entries: two steps, the rewind and one step. The undos below take them
	// back one at a time, so the second one undoes the rewind and returns to loop 1 at turn 2.
	Play(TEXT("RR|R"));
	ASSERT_EQ(Sub->Run.Loop, 2);
	ASSERT_EQ(Sub->GetEchoFigures().Num(), 1);
	Sub->Undo();
	EXPECT_EQ(Sub->Run.Loop, 2);
	EXPECT_EQ(Sub->Run.Tick, 0);
	Sub->Undo();
	EXPECT_EQ(Sub->Run.Loop, 1);
	EXPECT_EQ(Sub->Run.Tick, 2);
	EXPECT_EQ(Sub->Run.PlayerPos, FIntPoint(3, 3));
	EXPECT_TRUE(Sub->Run.Echoes.IsEmpty());
	EXPECT_TRUE(Sub->GetEchoFigures().IsEmpty()) << "the echo figure went with its echo";
	EXPECT_TRUE(Sub->GetPlayerFigure()->GetActorLocation().Equals(Tile(FIntPoint(3, 3)), 1e-3));
	EXPECT_TRUE(Sub->LastEvents.IsEmpty());
	Sub->Undo();
	Sub->Undo();
	EXPECT_TRUE(Sub->History.IsEmpty());
	Listener->Log.Reset();
	Sub->Undo();
	EXPECT_TRUE(Listener->Log.IsEmpty());
}

TEST_F(EchoGameTest, UndoDuringThePendingRewindCancelsIt)
{
	Load(12);
	Play(TEXT("LU"));
	ASSERT_EQ(Sub->Run.PlayerPos, FIntPoint(3, 2));
	Sub->RequestStep(EEchoAction::Right);
	ASSERT_EQ(Sub->Run.Status, EEchoStatus::Dead);
	Advance(0.2f);
	Sub->Undo();
	EXPECT_FALSE(Sub->bRewindPending);
	Advance(1.f);
	EXPECT_EQ(Sub->Run.Status, EEchoStatus::Play);
	EXPECT_EQ(Sub->Run.Loop, 1);
	EXPECT_EQ(Sub->Run.Tick, 2);
	EXPECT_EQ(Sub->Run.PlayerPos, FIntPoint(3, 2));
	EXPECT_FALSE(Sub->GetPlayerFigure()->IsDead());
}

TEST_F(EchoGameTest, UndoAfterATimeoutReopensTheLoopWithoutItsEcho)
{
	Load(4);
	// Eleven turns fill the loop of this level. The automatic rewind that follows adds no history
	// entry, so a single undo goes back past it to the state before the eleventh turn, which is
	// turn 10.
	Play(TEXT("LLWWWWWWWWW"));
	ASSERT_EQ(Sub->Run.Status, EEchoStatus::Timeout);
	Advance(0.5f);
	ASSERT_EQ(Sub->Run.Loop, 2);
	ASSERT_EQ(Sub->Run.Echoes.Num(), 1) << "a timed-out loop is recorded";
	ASSERT_EQ(Sub->GetEchoFigures().Num(), 1);
	Sub->Undo();
	EXPECT_EQ(Sub->Run.Loop, 1);
	EXPECT_EQ(Sub->Run.Tick, 10);
	EXPECT_EQ(Sub->Run.Status, EEchoStatus::Play);
	EXPECT_EQ(Sub->Run.PlayerPos, FIntPoint(7, 1));
	EXPECT_TRUE(Sub->Run.Echoes.IsEmpty());
	EXPECT_TRUE(Sub->GetEchoFigures().IsEmpty());
}

TEST_F(EchoGameTest, UndoAfterAWinKeepsTheRecordedResult)
{
	Load(1);
	Play(TEXT("RRDRRRD"));
	ASSERT_EQ(Sub->Run.Status, EEchoStatus::Won);
	// A copy, because undo must reopen the run without touching the result, the saved best or the
	// unlocked level.
	const FEchoWinInfo Won = Sub->WinInfo;
	Sub->Undo();
	EXPECT_EQ(Sub->Run.Status, EEchoStatus::Play);
	EXPECT_EQ(Sub->Run.PlayerPos, FIntPoint(6, 2));
	EXPECT_FALSE(Sub->GetPlayerFigure()->IsWon());
	EXPECT_EQ(Sub->WinInfo, Won);
	ASSERT_NE(Sub->GetSave(), nullptr);
	EXPECT_TRUE(Sub->GetSave()->Best.Contains(1));
	EXPECT_EQ(Sub->GetSave()->UnlockedLevel, 2);
	Play(TEXT("D"));
	EXPECT_EQ(Sub->Run.Status, EEchoStatus::Won) << "and it can be won again";
}

// Loops is the loop of the win; Moves counts turns and rewinds by hand, less those undone.
struct FResultCase
{
	const char* Name;
	int32 Level;
	const TCHAR* Script;
	int32 Loops;
	int32 Moves;
};

void PrintTo(const FResultCase& Case, std::ostream* Out)
{
	*Out << Case.Name;
}

class EchoWinResult : public EchoGameTest, public ::testing::WithParamInterface<FResultCase>
{
};

TEST_P(EchoWinResult, LoopsAndMoves)
{
	const FResultCase& Case = GetParam();
	Load(Case.Level);
	Play(Case.Script);
	ASSERT_EQ(Sub->Run.Status, EEchoStatus::Won);
	EXPECT_EQ(Sub->WinInfo.LevelNumber, Case.Level);
	EXPECT_EQ(Sub->WinInfo.Loops, Case.Loops);
	EXPECT_EQ(Sub->WinInfo.Moves, Case.Moves);
	EXPECT_TRUE(Sub->WinInfo.bNewBest) << "the first win of a fresh save";
	EXPECT_FALSE(Sub->WinInfo.bWatched);
	EXPECT_FALSE(Sub->bMoveLocked) << "no cooldown after a win";
	ASSERT_NE(Sub->GetSave(), nullptr);
	EXPECT_EQ(Sub->GetSave()->Best.FindRef(Case.Level), (FEchoBest{Case.Loops, Case.Moves}));
}

// Each turn, bumps and waits included, and each rewind by hand is one move. RRD|RRDRRRD is 3 + 1 +
// 7 = 11. Nine waits and the deadly step are 10, and the six turns after the automatic rewind make
// 16. Five waits less two undone plus six turns give 9. In RR|<DRRRD the undo cancels the rewind,
// so 2 + 1 - 1 + 5 = 7 and the win falls in loop 1.
INSTANTIATE_TEST_SUITE_P(Subsystem, EchoWinResult,
	::testing::Values(FResultCase{"StraightWin", 1, TEXT("RRDRRRD"), 1, 7},
		FResultCase{"RewindByHandCountsAsAMove", 1, TEXT("RRD|RRDRRRD"), 2, 11},
		FResultCase{"DeathCountsItsTurnsButNotTheAutomaticRewind", 2, TEXT("WWWWWWWWWD~RDRRDR"), 2, 16},
		FResultCase{"UndoneTurnsDoNotCount", 2, TEXT("WWWWW<<RDRRDR"), 1, 9},
		FResultCase{"UndoingARewindReturnsToItsLoop", 1, TEXT("RR|<DRRRD"), 1, 7}),
	[](const ::testing::TestParamInfo<FResultCase>& Info) { return std::string(Info.param.Name); });

TEST_F(EchoGameTest, SecondWinKeepsTheBetterResultAndWritesTheSlotAgain)
{
	Load(1);
	Play(TEXT("RRDRRRD"));
	ASSERT_TRUE(fs::exists(SlotFile()));
	// Removing the file shows whether the second win writes it, even though that result is worse.
	fs::remove(SlotFile());
	Sub->Restart();
	Play(TEXT("URRDRRRD"));
	ASSERT_EQ(Sub->Run.Status, EEchoStatus::Won);
	EXPECT_FALSE(Sub->WinInfo.bNewBest);
	EXPECT_EQ(Sub->WinInfo.Moves, 8);
	EXPECT_EQ(Sub->GetSave()->Best.FindRef(1), (FEchoBest{1, 7}));
	EXPECT_TRUE(fs::exists(SlotFile())) << "written after every win";
}

TEST_F(EchoGameTest, SlotIsWrittenOnlyAtAWinAndAMuteToggleAndReadBackInANewWorld)
{
	Load(3);
	// Covers a rewind by hand, a restart, a level load and a death with its automatic rewind
	// before the first win, none of which may write the slot.
	Play(TEXT("RR|RRR~"));
	Sub->Restart();
	ASSERT_TRUE(Sub->LoadLevel(12));
	Play(TEXT("U~"));
	ASSERT_TRUE(Sub->LoadLevel(1));
	EXPECT_NE(Sub->GetSave(), nullptr);
	EXPECT_FALSE(fs::exists(SlotFile())) << "no write at loads, rewinds, restarts, loop ends or GetSave";

	Play(TEXT("RRDRRRD"));
	ASSERT_TRUE(fs::exists(SlotFile()));

	if (AEchoPlayerController* Controller = Cast<AEchoPlayerController>(Engine->GetFirstPlayerController()))
	{
		fs::remove(SlotFile());
		Controller->ToggleMute();
		EXPECT_TRUE(fs::exists(SlotFile())) << "the mute toggle writes the slot";
	}

	// A new engine and world have just the file to go by, so the values below were read from the
	// slot.
	StopGame();
	StartGame();
	UVantorelSaveGame* Save = Sub->GetSave();
	ASSERT_NE(Save, nullptr);
	EXPECT_EQ(Save->UnlockedLevel, 2);
	EXPECT_EQ(Save->Best.FindRef(1), (FEchoBest{1, 7}));
	EXPECT_EQ(Save->Best.Num(), 1);
	if (Cast<AEchoPlayerController>(Engine->GetFirstPlayerController()))
	{
		EXPECT_TRUE(Save->bMuted);
	}
}

TEST_F(EchoGameTest, WithoutSaveToDiskProgressLivesInATransientSave)
{
	// Puts progress in the slot that differs from a fresh save, so that reading it by mistake
	// would show as level 5.
	UVantorelSaveGame* OnDisk = LoadOrCreateSave();
	OnDisk->UnlockedLevel = 5;
	OnDisk->Best.Add(4, FEchoBest{2, 20});
	ASSERT_TRUE(SaveToSlot(OnDisk));
	const auto WrittenAt = fs::last_write_time(SlotFile());
	StopGame();
	// The flag is set through BeforePlay because a change after StartGame would come too late to
	// keep the slot from being read.
	StartGame([](UEchoSubsystem& Fresh) { Fresh.bSaveToDisk = false; });

	UVantorelSaveGame* Save = Sub->GetSave();
	ASSERT_NE(Save, nullptr);
	EXPECT_EQ(Save->UnlockedLevel, 1) << "the slot is not read";
	EXPECT_TRUE(Save->Best.IsEmpty());
	EXPECT_TRUE(Save->IsIn(Sub));
	Load(1);
	Play(TEXT("RRDRRRD"));
	EXPECT_EQ(Save->UnlockedLevel, 2);
	EXPECT_EQ(Sub->GetSave(), Save);
	EXPECT_EQ(fs::last_write_time(SlotFile()), WrittenAt) << "the slot is never written";
	UVantorelSaveGame* Slot = LoadOrCreateSave();
	EXPECT_EQ(Slot->UnlockedLevel, 5);
}

TEST_F(EchoGameTest, DamagedSlotStartsFreshAndIsKeptAsideByTheNextWin)
{
	StopGame();
	const std::string Damaged = "{\"Format\": \"SaveGame\", \"Vers";
	// The temporary stream is closed at the end of this statement, so the cut-off text is on disk
	// before the game starts.
	std::ofstream(SlotFile(), std::ios::binary) << Damaged;
	// Has to exist before StartGame, which is when the damaged file is read and reported.
	FScopedEngineReportCapture Reports;
	StartGame();
	UVantorelSaveGame* Save = Sub->GetSave();
	ASSERT_NE(Save, nullptr);
	EXPECT_EQ(Save->UnlockedLevel, 1);
	EXPECT_TRUE(Reports.Contains(FString::FromUTF8(SlotFile().string())));
	Load(1);
	Play(TEXT("RRDRRRD"));
	UVantorelSaveGame* Back = LoadOrCreateSave();
	ASSERT_NE(Back, nullptr);
	EXPECT_EQ(Back->UnlockedLevel, 2);
	EXPECT_EQ(Back->Best.FindRef(1), (FEchoBest{1, 7}));
	// What could not be read is still there beside the new save.
	int32 KeptFiles = 0;
	for (const auto& Entry : fs::directory_iterator(SlotFile().parent_path()))
	{
		// rfind with position 0 matches only at the beginning, so this picks names that start with
		// the slot's name and that suffix.
		if (Entry.path().filename().string().rfind(SlotFile().filename().string() + ".unreadable-", 0) == 0)
		{
			++KeptFiles;
			std::ifstream In(Entry.path(), std::ios::binary);
			EXPECT_EQ(std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>()), Damaged);
		}
	}
	EXPECT_EQ(KeptFiles, 1);
}

TEST_F(EchoGameTest, LoadLevelRefusesUnknownNumbersAndRebuildsTheCurrentOne)
{
	Load(3);
	Play(TEXT("RR"));
	Listener->Log.Reset();
	EXPECT_FALSE(Sub->LoadLevel(GetLevelCount() + 1));
	EXPECT_FALSE(Sub->LoadLevel(0));
	EXPECT_TRUE(Listener->Log.IsEmpty());
	EXPECT_EQ(Sub->GetLevelNumber(), 3);
	EXPECT_EQ(Sub->Run.Tick, 2);
	EXPECT_TRUE(Sub->bReady);

	EXPECT_TRUE(Sub->LoadLevel(3));
	EXPECT_EQ(Sub->Run.Tick, 0);
	EXPECT_TRUE(Sub->History.IsEmpty());
	EXPECT_EQ(Listener->Log, Lines({TEXT("State")}));
}

TEST_F(EchoGameTest, LevelThatFailsToParseLeavesTheSubsystemRefusing)
{
	Load(3);
	Play(TEXT("RR"));
	UEchoLevelAsset* Broken = NewObject<UEchoLevelAsset>(nullptr, NAME_None, RF_Transient);
	Broken->LevelNumber = 40;
	Broken->Def.Map.Add(FString(TEXT("#..E#")));
	// The board takes its level here, builds from it, and is then handed to the subsystem, in that
	// order. The reset fails at this map, so the run keeps turn 2 from level 3, while the requests
	// below must do nothing.
	Board->Level = Broken;
	Board->Build();
	Sub->ResetFromBoard(Board);
	EXPECT_FALSE(Sub->bReady);
	EXPECT_EQ(Sub->Run.Tick, 2) << "the run is kept, unplayable";
	Listener->Log.Reset();
	Sub->RequestStep(EEchoAction::Right);
	Sub->Rewind();
	Sub->Undo();
	EXPECT_TRUE(Listener->Log.IsEmpty());
	EXPECT_TRUE(Sub->LoadLevel(1));
	EXPECT_TRUE(Sub->bReady);
}

TEST_F(EchoGameTest, LevelCountIsTheShippedLevels)
{
	int32 Expected = 0;
	// Stops at the first number that does not load, so a gap in the numbering would end the count.
	while (LoadLevelAsset(Expected + 1))
	{
		++Expected;
	}
	EXPECT_GE(Expected, 12);
	EXPECT_EQ(GetLevelCount(), Expected);
}

// --- Solution playback -----------------------------------------------------------------------

TEST_F(EchoGameTest, PlaybackFeedsOneLetterPerIntervalAndClosesLoopsAtSeparators)
{
	Load(3);
	ASSERT_TRUE(Sub->StartWatching());
	EXPECT_TRUE(Sub->bWatching);
	EXPECT_TRUE(Sub->bUsedSolution);
	const FString Queue(Sub->WatchQueue.Num(), Sub->WatchQueue.GetData());
	EXPECT_EQ(Queue, FString(TEXT("RRUU|RRRRRRR")));

	// Timing in frames: 0.18 s is 11 frames, about 0.183 s, still short of the 0.19 s interval.
	// Two more frames make about 0.217 s and pass it once.
	Advance(0.18f);
	EXPECT_EQ(Sub->History.Num(), 0);
	Advance(0.02f);
	EXPECT_EQ(Sub->History.Num(), 1) << "the first letter one interval after the start";
	// Adds 35 frames for 48 in all, or 0.8 s, by which time four letters were due, the last at
	// 0.76 s. The separator is due at 0.95 s and falls into the next wait.
	Advance(0.19f * 3);
	EXPECT_EQ(Sub->Run.Tick, 4);
	Listener->Log.Reset();
	Advance(0.19f);
	EXPECT_EQ(Sub->Run.Loop, 2) << "the separator closed the loop";
	ASSERT_EQ(Sub->Run.Echoes.Num(), 1);
	EXPECT_EQ(Sub->History.Num(), 5);
	EXPECT_EQ(Listener->Log, Lines({TEXT("State"), TEXT("Cue:Rewind")}));
}

TEST_F(EchoGameTest, PlaybackSkipsForeignLettersAndStopsWhenTheQueueRunsDry)
{
	Load(1);
	UEchoLevelAsset* Custom = NewObject<UEchoLevelAsset>(nullptr, NAME_None, RF_Transient);
	Custom->LevelNumber = 1;
	Custom->Def = Board->Level->Def;
	// The parts are joined with a separator, which gives rRx|R|D. Lowercase r and x are not turns,
	// and the separator inside the second part works like the one between parts.
	Custom->Def.Solution = {FString(TEXT("rRx")), FString(TEXT("R|D"))};
	Board->Level = Custom;
	Board->Build();
	Sub->ResetFromBoard(Board);

	ASSERT_TRUE(Sub->StartWatching());
	EXPECT_EQ(FString(Sub->WatchQueue.Num(), Sub->WatchQueue.GetData()), FString(TEXT("rRx|R|D")));
	TArray<int32> TicksAfterEachCall;
	// Each call advances 12 frames, 0.2 s, and so gains 0.01 s on the interval. Over eight calls
	// that stays below one interval, so one letter falls to each call.
	for (int32 Call = 0; Call < 8; ++Call)
	{
		Advance(0.19f);
		TicksAfterEachCall.Add(Sub->Run.Loop * 100 + Sub->Run.Tick);
	}
	// r skipped, R, x skipped, | closes loop 1, R, | closes loop 2, D, then the empty queue stops.
	EXPECT_EQ(TicksAfterEachCall, (TArray<int32>{100, 101, 101, 200, 201, 300, 301, 301}));
	EXPECT_FALSE(Sub->bWatching);
	EXPECT_TRUE(Sub->bUsedSolution) << "stays set until the next reset";
	EXPECT_EQ(Sub->Run.Status, EEchoStatus::Play);
	Listener->Log.Reset();
	Advance(0.5f);
	EXPECT_TRUE(Listener->Log.IsEmpty());
}

// A first loop that uses up all its turns times out; the separator then meets a fresh loop and
// is dropped.
TEST_F(EchoGameTest, PlaybackLoopThatTimesOutDropsItsSeparator)
{
	Load(1);
	UEchoLevelAsset* Custom = NewObject<UEchoLevelAsset>(nullptr, NAME_None, RF_Transient);
	Custom->LevelNumber = 1;
	Custom->Def = Board->Level->Def;
	Custom->Def.LoopTicks = 3;
	Custom->Def.Solution = {FString(TEXT("RRD")), FString(TEXT("R"))};
	Board->Level = Custom;
	Board->Build();
	Sub->ResetFromBoard(Board);
	ASSERT_TRUE(Sub->StartWatching());

	// The third letter is due at 0.57 s and uses up the loop's three turns. The rewind follows
	// 0.45 s later, and at 1.2 s the separator is gone while R still waits.
	Advance(0.6f);
	ASSERT_EQ(Sub->Run.Status, EEchoStatus::Timeout);
	Advance(0.6f);
	EXPECT_EQ(Sub->Run.Loop, 2);
	EXPECT_EQ(Sub->Run.Tick, 0);
	EXPECT_EQ(FString(Sub->WatchQueue.Num(), Sub->WatchQueue.GetData()), FString(TEXT("R"))) << "the separator was used up";
	EXPECT_EQ(Sub->History.Num(), 3) << "and added nothing";
	Advance(0.2f);
	EXPECT_EQ(Sub->Run.Tick, 1);
}

TEST_F(EchoGameTest, PlaybackNeedsAPositiveInterval)
{
	Load(1);
	// Leaves one history entry, so a refused start that had already reset the level would show.
	Play(TEXT("R"));
	Sub->WatchInterval = 0.f;
	Listener->Log.Reset();
	EXPECT_FALSE(Sub->StartWatching());
	EXPECT_FALSE(Sub->bWatching);
	EXPECT_EQ(Sub->History.Num(), 1);
	EXPECT_TRUE(Listener->Log.IsEmpty());
}

TEST_F(EchoGameTest, StartingThePlaybackAgainStartsOver)
{
	Load(1);
	ASSERT_TRUE(Sub->StartWatching());
	Advance(0.6f);
	ASSERT_GT(Sub->History.Num(), 1);
	ASSERT_TRUE(Sub->StartWatching());
	EXPECT_EQ(Sub->History.Num(), 0);
	EXPECT_EQ(Sub->WatchQueue.Num(), 7);
	EXPECT_EQ(Sub->Run.PlayerPos, Sub->Level.Start);
}

// Every shipped level's stored solution, played through the timers with the default times,
// wins and records nothing; the slot is still written.
TEST_F(EchoGameTest, EveryShippedSolutionWinsThroughThePlaybackAndRecordsNothing)
{
	const int32 Count = GetLevelCount();
	ASSERT_GT(Count, 0);
	for (int32 Number = 1; Number <= Count; ++Number)
	{
		SCOPED_TRACE(Number);
		Load(Number);
		UVantorelSaveGame* Save = Sub->GetSave();
		ASSERT_NE(Save, nullptr);
		const int32 UnlockedBefore = Save->UnlockedLevel;
		// A slot left by the level before would hide a missing write, so it is deleted each time;
		// a failed removal does not throw.
		std::error_code Ignored;
		fs::remove(SlotFile(), Ignored);

		ASSERT_TRUE(Sub->StartWatching());
		double Waited = 0.0;
		// Waits for the cue, the last broadcast of a win, and not for the status, so the win's
		// state is settled when the checks run. The limit is 120 s of game time, not real time.
		while (!Listener->Log.Contains(FString(TEXT("Cue:Won"))) && Waited < 120.0)
		{
			Engine->Tick(FrameSeconds);
			Waited += FrameSeconds;
		}
		ASSERT_EQ(Sub->Run.Status, EEchoStatus::Won) << "after " << Waited << " s";
		EXPECT_FALSE(Sub->bWatching) << "the win stops the playback";
		EXPECT_TRUE(Sub->WatchQueue.IsEmpty());
		EXPECT_TRUE(Sub->WinInfo.bWatched);
		EXPECT_FALSE(Sub->WinInfo.bNewBest);
		EXPECT_EQ(Sub->WinInfo.LevelNumber, Number);
		EXPECT_FALSE(Save->Best.Contains(Number));
		EXPECT_EQ(Save->UnlockedLevel, UnlockedBefore);
		EXPECT_TRUE(fs::exists(SlotFile()));
		// Let the controller's own follow-up of a watched win pass before the next level.
		Advance(0.6f);
	}
}

// --- Figures and effects ---------------------------------------------------------------------

TEST_F(EchoGameTest, EchoFiguresSpreadAroundASharedCell)
{
	Load(3);
	Play(TEXT("R|"));
	ASSERT_EQ(Sub->GetEchoFigures().Num(), 1);
	AEchoFigure* First = EchoFigure(0);
	ASSERT_NE(First, nullptr);
	EXPECT_FALSE(First->IsPlayer());
	EXPECT_EQ(First->GetEchoIndex(), 0);
	const FVector Start = Tile(Sub->Level.Start);
	// The angles in this test fit 45 + 360 * rank / count degrees, with the player as rank 0 in
	// the middle. One echo beside the player is rank 1 of 2: 225 degrees at radius 20, so both
	// offsets are -14.142.
	EXPECT_TRUE(First->GetActorLocation().Equals(Start + FVector(-14.142, -14.142, 0), 1e-2)) << "225 degrees, jumped into place";
	EXPECT_TRUE(Sub->GetPlayerFigure()->GetActorLocation().Equals(Start, 1e-3));

	// A new recording replaces the only one the level keeps: same figure, new loop.
	Play(TEXT("RRR|"));
	ASSERT_EQ(Sub->GetEchoFigures().Num(), 1);
	EXPECT_EQ(EchoFigure(0), First);
	EXPECT_EQ(Sub->Run.Recordings[0].Num(), 3);

	// Two echoes and the player on the start: ranks 1 and 2 of 3.
	Load(6);
	Play(TEXT("L|R|"));
	ASSERT_EQ(Sub->GetEchoFigures().Num(), 2);
	const FVector Start6 = Tile(Sub->Level.Start);
	const double Radius = 0.2 * Board->TileSize;
	const double A1 = 165.0 * UE_DOUBLE_PI / 180.0;
	const double A2 = 285.0 * UE_DOUBLE_PI / 180.0;
	EXPECT_TRUE(EchoFigure(0)->GetActorLocation().Equals(Start6 + FVector(FMath::Cos(A1) * Radius, FMath::Sin(A1) * Radius, 0), 1e-2));
	EXPECT_TRUE(EchoFigure(1)->GetActorLocation().Equals(Start6 + FVector(FMath::Cos(A2) * Radius, FMath::Sin(A2) * Radius, 0), 1e-2));
	EXPECT_EQ(EchoFigure(1)->GetEchoIndex(), 1);

	// Apart, each echo takes the middle of its own cell.
	Play(TEXT("W"));
	// Compares the target and not the position, so it does not matter how far the tween has come.
	EXPECT_TRUE(EchoFigure(0)->GetMoveTarget().Equals(Tile(Sub->Run.Echoes[0].GetValue()), 1e-3));
	EXPECT_TRUE(EchoFigure(1)->GetMoveTarget().Equals(Tile(Sub->Run.Echoes[1].GetValue()), 1e-3));
}

TEST_F(EchoGameTest, RestartDestroysEveryEchoFigureAndKeepsThePlayer)
{
	Load(7);
	Play(TEXT("L|L|L|"));
	ASSERT_EQ(Sub->GetEchoFigures().Num(), 3);
	TArray<TWeakObjectPtr<AEchoFigure>> Echoes;
	for (const TObjectPtr<AEchoFigure>& Figure : Sub->GetEchoFigures())
	{
		Echoes.Add(Figure.Get());
	}
	AEchoFigure* Player = Sub->GetPlayerFigure();
	Sub->Restart();
	EXPECT_TRUE(Sub->GetEchoFigures().IsEmpty());
	for (const TWeakObjectPtr<AEchoFigure>& Figure : Echoes)
	{
		EXPECT_FALSE(Figure.IsValid());
	}
	EXPECT_EQ(Sub->GetPlayerFigure(), Player);
	EXPECT_TRUE(Player->GetActorLocation().Equals(Tile(Sub->Level.Start), 1e-3));
	TArray<AEchoFigure*> Figures;
	World->GetActorsOfClass(Figures);
	EXPECT_EQ(Figures.Num(), 1);
}

// Level 8: the echo of RRRU is held back by the closed door 1 while the player stands on plate
// a, reaches the door cell a turn late and steps up into the spikes.
TEST_F(EchoGameTest, EchoThatDiesIsHiddenWithABurstWhereItSteppedAndReturnsNextLoop)
{
	Load(8);
	Play(TEXT("RRRU|D"));
	ASSERT_EQ(Sub->Run.Echoes[0].GetValue(), FIntPoint(2, 2));
	const FLinearColor EchoColor = GetEchoColor(0);

	TArray<AEchoBurst*> Before = LiveBursts();
	// The echo's second letter, R, meets the door at (3, 2) while it is closed. The burst sits 45
	// along x from the centre of the echo's cell, towards the door, and 40 up.
	Play(TEXT("U"));
	TArray<AEchoBurst*> Bump = BurstsSince(Before);
	ASSERT_EQ(Bump.Num(), 1) << "the echo's refused move into the closed door";
	ExpectBurst(Bump[0], Tile(FIntPoint(2, 2)) + FVector(45, 0, 40), EchoColor, 6, 0.5f);
	EXPECT_LT(EchoFigure(0)->GetBumpTime(), 1.f) << "the echo lunged";

	Play(TEXT("W"));
	ASSERT_EQ(Sub->Run.Echoes[0].GetValue(), FIntPoint(3, 2));
	AEchoFigure* Figure = EchoFigure(0);
	// Taken before the fatal step, to show that the hidden figure stays where it was while the
	// burst appears in (3, 1), the cell the echo stepped into.
	const FVector StoodAt = Figure->GetActorLocation();
	Before = LiveBursts();
	// Called directly and not through Play, so the checks see the result of the turn before a
	// frame passes.
	Sub->RequestStep(EEchoAction::Wait);
	ASSERT_TRUE(Sub->LastEvents.Contains(EEchoEvent::EchoDie));
	ASSERT_FALSE(Sub->Run.Echoes[0].IsSet());
	EXPECT_TRUE(Figure->IsHidden());
	EXPECT_TRUE(Figure->GetActorLocation().Equals(StoodAt, 1e-6)) << "stays where it stood";
	const TArray<AEchoBurst*> Death = BurstsSince(Before);
	ASSERT_EQ(Death.Num(), 1);
	ExpectBurst(Death[0], Tile(FIntPoint(3, 1)) + FVector(0, 0, 40), EchoColor, 18, 0.9f);

	Advance(0.12f);
	Sub->Rewind();
	ASSERT_EQ(EchoFigure(0), Figure);
	EXPECT_FALSE(Figure->IsHidden());
	EXPECT_FALSE(Figure->IsMoving()) << "put back at once";
}

TEST_F(EchoGameTest, MoveEffectsOfTheBumpTheDeathAndTheWin)
{
	Load(1);
	TArray<AEchoBurst*> Before = LiveBursts();
	Sub->RequestStep(EEchoAction::Up);
	TArray<AEchoBurst*> Made = BurstsSince(Before);
	ASSERT_EQ(Made.Num(), 1);
	// Up is towards negative Y, so the burst lies 45 from the cell's centre on the wall's side.
	ExpectBurst(Made[0], Tile(Sub->Level.Start) + FVector(0, -45, 40), HexToLinearColor(TEXT("f5f6fa")), 6, 0.5f);
	EXPECT_LT(Sub->GetPlayerFigure()->GetBumpTime(), 1.f);

	// Lets the cooldown end; otherwise the wait would be queued and the check below would pass
	// without a turn.
	Advance(0.12f);
	Before = LiveBursts();
	Sub->RequestStep(EEchoAction::Wait);
	EXPECT_TRUE(BurstsSince(Before).IsEmpty()) << "a wait never bumps";
	Advance(0.12f);

	Play(TEXT("RRDRRR"));
	Before = LiveBursts();
	Sub->RequestStep(EEchoAction::Down);
	Made = BurstsSince(Before);
	ASSERT_EQ(Made.Num(), 1) << "the win, no bump";
	ExpectBurst(Made[0], Tile(FIntPoint(6, 3)) + FVector(0, 0, 40), HexToLinearColor(TEXT("5af78e")), 40, 1.2f);
	EXPECT_TRUE(Sub->GetPlayerFigure()->IsWon());

	Load(12);
	Before = LiveBursts();
	Sub->RequestStep(EEchoAction::Up);
	Made = BurstsSince(Before);
	ASSERT_EQ(Made.Num(), 1);
	ExpectBurst(Made[0], Tile(FIntPoint(4, 2)) + FVector(0, 0, 40), HexToLinearColor(TEXT("ff5370")), 30, 1.f);
	EXPECT_TRUE(Sub->GetPlayerFigure()->IsDead());

	// Bursts remove themselves.
	Advance(1.5f);
	// The 1.5 s outlast both the death burst of 1 s and the win burst of 1.2 s.
	EXPECT_TRUE(LiveBursts().IsEmpty());
}
} // namespace

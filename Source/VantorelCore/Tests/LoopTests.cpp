/*
 * Covers how a run moves from loop to loop and how the next turn of its echoes is forecast. Step
 * collects the player's actions; EndLoop turns them into a recording or throws them away, trims
 * the recordings to the level's limit and starts the next loop with one echo per recording.
 * Echoes, Recordings and forecasts share one index, so a dead echo keeps its slot as an unset
 * position. The closing script plays several loops and holds each forecast against what Step then
 * does.
 */
#include "EchoTestHelpers.h"

using namespace EchoTest;

namespace
{
using EA = EEchoAction;
using FEchoCells = std::vector<TOptional<FIntPoint>>;
using FRecordings = std::vector<std::vector<EEchoAction>>;

// Ignores both the events that Step returns and the run's status, so a caller whose letters may
// end the loop has to check the status itself.
void PlayLetters(const FEchoLevel& Level, FEchoRun& Run, const char* Letters)
{
	for (const EEchoAction Action : Actions(Letters))
	{
		Step(Level, Run, Action);
	}
}

// A dead echo and an echo of a finished run both get this empty forecast, so the array keeps one
// entry per echo.
void ExpectDefaultPreview(const FEchoPreview& Preview)
{
	EXPECT_FALSE(Preview.bActive);
	EXPECT_EQ(Preview.NextAction, EA::Wait);
	EXPECT_FALSE(Preview.bBlocked);
	EXPECT_EQ(Preview.NextPos, TOptional<FIntPoint>());
}
} // namespace

TEST(InitRun, StartsTheFirstLoopOnTheStart)
{
	const FEchoLevel Level = MakeLevel({"#..2", ".S1.", "a..b"}, 20, 3);
	const FEchoRun Run = InitRun(Level);
	EXPECT_EQ(Run.Tick, 0);
	EXPECT_EQ(Run.Loop, 1);
	EXPECT_EQ(Run.PlayerPos, FIntPoint(1, 1));
	EXPECT_TRUE(Run.Echoes.IsEmpty());
	EXPECT_TRUE(Run.Recordings.IsEmpty());
	EXPECT_TRUE(Run.Actions.IsEmpty());
	EXPECT_EQ(Run.Status, EEchoStatus::Play);
	// Digit doors are inverse: with nobody on a plate, 1 and 2 are open from the first turn.
	EXPECT_EQ(OpenString(Run.OpenDoors), "12");
}

TEST(StartLoop, ResetsPositionsAndTurnButKeepsLoopAndRecordings)
{
	const FEchoLevel Level = MakeLevel({"#...", "^S1a"}, 20, 3);
	FEchoRun Run = MakeRun(Level, {"L", "RR"});
	Step(Level, Run, EA::Right);
	Step(Level, Run, EA::Wait);
	// Echo 0 has died on the spikes at (0, 1), and echo 1 has passed door 1 at (2, 1) and reached
	// the plate at (3, 1), so the reset has a death and moved figures to undo.
	ASSERT_EQ(ToVector(Run.Echoes), (FEchoCells{TOptional<FIntPoint>(), FIntPoint(3, 1)}));
	// StartLoop must leave this number alone, because counting loops is EndLoop's part.
	Run.Loop = 4;
	Run.Status = EEchoStatus::Dead;
	// The level has no door Z, so it disappears only if the set is rebuilt and not merely added
	// to.
	Run.OpenDoors.Add(u'Z');

	StartLoop(Level, Run);
	EXPECT_EQ(Run.Tick, 0);
	EXPECT_EQ(Run.Loop, 4);
	EXPECT_EQ(Run.PlayerPos, FIntPoint(1, 1));
	EXPECT_EQ(ToVector(Run.Echoes), (FEchoCells{FIntPoint(1, 1), FIntPoint(1, 1)}));
	EXPECT_EQ(RecordingVectors(Run), (FRecordings{{EA::Left}, {EA::Right, EA::Right}}));
	EXPECT_TRUE(Run.Actions.IsEmpty());
	EXPECT_EQ(Run.Status, EEchoStatus::Play);
	EXPECT_EQ(OpenString(Run.OpenDoors), "1");
}

// The loop number goes up in every row, recorded or not, so it cannot be derived from the number
// of recordings.
TEST(EndLoop, RecordsOnlyANonEmptyLoopOfALevelThatKeepsEchoes)
{
	const struct
	{
		const char* What;
		int32 MaxEchoes;
		bool bDiscard;
		const char* Turns;
		bool bRecorded;
	} Cases[] = {
		{"recorded", 2, false, "RDW", true},
		{"rewind before the first turn", 2, false, "", false},
		{"discarded after ten turns", 2, true, "RRDDLLUUWW", false},
		{"level keeps no echoes", 0, false, "RDW", false},
		{"negative limit", -1, false, "RDW", false},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		const FEchoLevel Level = MakeLevel({"...", ".S.", "..."}, 20, Case.MaxEchoes);
		FEchoRun Run = InitRun(Level);
		PlayLetters(Level, Run, Case.Turns);
		EndLoop(Level, Run, Case.bDiscard);

		EXPECT_EQ(Run.Loop, 2);
		EXPECT_EQ(RecordingVectors(Run), Case.bRecorded ? FRecordings{ToVector(Actions(Case.Turns))} : FRecordings{});
		EXPECT_EQ(Run.Tick, 0);
		EXPECT_TRUE(Run.Actions.IsEmpty());
		EXPECT_EQ(Run.PlayerPos, FIntPoint(1, 1));
		EXPECT_EQ(ToVector(Run.Echoes), Case.bRecorded ? FEchoCells{FIntPoint(1, 1)} : FEchoCells{});
		EXPECT_EQ(Run.Status, EEchoStatus::Play);
		ExpectRunInvariants(Level, Run);
	}
}

TEST(EndLoop, DiscardBringsDeadEchoesBackAndKeepsEveryRecording)
{
	// Echo 0 dies on the spikes; the player dies too, and the loop is thrown away.
	const FEchoLevel Level = MakeLevel({"^S."}, 20, 1);
	FEchoRun Run = MakeRun(Level, {"L", "R", "W"});
	Step(Level, Run, EA::Left);
	ASSERT_EQ(Run.Status, EEchoStatus::Dead);
	// The death leaves an unset entry at index 0 instead of removing it, so echoes 1 and 2 still
	// line up with their recordings.
	ASSERT_FALSE(Run.Echoes[0].IsSet());

	EndLoop(Level, Run, true);
	// Over the limit, but nothing was recorded, so nothing is dropped.
	EXPECT_EQ(RecordingVectors(Run), (FRecordings{{EA::Left}, {EA::Right}, {EA::Wait}}));
	EXPECT_EQ(ToVector(Run.Echoes), (FEchoCells{FIntPoint(1, 0), FIntPoint(1, 0), FIntPoint(1, 0)}));
	EXPECT_EQ(Run.Status, EEchoStatus::Play);
	EXPECT_EQ(Run.Loop, 2);
}

TEST(EndLoop, DropsTheOldestRecordingsBeyondTheLimit)
{
	const FEchoLevel Level = MakeLevel({"...", ".S.", "..."}, 20, 2);
	FEchoRun Run = InitRun(Level);
	// The third loop brings the count to three against a limit of 2, so "R" goes. In "LLL" only
	// the first step moves, to (0, 1); the two bumps at the edge are recorded as well.
	for (const char* Loop : {"R", "DD", "LLL"})
	{
		PlayLetters(Level, Run, Loop);
		EndLoop(Level, Run, false);
	}
	// Loop 1 was dropped; the former echo 1 is echo 0 now.
	EXPECT_EQ(RecordingVectors(Run), (FRecordings{{EA::Down, EA::Down}, {EA::Left, EA::Left, EA::Left}}));
	EXPECT_EQ(Run.Loop, 4);
	EXPECT_EQ(ToVector(Run.Echoes), (FEchoCells{FIntPoint(1, 1), FIntPoint(1, 1)}));

	// A level that keeps fewer echoes than the run holds drops all the surplus at once.
	FEchoLevel Smaller = Level;
	Smaller.MaxEchoes = 1;
	// This loop makes three recordings against a limit of 1, so two go in one call and only the
	// newest stays.
	PlayLetters(Smaller, Run, "U");
	EndLoop(Smaller, Run, false);
	EXPECT_EQ(RecordingVectors(Run), (FRecordings{{EA::Up}}));
	ExpectRunInvariants(Smaller, Run);
}

TEST(EndLoop, LoopThatRanOutRecordsEveryTurn)
{
	// Bumps, waits and moves all count: 20 actions for a 20-turn loop.
	const FEchoLevel Level = MakeLevel({"#S.", "..."}, 20, 1);
	// From (1, 0) the opening U hits the grid edge and the L hits the wall, yet each uses up a
	// turn and a place in the recording.
	const char* Turns = "ULRWWDLUUWRRDDLWWRUL";
	FEchoRun Run = InitRun(Level);
	PlayLetters(Level, Run, Turns);
	// The status turns to Timeout on the twentieth turn. Unlike a loop the caller discards, a
	// timed-out one is still recorded.
	ASSERT_EQ(Run.Status, EEchoStatus::Timeout);

	EndLoop(Level, Run, false);
	ASSERT_EQ(Run.Recordings.Num(), 1);
	EXPECT_EQ(Run.Recordings[0].Num(), 20);
	EXPECT_EQ(RecordingVectors(Run), FRecordings{ToVector(Actions(Turns))});
}

TEST(EndLoop, NewestRecordingReplaysInTheNextLoop)
{
	const FEchoLevel Level = MakeLevel({"S.a", "A.."}, 20, 1);
	FEchoRun Run = InitRun(Level);
	PlayLetters(Level, Run, "RR");
	EndLoop(Level, Run, false);

	// The echo walks to "a" again while the player goes through "A".
	PlayLetters(Level, Run, "WWD");
	// The echo reaches the plate on turn 2, so A is open for the player's D on turn 3. Its two
	// actions are used up by then, and it waits on the plate, which keeps A open.
	EXPECT_EQ(ToVector(Run.Echoes), (FEchoCells{FIntPoint(2, 0)}));
	EXPECT_EQ(Run.PlayerPos, FIntPoint(0, 1));
	EXPECT_EQ(OpenString(Run.OpenDoors), "A");
}

TEST(PreviewEchoes, ForecastsOneEchoAtTheStartOfALoop)
{
	// Start (1, 0): wall to the left, floor to the right, spikes below.
	const FEchoLevel Level = MakeLevel({"#S.", ".^A"}, 20, 1);
	const struct
	{
		const char* Recording;
		EEchoAction NextAction;
		bool bBlocked;
		// Unset means that the echo dies on this turn. It still counts as active, because bActive
		// tells whether it is alive before the turn.
		TOptional<FIntPoint> NextPos;
	} Cases[] = {
		{"W", EA::Wait, false, FIntPoint(1, 0)},
		{"", EA::Wait, false, FIntPoint(1, 0)},
		{"U", EA::Up, true, FIntPoint(1, 0)},   // grid edge
		{"L", EA::Left, true, FIntPoint(1, 0)}, // wall
		{"R", EA::Right, false, FIntPoint(2, 0)},
		{"D", EA::Down, false, TOptional<FIntPoint>()}, // dies on the spikes
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "recording \"" << Case.Recording << "\"");
		const FEchoRun Run = MakeRun(Level, {Case.Recording});
		const TArray<FEchoPreview> Previews = PreviewEchoes(Level, Run);
		ASSERT_EQ(Previews.Num(), 1);
		EXPECT_TRUE(Previews[0].bActive);
		EXPECT_EQ(Previews[0].NextAction, Case.NextAction);
		// A Wait also ends on the same cell but is not blocked; only a refused move is.
		EXPECT_EQ(Previews[0].bBlocked, Case.bBlocked);
		EXPECT_EQ(Previews[0].NextPos, Case.NextPos);
	}
}

TEST(PreviewEchoes, ForecastsEveryEchoInOrderWithoutChangingTheRun)
{
	const FEchoLevel Level = MakeLevel({"#S.", ".^A"}, 20, 4);
	// After one turn: echo 0 is dead, echo 1 faces the shut door, echo 2 has run out of actions.
	FEchoRun Run = MakeRun(Level, {"D", "RD", "R", "WR"});
	Step(Level, Run, EA::Wait);
	// The copy is taken after the step, so the comparison below shows that forecasting left the
	// positions, tick, doors and status alone.
	const FEchoRun Before = Run;

	const TArray<FEchoPreview> Previews = PreviewEchoes(Level, Run);
	ExpectRunsEqual(Run, Before);
	ASSERT_EQ(Previews.Num(), 4);

	ExpectDefaultPreview(Previews[0]);

	EXPECT_TRUE(Previews[1].bActive);
	EXPECT_EQ(Previews[1].NextAction, EA::Down);
	EXPECT_TRUE(Previews[1].bBlocked);
	// A refused move reports the cell the echo already stands on, not the door it tried.
	EXPECT_EQ(Previews[1].NextPos, TOptional<FIntPoint>(FIntPoint(2, 0)));

	EXPECT_TRUE(Previews[2].bActive);
	EXPECT_EQ(Previews[2].NextAction, EA::Wait);
	EXPECT_FALSE(Previews[2].bBlocked);
	EXPECT_EQ(Previews[2].NextPos, TOptional<FIntPoint>(FIntPoint(2, 0)));

	EXPECT_TRUE(Previews[3].bActive);
	EXPECT_EQ(Previews[3].NextAction, EA::Right);
	EXPECT_FALSE(Previews[3].bBlocked);
	// Echoes 1 and 2 already stand on (2, 0). Figures can share a cell, so echo 3 is not blocked
	// by them.
	EXPECT_EQ(Previews[3].NextPos, TOptional<FIntPoint>(FIntPoint(2, 0)));
}

// All moves of a turn are judged by the doors as the previous turn left them, so it makes no
// difference which figure is handled first.
TEST(PreviewEchoes, JudgesAgainstTheDoorsBeforeTheTurn)
{
	// Echo 0 steps onto "a" as echo 1 tries "A": echo 1 is refused this turn...
	const FEchoLevel Level = MakeLevel({"Sa", "A."}, 20, 2);
	FEchoRun Run = MakeRun(Level, {"R", "DD"});
	TArray<FEchoPreview> Previews = PreviewEchoes(Level, Run);
	ASSERT_EQ(Previews.Num(), 2);
	EXPECT_EQ(Previews[0].NextPos, TOptional<FIntPoint>(FIntPoint(1, 0)));
	EXPECT_FALSE(Previews[0].bBlocked);
	EXPECT_EQ(Previews[1].NextPos, TOptional<FIntPoint>(FIntPoint(0, 0)));
	EXPECT_TRUE(Previews[1].bBlocked);

	// ...and passes in the next, while echo 0 holds the door open.
	Step(Level, Run, EEchoAction::Wait);
	Previews = PreviewEchoes(Level, Run);
	ASSERT_EQ(Previews.Num(), 2);
	// The refused D is spent, not retried. This Down is the recording's second letter; after a
	// single "D" the echo would wait here.
	EXPECT_EQ(Previews[1].NextAction, EA::Down);
	EXPECT_EQ(Previews[1].NextPos, TOptional<FIntPoint>(FIntPoint(0, 1)));
	EXPECT_FALSE(Previews[1].bBlocked);
}

TEST(PreviewEchoes, FinishedRunForecastsNothing)
{
	const FEchoLevel Level = MakeLevel({"#S.", ".^A"}, 20, 2);
	for (const EEchoStatus Status : {EEchoStatus::Won, EEchoStatus::Dead, EEchoStatus::Timeout})
	{
		SCOPED_TRACE(testing::PrintToString(Status));
		FEchoRun Run = MakeRun(Level, {"R", "L"});
		// Set by hand while both echoes are alive with an action left, so nothing but the status
		// can empty the forecast.
		Run.Status = Status;
		const TArray<FEchoPreview> Previews = PreviewEchoes(Level, Run);
		ASSERT_EQ(Previews.Num(), 2);
		for (const FEchoPreview& Preview : Previews)
		{
			ExpectDefaultPreview(Preview);
		}
	}
}

TEST(PreviewEchoes, RunWithoutEchoesGivesAnEmptyForecast)
{
	const FEchoLevel Level = MakeLevel({"S."}, 20, 2);
	EXPECT_TRUE(PreviewEchoes(Level, InitRun(Level)).IsEmpty());
}

// Each turn is forecast, played and compared, and each loop is then closed, with deaths discarded.
// Recorded is the test's own list of the loops that should have been kept, built without asking
// EndLoop.
TEST(EchoRunScript, InvariantsHoldAndForecastsComeTrueOverManyLoops)
{
	const FEchoLevel Level = MakeLevel({
		"S.a.A..E",
		".^.1^^..",
		"b..B....",
	}, 6, 2);
	const char* Loops[] = {
		"RRWWWW", // times out on "a"
		"DR",     // dies on the spikes: thrown away
		"DDRRR",  // presses "b", rewound before the time is up
		"RRRDRR", // refused by "1" while echo 0 holds "a", then through "A"
		"DDRRUU", // the echo of the loop before finds "1" open and dies below it
		"",       // rewound before the first turn
		"RRRRRR",
	};

	FEchoRun Run = InitRun(Level);
	ExpectRunInvariants(Level, Run);
	std::vector<std::vector<EEchoAction>> Recorded;
	int32 EchoDeaths = 0;
	int32 BlockedForecasts = 0;
	for (size_t LoopIndex = 0; LoopIndex < std::size(Loops); ++LoopIndex)
	{
		for (const EEchoAction Action : Actions(Loops[LoopIndex]))
		{
			SCOPED_TRACE(testing::Message() << "loop " << Run.Loop << " tick " << Run.Tick);
			if (Run.Status != EEchoStatus::Play)
			{
				// A finished loop takes no more turns, so any letters left in its string are
				// skipped.
				break;
			}
			// Step changes the run in place, and the checks below need the positions, recordings
			// and tick from before the turn.
			const FEchoRun Before = Run;
			const TArray<FEchoPreview> Previews = PreviewEchoes(Level, Run);
			ExpectRunsEqual(Run, Before);
			ASSERT_EQ(Previews.Num(), Run.Echoes.Num());

			for (const EEchoEvent Event : Step(Level, Run, Action))
			{
				EchoDeaths += Event == EEchoEvent::EchoDie ? 1 : 0;
			}
			ExpectRunInvariants(Level, Run);
			for (int32 Index = 0; Index < Previews.Num(); ++Index)
			{
				const FEchoPreview& Preview = Previews[Index];
				EXPECT_EQ(Preview.bActive, Before.Echoes[Index].IsSet());
				BlockedForecasts += Preview.bBlocked ? 1 : 0;
				if (Preview.bActive)
				{
					const TArray<EEchoAction>& Recording = Before.Recordings[Index];
					// The tick before the turn is the index into the recording. "DDRRR" has five
					// actions, so at tick 5 its echo waits.
					EXPECT_EQ(Preview.NextAction, Before.Tick < Recording.Num() ? Recording[Before.Tick] : EA::Wait);
					EXPECT_EQ(Preview.NextPos, Run.Echoes[Index]);
					// Blocked is worked out afresh here: a move was asked for and the cell did not
					// change. An echo that dies goes from set to unset, so it does not count as
					// blocked.
					EXPECT_EQ(Preview.bBlocked, Preview.NextAction != EA::Wait && Run.Echoes[Index] == Before.Echoes[Index]);
				}
				else
				{
					// A death lasts for the rest of the loop; only the next loop brings the echo
					// back.
					EXPECT_FALSE(Run.Echoes[Index].IsSet());
				}
			}
		}
		const bool bDied = Run.Status == EEchoStatus::Dead;
		if (!bDied && !Run.Actions.IsEmpty())
		{
			// Copied before EndLoop, which empties the actions.
			Recorded.push_back(ToVector(Run.Actions));
		}
		EndLoop(Level, Run, bDied);
		ExpectRunInvariants(Level, Run);
		// The first pass, with index 0, ends loop 1 and so leaves the run in loop 2.
		EXPECT_EQ(Run.Loop, static_cast<int32>(LoopIndex) + 2);
		EXPECT_LE(Run.Recordings.Num(), Level.MaxEchoes);
	}

	// The script reaches echo deaths and refused echo moves.
	EXPECT_GT(EchoDeaths, 0);
	EXPECT_GT(BlockedForecasts, 0);
	EXPECT_EQ(Run.Loop, 8);

	// Loops 1, 3, 4, 5 and 7 are recorded; loop 2 ends in a death and loop 6 has no turns. Cutting
	// the five down to the level's limit of 2 leaves loops 5 and 7.
	while (Recorded.size() > 2)
	{
		Recorded.erase(Recorded.begin());
	}
	EXPECT_EQ(RecordingVectors(Run), Recorded);
}

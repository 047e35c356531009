/*
 * Checks the turn rules in three layers: whether a move may enter a cell, which doors a placing of
 * player and echoes leaves open, and what a whole turn changes in a run and reports. Levels are
 * drawn as rows of characters, and the strings given to MakeRun are the recordings that its echoes
 * replay. Longer scenes go through PlayTurns, which keeps stepping one run, so each expected turn
 * builds on those before it. Event lists are compared whole and in order: the player's move or
 * bump, echo deaths, doors opening, doors closing, then the result.
 */
#include "EchoTestHelpers.h"

using namespace EchoTest;

namespace
{
using EA = EEchoAction;
using EE = EEchoEvent;
using FEvents = std::vector<EEchoEvent>;
using FEchoCells = std::vector<TOptional<FIntPoint>>;

// Events is the complete list in order, so an empty one claims that the turn reports nothing.
// PlayerPos is the cell after the turn, which for a wait or a bump is the cell before it.
struct FTurn
{
	EEchoAction Action;
	FEvents Events;
	FIntPoint PlayerPos;
};

// Plays the turns in order, checking each turn's events and the player's cell.
void PlayTurns(const FEchoLevel& Level, FEchoRun& Run, const std::vector<FTurn>& Turns)
{
	for (size_t Index = 0; Index < Turns.size(); ++Index)
	{
		SCOPED_TRACE(testing::Message() << "turn " << Index + 1);
		const FTurn& Turn = Turns[Index];
		// A mismatch does not stop the loop. Since the run carries over, failures on later turns
		// may merely follow from the first one.
		EXPECT_EQ(ToVector(Step(Level, Run, Turn.Action)), Turn.Events);
		EXPECT_EQ(Run.PlayerPos, Turn.PlayerPos);
		ExpectRunInvariants(Level, Run);
	}
}
} // namespace

// TryMove takes the open doors as an argument, so no run is needed and a case can start from any
// cell, even inside a closed door. Cells are (x, y) with y growing downwards.
TEST(TryMove, JudgesTheTargetCell)
{
	// Width 5, height 3; (3, 1) is a space, row 2 ends after x.
	const FEchoLevel Level = MakeLevel({
		"S.#A1",
		".b^ E",
		".x",
	});
	const struct
	{
		FIntPoint From;
		EEchoAction Action;
		// The open doors, one character each; "1A" opens both "1" and "A".
		const char* Open;
		FIntPoint Expected;
	} Cases[] = {
		{{0, 0}, EA::Up, "", {0, 0}},     // top edge
		{{0, 0}, EA::Left, "", {0, 0}},   // left edge
		{{0, 2}, EA::Down, "", {0, 2}},   // bottom edge
		{{4, 0}, EA::Right, "1A", {4, 0}}, // right edge
		{{1, 2}, EA::Right, "", {1, 2}},  // past the short row
		{{1, 0}, EA::Right, "", {1, 0}},  // wall
		{{2, 1}, EA::Right, "", {2, 1}},  // space
		{{2, 1}, EA::Up, "", {2, 1}},     // wall above spikes
		{{4, 1}, EA::Up, "", {4, 1}},     // inverse door, closed
		{{4, 1}, EA::Up, "A", {4, 1}},    // another door's character
		{{4, 1}, EA::Up, "1", {4, 0}},    // inverse door, open
		{{4, 0}, EA::Left, "", {4, 0}},   // door, closed
		{{4, 0}, EA::Left, "a", {4, 0}},  // its plate's letter does not open it
		{{4, 0}, EA::Left, "A", {3, 0}},  // door, open
		{{0, 0}, EA::Right, "", {1, 0}},  // floor
		{{1, 0}, EA::Left, "", {0, 0}},   // start
		{{0, 1}, EA::Right, "", {1, 1}},  // plate
		{{1, 1}, EA::Right, "", {2, 1}},  // spikes
		{{4, 0}, EA::Down, "", {4, 1}},   // exit
		{{0, 2}, EA::Right, "", {1, 2}},  // character without meaning
		{{1, 1}, EA::Up, "", {1, 0}},
		{{0, 1}, EA::Down, "", {0, 2}},
		{{1, 1}, EA::Wait, "", {1, 1}},
		{{3, 0}, EA::Wait, "", {3, 0}},   // waiting in a closed door stays
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.From << " " << testing::PrintToString(Case.Action) << " open \"" << Case.Open << "\"");
		// A refused move returns From, the same answer as a wait. Only the cases whose expected
		// cell differs from From show that a cell can be entered.
		EXPECT_EQ(TryMove(Level, OpenSet(Case.Open), Case.From, Case.Action), Case.Expected);
	}
}

TEST(AnyCellOccupied, TrueWhenAnyListedCellIsInTheSet)
{
	const TSet<FIntPoint> Occupied = {FIntPoint(1, 2), FIntPoint(3, 0)};
	EXPECT_FALSE(AnyCellOccupied({}, Occupied));
	EXPECT_FALSE(AnyCellOccupied({FIntPoint(1, 2)}, {}));
	// These are the set's cells with x and y swapped, so a lookup that mixed up the axes would
	// find them.
	EXPECT_FALSE(AnyCellOccupied({FIntPoint(2, 1), FIntPoint(0, 3)}, Occupied));
	EXPECT_TRUE(AnyCellOccupied({FIntPoint(0, 0), FIntPoint(3, 0)}, Occupied));
}

// A pressed plate opens the capital of its letter and shuts the digit of its place in the
// alphabet: "a" goes with "A" and "1", "b" with "B" and "2". A figure standing in a door keeps it
// open whatever the plates say. With b and c pressed, "2" and "3" shut while "B" and "C" open,
// which leaves "14BC"; "C" is listed although no cell carries it.
TEST(ComputeOpenDoors, PlatesInverseDoorsAndHeldDoors)
{
	const FEchoLevel Level = MakeLevel({
		"Sa.A1",
		"b.B24", // "4" has no plate "d"
		"..c3.",
	});
	// An unset position stands for a dead echo.
	const TOptional<FIntPoint> Dead;
	const struct
	{
		const char* What;
		FIntPoint Player;
		FEchoCells Echoes;
		// Compared as text, so the characters must stand in the order OpenString gives them, here
		// digits before capitals.
		const char* Expected;
	} Cases[] = {
		{"nothing pressed", {0, 0}, {}, "1234"},
		{"player on a", {1, 0}, {}, "234A"},
		{"echo on a", {0, 0}, {FIntPoint(1, 0)}, "234A"},
		{"dead echo counts for nothing", {0, 0}, {Dead, FIntPoint(0, 0)}, "1234"},
		{"figures sharing the plate", {1, 0}, {FIntPoint(1, 0), FIntPoint(1, 0)}, "234A"},
		{"player holds inverse door 1 shut by a", {4, 0}, {FIntPoint(1, 0)}, "1234A"},
		{"echo holds closed door B", {0, 0}, {FIntPoint(2, 1)}, "1234B"},
		{"b and c pressed", {2, 2}, {FIntPoint(0, 1)}, "14BC"},
		{"echo holds 3 shut by the player on c", {2, 2}, {FIntPoint(3, 2)}, "1234C"},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		TArray<TOptional<FIntPoint>> Echoes;
		for (const TOptional<FIntPoint>& Echo : Case.Echoes)
		{
			Echoes.Add(Echo);
		}
		EXPECT_EQ(OpenString(ComputeOpenDoors(Level, Case.Player, Echoes)), Case.Expected);
	}
}

// The echo that presses "a" is the last in the list. If the count stopped short of it, "a" would
// look free and the first result would be "12" instead of "2A".
TEST(ComputeOpenDoors, CountsEveryEchoOfALargeRun)
{
	const FEchoLevel Level = MakeLevel({"Sa.A1", "b.B2.", "....."});
	for (const int32 Count : {1, 15, 16, 17, 40})
	{
		SCOPED_TRACE(testing::Message() << Count << " echoes");
		// All on the start but the last: dead ones, then one on "a".
		TArray<TOptional<FIntPoint>> Echoes;
		Echoes.Init(TOptional<FIntPoint>(FIntPoint(0, 0)), Count);
		// Clears every second echo but never the last, which the condition leaves out. With 16
		// echoes it clears 0, 2 and so on up to 14; with one echo it clears none.
		for (int32 Index = 0; Index + 1 < Count; Index += 2)
		{
			Echoes[Index].Reset();
		}
		Echoes.Last() = FIntPoint(1, 0);
		EXPECT_EQ(OpenString(ComputeOpenDoors(Level, FIntPoint(0, 0), Echoes)), "2A");

		// The last one holds "B" instead; the player presses "b".
		Echoes.Last() = FIntPoint(2, 1);
		EXPECT_EQ(OpenString(ComputeOpenDoors(Level, FIntPoint(0, 1), Echoes)), "1B");

		// Only dead echoes.
		for (TOptional<FIntPoint>& Echo : Echoes)
		{
			Echo.Reset();
		}
		EXPECT_EQ(OpenString(ComputeOpenDoors(Level, FIntPoint(2, 0), Echoes)), "12");
	}
}

// The given link replaces the default one, so "a" opens "Z" and "b" but not "A". Neither is a door
// in this level, and "b" is even a plate letter, yet both land in the open set.
TEST(ComputeOpenDoors, LinkCharactersAreOpenedUnchecked)
{
	const FEchoLevel Level = MakeLevel({"Sa."}, 20, 0, {{"a", "Zb"}});
	EXPECT_EQ(OpenString(ComputeOpenDoors(Level, FIntPoint(0, 0), {})), "");
	EXPECT_EQ(OpenString(ComputeOpenDoors(Level, FIntPoint(1, 0), {})), "Zb");
}

TEST(ComputeOpenDoors, PlateWithoutLinkStillShutsItsInverseDoor)
{
	// Built by hand: the compiler always gives a plate a link.
	FEchoLevel Level;
	// Without MakeLevel, the size and the cell lists must be kept in step with the row by hand:
	// three cells, with "a" at x = 1 and "1" at x = 2.
	Level.Rows = {FString("Sa1")};
	Level.Width = 3;
	Level.Height = 1;
	Level.Plates.Add(u'a', {FIntPoint(1, 0)});
	Level.Doors.Add(u'1', {FIntPoint(2, 0)});
	EXPECT_EQ(OpenString(ComputeOpenDoors(Level, FIntPoint(0, 0), {})), "1");
	// The plate has no link and so opens nothing, but "1" still shuts: an inverse door follows its
	// plate's letter, not the link table.
	EXPECT_EQ(OpenString(ComputeOpenDoors(Level, FIntPoint(1, 0), {})), "");
}

// A bump costs a turn and enters the recording just as a move does. This matters later, because an
// echo repeats the action and not its outcome, and may get through where the player was stopped.
TEST(Step, PlayerMoveOrBumpIsRecordedAndCounted)
{
	const FEchoLevel Level = MakeLevel({"#S."});
	const struct
	{
		EEchoAction Action;
		FEvents Events;
		FIntPoint PlayerPos;
	} Cases[] = {
		{EA::Left, {EE::Bump}, {1, 0}}, // wall
		{EA::Up, {EE::Bump}, {1, 0}},   // top edge
		{EA::Down, {EE::Bump}, {1, 0}}, // bottom edge
		{EA::Right, {EE::Move}, {2, 0}},
		{EA::Wait, {}, {1, 0}},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(testing::PrintToString(Case.Action));
		// Each case needs a new run, since the expected cells and the count of 1 assume a first
		// turn from the start.
		FEchoRun Run = InitRun(Level);
		EXPECT_EQ(ToVector(Step(Level, Run, Case.Action)), Case.Events);
		EXPECT_EQ(Run.PlayerPos, Case.PlayerPos);
		EXPECT_EQ(ToVector(Run.Actions), std::vector<EEchoAction>{Case.Action});
		EXPECT_EQ(Run.Tick, 1);
		EXPECT_EQ(Run.Status, EEchoStatus::Play);
	}
}

TEST(Step, FinishedRunTakesNoTurn)
{
	const FEchoLevel Level = MakeLevel({"Sa.A", "...."}, 20, 2);
	for (const EEchoStatus Status : {EEchoStatus::Won, EEchoStatus::Dead, EEchoStatus::Timeout})
	{
		SCOPED_TRACE(testing::PrintToString(Status));
		FEchoRun Run = MakeRun(Level, {"RR", "D"});
		// One real turn first, so that the run holds moved figures, a recorded action and an open
		// door that a wrongly taken turn could disturb.
		Step(Level, Run, EA::Down);
		Run.Status = Status;
		// Copied after the status is forced, so the comparison covers the status too.
		const FEchoRun Before = Run;

		// From (0, 1) both Right and Up lead to free cells, so a turn that was not refused would
		// show in the player's position.
		for (const EEchoAction Action : {EA::Right, EA::Wait, EA::Up})
		{
			EXPECT_TRUE(Step(Level, Run, Action).IsEmpty());
		}
		ExpectRunsEqual(Run, Before);
	}
}

TEST(Step, FiguresNeverBlockOneAnother)
{
	const FEchoLevel Level = MakeLevel({"S.."}, 20, 1);
	// The echo takes the action whose place in the recording matches the turn: "R" on the first
	// step, "L" on the second.
	FEchoRun Run = MakeRun(Level, {"RL"});
	// Both enter (1, 0) together...
	EXPECT_EQ(ToVector(Step(Level, Run, EA::Right)), (FEvents{EE::Move}));
	EXPECT_EQ(Run.PlayerPos, FIntPoint(1, 0));
	EXPECT_EQ(ToVector(Run.Echoes), (FEchoCells{FIntPoint(1, 0)}));
	// ...then pass through one another.
	EXPECT_EQ(ToVector(Step(Level, Run, EA::Right)), (FEvents{EE::Move}));
	EXPECT_EQ(Run.PlayerPos, FIntPoint(2, 0));
	EXPECT_EQ(ToVector(Run.Echoes), (FEchoCells{FIntPoint(0, 0)}));
}

// Moves are judged against the doors left by the previous turn, and the open set is worked out
// again once all figures have moved. A plate reached on turn 1 therefore lets a figure through its
// door from turn 2.
TEST(Step, DoorOpenedThisTurnIsPassableFromTheNext)
{
	const FEchoLevel Level = MakeLevel({"Sa", "A.", ".."}, 20, 1);
	FEchoRun Run = MakeRun(Level, {"R"});
	PlayTurns(Level, Run, {
		{EA::Down, {EE::Bump, EE::DoorOpen}, {0, 0}}, // "A" was shut before the echo reached "a"
		{EA::Down, {EE::Move}, {0, 1}},             // the echo waits on "a" once its recording ends
		{EA::Down, {EE::Move}, {0, 2}},
	});
	EXPECT_EQ(OpenString(Run.OpenDoors), "A");
}

TEST(Step, FigureInADoorHoldsItOpen)
{
	const FEchoLevel Level = MakeLevel({"Sa.", "A.."}, 20, 1);
	{
		SCOPED_TRACE("the echo leaves the plate while the player stands in the door");
		// The echo is on "a" for turns 1 and 2 and leaves on turn 3. From then on the player alone
		// keeps "A" open, so the close is reported on turn 4, when the player steps out.
		FEchoRun Run = MakeRun(Level, {"RWR"});
		PlayTurns(Level, Run, {
			{EA::Wait, {EE::DoorOpen}, {0, 0}},
			{EA::Down, {EE::Move}, {0, 1}},
			{EA::Wait, {}, {0, 1}},
			{EA::Right, {EE::Move, EE::DoorClose}, {1, 1}},
		});
	}
	{
		SCOPED_TRACE("the player enters the door in the turn the echo leaves the plate");
		// On turn 2 the echo leaves "a" while the player enters "A". The move passes because the
		// door was open at the end of turn 1, and the player then holds it, so no close is
		// reported until turn 3.
		FEchoRun Run = MakeRun(Level, {"RR"});
		PlayTurns(Level, Run, {
			{EA::Wait, {EE::DoorOpen}, {0, 0}},
			{EA::Down, {EE::Move}, {0, 1}},
			{EA::Right, {EE::Move, EE::DoorClose}, {1, 1}},
		});
	}
}

TEST(Step, PressingAPlateOpensItsDoorAndShutsItsInverseDoor)
{
	const FEchoLevel Level = MakeLevel({"Sa1A"});
	FEchoRun Run = InitRun(Level);
	EXPECT_EQ(OpenString(Run.OpenDoors), "1");
	// Events do not name the door. On turn 1 the pair means that "A" opens and "1" shuts; on turn
	// 3 the same pair means that "1" opens and "A" shuts.
	PlayTurns(Level, Run, {
		{EA::Right, {EE::Move, EE::DoorOpen, EE::DoorClose}, {1, 0}},
		{EA::Right, {EE::Bump}, {1, 0}}, // "1" is shut while "a" is pressed
		{EA::Left, {EE::Move, EE::DoorOpen, EE::DoorClose}, {0, 0}},
	});
	EXPECT_EQ(OpenString(Run.OpenDoors), "1");
}

TEST(Step, OneTurnListsEveryKindOfEventInOrder)
{
	// Echoes 0 and 2 die on spikes, echo 1 lives; the player presses "a" on the last turn.
	const FEchoLevel Level = MakeLevel({"^S^", ".a1"}, 1, 3);
	FEchoRun Run = MakeRun(Level, {"L", "W", "R"});
	// There is one EchoDie for each dead echo, but the event does not say which one died; that
	// shows in the unset entries of Echoes. "A" has no cell here, yet its opening is reported.
	EXPECT_EQ(ToVector(Step(Level, Run, EA::Down)),
		(FEvents{EE::Move, EE::EchoDie, EE::EchoDie, EE::DoorOpen, EE::DoorClose, EE::Timeout}));
	EXPECT_EQ(ToVector(Run.Echoes), (FEchoCells{TOptional<FIntPoint>(), FIntPoint(1, 0), TOptional<FIntPoint>()}));
	EXPECT_EQ(Run.Status, EEchoStatus::Timeout);
	EXPECT_EQ(OpenString(Run.OpenDoors), "A");
	ExpectRunInvariants(Level, Run);
}

TEST(Step, DeadEchoStopsMovingAndPressing)
{
	// The echo dies on its first move; its recording would have reached "a" on turn 4.
	const FEchoLevel Level = MakeLevel({"S^..a", "A...."}, 20, 1);
	FEchoRun Run = MakeRun(Level, {"RRRRW"});
	// The fifth turn is the proof. Had the echo lived, it would have opened "A" on turn 4 and the
	// player's step down would have passed instead of bumping.
	PlayTurns(Level, Run, {
		{EA::Wait, {EE::EchoDie}, {0, 0}},
		{EA::Wait, {}, {0, 0}},
		{EA::Wait, {}, {0, 0}},
		{EA::Wait, {}, {0, 0}},
		{EA::Down, {EE::Bump}, {0, 0}},
	});
	EXPECT_EQ(ToVector(Run.Echoes), (FEchoCells{TOptional<FIntPoint>()}));
	EXPECT_TRUE(Run.OpenDoors.IsEmpty());
}

TEST(Step, ManyEchoesReplayTogether)
{
	// Twenty echoes: the first dies on the spikes, the last walks onto "a", the rest wait.
	const FEchoLevel Level = MakeLevel({"S.a", "^..", ".A."}, 20, 20);
	FEchoRun Run = MakeRun(Level, {"D", "W", "W", "W", "W", "W", "W", "W", "W", "W", "W", "W", "W", "W", "W", "W", "W", "W", "W", "RR"});
	// Stops the test here if echoes are missing, because the checks below index entries 0 and 19.
	ASSERT_EQ(Run.Echoes.Num(), 20);
	PlayTurns(Level, Run, {
		{EA::Right, {EE::Move, EE::EchoDie}, {1, 0}},
		{EA::Down, {EE::Move, EE::DoorOpen}, {1, 1}},
		{EA::Down, {EE::Move}, {1, 2}},
	});
	// A dead echo keeps its place as an unset entry, so the others keep their indexes and the
	// walker is still number 19.
	EXPECT_FALSE(Run.Echoes[0].IsSet());
	EXPECT_EQ(Run.Echoes[19], TOptional<FIntPoint>(FIntPoint(2, 0)));
	EXPECT_EQ(OpenString(Run.OpenDoors), "A");
}

TEST(Step, EchoDeathComesBeforeTheDoorItReleases)
{
	// The echo on "a" steps onto spikes; the door it held closes that turn.
	const FEchoLevel Level = MakeLevel({"Sa^", "A.."}, 20, 1);
	FEchoRun Run = MakeRun(Level, {"RR"});
	// Deaths have to be settled before the doors are worked out: a dead echo presses nothing, so
	// "A" shuts in that same turn.
	PlayTurns(Level, Run, {
		{EA::Wait, {EE::DoorOpen}, {0, 0}},
		{EA::Wait, {EE::EchoDie, EE::DoorClose}, {0, 0}},
	});
}

// Winning depends on the player's cell alone. The second wait shows that the run still takes turns
// with an echo on the exit.
TEST(Step, EchoOnTheExitDoesNothing)
{
	const FEchoLevel Level = MakeLevel({"SE"}, 20, 1);
	FEchoRun Run = MakeRun(Level, {"R"});
	PlayTurns(Level, Run, {{EA::Wait, {}, {0, 0}}, {EA::Wait, {}, {0, 0}}});
	EXPECT_EQ(Run.Status, EEchoStatus::Play);
	EXPECT_EQ(ToVector(Run.Echoes), (FEchoCells{FIntPoint(1, 0)}));
}

TEST(Step, RefusedEchoMoveDoesNotCatchUp)
{
	// The echo's first "R" meets the shut door; the player opens it on that turn.
	const FEchoLevel Level = MakeLevel({"SA..", "a..."}, 20, 1);
	FEchoRun Run = MakeRun(Level, {"RRR"});
	Step(Level, Run, EA::Down);
	EXPECT_EQ(ToVector(Run.Echoes), (FEchoCells{FIntPoint(0, 0)}));
	Step(Level, Run, EA::Wait);
	EXPECT_EQ(ToVector(Run.Echoes), (FEchoCells{FIntPoint(1, 0)}));
	Step(Level, Run, EA::Wait);
	// The refused "R" used up the action of turn 1, so the last "R" falls on turn 3 and takes the
	// echo to (2, 0). This fourth turn finds the recording empty and the echo stays there, short
	// of the (3, 0) that three accepted moves would reach.
	Step(Level, Run, EA::Wait);
	EXPECT_EQ(ToVector(Run.Echoes), (FEchoCells{FIntPoint(2, 0)}));
}

TEST(Step, EchoWaitsOnceItsRecordingRunsOut)
{
	const FEchoLevel Level = MakeLevel({"S....a..", "A......."}, 20, 1);
	FEchoRun Run = MakeRun(Level, {"RRRRR"});
	for (int32 Turn = 1; Turn <= 8; ++Turn)
	{
		SCOPED_TRACE(testing::Message() << "turn " << Turn);
		const TArray<EEchoEvent> Events = Step(Level, Run, EA::Wait);
		EXPECT_EQ(ToVector(Run.Echoes), (FEchoCells{FIntPoint(Turn < 5 ? Turn : 5, 0)}));
		// Door events report changes, not states: "A" opens on turn 5 and stays open on turns 6 to
		// 8 without a further event.
		EXPECT_EQ(ToVector(Events), Turn == 5 ? FEvents{EE::DoorOpen} : FEvents{});
	}
	// Still on the plate after its last action, still holding "A" open.
	EXPECT_EQ(OpenString(Run.OpenDoors), "A");
	EXPECT_EQ(Run.Tick, 8);
}

// The open set holds characters, not cells, and door events come from its changes. A link to a
// door that is nowhere in the level is therefore reported like any other.
TEST(Step, LinksToAbsentDoorsStillRaiseDoorEvents)
{
	const struct
	{
		const char* What;
		FRowList Rows;
		FLinkList Links;
		const char* Open;
	} Cases[] = {
		{"link to a character no cell carries", {"Sa"}, {{"a", "Z"}}, "Z"},
		{"default link of a plate without door", {"Sb"}, {}, "B"},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		const FEchoLevel Level = MakeLevel(Case.Rows, 20, 0, Case.Links);
		FEchoRun Run = InitRun(Level);
		// The turns are split over two calls so that the open set can be checked while the plate
		// is pressed.
		PlayTurns(Level, Run, {{EA::Right, {EE::Move, EE::DoorOpen}, {1, 0}}});
		EXPECT_EQ(OpenString(Run.OpenDoors), Case.Open);
		PlayTurns(Level, Run, {{EA::Left, {EE::Move, EE::DoorClose}, {0, 0}}});
	}
}

// The player's cell is judged before the turn limit, so reaching the exit or spikes on the last
// turn gives Win or Die and no Timeout. The limit is met once the tick count is at or above it:
// with -3, the first turn already makes 1 and times out.
TEST(Step, PlayerCellEndsTheRun)
{
	const struct
	{
		const char* What;
		const char* Row;
		int32 LoopTicks;
		const char* Moves;
		FEvents LastEvents;
		EEchoStatus Status;
	} Cases[] = {
		{"exit on the last turn wins", "S.E", 2, "RR", {EE::Move, EE::Win}, EEchoStatus::Won},
		{"spikes on the last turn kill", "S.^", 2, "RR", {EE::Move, EE::Die}, EEchoStatus::Dead},
		{"turns run out", "S...", 2, "RR", {EE::Move, EE::Timeout}, EEchoStatus::Timeout},
		{"exit before the last turn", "SE..", 5, "R", {EE::Move, EE::Win}, EEchoStatus::Won},
		{"bump on the last turn", "S#", 1, "R", {EE::Bump, EE::Timeout}, EEchoStatus::Timeout},
		{"zero ticks: first turn times out", "S.", 0, "W", {EE::Timeout}, EEchoStatus::Timeout},
		{"negative ticks: first turn times out", "S.", -3, "R", {EE::Move, EE::Timeout}, EEchoStatus::Timeout},
		{"negative ticks: spikes still kill", "S^", -3, "R", {EE::Move, EE::Die}, EEchoStatus::Dead},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		const FEchoLevel Level = MakeLevel({Case.Row}, Case.LoopTicks);
		FEchoRun Run = InitRun(Level);
		const TArray<EEchoAction> Moves = Actions(Case.Moves);
		// Plays all moves but the last, which must leave the run in play. A finished run would
		// ignore the last move and make the checks after the loop meaningless, hence the ASSERT.
		for (int32 Index = 0; Index + 1 < Moves.Num(); ++Index)
		{
			Step(Level, Run, Moves[Index]);
			ASSERT_EQ(Run.Status, EEchoStatus::Play);
		}
		EXPECT_EQ(ToVector(Step(Level, Run, Moves.Last())), Case.LastEvents);
		EXPECT_EQ(Run.Status, Case.Status);
		EXPECT_EQ(Run.Tick, Moves.Num());
		// Here the end was reached by playing, not by setting the status, and a further turn still
		// does nothing.
		EXPECT_TRUE(Step(Level, Run, EA::Wait).IsEmpty());
	}
}

TEST(Step, SteppingACopyLeavesTheOriginalUntouched)
{
	const FEchoLevel Level = MakeLevel({"Sa.A", "1..."}, 20, 2);
	const FEchoRun Original = MakeRun(Level, {"RRR", "DW"});

	FEchoRun Copy = Original;
	Step(Level, Copy, EA::Right);
	Step(Level, Copy, EA::Wait);
	// Changes one recording in place and lengthens the other, so a copy that shared its arrays
	// with the original would show up in either.
	Copy.Recordings[0][0] = EA::Left;
	Copy.Recordings[1].Add(EA::Up);

	EXPECT_EQ(Original.Tick, 0);
	EXPECT_TRUE(Original.Actions.IsEmpty());
	EXPECT_EQ(Original.PlayerPos, FIntPoint(0, 0));
	EXPECT_EQ(ToVector(Original.Echoes), (FEchoCells{FIntPoint(0, 0), FIntPoint(0, 0)}));
	EXPECT_EQ(RecordingVectors(Original), (std::vector<std::vector<EEchoAction>>{
		{EA::Right, EA::Right, EA::Right},
		{EA::Down, EA::Wait},
	}));
	// Nobody in the original has left the start, so "a" is free and "1" is open.
	EXPECT_EQ(OpenString(Original.OpenDoors), "1");
	EXPECT_EQ(OpenString(Copy.OpenDoors), "1A"); // the player stands on "a", the second echo in "1"
}

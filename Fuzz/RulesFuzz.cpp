// Plays arbitrary levels with arbitrary turns and traps as soon as a run breaks a rule.
//
// Input, readable enough to write seeds by hand:
//   line 1:  <LoopTicks> <MaxEchoes> <level name>      (decimal, saturating to int32)
//   lines:   a grid row, or "@key=value" for a link    (until a line starting with "!")
//   after !: one command per byte
//     U D L R W   Step with that action
//     x X         EndLoop, recorded / discarded
//     p           forecast alone
//     c           step a copy, the original must not change
//     i           InitRun again
//     >= 0x80     Step with an action value, valid or out of range
//     any other   Step with (byte % 7), so 5 and 6 are out of range
// Row and link bytes: printable ASCII as itself, 0xFF hi lo as any 16-bit character, any other
// byte as a letter of the grid alphabet.
//
// Run: RulesFuzz -max_total_time=60 <scratch dir> Fuzz/Corpus
#include "VantorelCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Replays one fuzzer input against the game rules and traps on the first broken rule. FInput turns
// the bytes into a level definition and a command stream. The definition is compiled and compared
// with what was authored, then each command drives a single shared run. The Checked functions copy
// the run before the call and judge the result against that copy and against the Reference
// functions, which work out doors and moves from the grid rows. CheckRun follows every command, so
// a broken state is caught at the command that caused it.
extern "C" const char* __ubsan_default_options()
{
	// With halt_on_error the sanitizer's first report ends the process. Undefined behaviour in the
	// rules therefore fails the input instead of only printing a message.
	return "halt_on_error=1:print_stacktrace=1";
}

namespace
{
// The trap kills the process at the failed check, so the fuzzer keeps the input that led there.
// The do/while shape makes the macro one statement, usable under an if without braces.
#define RULES_CHECK(Condition)                                                                     \
	do                                                                                             \
	{                                                                                              \
		if (!(Condition))                                                                          \
		{                                                                                          \
			std::fprintf(stderr, "RulesFuzz: broken: %s (line %d)\n", #Condition, __LINE__);      \
			__builtin_trap();                                                                      \
		}                                                                                          \
	} while (false)

constexpr char16_t GridAlphabet[] = u"# SE^abcdABCD1234";
// The subtraction leaves out the terminating zero, which would otherwise become a possible grid
// character. The string has 17 letters, so Decode takes bytes modulo 17.
constexpr int32 GridAlphabetLen = static_cast<int32>(sizeof(GridAlphabet) / sizeof(char16_t)) - 1;
// Bounds the time one input can take, however long its command part is.
constexpr int32 MaxCommands = 4000;

class FInput
{
public:
	FInput(const uint8_t* InData, size_t InSize) : Data(InData), Size(InSize) {}

	bool AtEnd() const { return Pos >= Size; }
	// Has no bounds check, so callers ask AtEnd first.
	uint8_t Peek() const { return Data[Pos]; }
	// Past the end it gives 0 and stays put, so a truncated escape or a missing '!' needs no
	// special case.
	uint8_t Next() { return AtEnd() ? 0 : Data[Pos++]; }

	// A signed decimal, saturating to int32; no digits reads as 0.
	int32 ReadInt()
	{
		while (!AtEnd() && Peek() == ' ')
		{
			++Pos;
		}
		bool bNegative = false;
		if (!AtEnd() && Peek() == '-')
		{
			bNegative = true;
			++Pos;
		}
		int64_t Value = 0;
		while (!AtEnd() && Peek() >= '0' && Peek() <= '9')
		{
			Value = Value * 10 + (Next() - '0');
			// Clamping at 2^32 after each digit keeps the next multiplication by ten far inside
			// int64, however many digits follow. The clamp still lies outside int32 with either
			// sign, so 99999999999 ends as INT32_MAX and -99999999999 as INT32_MIN.
			if (Value > int64_t(1) << 32)
			{
				Value = int64_t(1) << 32;
			}
		}
		Value = bNegative ? -Value : Value;
		if (Value > INT32_MAX)
		{
			return INT32_MAX;
		}
		if (Value < INT32_MIN)
		{
			return INT32_MIN;
		}
		return static_cast<int32>(Value);
	}

	// The rest of the line, decoded; the newline is consumed.
	FString ReadLine()
	{
		FString Line;
		while (!AtEnd())
		{
			const uint8_t Byte = Next();
			if (Byte == '\n')
			{
				break;
			}
			Line.AppendChar(Decode(Byte));
		}
		return Line;
	}

private:
	// Maps a byte to a character so that random bytes still tend to build playable grids: 0x02
	// becomes 'S' and 0x80 (128 % 17 = 9) becomes 'A'. The bytes 0xFF 0x00 0x41 also give 'A', the
	// long way.
	TCHAR Decode(uint8_t Byte)
	{
		if (Byte >= 0x20 && Byte < 0x7F)
		{
			return static_cast<TCHAR>(Byte);
		}
		if (Byte == 0xFF)
		{
			// Two statements fix which byte is the high one; within one expression the order of
			// the calls would be unspecified. Both bytes are taken raw, so a newline here belongs
			// to the character and does not end the line.
			const uint8_t High = Next();
			const uint8_t Low = Next();
			return static_cast<TCHAR>((High << 8) | Low);
		}
		return GridAlphabet[Byte % GridAlphabetLen];
	}

	const uint8_t* Data;
	size_t Size;
	size_t Pos = 0;
};

// Compares the stored text exactly. Letter case must count, since 'a' is a plate and 'A' is a
// door.
bool SameString(const FString& A, const FString& B)
{
	return A.GetStdString() == B.GetStdString();
}

// Stricter than set equality: the elements must also come in the same order, so an untouched run
// is told apart from one whose set was rebuilt differently.
bool SameOrderedSet(const TSet<TCHAR>& A, const TSet<TCHAR>& B)
{
	return A.Array() == B.Array();
}

bool SameRun(const FEchoRun& A, const FEchoRun& B)
{
	return A.Tick == B.Tick && A.Loop == B.Loop && A.PlayerPos == B.PlayerPos && A.Echoes == B.Echoes
		&& A.Recordings == B.Recordings && A.Actions == B.Actions && SameOrderedSet(A.OpenDoors, B.OpenDoors)
		&& A.Status == B.Status;
}

bool SameLevel(const FEchoLevel& A, const FEchoLevel& B)
{
	if (A.Rows.Num() != B.Rows.Num() || A.Width != B.Width || A.Height != B.Height || A.Start != B.Start
		|| A.LoopTicks != B.LoopTicks || A.MaxEchoes != B.MaxEchoes || A.Plates.Num() != B.Plates.Num()
		|| A.Doors.Num() != B.Doors.Num() || A.Links.Num() != B.Links.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < A.Rows.Num(); ++Index)
	{
		if (!SameString(A.Rows[Index], B.Rows[Index]))
		{
			return false;
		}
	}
	// The link counts were found equal above, so testing one iterator for the end is enough for
	// both. Entries must match in order as well as in content.
	auto ItA = A.Links.begin();
	for (auto ItB = B.Links.begin(); ItB != B.Links.end(); ++ItA, ++ItB)
	{
		if (ItA->Key != ItB->Key || !SameString(ItA->Value, ItB->Value))
		{
			return false;
		}
	}
	return A.Plates == B.Plates && A.Doors == B.Doors;
}

// Rows may differ in length, so X is held against the cell's own row and not against Level.Width.
// Y is tested first because it picks that row.
bool InGrid(const FEchoLevel& Level, const FIntPoint& Cell)
{
	return Cell.Y >= 0 && Cell.Y < Level.Rows.Num() && Cell.X >= 0 && Cell.X < Level.Rows[Cell.Y].Len();
}

// The compiled level as the compiler promises it.
void CheckCompiled(const FEchoLevelDef& Def, const FEchoLevel& Level)
{
	RULES_CHECK(Level.Rows.Num() == Def.Map.Num() && Level.Height == Def.Map.Num());
	int32 Width = 0;
	for (int32 Index = 0; Index < Def.Map.Num(); ++Index)
	{
		RULES_CHECK(SameString(Level.Rows[Index], Def.Map[Index]));
		Width = Def.Map[Index].Len() > Width ? Def.Map[Index].Len() : Width;
	}
	RULES_CHECK(Level.Width == Width);
	RULES_CHECK(Level.LoopTicks == Def.LoopTicks && Level.MaxEchoes == Def.MaxEchoes);
	RULES_CHECK(InGrid(Level, Level.Start) && GetTile(Level, Level.Start.X, Level.Start.Y) == u'S');

	// Each entry must be filed under the right kind of tile, have at least one cell, and name
	// cells that really carry its letter.
	const auto CheckCells = [&Level](const TMap<TCHAR, TArray<FIntPoint>>& Cells, bool bPlates)
	{
		for (const auto& Entry : Cells)
		{
			RULES_CHECK(bPlates ? EchoTiles::IsPlate(Entry.Key) : EchoTiles::IsDoor(Entry.Key));
			RULES_CHECK(!Entry.Value.IsEmpty());
			for (int32 Index = 0; Index < Entry.Value.Num(); ++Index)
			{
				const FIntPoint& Cell = Entry.Value[Index];
				RULES_CHECK(InGrid(Level, Cell) && Level.Rows[Cell.Y][Cell.X] == Entry.Key);
				if (Index > 0)
				{
					const FIntPoint& Prev = Entry.Value[Index - 1];
					// Cells run row by row, then left to right. The comparison is strict, so it
					// also rules out a cell listed twice.
					RULES_CHECK(Prev.Y < Cell.Y || (Prev.Y == Cell.Y && Prev.X < Cell.X));
				}
			}
		}
	};
	CheckCells(Level.Plates, true);
	CheckCells(Level.Doors, false);

	// Every plate and door cell of the grid is listed.
	int32 PlateCells = 0;
	// Counts the cells in the grid, then subtracts those listed. The listed ones are already known
	// to be real and distinct, so a remainder of zero means none is missing.
	int32 DoorCells = 0;
	for (const FString& Row : Level.Rows)
	{
		for (const TCHAR C : Row)
		{
			PlateCells += EchoTiles::IsPlate(C) ? 1 : 0;
			DoorCells += EchoTiles::IsDoor(C) ? 1 : 0;
		}
	}
	for (const auto& Entry : Level.Plates)
	{
		PlateCells -= Entry.Value.Num();
	}
	for (const auto& Entry : Level.Doors)
	{
		DoorCells -= Entry.Value.Num();
	}
	RULES_CHECK(PlateCells == 0 && DoorCells == 0);

	RULES_CHECK(Level.Links.Num() == Level.Plates.Num());
	// Walks the plates in step with the links. The equal counts checked just before keep this
	// iterator in range, and the key comparison demands the same order in both maps.
	auto Plate = Level.Plates.begin();
	for (const auto& Link : Level.Links)
	{
		RULES_CHECK(Link.Key == Plate->Key && !Link.Value.IsEmpty());
		// Looked up by hand: a one-character key of either case.
		FString Expected = FString::Chr(FChar::ToUpper(Link.Key));
		// A plate without a usable link opens the door of its own letter: plate 'a' expects "A",
		// but with "@A=3" it expects "3". Empty values are passed over, and the last match wins.
		for (const auto& Authored : Def.Links)
		{
			if (Authored.Key.Len() == 1 && (Authored.Key[0] == Link.Key || Authored.Key[0] == FChar::ToUpper(Link.Key)) && !Authored.Value.IsEmpty())
			{
				Expected = Authored.Value;
			}
		}
		RULES_CHECK(SameString(Link.Value, Expected));
		++Plate;
	}
}

// The open doors worked out from the grid alone, without the compiled cell lists.
TSet<TCHAR> ReferenceOpenDoors(const FEchoLevel& Level, const FIntPoint& PlayerPos, const TArray<TOptional<FIntPoint>>& Echoes)
{
	// The player and the living echoes press plates and hold doors alike, so they go into one
	// list. Echoes that are unset take no part.
	TArray<FIntPoint> Figures;
	Figures.Add(PlayerPos);
	for (const TOptional<FIntPoint>& Echo : Echoes)
	{
		if (Echo.IsSet())
		{
			Figures.Add(Echo.GetValue());
		}
	}
	const auto Under = [&Level](const FIntPoint& Cell) -> TCHAR
	{
		return InGrid(Level, Cell) ? Level.Rows[Cell.Y][Cell.X] : u'#';
	};
	// One flag for each plate letter 'a' to 'd', shared with the inverse doors: index 0 serves
	// both plate 'a' and door '1'.
	bool bPressed[4] = {false, false, false, false};
	TSet<TCHAR> Open;
	for (const FIntPoint& Figure : Figures)
	{
		const TCHAR C = Under(Figure);
		if (EchoTiles::IsPlate(C))
		{
			bPressed[C - u'a'] = true;
		}
	}
	for (int32 Plate = 0; Plate < 4; ++Plate)
	{
		if (bPressed[Plate])
		{
			// FindChecked needs the key to exist. CheckCompiled has already shown that every plate
			// in the level has a link.
			for (const TCHAR C : Level.Links.FindChecked(static_cast<TCHAR>(u'a' + Plate)))
			{
				Open.Add(C);
			}
		}
	}
	for (const FString& Row : Level.Rows)
	{
		for (const TCHAR C : Row)
		{
			// Inverse doors are open while their plate is free, so '2' is open until someone
			// stands on 'b'. They are gathered from the rows, so only doors present in the level
			// are added.
			if (EchoTiles::IsInverseDoor(C) && !bPressed[C - u'1'])
			{
				Open.Add(C);
			}
		}
	}
	// A door with a figure in it counts as open whatever the plates say, so it cannot close on
	// anyone.
	for (const FIntPoint& Figure : Figures)
	{
		const TCHAR C = Under(Figure);
		if (EchoTiles::IsDoor(C))
		{
			Open.Add(C);
		}
	}
	return Open;
}

// Gives the cell a figure ends on, which is its own cell when the move is blocked. Wait and values
// outside the enum keep Target at Cell, so they too return Cell.
FIntPoint ReferenceMove(const FEchoLevel& Level, const TSet<TCHAR>& Open, const FIntPoint& Cell, EEchoAction Action)
{
	FIntPoint Target = Cell;
	switch (Action)
	{
	case EEchoAction::Up: Target.Y -= 1; break;
	case EEchoAction::Down: Target.Y += 1; break;
	case EEchoAction::Left: Target.X -= 1; break;
	case EEchoAction::Right: Target.X += 1; break;
	default: break;
	}
	if (!InGrid(Level, Target))
	{
		return Cell;
	}
	const TCHAR C = Level.Rows[Target.Y][Target.X];
	if (C == u'#' || C == u' ' || (EchoTiles::IsDoor(C) && !Open.Contains(C)))
	{
		return Cell;
	}
	return Target;
}

// The invariants every run keeps between calls.
void CheckRun(const FEchoLevel& Level, const FEchoRun& Run)
{
	// Echo and recording with the same index belong together; the forecast and step checks rely on
	// it.
	RULES_CHECK(Run.Echoes.Num() == Run.Recordings.Num());
	RULES_CHECK(Run.Actions.Num() == Run.Tick);
	// Checked twice on purpose: the stored doors must match both a fresh computation by the rules
	// and the independent reference.
	RULES_CHECK(Run.OpenDoors == ComputeOpenDoors(Level, Run.PlayerPos, Run.Echoes));
	RULES_CHECK(Run.OpenDoors == ReferenceOpenDoors(Level, Run.PlayerPos, Run.Echoes));
	// MaxEchoes comes straight from the input and may be negative, which counts as room for none.
	RULES_CHECK(Run.Recordings.Num() <= (Level.MaxEchoes > 0 ? Level.MaxEchoes : 0));
	RULES_CHECK(Run.Loop >= 1);
	for (const TArray<EEchoAction>& Recording : Run.Recordings)
	{
		// A loop ended before its first turn leaves no recording.
		RULES_CHECK(!Recording.IsEmpty());
	}
	// Figures only ever stand on cells they could walk onto.
	RULES_CHECK(InGrid(Level, Run.PlayerPos) && GetTile(Level, Run.PlayerPos.X, Run.PlayerPos.Y) != u'#');
	for (const TOptional<FIntPoint>& Echo : Run.Echoes)
	{
		if (Echo.IsSet())
		{
			RULES_CHECK(InGrid(Level, Echo.GetValue()) && GetTile(Level, Echo->X, Echo->Y) != u'#');
			// An echo that reaches '^' becomes unset, so a living one is never found there. The
			// player has no such check, because a dead player remains on the tile.
			RULES_CHECK(GetTile(Level, Echo->X, Echo->Y) != u'^');
		}
	}
}

// Every loop begins with all echoes alive again and standing with the player on the start cell,
// including those that died in the loop before.
void CheckLoopStart(const FEchoLevel& Level, const FEchoRun& Run)
{
	RULES_CHECK(Run.Tick == 0 && Run.Status == EEchoStatus::Play && Run.PlayerPos == Level.Start);
	for (const TOptional<FIntPoint>& Echo : Run.Echoes)
	{
		RULES_CHECK(Echo.IsSet() && Echo.GetValue() == Level.Start);
	}
}

// Reads the action for the coming turn, so it needs the run as it was before Step raised Tick. An
// echo with 3 recorded actions waits from Tick 3 on.
EEchoAction RecordedAction(const FEchoRun& Run, int32 Index)
{
	const TArray<EEchoAction>& Recording = Run.Recordings[Index];
	return Run.Tick < Recording.Num() ? Recording[Run.Tick] : EEchoAction::Wait;
}

// The forecast: one entry per echo, the run untouched, each entry as the fields define it.
TArray<FEchoPreview> CheckedPreview(const FEchoLevel& Level, const FEchoRun& Run)
{
	const FEchoRun Before = Run;
	TArray<FEchoPreview> Previews = PreviewEchoes(Level, Run);
	RULES_CHECK(SameRun(Run, Before));
	RULES_CHECK(Previews.Num() == Run.Echoes.Num());
	for (int32 Index = 0; Index < Previews.Num(); ++Index)
	{
		const FEchoPreview& Preview = Previews[Index];
		const TOptional<FIntPoint>& Echo = Run.Echoes[Index];
		// An ended run, or an echo already gone, must give an entry with nothing filled in.
		if (Run.Status != EEchoStatus::Play || !Echo.IsSet())
		{
			RULES_CHECK(!Preview.bActive && !Preview.bBlocked && !Preview.NextPos.IsSet() && Preview.NextAction == EEchoAction::Wait);
			continue;
		}
		RULES_CHECK(Preview.bActive);
		RULES_CHECK(Preview.NextAction == RecordedAction(Run, Index));
		// Blocked means it tried to move and stays where it is. A forecast death has no NextPos
		// and so does not count as blocked.
		const bool bBlocked = Preview.NextAction != EEchoAction::Wait && Preview.NextPos.IsSet() && Preview.NextPos.GetValue() == Echo.GetValue();
		RULES_CHECK(Preview.bBlocked == bBlocked);
	}
	return Previews;
}

bool Contains(const TArray<EEchoEvent>& Events, EEchoEvent Event)
{
	return Events.Contains(Event);
}

void CheckedStep(const FEchoLevel& Level, FEchoRun& Run, EEchoAction Action)
{
	const FEchoRun Before = Run;
	// Once a run has ended, Step must do nothing at all until EndLoop or InitRun starts afresh.
	if (Run.Status != EEchoStatus::Play)
	{
		const TArray<EEchoEvent> Events = Step(Level, Run, Action);
		RULES_CHECK(Events.IsEmpty());
		RULES_CHECK(SameRun(Run, Before));
		return;
	}

	// Has to be taken before Step, since it is compared with where the echoes then go.
	const TArray<FEchoPreview> Previews = CheckedPreview(Level, Run);
	const TArray<EEchoEvent> Events = Step(Level, Run, Action);

	RULES_CHECK(Run.Tick == Before.Tick + 1 && Run.Loop == Before.Loop);
	RULES_CHECK(Run.Recordings == Before.Recordings);
	RULES_CHECK(Run.Echoes.Num() == Before.Echoes.Num());
	// The action is stored exactly as given, even a value outside the enum.
	RULES_CHECK(Run.Actions.Num() == Before.Actions.Num() + 1 && Run.Actions.Last() == Action);

	// Every move judged against the doors before the turn, by the grid alone.
	const TSet<TCHAR> OpenBefore = ReferenceOpenDoors(Level, Before.PlayerPos, Before.Echoes);
	RULES_CHECK(Run.PlayerPos == ReferenceMove(Level, OpenBefore, Before.PlayerPos, Action));
	for (int32 Index = 0; Index < Run.Echoes.Num(); ++Index)
	{
		if (Before.Echoes[Index].IsSet())
		{
			const FIntPoint To = ReferenceMove(Level, OpenBefore, Before.Echoes[Index].GetValue(), RecordedAction(Before, Index));
			// An echo whose move ends on '^' is expected to be unset afterwards, not left standing
			// there.
			RULES_CHECK(Run.Echoes[Index] == (GetTile(Level, To.X, To.Y) == u'^' ? TOptional<FIntPoint>() : TOptional<FIntPoint>(To)));
		}
	}

	// The forecast holds whatever the player did.
	int32 Died = 0;
	for (int32 Index = 0; Index < Run.Echoes.Num(); ++Index)
	{
		if (!Before.Echoes[Index].IsSet())
		{
			RULES_CHECK(!Run.Echoes[Index].IsSet());
			continue;
		}
		RULES_CHECK(Run.Echoes[Index] == Previews[Index].NextPos);
		Died += Run.Echoes[Index].IsSet() ? 0 : 1;
	}

	// Events in their fixed order: Move/Bump, EchoDie..., DoorOpen, DoorClose, end of run.
	int32 At = 0;
	if (Action != EEchoAction::Wait)
	{
		RULES_CHECK(At < Events.Num());
		// Anything but Wait must report something, so an action value of 5, which moves nobody, is
		// expected to give Bump.
		RULES_CHECK(Events[At] == (Run.PlayerPos != Before.PlayerPos ? EEchoEvent::Move : EEchoEvent::Bump));
		++At;
	}
	if (Action == EEchoAction::Wait || static_cast<uint8>(Action) > static_cast<uint8>(EEchoAction::Wait))
	{
		// Waiting, or an action that is none of the five, leaves the player in place.
		RULES_CHECK(Run.PlayerPos == Before.PlayerPos);
	}
	// One event for each echo lost this turn, not one for all of them.
	for (int32 Count = 0; Count < Died; ++Count, ++At)
	{
		RULES_CHECK(At < Events.Num() && Events[At] == EEchoEvent::EchoDie);
	}
	// True when some door is open now that was not before. Both flags can hold in one turn:
	// leaving plate 'a' can open '1' and close 'A'.
	const bool bOpened = !Before.OpenDoors.Includes(Run.OpenDoors);
	const bool bClosed = !Run.OpenDoors.Includes(Before.OpenDoors);
	if (bOpened)
	{
		RULES_CHECK(At < Events.Num() && Events[At] == EEchoEvent::DoorOpen);
		++At;
	}
	if (bClosed)
	{
		RULES_CHECK(At < Events.Num() && Events[At] == EEchoEvent::DoorClose);
		++At;
	}
	const TCHAR Under = GetTile(Level, Run.PlayerPos.X, Run.PlayerPos.Y);
	EEchoStatus Expected = EEchoStatus::Play;
	// The order of the tests matters: the tile under the player outranks the clock. With LoopTicks
	// 5, reaching 'E' on tick 5 is a win and not a timeout. With LoopTicks 0 or less, the first
	// turn already times out unless it ends on '^' or 'E'.
	if (Under == u'^')
	{
		Expected = EEchoStatus::Dead;
	}
	else if (Under == u'E')
	{
		Expected = EEchoStatus::Won;
	}
	else if (Run.Tick >= Level.LoopTicks)
	{
		Expected = EEchoStatus::Timeout;
	}
	RULES_CHECK(Run.Status == Expected);
	if (Expected != EEchoStatus::Play)
	{
		const EEchoEvent End = Expected == EEchoStatus::Dead ? EEchoEvent::Die : Expected == EEchoStatus::Won ? EEchoEvent::Win : EEchoEvent::Timeout;
		RULES_CHECK(At < Events.Num() && Events[At] == End);
		++At;
	}
	// Every event must have been accounted for, so an extra or repeated one fails here.
	RULES_CHECK(At == Events.Num());
	RULES_CHECK(!Contains(Events, EEchoEvent::Move) || Events[0] == EEchoEvent::Move);
}

void CheckedEndLoop(const FEchoLevel& Level, FEchoRun& Run, bool bDiscard)
{
	const FEchoRun Before = Run;
	EndLoop(Level, Run, bDiscard);
	RULES_CHECK(Run.Loop == Before.Loop + 1);
	// A discarded loop, a loop without turns and a level without room for echoes all leave the
	// recordings alone, yet the loop number still rises.
	const bool bRecorded = !bDiscard && !Before.Actions.IsEmpty() && Level.MaxEchoes > 0;
	if (bRecorded)
	{
		RULES_CHECK(!Run.Recordings.IsEmpty() && Run.Recordings.Last() == Before.Actions);
		// With MaxEchoes 3 and three recordings held, Kept is 3 and Dropped is 1, so the new entry
		// 0 must be the old entry 1.
		const int32 Kept = Before.Recordings.Num() + 1 > Level.MaxEchoes ? Level.MaxEchoes : Before.Recordings.Num() + 1;
		RULES_CHECK(Run.Recordings.Num() == Kept);
		// The oldest go first; the rest keep their order.
		const int32 Dropped = Before.Recordings.Num() + 1 - Kept;
		for (int32 Index = 0; Index + 1 < Run.Recordings.Num(); ++Index)
		{
			RULES_CHECK(Run.Recordings[Index] == Before.Recordings[Index + Dropped]);
		}
	}
	else
	{
		RULES_CHECK(Run.Recordings == Before.Recordings);
	}
	CheckLoopStart(Level, Run);
}

// A copy is independent: stepping it leaves the original as it was.
void CheckCopy(const FEchoLevel& Level, const FEchoRun& Run)
{
	const FEchoRun Original = Run;
	FEchoRun Copy = Run;
	Step(Level, Copy, EEchoAction::Right);
	// Step does nothing on a run that has ended. Starting a new loop makes sure the Step after it
	// really changes the copy.
	EndLoop(Level, Copy, false);
	Step(Level, Copy, EEchoAction::Down);
	RULES_CHECK(SameRun(Run, Original));
	FEchoRun Moved = std::move(Copy);
	RULES_CHECK(Moved.Actions.Num() == Moved.Tick);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FInput Input(Data, Size);

	FEchoLevelDef Def;
	Def.LoopTicks = Input.ReadInt();
	Def.MaxEchoes = Input.ReadInt();
	Def.Name = FText::FromString(Input.ReadLine());
	// Only a '!' at the start of a line ends the level. ReadLine takes at least one byte each
	// time, so the loop finishes, and an empty line becomes an empty row.
	while (!Input.AtEnd() && Input.Peek() != '!')
	{
		FString Line = Input.ReadLine();
		if (Line.Len() > 0 && Line[0] == u'@')
		{
			int32 Equals = INDEX_NONE;
			if (Line.FindChar(u'=', Equals))
			{
				// For "@a=BC" Equals is 2, so the key is the one character after '@' and the value
				// is "BC".
				Def.Links.Add(Line.Mid(1, Equals - 1), Line.Mid(Equals + 1));
			}
			else
			{
				// Without '=' the rest of the line is a key with an empty value, which
				// CheckCompiled expects to leave the default link in force.
				Def.Links.Add(Line.Mid(1), FString());
			}
		}
		else
		{
			Def.Map.Add(std::move(Line));
		}
	}
	Input.Next();

	// A refused level leaves the output as it was and says why.
	FEchoLevelDef Known;
	// A small valid level fills the output first, so a refused parse that writes to it shows up as
	// a difference.
	Known.Map.Add(FString(TEXT("#S.aA1E")));
	FEchoLevel Level;
	RULES_CHECK(ParseLevel(Known, Level, nullptr));
	const FEchoLevel KnownLevel = Level;
	FString Error(TEXT("untouched"));
	if (!ParseLevel(Def, Level, &Error))
	{
		RULES_CHECK(SameLevel(Level, KnownLevel));
		// A missing start is the only refusal accepted, so odd sizes, rows and links must all
		// compile.
		RULES_CHECK(SameString(Error, FString::Printf(TEXT("Level \"%s\" has no S"), *Def.Name.ToString())));
		// Refusing must also work when no error text is wanted.
		RULES_CHECK(!ParseLevel(Def, Level, nullptr));
		RULES_CHECK(SameLevel(Level, KnownLevel));
		return 0;
	}
	// Success must not write to the error text.
	RULES_CHECK(SameString(Error, FString(TEXT("untouched"))));
	CheckCompiled(Def, Level);

	FEchoRun Run = InitRun(Level);
	RULES_CHECK(Run.Loop == 1 && Run.Echoes.IsEmpty() && Run.Recordings.IsEmpty());
	CheckLoopStart(Level, Run);
	CheckRun(Level, Run);

	for (int32 Command = 0; Command < MaxCommands && !Input.AtEnd(); ++Command)
	{
		const uint8_t Byte = Input.Next();
		EEchoAction Action = EEchoAction::Wait;
		// Action letters are tried first; the command letters below are reached only when
		// ParseAction declines the byte.
		if (ParseAction(static_cast<TCHAR>(Byte), Action))
		{
			CheckedStep(Level, Run, Action);
		}
		else if (Byte == 'x' || Byte == 'X')
		{
			CheckedEndLoop(Level, Run, Byte == 'X');
		}
		else if (Byte == 'p')
		{
			CheckedPreview(Level, Run);
		}
		else if (Byte == 'c')
		{
			CheckCopy(Level, Run);
		}
		else if (Byte == 'i')
		{
			Run = InitRun(Level);
			CheckLoopStart(Level, Run);
		}
		else if (Byte >= 0x80)
		{
			// 0x80 to 0x84 give the valid actions 0 to 4. Higher bytes keep their full value, so
			// 0x85 is passed on as 133, far outside the enum.
			const uint8_t Value = (Byte & 0x7F) < 5 ? (Byte & 0x7F) : Byte;
			CheckedStep(Level, Run, static_cast<EEchoAction>(Value));
		}
		else
		{
			CheckedStep(Level, Run, static_cast<EEchoAction>(Byte % 7));
		}
		CheckRun(Level, Run);
	}
	return 0;
}

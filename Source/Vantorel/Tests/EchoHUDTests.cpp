// The status panel, the turn pips, the echo slots, the banners and the flash, read back from the
// HUD's recorded draw calls on the real map.

#include "EchoHUDTestGame.h"

#include "EchoFigure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
using namespace HUDTest;

// The level line of the first shipped level.
const FString FirstLevelLine = FString(TEXT("Level 1  \u00B7  First Steps"));

// The draw calls of everything before the circular controls: the flash, the panel, the pips, the
// echoes row and the banner. The controls start with the three glow rings (48 lines each) of
// their first circle, whose fill is the first n-gon.
TArray<FCanvasDrawCommand> StatusCalls(const TArray<FCanvasDrawCommand>& Commands)
{
	// Stays at the full count when no n-gon was drawn, so a frame without the circular controls
	// comes back whole.
	int32 End = Commands.Num();
	for (int32 Index = 0; Index < Commands.Num(); ++Index)
	{
		if (Commands[Index].Type == ECanvasCommandType::NGon)
		{
			// The 144 ring lines come before the fill, so they are cut too. With 27 status calls
			// the first n-gon is call 171, and 171 - 144 gives End 27.
			End = Index - 3 * 48;
			break;
		}
	}
	TArray<FCanvasDrawCommand> Status;
	for (int32 Index = 0; Index < End && Index < Commands.Num(); ++Index)
	{
		Status.Add(Commands[Index]);
	}
	return Status;
}

// One expected draw call.
struct FCall
{
	// Tile() relies on this default; the other two builders set their own type.
	ECanvasCommandType Type = ECanvasCommandType::Tile;
	// The top left corner of tiles and texts, the start point of lines.
	FVector2D Position;
	// Tiles: the size; lines: the end point.
	FVector2D Extent;
	FLinearColor Color;
	FString Text;
	// Compared by pointer, so the same font object has to be used, not just one that looks alike.
	UFont* Font = nullptr;
	float Scale = 1.f;
	float Thickness = 0.f;
};

FCall Tile(double X, double Y, double W, double H, const FLinearColor& Color)
{
	FCall Call;
	Call.Position = FVector2D(X, Y);
	Call.Extent = FVector2D(W, H);
	Call.Color = Color;
	return Call;
}

// Extent stays unset because Matches does not compare a text's size. Tests that care about the
// measured size read it from the recorded call.
FCall Text(const FString& String, double X, double Y, const FLinearColor& Color, UFont* Font, float Scale)
{
	FCall Call;
	Call.Type = ECanvasCommandType::Text;
	Call.Position = FVector2D(X, Y);
	Call.Color = Color;
	Call.Text = String;
	Call.Font = Font;
	Call.Scale = Scale;
	return Call;
}

// X1 and Y1 are the absolute end point, not a length: the top edge of a slot at 84 runs to 104.
FCall Line(double X0, double Y0, double X1, double Y1, const FLinearColor& Color, float Thickness)
{
	FCall Call;
	Call.Type = ECanvasCommandType::Line;
	Call.Position = FVector2D(X0, Y0);
	Call.Extent = FVector2D(X1, Y1);
	Call.Color = Color;
	Call.Thickness = Thickness;
	return Call;
}

// Only words the failure messages of Matches.
const char* TypeName(ECanvasCommandType Type)
{
	switch (Type)
	{
	case ECanvasCommandType::Tile:
		return "tile";
	case ECanvasCommandType::Line:
		return "line";
	case ECanvasCommandType::NGon:
		return "n-gon";
	case ECanvasCommandType::Text:
		return "text";
	default:
		return "other";
	}
}

::testing::AssertionResult Matches(const FCanvasDrawCommand& Actual, const FCall& Expected)
{
	// In pixels, for positions and sizes. Colour, scale and thickness have tighter limits of their
	// own below.
	const double Tolerance = 1e-3;
	// The type is compared first because it decides which of the later fields mean anything.
	if (Actual.Type != Expected.Type)
	{
		return ::testing::AssertionFailure() << "a " << TypeName(Actual.Type) << " where a " << TypeName(Expected.Type) << " was expected";
	}
	if (Actual.BlendMode != SE_BLEND_Translucent)
	{
		return ::testing::AssertionFailure() << "not translucent";
	}
	if (FVector2D::Distance(Actual.Position, Expected.Position) > Tolerance)
	{
		return ::testing::AssertionFailure() << TypeName(Actual.Type) << " at (" << Actual.Position.X << ", " << Actual.Position.Y << ") expected ("
											 << Expected.Position.X << ", " << Expected.Position.Y << ")";
	}
	if (!Actual.Color.Equals(Expected.Color, 1e-5f))
	{
		return ::testing::AssertionFailure() << TypeName(Actual.Type) << " colour " << Actual.Color << " expected " << Expected.Color;
	}
	// Both types are equal by now, so this picks the fields that only this kind of call carries.
	switch (Expected.Type)
	{
	case ECanvasCommandType::Tile:
		if (FVector2D::Distance(Actual.Size, Expected.Extent) > Tolerance)
		{
			return ::testing::AssertionFailure() << "tile size (" << Actual.Size.X << ", " << Actual.Size.Y << ") expected (" << Expected.Extent.X << ", "
												 << Expected.Extent.Y << ")";
		}
		break;
	case ECanvasCommandType::Line:
		if (FVector2D::Distance(Actual.End, Expected.Extent) > Tolerance || std::abs(Actual.Thickness - Expected.Thickness) > 1e-4f)
		{
			return ::testing::AssertionFailure() << "line to (" << Actual.End.X << ", " << Actual.End.Y << ") " << Actual.Thickness << " thick, expected ("
												 << Expected.Extent.X << ", " << Expected.Extent.Y << ") " << Expected.Thickness;
		}
		break;
	case ECanvasCommandType::Text:
		if (Actual.Text != Expected.Text || Actual.Font != Expected.Font || std::abs(Actual.Scale - Expected.Scale) > 1e-5f)
		{
			return ::testing::AssertionFailure() << "text \"" << Actual.Text.ToUTF8() << "\" at scale " << Actual.Scale << " expected \""
												 << Expected.Text.ToUTF8() << "\" at " << Expected.Scale << (Actual.Font != Expected.Font ? " (other font)" : "");
		}
		break;
	// Other kinds pass on type, blend mode, position and colour alone; none of the builders above
	// makes one.
	default:
		break;
	}
	return ::testing::AssertionSuccess();
}

// Every call in order, and no other.
void ExpectCalls(const TArray<FCanvasDrawCommand>& Actual, const TArray<FCall>& Expected)
{
	// An EXPECT, so the shared part is still compared when the counts differ. One missing or extra
	// call shifts all that follow, so the first mismatch reported is the one to look at.
	EXPECT_EQ(Actual.Num(), Expected.Num()) << "number of draw calls";
	for (int32 Index = 0; Index < Actual.Num() && Index < Expected.Num(); ++Index)
	{
		EXPECT_TRUE(Matches(Actual[Index], Expected[Index])) << "draw call " << Index;
	}
}

// The game headless on the first level, its run started, in a view of ViewSize.
class FHUDTest : public ::testing::Test
{
protected:
	// Returns void because the ASSERT macros need it. It is called by each test rather than from
	// SetUp, since the view size differs between tests.
	void Start(FIntPoint ViewSize = FIntPoint(1920, 1080), bool bTouchUI = false)
	{
		FHUDGameOptions Options;
		Options.ViewportSize = ViewSize;
		Options.bTouchUI = bTouchUI;
		// The new game is built before the assignment destroys an old one, whose destructor would
		// then unset the save folder variable and switch echo.TouchUI off under the new game. A
		// test that calls Start twice must reset Game in between.
		Game = std::make_unique<FHUDGame>(Options);
		ASSERT_TRUE(Game->IsRunning());
		ASSERT_TRUE(Game->Echo->bReady);
		ASSERT_EQ(Game->Echo->GetLevelNumber(), 1);
		// None is the screen of normal play: the options leave bShowTitle off, so no title stands
		// in front of the run.
		ASSERT_EQ(Game->Controller->GetScreen(), EEchoScreen::None);
	}
	// Moves through the controller as a key or a touch control would, each after the cooldown.
	void Play(const TArray<EEchoAction>& Actions)
	{
		for (const EEchoAction Action : Actions)
		{
			Game->Controller->RequestMove(Action);
			// 8 frames of 1/60 s are about 0.13 s, which has to outlast the cooldown between
			// moves. With fewer frames a later move could be lost and the run would end
			// differently.
			Game->Frames(8);
		}
	}
	void TearDown() override { Game.reset(); }

	std::unique_ptr<FHUDGame> Game;
};

TEST_F(FHUDTest, A20TurnLevelAt1080DrawsPanelTextsPipsAndEchoesInOrder)
{
	Start();
	// The Win screen hides the hamburger button: the panel sits 12 from the edge.
	Game->Controller->SetScreen(EEchoScreen::Win);
	Game->Frames(1);
	const TArray<FCanvasDrawCommand> Status = StatusCalls(Game->Record(FIntPoint(1920, 1080)).GetCommands());

	TArray<FCall> Expected;
	// 0.42 x 1920 is 806.4, so the panel is 720 wide.
	Expected.Add(Tile(12, 12, 720, 98, Hex(TEXT("0d1526"), 0.55f)));
	// The wide faint stripe goes under the narrow bright one, and both start at the panel's left
	// edge.
	Expected.Add(Tile(12, 12, 6, 98, Hex(TEXT("7fe3ff"), 0.18f)));
	Expected.Add(Tile(12, 12, 2, 98, Hex(TEXT("7fe3ff"), 0.85f)));
	Expected.Add(Text(FirstLevelLine, 24, 24, Hex(TEXT("eef6ff"), 1.f), UEngine::GetLargeFont(), 1.f));
	Expected.Add(Text(FString(TEXT("Loop 1      20 turns left")), 24, 58, Hex(TEXT("7fe3ff"), 1.f), UEngine::GetMediumFont(), 1.f));
	// 20 pips of 14 with gaps of 3 make a row 337 wide centred on 960, its tops at 1080 - 140.
	Expected.Add(Tile(788.5, 937, 20, 20, Hex(TEXT("7fe3ff"), 0.25f)));
	// 960 - 337 / 2 is 791.5. The halo before it reaches 3 out on each side, so it starts at
	// 788.5, 937 and is 14 + 6 = 20 wide.
	Expected.Add(Tile(791.5, 940, 14, 14, Hex(TEXT("7fe3ff"), 1.f)));
	// Starts at 1 because pip 0 is the current one, already added with its halo. The step is 14 +
	// 3 = 17, and pips 17 to 19 are the red last three.
	for (int32 Pip = 1; Pip < 20; ++Pip)
	{
		Expected.Add(Tile(791.5 + 17 * Pip, 940, 14, 14, Pip < 17 ? Hex(TEXT("2a3a55"), 0.9f) : Hex(TEXT("ff5d7a"), 0.3f)));
	}
	Expected.Add(Text(FString(TEXT("No echoes in this level")), 24, 88, Hex(TEXT("8ea6c4"), 1.f), UEngine::GetSmallFont(), 1.f));
	ExpectCalls(Status, Expected);
	// ExpectCalls lets the test go on after a wrong count; this stops it before the fixed indexes
	// below are used.
	ASSERT_EQ(Status.Num(), Expected.Num());
	// Last() is the echoes text, so Last(1) is pip 19. Index 6 is pip 0, after three panel tiles,
	// two texts and the halo: 1114.5 + 14 - 791.5 is 337.
	EXPECT_DOUBLE_EQ(Status.Last(1).Position.X + Status.Last(1).Size.X - Status[6].Position.X, 337.0) << "the pip row's width";

	// The texts fit the panel's rows: the large line in 34, the medium one in 30.
	EXPECT_LE(Status[3].Size.Y, 34.0);
	// The row heights are the gaps between the text tops: 58 - 24 and 88 - 58.
	EXPECT_LE(Status[4].Size.Y, 30.0);
	// The text starts 12 inside the panel, so a limit of 720 - 24 keeps 12 free on the right as
	// well.
	EXPECT_LT(Status[3].Size.X, 720.0 - 24.0);
}

TEST_F(FHUDTest, ThePanelStartsBesideTheHamburgerButtonWhileItShows)
{
	for (const FIntPoint Size : {FIntPoint(1280, 720), FIntPoint(1920, 1080)})
	{
		SCOPED_TRACE(std::to_string(Size.X) + " x " + std::to_string(Size.Y));
		Start(Size);
		// 720 / 1080 is below 1, so both sizes here give a scale of 1.
		const float S = FMath::Max(Size.Y / 1080.f, 1.f);
		// Asked from the laid out menu, so the expected positions follow the button if its size or
		// place changes.
		const float Corner = Game->Controller->GetMenu()->GetHamburgerCorner();
		ASSERT_GT(Corner, 0.f) << "the button is laid out during play";
		TArray<FCanvasDrawCommand> Status = StatusCalls(Game->Record(Size).GetCommands());
		ASSERT_GE(Status.Num(), 4);
		EXPECT_NEAR(Status[0].Position.X, Corner + 14.f * S, 1e-3) << "panel";
		EXPECT_NEAR(Status[1].Position.X, Corner + 14.f * S, 1e-3) << "stripe";
		// 26 is the gap of 14 plus the text's inset of 12, the same inset as 24 - 12 with the
		// panel at the edge.
		EXPECT_NEAR(Status[3].Position.X, Corner + 26.f * S, 1e-3) << "level line";
		// 537.6 for the 1280 wide view and the cap of 720 for the 1920 wide one.
		EXPECT_NEAR(Status[0].Size.X, FMath::Min(0.42f * Size.X, 720.f * S), 1e-3);

		// The panel moves to the edge on the screens that hide the button.
		for (const EEchoScreen Screen : {EEchoScreen::Win, EEchoScreen::End})
		{
			Game->Controller->SetScreen(Screen);
			Game->Frames(1);
			Status = StatusCalls(Game->Record(Size).GetCommands());
			ASSERT_GE(Status.Num(), 1);
			EXPECT_NEAR(Status[0].Position.X, 12.f * S, 1e-4) << UEnumValueAsString(Screen).ToUTF8();
		}
		// The old game has to be gone before the next Start, because both use the same save folder
		// variable and console variable.
		Game.reset();
	}
}

TEST_F(FHUDTest, PipColoursFollowTheTurnAndTheLastThreeTurnsAreRed)
{
	Start();
	Game->Controller->SetScreen(EEchoScreen::Win);
	Game->Frames(1);
	// u used, C current, f to come, R current and one of the last three, r to come and one of the
	// last three.
	struct FCase
	{
		int32 LoopTicks;
		int32 Tick;
		// One letter per expected pip from left to right, so the length of the text is also the
		// expected pip count.
		const char* Pips;
		// LoopTicks - Tick, but not below 0: the limit of -2 still reads 0 turns left.
		int32 TurnsLeft;
	};
	// Used wins over red, and red wins over the plain current colour. With 5 turns the last three
	// are pips 2 to 4, so pip 1 is C; with 4 turns they are pips 1 to 3, so the same pip is R.
	const FCase Cases[] = {
		{20, 0, "Cffffffffffffffffrrr", 20},
		{20, 5, "uuuuuCfffffffffffrrr", 15},
		{20, 17, "uuuuuuuuuuuuuuuuuRrr", 3},
		{20, 19, "uuuuuuuuuuuuuuuuuuuR", 1},
		// Timed out, shown until the automatic rewind: every pip used, none current.
		{20, 20, "uuuuuuuuuuuuuuuuuuuu", 0},
		{4, 0, "Crrr", 4},
		{4, 1, "uRrr", 3},
		{5, 1, "uCrrr", 4},
		{3, 0, "Rrr", 3},
		{3, 1, "uRr", 2},
		{1, 0, "R", 1},
		{0, 0, "", 0},
		{-2, 0, "", 0},
	};
	const float AnchorX = 960.f;
	const float Top = 940.f;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::string("LoopTicks ") + std::to_string(Case.LoopTicks) + ", Tick " + std::to_string(Case.Tick));
		// Written straight into the game's state. Record draws without ticking the engine, so no
		// game frame acts on these values, not even on a tick at the limit.
		Game->Echo->Level.LoopTicks = Case.LoopTicks;
		Game->Echo->Run.Tick = Case.Tick;
		const TArray<FCanvasDrawCommand> Status = StatusCalls(Game->Record(FIntPoint(1920, 1080)).GetCommands());
		ASSERT_GE(Status.Num(), 5);
		EXPECT_TRUE(Matches(Status[4], Text(FString::Printf(TEXT("Loop 1      %d turns left"), Case.TurnsLeft), 24, 58, Hex(TEXT("7fe3ff"), 1.f),
											UEngine::GetMediumFont(), 1.f)));

		TArray<FCall> Expected;
		const int32 Count = static_cast<int32>(std::strlen(Case.Pips));
		// The last pip has no gap after it, hence the - 3. One pip gives a row of 14 starting at
		// 953; with none the loop below adds nothing.
		const float FirstX = AnchorX - (Count * 17.f - 3.f) / 2.f;
		for (int32 Pip = 0; Pip < Count; ++Pip)
		{
			const float X = FirstX + Pip * 17.f;
			FLinearColor Color;
			switch (Case.Pips[Pip])
			{
			case 'u':
				Color = Hex(TEXT("7fe3ff"), 0.45f);
				break;
			case 'C':
				Color = Hex(TEXT("7fe3ff"), 1.f);
				break;
			case 'f':
				Color = Hex(TEXT("2a3a55"), 0.9f);
				break;
			case 'R':
				Color = Hex(TEXT("ff5d7a"), 1.f);
				break;
			default:
				Color = Hex(TEXT("ff5d7a"), 0.3f);
				break;
			}
			if (Case.Pips[Pip] == 'C' || Case.Pips[Pip] == 'R')
			{
				// The halo takes the pip's own hue, so it turns red with the last three turns, and
				// it comes before the pip so that the pip lies on top.
				FLinearColor Halo = Color;
				Halo.A = 0.25f;
				Expected.Add(Tile(X - 3.f, Top - 3.f, 20, 20, Halo));
			}
			Expected.Add(Tile(X, Top, 14, 14, Color));
		}
		// The pips lie between the loop line and the echoes row.
		Expected.Add(Text(FString(TEXT("No echoes in this level")), 24, 88, Hex(TEXT("8ea6c4"), 1.f), UEngine::GetSmallFont(), 1.f));
		TArray<FCanvasDrawCommand> Pips;
		// Skips the three panel tiles and the two text lines, leaving the pips and the echoes row.
		for (int32 Index = 5; Index < Status.Num(); ++Index)
		{
			Pips.Add(Status[Index]);
		}
		ExpectCalls(Pips, Expected);
	}
}

TEST_F(FHUDTest, EchoSlotsShowRecordedDeadAndEmptySlots)
{
	Start();
	Game->Controller->SetScreen(EEchoScreen::Win);
	Game->Frames(1);
	const FLinearColor Muted = Hex(TEXT("8ea6c4"), 1.f);
	const FLinearColor Outline = Hex(TEXT("7fe3ff"), 0.3f);
	// Alpha is scaled along with the colour, so a dead echo's slot is also more transparent.
	auto Dimmed = [](int32 Index)
	{
		const FLinearColor C = GetEchoColor(Index);
		return FLinearColor(C.R * 0.35f, C.G * 0.35f, C.B * 0.35f, C.A * 0.35f);
	};
	// Top, bottom, left, right: ExpectCalls compares in order, so the edges must be listed as the
	// HUD draws them. Slots are 20 wide with gaps of 8, which puts them at 84, 112 and 140.
	auto EmptySlot = [&Outline](TArray<FCall>& Calls, double X)
	{
		Calls.Add(Line(X, 88, X + 20, 88, Outline, 1.5f));
		Calls.Add(Line(X, 108, X + 20, 108, Outline, 1.5f));
		Calls.Add(Line(X, 88, X, 108, Outline, 1.5f));
		Calls.Add(Line(X + 20, 88, X + 20, 108, Outline, 1.5f));
	};
	// Which cell it is does not show in the row; only having one marks the echo as alive.
	const FIntPoint Cell(1, 1);
	struct FCase
	{
		const char* Name;
		int32 MaxEchoes;
		// Per echo of the run: alive (on a cell) or dead.
		TArray<bool> Alive;
		// A function, so that a case can build its list in several steps. It captures the locals
		// above by reference, and they outlive the loop that calls it.
		TFunction<TArray<FCall>()> Expected;
	};
	const TArray<FCase> Cases = {
		{"no echoes in the level", 0, {}, [&] { return TArray<FCall>{Text(FString(TEXT("No echoes in this level")), 24, 88, Muted, UEngine::GetSmallFont(), 1.f)}; }},
		{"a negative limit: the label alone", -1, {}, [&] { return TArray<FCall>{Text(FString(TEXT("Echoes")), 24, 90, Muted, UEngine::GetSmallFont(), 1.f)}; }},
		{"one slot not yet filled", 1, {}, [&]
		{
			TArray<FCall> Calls{Text(FString(TEXT("Echoes")), 24, 90, Muted, UEngine::GetSmallFont(), 1.f)};
			EmptySlot(Calls, 84);
			return Calls;
		}},
		{"third loop of three slots, the second echo dead", 3, {true, false}, [&]
		{
			TArray<FCall> Calls{Text(FString(TEXT("Echoes")), 24, 90, Muted, UEngine::GetSmallFont(), 1.f)};
			Calls.Add(Tile(84, 88, 20, 20, GetEchoColor(0)));
			Calls.Add(Tile(112, 88, 20, 20, Dimmed(1)));
			Calls.Add(Line(112, 88, 132, 108, Hex(TEXT("ff5d7a"), 1.f), 2.f));
			EmptySlot(Calls, 140);
			return Calls;
		}},
		{"every slot filled and alive", 2, {true, true}, [&]
		{
			return TArray<FCall>{Text(FString(TEXT("Echoes")), 24, 90, Muted, UEngine::GetSmallFont(), 1.f), Tile(84, 88, 20, 20, GetEchoColor(0)),
				Tile(112, 88, 20, 20, GetEchoColor(1))};
		}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Game->Echo->Level.MaxEchoes = Case.MaxEchoes;
		Game->Echo->Run.Echoes.Reset();
		for (const bool bAlive : Case.Alive)
		{
			// An optional without a value stands for a dead echo.
			Game->Echo->Run.Echoes.Add(bAlive ? TOptional<FIntPoint>(Cell) : TOptional<FIntPoint>());
		}
		const TArray<FCanvasDrawCommand> Status = StatusCalls(Game->Record(FIntPoint(1920, 1080)).GetCommands());
		// Panel (3), two lines of text, a halo and 20 pips, then the echoes row.
		TArray<FCanvasDrawCommand> Row;
		// The fixed offset of 26 holds because the run is untouched at turn 0 of 20; another turn
		// limit would move the row.
		for (int32 Index = 3 + 2 + 21; Index < Status.Num(); ++Index)
		{
			Row.Add(Status[Index]);
		}
		ExpectCalls(Row, Case.Expected());
		// With a limit of 0 the row is a whole sentence and has no slots to keep clear of.
		if (Case.MaxEchoes != 0)
		{
			ASSERT_GE(Row.Num(), 1);
			// The label starts at 24 and the first slot at 84, which leaves 60.
			EXPECT_LT(Row[0].Size.X, 60.0) << "the label ends before the first slot";
		}
	}
}

TEST_F(FHUDTest, BannersOfTheWinTheDeathAndTheTimeout)
{
	Start();
	struct FCase
	{
		const char* Name;
		int32 Level;
		// Empty means waiting out the whole loop.
		TArray<EEchoAction> Moves;
		EEchoStatus Status;
		FString Text;
		FLinearColor Color;
	};
	using A = EEchoAction;
	const TArray<FCase> Cases = {
		{"won", 1, {A::Right, A::Right, A::Down, A::Right, A::Right, A::Right, A::Down}, EEchoStatus::Won, FString(TEXT("Loop closed!")), Hex(TEXT("5ff0c8"), 1.f)},
		{"died on the spikes", 2, {A::Right, A::Right}, EEchoStatus::Dead, FString(TEXT("You died. That run is lost. Rewinding...")), Hex(TEXT("ff5d7a"), 1.f)},
		{"out of turns", 1, TArray<A>(), EEchoStatus::Timeout, FString(TEXT("Time's up. Your run becomes an echo...")), Hex(TEXT("ffb35c"), 1.f)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each case starts from a freshly loaded level, so the banner of the case before is gone,
		// as the next check confirms.
		ASSERT_TRUE(Game->Echo->LoadLevel(Case.Level));
		Game->Frames(2);
		// No banner while the run goes on: the echoes row ends the status calls.
		TArray<FCanvasDrawCommand> Status = StatusCalls(Game->Record(FIntPoint(1920, 1080)).GetCommands());
		ASSERT_FALSE(Status.IsEmpty());
		EXPECT_EQ(Status.Last().Text, FString(TEXT("No echoes in this level")));

		TArray<EEchoAction> Moves = Case.Moves;
		if (Moves.IsEmpty())
		{
			// Filled in only now because the turn limit is known once the level is loaded: 20
			// waits on the first level.
			Moves.Init(EEchoAction::Wait, Game->Echo->Level.LoopTicks);
		}
		Play(Moves);
		ASSERT_EQ(Game->Echo->Run.Status, Case.Status);
		Status = StatusCalls(Game->Record(FIntPoint(1920, 1080)).GetCommands());
		// Panel, underline and text follow the echoes row.
		ASSERT_GE(Status.Num(), 4);
		// The banner adds exactly three calls, so the row that was last before is now fourth from
		// the end.
		EXPECT_EQ(Status.Last(3).Text, FString(TEXT("No echoes in this level")));
		const FCanvasDrawCommand& Banner = Status.Last();
		ASSERT_EQ(Banner.Type, ECanvasCommandType::Text);
		// The size comes from the recorded text itself, so the panel and underline checks need no
		// fixed font measurements. GetTextSize is compared with it further down.
		const double W = Banner.Size.X;
		const double H = Banner.Size.Y;
		const double X = (1920.0 - W) / 2.0;
		// The text's top at 12 % of the view height.
		const double Y = 129.6;
		// The panel reaches 26 past the text at the sides and 10 above and below.
		EXPECT_TRUE(Matches(Status.Last(2), Tile(X - 26, Y - 10, W + 52, H + 20, Hex(TEXT("0d1526"), 0.7f)))) << "banner panel";
		FLinearColor Underline = Case.Color;
		Underline.A = 0.8f;
		// Starts 8 below the text and is 2 high, so it ends at Y + H + 10, flush with the panel's
		// bottom edge.
		EXPECT_TRUE(Matches(Status.Last(1), Tile(X - 26, Y + H + 8, W + 52, 2, Underline))) << "underline";
		EXPECT_TRUE(Matches(Banner, Text(Case.Text, X, Y, Case.Color, UEngine::GetLargeFont(), 1.2f))) << "banner text";
		float MeasuredW = 0.f;
		float MeasuredH = 0.f;
		Game->HUD->GetTextSize(Case.Text, MeasuredW, MeasuredH, UEngine::GetLargeFont(), 1.2f);
		EXPECT_NEAR(W, MeasuredW, 1e-3) << "measured as drawn";
		EXPECT_NEAR(H, MeasuredH, 1e-3);
		EXPECT_LE(H, 50.0);
		if (Case.Status == EEchoStatus::Timeout)
		{
			EXPECT_EQ(Status[4].Text, FString(TEXT("Loop 1      0 turns left")));
		}
	}
}

TEST_F(FHUDTest, WatchingTheSolutionPrefixesTheLoopLineInGold)
{
	Start();
	ASSERT_TRUE(Game->Echo->StartWatching());
	TArray<FCanvasDrawCommand> Status = StatusCalls(Game->Record(FIntPoint(1920, 1080)).GetCommands());
	ASSERT_GE(Status.Num(), 5);
	// Taken from the panel because the button shows during play and pushes the panel away from the
	// edge.
	const float X = Status[0].Position.X + 12.f;
	EXPECT_TRUE(Matches(Status[4], Text(FString(TEXT("WATCHING THE SOLUTION      Loop 1      20 turns left")), X, 58, Hex(TEXT("ffd479"), 1.f),
									   UEngine::GetMediumFont(), 1.f)));
	EXPECT_LT(Status[0].Position.X + 12.f + Status[4].Size.X, Status[0].Position.X + Status[0].Size.X) << "the line fits the panel";

	Game->Echo->StopWatching();
	// X is used again, so this also checks that the text stays in place when watching ends.
	Status = StatusCalls(Game->Record(FIntPoint(1920, 1080)).GetCommands());
	ASSERT_GE(Status.Num(), 5);
	EXPECT_TRUE(Matches(Status[4], Text(FString(TEXT("Loop 1      20 turns left")), X, 58, Hex(TEXT("7fe3ff"), 1.f), UEngine::GetMediumFont(), 1.f)));
}

TEST_F(FHUDTest, TitleAndSelectShowOnlyAFadingFlash)
{
	Start(FIntPoint(1280, 720));
	// A rewind after a step flashes pale blue.
	Play({EEchoAction::Right});
	Game->Controller->OnRewind();
	Game->Frames(3);
	// Read after the frames and just before recording. Record does not advance time, so the drawn
	// flash must have this very colour.
	const FLinearColor Flash = Game->Controller->GetFlashColor();
	ASSERT_GT(Flash.A, 0.001f);
	ASSERT_LT(Flash.A, 0.25f) << "fading";

	// During play the flash lies under everything.
	TArray<FCanvasDrawCommand> Commands = Game->Record(FIntPoint(1280, 720)).GetCommands();
	// The raw calls are used here, not StatusCalls: the flash comes first and moves the panel to
	// index 1.
	ASSERT_GE(Commands.Num(), 2);
	EXPECT_TRUE(Matches(Commands[0], Tile(0, 0, 1280, 720, Flash)));
	// The panel's own X is passed back in because it depends on the button; only its top, size and
	// colour are tested. 0.42 x 1280 is 537.6.
	EXPECT_TRUE(Matches(Commands[1], Tile(Commands[1].Position.X, 12, 537.6, 98, Hex(TEXT("0d1526"), 0.55f)))) << "then the panel";

	for (const EEchoScreen Screen : {EEchoScreen::Title, EEchoScreen::Select})
	{
		SCOPED_TRACE(UEnumValueAsString(Screen).ToUTF8());
		Game->Controller->SetScreen(Screen);
		Commands = Game->Record(FIntPoint(1280, 720)).GetCommands();
		ASSERT_EQ(Commands.Num(), 1);
		// The colour is read again because the screen has changed since Flash was taken.
		EXPECT_TRUE(Matches(Commands[0], Tile(0, 0, 1280, 720, Game->Controller->GetFlashColor())));
	}
	// Once it has faded those screens show nothing of the HUD, not even the compass.
	Game->Seconds(0.5f);
	// 30 frames later the alpha is at most 0.001, and the flash tile is then left out altogether.
	EXPECT_LE(Game->Controller->GetFlashColor().A, 0.001f);
	EXPECT_EQ(Game->Record(FIntPoint(1280, 720)).GetCommands().Num(), 0);
}

TEST_F(FHUDTest, SizesScaleWithTheViewHeightAndNeverShrinkBelow1080Lines)
{
	Start();
	Game->Controller->SetScreen(EEchoScreen::Win);
	Game->Frames(1);
	struct FCase
	{
		FIntPoint Size;
		// The view height over 1080, but at least 1: 600 and 720 lines both keep the full sizes.
		float S;
		// The smaller of 0.42 of the view width and 720 x S. At 2560 wide that is 960 rather than
		// 1075.2.
		float PanelWidth;
	};
	const FCase Cases[] = {
		{FIntPoint(1280, 720), 1.f, 537.6f},
		{FIntPoint(1024, 600), 1.f, 430.08f},
		{FIntPoint(1920, 1080), 1.f, 720.f},
		{FIntPoint(2560, 1440), 1440.f / 1080.f, 960.f},
		// Wide enough that the 720s cap holds.
		{FIntPoint(3840, 2160), 2.f, 1440.f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::to_string(Case.Size.X) + " x " + std::to_string(Case.Size.Y));
		const float S = Case.S;
		// Only the recorded view changes size; the game keeps its 1920 x 1080 viewport. On the Win
		// screen the panel does not depend on the button's layout, so this is enough.
		const TArray<FCanvasDrawCommand> Commands = Game->Record(Case.Size).GetCommands();
		const TArray<FCanvasDrawCommand> Status = StatusCalls(Commands);
		// Panel tiles, two texts, the halo with 20 pips, and the echoes row, which makes it index
		// 26.
		ASSERT_EQ(Status.Num(), 3 + 2 + 21 + 1);
		EXPECT_TRUE(Matches(Status[0], Tile(12 * S, 12 * S, Case.PanelWidth, 98 * S, Hex(TEXT("0d1526"), 0.55f))));
		EXPECT_TRUE(Matches(Status[2], Tile(12 * S, 12 * S, 2 * S, 98 * S, Hex(TEXT("7fe3ff"), 0.85f))));
		EXPECT_TRUE(Matches(Status[3], Text(FirstLevelLine, 24 * S, 24 * S, Hex(TEXT("eef6ff"), 1.f), UEngine::GetLargeFont(), S)));
		EXPECT_NEAR(Status[4].Position.Y, 58 * S, 1e-3);
		const float Top = Case.Size.Y - 140 * S;
		// At 1280 wide this is 640 - 168.5 = 471.5.
		const float FirstX = Case.Size.X / 2.f - (20 * 17 * S - 3 * S) / 2.f;
		EXPECT_TRUE(Matches(Status[5], Tile(FirstX - 3 * S, Top - 3 * S, 20 * S, 20 * S, Hex(TEXT("7fe3ff"), 0.25f))));
		EXPECT_TRUE(Matches(Status[6], Tile(FirstX, Top, 14 * S, 14 * S, Hex(TEXT("7fe3ff"), 1.f))));
		EXPECT_TRUE(Matches(Status[7], Tile(FirstX + 17 * S, Top, 14 * S, 14 * S, Hex(TEXT("2a3a55"), 0.9f))));
		EXPECT_NEAR(Status[26].Position.Y, 88 * S, 1e-3);
		EXPECT_FLOAT_EQ(Status[26].Scale, S);
		// The compass follows the same scale: its ring's fill is 1.2 x 62s.
		const FCanvasDrawCommand* Ring = nullptr;
		// The first n-gon is the ring's fill, the same mark StatusCalls cuts by.
		for (const FCanvasDrawCommand& Command : Commands)
		{
			if (Command.Type == ECanvasCommandType::NGon)
			{
				Ring = &Command;
				break;
			}
		}
		ASSERT_NE(Ring, nullptr);
		EXPECT_NEAR(Ring->Radius.X, 74.4 * S, 1e-3);
		// The centre is measured from the top right corner: 1114, 120 in the 1280 x 720 view.
		EXPECT_TRUE(PointNear(Ring->Position, FVector2D(Case.Size.X - 166 * S, 120 * S)));
	}
}

TEST_F(FHUDTest, TheViewRectangleIsRecordedOnEveryScreenFromTheFirstFrameOn)
{
	Start(FIntPoint(1280, 720));
	// Values no real view gives, so a write by the failing call would show.
	FVector2D Origin(-1.0, -1.0);
	FVector2D Size;
	// A HUD that has not drawn yet has no rectangle.
	AEchoHUD* Fresh = Game->Engine->GetWorld()->SpawnActor<AEchoHUD>(AEchoHUD::StaticClass(), FTransform::Identity);
	ASSERT_NE(Fresh, nullptr);
	EXPECT_FALSE(Fresh->GetViewRect(Origin, Size));
	EXPECT_EQ(Origin, FVector2D(-1.0, -1.0)) << "left alone";
	Fresh->Destroy();

	// The title screen draws no panel or controls, yet the rectangle has to be recorded there too.
	for (const EEchoScreen Screen : {EEchoScreen::Title, EEchoScreen::None})
	{
		Game->Controller->SetScreen(Screen);
		// Differs from the 1280 x 720 the game started with, so a rectangle left from an earlier
		// frame would fail.
		Game->Record(FIntPoint(800, 600));
		ASSERT_TRUE(Game->HUD->GetViewRect(Origin, Size));
		EXPECT_EQ(Origin, FVector2D(0.0, 0.0));
		EXPECT_EQ(Size, FVector2D(800.0, 600.0));
	}
	// A view drawn through a translated canvas has its origin there.
	FCanvas Canvas;
	UCanvas* Surface = NewObject<UCanvas>();
	Surface->Init(640, 480, &Canvas);
	// The shift becomes the view's origin and leaves its size at 640 x 480.
	Canvas.PushAbsoluteTransform(FTranslationMatrix(FVector(100.0, 40.0, 0.0)));
	Game->HUD->Canvas = Surface;
	Game->HUD->DrawHUD();
	// Canvas is a local of this test, so the HUD must not keep a surface that draws into it.
	// GetViewRect still answers afterwards because the HUD stored the rectangle while drawing.
	Game->HUD->Canvas = nullptr;
	ASSERT_TRUE(Game->HUD->GetViewRect(Origin, Size));
	EXPECT_EQ(Origin, FVector2D(100.0, 40.0));
	EXPECT_EQ(Size, FVector2D(640.0, 480.0));
}
} // namespace

// The screens in the card and the pull-down menu, built from the running game's save, level
// assets and last win, and what their buttons do.

#include "Components/HorizontalBox.h"
#include "Components/Overlay.h"
#include "Components/SizeBox.h"
#include "Components/UniformGridPanel.h"
#include "Components/VerticalBox.h"
#include "MenuTestGame.h"

#include <gtest/gtest.h>

#include <regex>

using namespace MenuTest;

namespace
{
// The expected colours are spelled out again here instead of being read from the menu code, so a
// changed colour there fails these tests. Text with another alpha calls Hex itself, as the title's
// credit line does with Grey's value at 0.6.
const FLinearColor White = Hex(TEXT("eef6ff"), 1.f);
const FLinearColor Blue = Hex(TEXT("7fe3ff"), 1.f);
const FLinearColor Green = Hex(TEXT("5ff0c8"), 1.f);
const FLinearColor Grey = Hex(TEXT("8ea6c4"), 1.f);
const FLinearColor Dim = Hex(TEXT("2a3a55"), 1.f);

// The labels of a button row, in order.
std::vector<std::string> RowLabels(UWidget* Row)
{
	std::vector<std::string> Labels;
	// Comparing the returned vector with a literal one checks the number of buttons, their texts
	// and their order in one step.
	for (UEchoButton* Button : FindAll<UEchoButton>(Row))
	{
		Labels.push_back(TextOf(Button->GetContent()));
	}
	return Labels;
}

// What a text line of a screen looks like.
struct FLine
{
	// A borrowed pointer: the string behind it must outlive the line. Literals do; a caller that
	// builds the text has to keep its std::string alive until the checks are done.
	const char* Text;
	int32 Size;
	FLinearColor Color;
	const char* Typeface;
};

// The card's column from its heading on: the heading's text, then each line with its style and
// its slot (fill across, 8 or 14 below), then the button row.
void ExpectWinCard(UVerticalBox* Panel, const char* Title, const std::vector<FLine>& Lines, const std::vector<std::string>& Buttons)
{
	// The 2 are the heading and the button row, so a win with three lines needs five children. A
	// failed ASSERT leaves only this helper; the calling test carries on with its next statement.
	ASSERT_EQ(Panel->GetChildrenCount(), static_cast<int32>(Lines.size()) + 2);
	const UOverlay* Heading = Cast<UOverlay>(Panel->GetChildAt(0));
	ASSERT_NE(Heading, nullptr);
	// The heading is an overlay, and its readable text is the ninth child. The level select's
	// heading is read at the same index, so a change to how headings are layered moves the index
	// in both places.
	EXPECT_EQ(TextOf(Heading->GetChildAt(8)), Title);
	EXPECT_TRUE(ColorNear(Cast<UTextBlock>(Heading->GetChildAt(8))->GetColorAndOpacity().GetSpecifiedColor(), Green));
	for (int32 Index = 0; Index < static_cast<int32>(Lines.size()); ++Index)
	{
		const FLine& Line = Lines[Index];
		SCOPED_TRACE(Line.Text);
		EXPECT_TRUE(IsText(Panel->GetChildAt(Index + 1), Line.Text, Line.Size, Line.Color, Line.Typeface, 0));
		const UVerticalBoxSlot* Slot = Cast<UVerticalBoxSlot>(Panel->GetSlots()[Index + 1].Get());
		EXPECT_EQ(Slot->GetHorizontalAlignment(), HAlign_Fill);
		// rfind with position 0 can match only at the start, which makes it a starts-with test.
		// The thanks line of the end screen is the one it picks, and that line has 14 below it
		// where the others have 8.
		const bool bThanks = std::string(Line.Text).rfind("You finished", 0) == 0;
		EXPECT_EQ(Slot->GetPadding(), FMargin(0.f, 0.f, 0.f, bThanks ? 14.f : 8.f));
	}
	EXPECT_EQ(RowLabels(Panel->GetChildAt(Panel->GetChildrenCount() - 1)), Buttons);
}
} // namespace

// Three prepared saves go through the same title checks, each in its own game. A further game then
// shows the switch from Begin to Continue through a real win, the title without a controller, and
// Quit.
TEST(EchoMenuScreens, TheTitleOffersBeginOnAFreshSaveAndContinueAfterProgress)
{
	struct FCase
	{
		const char* Name;
		int32 Unlocked;
		bool bBest;
		const char* First;
	};
	// Either sign of progress is enough for Continue: a level above 1 unlocked, or a stored best.
	// The third case keeps UnlockedLevel at 1, so there the best alone has to change the label.
	const FCase Cases[] = {
		{"fresh save", 1, false, "Begin"},
		{"second level open", 2, false, "Continue"},
		{"a best, nothing more open", 1, true, "Continue"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FMenuGameOptions Options;
		// The lambda holds Case by reference. That is valid because Options and Game both end with
		// this pass of the loop, before Case moves on.
		Options.SaveSetup = [&Case](UVantorelSaveGame& Save)
		{
			Save.UnlockedLevel = Case.Unlocked;
			if (Case.bBest)
			{
				// The key is the level number, and the value is loops and then turns: level 1
				// solved in 1 loop and 7 turns.
				Save.Best.Add(1, FEchoBest{1, 7});
			}
		};
		FMenuGame Game(Options);
		ASSERT_TRUE(Game.IsRunning());
		ASSERT_EQ(Game.Controller->GetScreen(), EEchoScreen::Title);
		UVerticalBox* Panel = Game.Menu->GetPanel();
		// From the top: logo, tagline, button row, credit line. The indexes below rely on this
		// order.
		ASSERT_EQ(Panel->GetChildrenCount(), 4);
		EXPECT_NE(Cast<USizeBox>(Panel->GetChildAt(0)), nullptr) << "the logo picture";
		EXPECT_EQ(Game.Menu->GetStreaks().Num(), 18);
		EXPECT_EQ(Cast<UVerticalBoxSlot>(Panel->GetSlots()[0].Get())->GetPadding(), FMargin(0.f, 0.f, 0.f, 10.f));
		EXPECT_NEAR(Cast<USizeBox>(Panel->GetChildAt(0))->WidthOverride, 640.f, 1e-4);
		EXPECT_TRUE(IsText(Panel->GetChildAt(1), "LIVE, DIE, REPEAT, ESCAPE.", 20, Blue, "Bold", 0));
		EXPECT_EQ(Cast<UVerticalBoxSlot>(Panel->GetSlots()[1].Get())->GetPadding(), FMargin(0.f, 0.f, 0.f, 8.f));
		EXPECT_EQ(RowLabels(Panel->GetChildAt(2)), (std::vector<std::string>{Case.First, "Quit"}));
		// The credit line names a year and the studio.
		const std::string Credit = TextOf(Panel->GetChildAt(3));
		// The pattern wants 20 and two more digits, a space, and somewhere after it four letters
		// in a row. The year or the name can change without touching this test.
		EXPECT_TRUE(std::regex_search(Credit, std::regex("20[0-9][0-9] .*[A-Za-z]{4}"))) << Credit;
		// The line is compared with its own text, so this checks only size, colour and typeface;
		// the wording was checked by the pattern above.
		EXPECT_TRUE(IsText(Panel->GetChildAt(3), Credit.c_str(), 13, Hex(TEXT("8ea6c4"), 0.6f), "Regular", 0));
		EXPECT_EQ(Cast<UVerticalBoxSlot>(Panel->GetSlots()[3].Get())->GetPadding(), FMargin(0.f));

		// The first button starts the level the player is at.
		FindButton(Panel, Case.First)->OnClicked.Broadcast();
		EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
		EXPECT_EQ(Game.Echo->GetLevelNumber(), Case.Unlocked);
	}

	// After the first win of a fresh save the title offers Continue; without its controller,
	// Begin.
	FMenuGame Game;
	ASSERT_TRUE(Game.IsRunning());
	FindButton(Game.Menu->GetPanel(), "Begin")->OnClicked.Broadcast();
	Game.PlaySolution();
	// The title is requested straight after the solution, without waiting for the win screen.
	// Continue can only appear if the win has already reached what the title reads.
	Game.Controller->SetScreen(EEchoScreen::Title);
	EXPECT_NE(FindButton(Game.Menu->GetPanel(), "Continue"), nullptr);
	// The menu finds the save through Owner. With Owner cleared, the screen is set on the menu
	// itself, and the title falls back to Begin although this save has a win.
	Game.Menu->Owner = nullptr;
	Game.Menu->SetScreen(EEchoScreen::Title);
	EXPECT_NE(FindButton(Game.Menu->GetPanel(), "Begin"), nullptr);
	// The link goes back before the controller is used again, since the Quit check below works
	// through both.
	Game.Menu->Owner = Game.Controller;

	// Quit asks the engine to end.
	Game.Controller->SetScreen(EEchoScreen::Title);
	// Checked before the click as well, so that the request can only come from the Quit button.
	EXPECT_FALSE(Game.Engine->IsQuitRequested());
	FindButton(Game.Menu->GetPanel(), "Quit")->OnClicked.Broadcast();
	EXPECT_TRUE(Game.Engine->IsQuitRequested());
}

// Seven levels with three open, two of them solved and the second loaded, put the tile states side
// by side: solved, solved and current, open but unsolved, and locked.
TEST(EchoMenuScreens, TheLevelSelectShowsLocksBestsAndTheCurrentLevel)
{
	FMenuGameOptions Options;
	Options.LevelCount = 7;
	Options.SaveSetup = [](UVantorelSaveGame& Save)
	{
		Save.UnlockedLevel = 3;
		Save.Best.Add(1, FEchoBest{1, 5});
		Save.Best.Add(2, FEchoBest{2, 1});
	};
	FMenuGame Game(Options);
	ASSERT_TRUE(Game.IsRunning());
	ASSERT_EQ(GetLevelCount(), 7);
	// Level 2 is loaded before the select opens, because the tiles take the current level from the
	// running game when they are built.
	ASSERT_TRUE(Game.Echo->LoadLevel(2));
	Game.Controller->OpenLevels();
	UVerticalBox* Panel = Game.Menu->GetPanel();
	ASSERT_EQ(Panel->GetChildrenCount(), 3);

	const UOverlay* Title = Cast<UOverlay>(Panel->GetChildAt(0));
	ASSERT_NE(Title, nullptr);
	EXPECT_TRUE(IsText(Title->GetChildAt(8), "LEVELS", 40, White, "Bold", 160));
	EXPECT_EQ(Cast<UVerticalBoxSlot>(Panel->GetSlots()[0].Get())->GetPadding(), FMargin(0.f, 0.f, 0.f, 22.f));
	UUniformGridPanel* Grid = Cast<UUniformGridPanel>(Panel->GetChildAt(1));
	ASSERT_NE(Grid, nullptr);
	EXPECT_EQ(Grid->SlotPadding, FMargin(9.f));
	EXPECT_EQ(Grid->MinDesiredSlotWidth, 190.f);
	EXPECT_EQ(Grid->MinDesiredSlotHeight, 112.f);
	EXPECT_EQ(Cast<UVerticalBoxSlot>(Panel->GetSlots()[1].Get())->GetHorizontalAlignment(), HAlign_Center);
	EXPECT_EQ(Cast<UVerticalBoxSlot>(Panel->GetSlots()[1].Get())->GetPadding(), FMargin(0.f, 0.f, 0.f, 8.f));
	// X counts columns and Y rows. Seven tiles at five to a row fill the first row and leave two
	// in the second.
	EXPECT_EQ(Grid->GetGridSize(), FIntPoint(5, 2)) << "five tiles, then two";
	EXPECT_EQ(RowLabels(Panel->GetChildAt(2)), std::vector<std::string>{"Back"});

	struct FTile
	{
		// Green marks a stored best, White an open level without one, and Dim a locked level.
		FLinearColor NumberColor;
		const char* Name;
		const char* BestLine;
		// The outline colour, used at half alpha. Green needs a best on a level that is not the
		// current one.
		FLinearColor Accent;
		bool bEnabled;
		bool bGlow;
	};
	// These strings own the text that the Tiles table points to, so they have to stay in scope as
	// long as it does. Taking the names from the assets lets a level be renamed without a change
	// here.
	const std::string Names[] = {LoadLevelAsset(1)->Def.Name.ToString().ToUTF8(), LoadLevelAsset(2)->Def.Name.ToString().ToUTF8(),
		LoadLevelAsset(3)->Def.Name.ToString().ToUTF8()};
	// Loop loses its s at a count of one, while turns keeps the same form at any count, as in "2
	// loops, 1 turns". A tile without a best holds a single space, not an empty string.
	const FTile Tiles[] = {
		{Green, Names[0].c_str(), "1 loop, 5 turns", Green, true, false},
		// The current level keeps the blue accent, solved or not, and glows.
		{Green, Names[1].c_str(), "2 loops, 1 turns", Blue, true, true},
		{White, Names[2].c_str(), " ", Blue, true, false},
		{Dim, "Locked", " ", Blue, false, false},
		{Dim, "Locked", " ", Blue, false, false},
		{Dim, "Locked", " ", Blue, false, false},
		{Dim, "Locked", " ", Blue, false, false},
	};
	ASSERT_EQ(Grid->GetChildrenCount(), 7);
	for (int32 Index = 0; Index < 7; ++Index)
	{
		const FTile& Tile = Tiles[Index];
		SCOPED_TRACE("tile " + std::to_string(Index + 1));
		const UUniformGridSlot* Slot = Cast<UUniformGridSlot>(Grid->GetSlots()[Index].Get());
		// Tiles fill row by row: the sixth, at index 5, lands in row 1, column 0, and the seventh
		// beside it in column 1.
		EXPECT_EQ(Slot->GetRow(), Index / 5);
		EXPECT_EQ(Slot->GetColumn(), Index % 5);
		EXPECT_EQ(Slot->GetHorizontalAlignment(), HAlign_Fill);
		EXPECT_EQ(Slot->GetVerticalAlignment(), VAlign_Fill);
		UWidget* Placed = Grid->GetChildAt(Index);
		// A glowing tile sits inside border rings, and Unglow reaches through them to the button.
		// Without a glow it gives back the placed widget itself, which the comparison of Placed
		// and Button below uses to detect the glow.
		UEchoButton* Button = Cast<UEchoButton>(Unglow(Placed));
		ASSERT_NE(Button, nullptr);
		EXPECT_EQ(Placed != Button, Tile.bGlow);
		if (Tile.bGlow)
		{
			// Ring 1 of a glow at strength 1.4.
			const UBorder* Inner = Cast<UBorder>(Button->GetParent());
			// The ring's radius of 21 is three more than the tile's 18, and its outline alpha is
			// 0.14 * 1.4 = 0.196. The fill is fully transparent, so only the outline is drawn.
			EXPECT_TRUE(IsRoundedBox(Inner->GetBrush(), FLinearColor(0.f, 0.f, 0.f, 0.f), 21.f, Hex(TEXT("7fe3ff"), 0.14f * 1.4f), 1.5f));
		}
		EXPECT_EQ(Button->GetIsEnabled(), Tile.bEnabled);
		const FButtonStyle& Style = Button->GetStyle();
		EXPECT_TRUE(IsRoundedBox(Style.Normal, Hex(TEXT("15233b"), 0.92f), 18.f, FLinearColor(Tile.Accent.R, Tile.Accent.G, Tile.Accent.B, 0.5f), 1.5f));
		EXPECT_EQ(Style.NormalPadding, FMargin(14.f, 12.f, 14.f, 12.f));
		const UVerticalBox* Box = Cast<UVerticalBox>(Button->GetContent());
		ASSERT_NE(Box, nullptr);
		ASSERT_EQ(Box->GetChildrenCount(), 3);
		EXPECT_TRUE(IsText(Box->GetChildAt(0), std::to_string(Index + 1).c_str(), 30, Tile.NumberColor, "Bold", 0));
		// The name is dimmed through the enabled flag, not the number's colour: a solved tile has
		// a green number and a white name.
		EXPECT_TRUE(IsText(Box->GetChildAt(1), Tile.Name, 15, Tile.bEnabled ? White : Dim, "Regular", 0));
		EXPECT_TRUE(IsText(Box->GetChildAt(2), Tile.BestLine, 12, Grey, "Regular", 0));
		EXPECT_EQ(Cast<UVerticalBoxSlot>(Box->GetSlots()[0].Get())->GetPadding(), FMargin(0.f));
		EXPECT_EQ(Cast<UVerticalBoxSlot>(Box->GetSlots()[1].Get())->GetPadding(), FMargin(0.f, 0.f, 0.f, 2.f));
		EXPECT_EQ(Cast<UVerticalBoxSlot>(Box->GetSlots()[2].Get())->GetPadding(), FMargin(0.f));
	}

	// Tile 4 is locked: even its action refuses. Tile 3 loads its level and plays.
	Cast<UEchoButton>(Unglow(Grid->GetChildAt(3)))->OnClicked.Broadcast();
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Select);
	EXPECT_EQ(Game.Echo->GetLevelNumber(), 2);
	Cast<UEchoButton>(Unglow(Grid->GetChildAt(2)))->OnClicked.Broadcast();
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	EXPECT_EQ(Game.Echo->GetLevelNumber(), 3);

	// Back returns to where the select was opened from.
	Game.Controller->SetScreen(EEchoScreen::Title);
	Game.Controller->OpenLevels();
	FindButton(Game.Menu->GetPanel(), "Back")->OnClicked.Broadcast();
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Title);
}

// Two losses are tried one after the other: first a level's file while the save is still there,
// then the controller and with it the save.
TEST(EchoMenuScreens, TheLevelSelectDegradesWithoutASaveOrAnAsset)
{
	FMenuGameOptions Options;
	Options.LevelCount = 7;
	// All seven levels are open, so nothing below can be put down to an ordinary lock.
	Options.SaveSetup = [](UVantorelSaveGame& Save) { Save.UnlockedLevel = 7; };
	FMenuGame Game(Options);
	ASSERT_TRUE(Game.IsRunning());
	ASSERT_EQ(GetLevelCount(), 7);

	// Level 5's file goes after the levels were counted: its tile reads "?".
	fs::remove(Game.Trimmed->GetPath() / "Vantorel" / "Levels" / "DA_Level_05.json");
	SetContentDir(FString::FromUTF8(Game.Trimmed->GetPath().string()));
	Game.Controller->OpenLevels();
	UUniformGridPanel* Grid = Cast<UUniformGridPanel>(Game.Menu->GetPanel()->GetChildAt(1));
	ASSERT_NE(Grid, nullptr);
	ASSERT_EQ(Grid->GetChildrenCount(), 7);
	const UEchoButton* Fifth = Cast<UEchoButton>(Unglow(Grid->GetChildAt(4)));
	// The tile stays enabled because the lock depends on the save alone. Only the name, which
	// comes from the asset, is lost. Index 4 is level 5.
	EXPECT_TRUE(Fifth->GetIsEnabled());
	EXPECT_EQ(TextOf(Cast<UVerticalBox>(Fifth->GetContent())->GetChildAt(1)), "?");

	// Without the controller there is no save: every tile is locked, none shows a best.
	Game.Menu->Owner = nullptr;
	Game.Menu->SetScreen(EEchoScreen::Select);
	// The grid is fetched again because setting the screen fills the panel anew; the earlier
	// pointer belongs to the previous build.
	Grid = Cast<UUniformGridPanel>(Game.Menu->GetPanel()->GetChildAt(1));
	ASSERT_EQ(Grid->GetChildrenCount(), 7);
	for (int32 Index = 0; Index < 7; ++Index)
	{
		// The cast is made without Unglow on purpose: a glowing tile would be a border here and
		// the cast would give null.
		const UEchoButton* Button = Cast<UEchoButton>(Grid->GetChildAt(Index));
		ASSERT_NE(Button, nullptr) << "no current level, no glow";
		EXPECT_FALSE(Button->GetIsEnabled());
		EXPECT_EQ(TextOf(Cast<UVerticalBox>(Button->GetContent())->GetChildAt(1)), "Locked");
		EXPECT_EQ(TextOf(Cast<UVerticalBox>(Button->GetContent())->GetChildAt(2)), " ");
	}
	// Nor a win to show.
	Game.Menu->SetScreen(EEchoScreen::Win);
	// The win screen takes its result through the controller too. Without one the panel stays
	// empty, heading and buttons included, while the dimming behind the card is still shown.
	EXPECT_EQ(Game.Menu->GetPanel()->GetChildrenCount(), 0);
	EXPECT_EQ(Game.Menu->GetDim()->GetVisibility(), ESlateVisibility::Visible) << "an empty card";
	Game.Menu->Owner = Game.Controller;
}

// The menu here has neither a controller nor levels, so each screen has to build from nothing but
// its own fixed parts.
TEST(EchoMenuScreens, WithoutLevelsTheSelectHasOnlyItsTitleAndBack)
{
	// No level loads, so no map can start: a menu on its own, built as the viewport would.
	FTrimmedContentScope Content(0, true);
	EXPECT_EQ(GetLevelCount(), 0);
	UEchoMenuWidget* Menu = NewObject<UEchoMenuWidget>();
	Menu->WidgetTree = NewObject<UWidgetTree>(Menu, FName(TEXT("WidgetTree")));
	// The screen is chosen before any widget exists. RebuildWidget then has to build the panel for
	// that remembered screen, which the checks below confirm. The widget tree is set first because
	// the build places its widgets in it.
	Menu->SetScreen(EEchoScreen::Select);
	ASSERT_NE(Menu->RebuildWidget(), nullptr);
	UVerticalBox* Panel = Menu->GetPanel();
	ASSERT_EQ(Panel->GetChildrenCount(), 3);
	EXPECT_EQ(TextOf(Cast<UOverlay>(Panel->GetChildAt(0))->GetChildAt(8)), "LEVELS");
	// The empty grid is still placed, so the button row keeps index 2 as on a filled select.
	EXPECT_EQ(Cast<UUniformGridPanel>(Panel->GetChildAt(1))->GetChildrenCount(), 0);
	EXPECT_EQ(RowLabels(Panel->GetChildAt(2)), std::vector<std::string>{"Back"});
	// Without a controller the title offers Begin, and Begin does nothing.
	Menu->SetScreen(EEchoScreen::Title);
	UEchoButton* Begin = FindButton(Menu->GetPanel(), "Begin");
	ASSERT_NE(Begin, nullptr);
	// The handler runs with no controller behind it and has to cope with that; the screen staying
	// on Title shows that nothing was started.
	Begin->OnClicked.Broadcast();
	EXPECT_EQ(Menu->GetScreen(), EEchoScreen::Title);
	// No game holds this menu, so the test itself marks it for garbage collection.
	Menu->MarkAsGarbage();
}

// Win results are written straight into the running game and the screen is then built from them,
// so rare combinations need no matching playthrough.
TEST(EchoMenuScreens, TheWinAndEndScreensShowTheResultLines)
{
	struct FCase
	{
		const char* Name;
		// In order: level number, loops, turns, whether it is a new best, and whether the solution
		// was being watched.
		FEchoWinInfo Win;
		// The stored best of the level, Loops 0 for none.
		FEchoBest Best;
		// Selects the end screen over the win screen, and with it the heading's size and spacing
		// checked at the bottom of the loop.
		bool bEnd;
		const char* Title;
		std::vector<FLine> Lines;
		std::vector<std::string> Buttons;
	};
	const std::vector<std::string> WinButtons = {"Next level", "Replay", "Levels"};
	const FLine NewBest{"New best!", 20, Hex(TEXT("ffd479"), 1.f), "Bold"};
	const FLine Shown{"Solution shown: solve it yourself to set a best.", 16, Grey, "Italic"};
	const FLine Thanks{"You finished every level. Thank you for playing Vantorel.", 20, White, "Italic"};
	// The solved line comes from the win and the best line from the save, so they can differ: 3
	// loops, 20 turns against a best of 1 loop, 7 turns. The watched flag outranks the new best
	// flag: with both set, "New best!" is left out and the solution note is shown. The end screen
	// puts its thanks first and has no "Next level".
	const FCase Cases[] = {
		{"a first win", {1, 2, 11, true, false}, {2, 11}, false, "LOOP CLOSED",
			{{"Solved in 2 loops, 11 turns", 22, White, "Regular"}, NewBest, {"Best: 2 loops, 11 turns", 17, Grey, "Regular"}}, WinButtons},
		{"a win short of the best", {1, 3, 20, false, false}, {1, 7}, false, "LOOP CLOSED",
			{{"Solved in 3 loops, 20 turns", 22, White, "Regular"}, {"Best: 1 loop, 7 turns", 17, Grey, "Regular"}}, WinButtons},
		{"one loop, one turn", {1, 1, 1, true, false}, {1, 1}, false, "LOOP CLOSED",
			{{"Solved in 1 loop, 1 turns", 22, White, "Regular"}, NewBest, {"Best: 1 loop, 1 turns", 17, Grey, "Regular"}}, WinButtons},
		{"a watched win, never solved", {1, 1, 7, false, true}, {0, 0}, false, "LOOP CLOSED", {{"Solved in 1 loop, 7 turns", 22, White, "Regular"}, Shown},
			WinButtons},
		{"a watched win after an own one", {1, 1, 7, true, true}, {2, 9}, false, "LOOP CLOSED",
			{{"Solved in 1 loop, 7 turns", 22, White, "Regular"}, {"Best: 2 loops, 9 turns", 17, Grey, "Regular"}, Shown}, WinButtons},
		{"the end", {1, 2, 30, true, false}, {2, 30}, true, "ALL LOOPS CLOSED",
			{Thanks, {"Solved in 2 loops, 30 turns", 22, White, "Regular"}, NewBest, {"Best: 2 loops, 30 turns", 17, Grey, "Regular"}}, {"Levels", "Replay"}},
	};
	FMenuGame Game;
	ASSERT_TRUE(Game.IsRunning());
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Game.Echo->WinInfo = Case.Win;
		// One game serves all cases, so the bests are cleared each time. Otherwise the watched win
		// that was never solved would show the best left by the case before it.
		Game.Echo->GetSave()->Best.Empty();
		if (Case.Best.Loops > 0)
		{
			Game.Echo->GetSave()->Best.Add(Case.Win.LevelNumber, Case.Best);
		}
		// The first five cases all ask for the win screen in a row. They pass only if setting a
		// screen builds its panel again even when the screen does not change.
		Game.Controller->SetScreen(Case.bEnd ? EEchoScreen::End : EEchoScreen::Win);
		ExpectWinCard(Game.Menu->GetPanel(), Case.Title, Case.Lines, Case.Buttons);
		const UOverlay* Heading = Cast<UOverlay>(Game.Menu->GetPanel()->GetChildAt(0));
		EXPECT_TRUE(IsText(Heading->GetChildAt(8), Case.Title, Case.bEnd ? 46 : 50, Green, "Bold", Case.bEnd ? 120 : 160));
		EXPECT_EQ(Cast<UVerticalBoxSlot>(Game.Menu->GetPanel()->GetSlots()[0].Get())->GetPadding(), FMargin(0.f, 0.f, 0.f, Case.bEnd ? 10.f : 14.f));
	}
}

// The same two screens as in the table above, but reached by playing, so the win data, the save
// and the change of screen all come from the game.
TEST(EchoMenuScreens, WinningThroughPlayShowsTheWinThenTheEnd)
{
	FMenuGameOptions Options;
	// With twelve levels open, the test can go from level 2 to level 12 without winning those
	// between.
	Options.SaveSetup = [](UVantorelSaveGame& Save) { Save.UnlockedLevel = 12; };
	FMenuGame Game(Options);
	ASSERT_TRUE(Game.IsRunning());
	Game.Controller->StartLevel(1);
	Game.PlaySolution();
	// The frames give the win screen time to open after the last move.
	Game.Frames(40);
	ASSERT_EQ(Game.Controller->GetScreen(), EEchoScreen::Win);
	const FEchoWinInfo& Win = Game.Echo->WinInfo;
	// The turn count is read from the game, so another solution of the same one-loop kind still
	// passes. Solved is a named string because the line below keeps only a pointer to it.
	const std::string Solved = "Solved in 1 loop, " + std::to_string(Win.Moves) + " turns";
	// The best line points into a temporary string. It lives until this whole statement ends,
	// which covers the call; storing the lines in a variable first would leave that pointer
	// dangling.
	ExpectWinCard(Game.Menu->GetPanel(), "LOOP CLOSED",
		{{Solved.c_str(), 22, White, "Regular"}, {"New best!", 20, Hex(TEXT("ffd479"), 1.f), "Bold"},
			{("Best: 1 loop, " + std::to_string(Win.Moves) + " turns").c_str(), 17, Grey, "Regular"}},
		{"Next level", "Replay", "Levels"});

	// Next level plays level 2.
	FindButton(Game.Menu->GetPanel(), "Next level")->OnClicked.Broadcast();
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	EXPECT_EQ(Game.Echo->GetLevelNumber(), 2);

	// The last level ends on the end screen; Replay plays it again.
	Game.Controller->StartLevel(12);
	ASSERT_EQ(Game.Echo->GetLevelNumber(), 12);
	Game.PlaySolution();
	Game.Frames(40);
	ASSERT_EQ(Game.Controller->GetScreen(), EEchoScreen::End);
	UVerticalBox* Panel = Game.Menu->GetPanel();
	EXPECT_EQ(TextOf(Cast<UOverlay>(Panel->GetChildAt(0))->GetChildAt(8)), "ALL LOOPS CLOSED");
	EXPECT_EQ(RowLabels(Panel->GetChildAt(Panel->GetChildrenCount() - 1)), (std::vector<std::string>{"Levels", "Replay"}));
	FindButton(Panel, "Replay")->OnClicked.Broadcast();
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	// Tick 0 shows that the level starts over and is not left at its solved state.
	EXPECT_EQ(Game.Echo->Run.Tick, 0);
	// Replay has left the end screen, so it is set again directly to try its other button without
	// a second win.
	Game.Controller->SetScreen(EEchoScreen::End);
	FindButton(Game.Menu->GetPanel(), "Levels")->OnClicked.Broadcast();
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Select);
}

TEST(EchoMenuScreens, EveryScreenIsReachedWithKeysAloneWhileTheMenuShowsIt)
{
	FMenuGame Game;
	ASSERT_TRUE(Game.IsRunning());
	auto Shows = [&Game](EEchoScreen Screen)
	{
		// Controller and menu each keep a current screen. Both are compared, so a key that changes
		// one without the other fails.
		return Game.Controller->GetScreen() == Screen && Game.Menu->GetScreen() == Screen;
	};
	EXPECT_TRUE(Shows(EEchoScreen::Title));
	Game.Tap(EKeys::Enter);
	EXPECT_TRUE(Shows(EEchoScreen::None));
	Game.Tap(EKeys::L);
	EXPECT_TRUE(Shows(EEchoScreen::Select));
	// The select was opened from play, so Escape goes back to play and not to the title.
	Game.Tap(EKeys::Escape);
	EXPECT_TRUE(Shows(EEchoScreen::None));
	Game.PlaySolution();
	Game.Frames(40);
	EXPECT_TRUE(Shows(EEchoScreen::Win));
	// The gamepad's Start confirms: the next level.
	Game.Tap(EKeys::Gamepad_Special_Right);
	EXPECT_TRUE(Shows(EEchoScreen::None));
	EXPECT_EQ(Game.Echo->GetLevelNumber(), 2);
	Game.Tap(EKeys::Gamepad_RightShoulder);
	EXPECT_TRUE(Shows(EEchoScreen::Select));
	// The same shoulder button closes the select it opened.
	Game.Tap(EKeys::Gamepad_RightShoulder);
	EXPECT_TRUE(Shows(EEchoScreen::None));
	// No kit button anywhere can take focus, so keys only ever reach the commands.
	for (const EEchoScreen Screen : {EEchoScreen::Title, EEchoScreen::Select, EEchoScreen::Win, EEchoScreen::End, EEchoScreen::None})
	{
		Game.Controller->SetScreen(Screen);
		// The search covers the whole menu and the base button class, so it includes the pull-down
		// menu and its button as well as the screen's own. It is repeated per screen because each
		// one fills the panel with different buttons.
		for (const UButton* Button : FindAll<UButton>(Game.Menu))
		{
			EXPECT_FALSE(Button->GetIsFocusable());
		}
	}
}

// The widgets are checked from the outside in, first the button and then the menu, in play with
// touch controls off, the setting in which the menu carries its keys table.
TEST(EchoMenuScreens, ThePullDownMenuHoldsTheCommandsTheHelpAndTheKeys)
{
	FMenuGame Game(InPlay());
	ASSERT_TRUE(Game.IsRunning());
	UEchoMenuWidget* Menu = Game.Menu;

	// The button: three bars in a small rounded button at the top left.
	UEchoButton* Hamburger = Cast<UEchoButton>(Menu->GetHamburgerButton());
	ASSERT_NE(Hamburger, nullptr);
	EXPECT_TRUE(IsRoundedBox(Hamburger->GetStyle().Normal, Hex(TEXT("15233b"), 0.92f), 14.f, Hex(TEXT("7fe3ff"), 0.5f), 1.5f));
	EXPECT_EQ(Hamburger->GetStyle().NormalPadding, FMargin(14.f));
	const UOverlay* Root = Cast<UOverlay>(Menu->WidgetTree->RootWidget.Get());
	const UOverlaySlot* ButtonSlot = Cast<UOverlaySlot>(Hamburger->Slot.Get());
	EXPECT_EQ(ButtonSlot->GetHorizontalAlignment(), HAlign_Left);
	EXPECT_EQ(ButtonSlot->GetVerticalAlignment(), VAlign_Top);
	EXPECT_EQ(ButtonSlot->GetPadding(), FMargin(28.f, 24.f, 0.f, 0.f));
	const UVerticalBox* Icon = Cast<UVerticalBox>(Hamburger->GetContent());
	ASSERT_NE(Icon, nullptr);
	ASSERT_EQ(Icon->GetChildrenCount(), 3);
	for (int32 Index = 0; Index < 3; ++Index)
	{
		const USizeBox* Bar = Cast<USizeBox>(Icon->GetChildAt(Index));
		ASSERT_NE(Bar, nullptr);
		EXPECT_EQ(Bar->WidthOverride, 26.f);
		EXPECT_EQ(Bar->HeightOverride, 3.f);
		EXPECT_TRUE(IsRoundedBox(Cast<UBorder>(Bar->GetContent())->GetBrush(), White, 2.f, FLinearColor(0.f, 0.f, 0.f, 0.f), 0.f));
		// Only the second and third bars have a gap of 5 above them, so the icon has no space at
		// its edges.
		EXPECT_EQ(Cast<UVerticalBoxSlot>(Icon->GetSlots()[Index].Get())->GetPadding(), Index == 0 ? FMargin() : FMargin(0.f, 5.f, 0.f, 0.f));
	}
	// Desired sizes are worked out while a frame runs, so one has to pass before they are read.
	// The height of 19 is three bars of 3 and two gaps of 5.
	Game.Frames(1);
	EXPECT_NEAR(Icon->GetDesiredSize().X, 26.0, 1e-4);
	EXPECT_NEAR(Icon->GetDesiredSize().Y, 19.0, 1e-4);

	// The menu hangs below it, closed.
	UWidget* Pulldown = Menu->GetHamburgerMenu();
	// Later children of an overlay are drawn over earlier ones, so directly after the button also
	// means above it.
	EXPECT_EQ(Root->GetChildIndex(Pulldown), Root->GetChildIndex(Hamburger) + 1);
	const UOverlaySlot* MenuSlot = Cast<UOverlaySlot>(Pulldown->Slot.Get());
	EXPECT_EQ(MenuSlot->GetHorizontalAlignment(), HAlign_Left);
	EXPECT_EQ(MenuSlot->GetVerticalAlignment(), VAlign_Top);
	EXPECT_EQ(MenuSlot->GetPadding(), FMargin(28.f, 92.f, 0.f, 0.f));
	// The menu widget is the outermost ring of the glow around the card, which is why its radius
	// is the card's 18 plus 12. Collapsing it hides the card and the glow together.
	EXPECT_EQ(Cast<UBorder>(Pulldown)->GetBrush().OutlineSettings.CornerRadii.X, 18.0 + 12.0);
	EXPECT_EQ(Pulldown->GetVisibility(), ESlateVisibility::Collapsed);
	EXPECT_FALSE(Menu->IsMenuOpen());
	UBorder* MenuCard = Cast<UBorder>(Unglow(Pulldown));
	ASSERT_NE(MenuCard, nullptr);
	EXPECT_TRUE(IsRoundedBox(MenuCard->GetBrush(), Hex(TEXT("0d1526"), 0.84f), 18.f, Hex(TEXT("7fe3ff"), 0.42f), 1.5f));
	EXPECT_EQ(MenuCard->GetPadding(), FMargin(24.f, 20.f, 24.f, 20.f));
	UVerticalBox* Items = Cast<UVerticalBox>(MenuCard->GetContent());
	ASSERT_NE(Items, nullptr);
	// Six commands, one spacer, the help's heading and text, then the heading and table of the
	// keys: 11 children. The fixed indexes below follow this order.
	ASSERT_EQ(Items->GetChildrenCount(), 6 + 1 + 2 + 2);

	const char* Labels[] = {"Levels", "Undo", "Restart", "Watch solution", "Mute", "Quit"};
	// Matched to Labels by index. The null entries, Levels and Mute, are skipped in the comparison
	// below.
	UWidget* const Stored[] = {nullptr, Menu->GetUndoItem(), Menu->GetRestartItem(), Menu->GetWatchItem(), nullptr, Menu->GetQuitItem()};
	for (int32 Index = 0; Index < 6; ++Index)
	{
		SCOPED_TRACE(Labels[Index]);
		UEchoButton* Item = Cast<UEchoButton>(Items->GetChildAt(Index));
		ASSERT_NE(Item, nullptr);
		EXPECT_TRUE(IsText(Item->GetContent(), Labels[Index], 17, White, "Bold", 40));
		const UVerticalBoxSlot* Slot = Cast<UVerticalBoxSlot>(Items->GetSlots()[Index].Get());
		EXPECT_EQ(Slot->GetHorizontalAlignment(), HAlign_Fill);
		EXPECT_EQ(Slot->GetPadding(), FMargin(0.f, 0.f, 0.f, 8.f));
		if (Stored[Index])
		{
			EXPECT_EQ(Stored[Index], Item);
		}
	}
	// The menu keeps the label widgets themselves, since these two texts change while the game
	// runs, for example from "Mute" to "Unmute".
	EXPECT_EQ(Menu->GetWatchLabel(), Cast<UEchoButton>(Items->GetChildAt(3))->GetContent());
	EXPECT_EQ(Menu->GetMuteLabel(), Cast<UEchoButton>(Items->GetChildAt(4))->GetContent());

	const USizeBox* Spacer = Cast<USizeBox>(Items->GetChildAt(6));
	ASSERT_NE(Spacer, nullptr);
	EXPECT_EQ(Spacer->GetContent(), nullptr);
	EXPECT_EQ(Cast<UVerticalBoxSlot>(Items->GetSlots()[6].Get())->GetPadding(), FMargin(0.f, 0.f, 0.f, 10.f));
	EXPECT_TRUE(IsText(Items->GetChildAt(7), "HOW TO PLAY", 15, Blue, "Bold", 120));
	EXPECT_EQ(Cast<UTextBlock>(Items->GetChildAt(7))->GetJustification(), ETextJustify::Left);
	EXPECT_EQ(Cast<UVerticalBoxSlot>(Items->GetSlots()[7].Get())->GetPadding(), FMargin(0.f, 0.f, 0.f, 8.f));
	// The size box gives the help text a fixed width to wrap at, so a long sentence does not
	// stretch the menu.
	const USizeBox* HelpWidth = Cast<USizeBox>(Items->GetChildAt(8));
	ASSERT_NE(HelpWidth, nullptr);
	EXPECT_EQ(HelpWidth->WidthOverride, 420.f);
	EXPECT_EQ(Cast<UVerticalBoxSlot>(Items->GetSlots()[8].Get())->GetPadding(), FMargin());
	const UTextBlock* Help = Cast<UTextBlock>(HelpWidth->GetContent());
	EXPECT_TRUE(IsText(Help,
		"Move one tile at a time, or Wait to stand still.\nRewind: your run becomes an echo that repeats it exactly, while you try again alongside "
		"it.\nUndo takes back a move; Restart starts the level over.\nTurn the view with the compass and zoom in or out to fit.",
		15, Grey, "Regular", 0));
	EXPECT_EQ(Help->GetJustification(), ETextJustify::Left);
	EXPECT_TRUE(Help->GetAutoWrapText());

	EXPECT_TRUE(IsText(Items->GetChildAt(9), "KEYS", 15, Blue, "Bold", 120));
	EXPECT_EQ(Cast<UTextBlock>(Items->GetChildAt(9))->GetJustification(), ETextJustify::Left);
	EXPECT_EQ(Cast<UVerticalBoxSlot>(Items->GetSlots()[9].Get())->GetPadding(), FMargin(0.f, 16.f, 0.f, 8.f));
	const UHorizontalBox* Keys = Cast<UHorizontalBox>(Items->GetChildAt(10));
	ASSERT_NE(Keys, nullptr);
	ASSERT_EQ(Keys->GetChildrenCount(), 2);
	// Both columns are single texts of 11 lines, paired by line number: the third, "Rewind",
	// belongs to "R". A command added to one needs its key at the same place in the other.
	EXPECT_TRUE(IsText(Keys->GetChildAt(0), "Move\nWait\nRewind\nUndo\nRestart\nLevels\nWatch solution\nMute\nZoom\nTurn the view\nBack", 15, Grey, "Regular", 0));
	EXPECT_TRUE(IsText(Keys->GetChildAt(1), "Arrows or WASD\nSpace\nR\nZ or Backspace\nX\nL\nH\nM\nMouse wheel\nRight-drag\nEsc", 15, White, "Bold", 0));
	for (int32 Index = 0; Index < 2; ++Index)
	{
		const UTextBlock* Column = Cast<UTextBlock>(Keys->GetChildAt(Index));
		EXPECT_EQ(Column->GetJustification(), ETextJustify::Left);
		// Wrapping has to stay off here: one wrapped line would push the rest of its column out of
		// step with the other.
		EXPECT_FALSE(Column->GetAutoWrapText());
		EXPECT_EQ(Cast<UHorizontalBoxSlot>(Keys->GetSlots()[Index].Get())->GetPadding(), Index == 0 ? FMargin(0.f, 0.f, 28.f, 0.f) : FMargin());
	}
	EXPECT_EQ(Cast<UVerticalBoxSlot>(Items->GetSlots()[10].Get())->GetPadding(), FMargin());

	// The keys table was decided at build time: touch controls switched on later keep it.
	FTouchUIScope::Set(true);
	Game.Controller->SetScreen(EEchoScreen::Title);
	// Items is still the box fetched before the switch, so this also shows that a change of screen
	// leaves the menu's content in place.
	EXPECT_EQ(Items->GetChildrenCount(), 11);
}

TEST(EchoMenuScreens, WithTouchControlsTheMenuEndsWithTheHelp)
{
	FMenuGameOptions Options;
	Options.bTouchUI = true;
	FMenuGame Game(Options);
	ASSERT_TRUE(Game.IsRunning());
	const UVerticalBox* Items = Cast<UVerticalBox>(Cast<UBorder>(Unglow(Game.Menu->GetHamburgerMenu()))->GetContent());
	ASSERT_NE(Items, nullptr);
	// The 11 children of the other build without the keys heading and the keys table.
	ASSERT_EQ(Items->GetChildrenCount(), 9);
	EXPECT_NE(Cast<USizeBox>(Items->GetChildAt(8)), nullptr) << "the help text last";
	// The text is searched for in the whole menu, so the heading cannot have moved elsewhere
	// either.
	EXPECT_TRUE(FindAll<UTextBlock>(Game.Menu->GetHamburgerMenu(), [](UTextBlock* Text) { return TextOf(Text) == "KEYS"; }).IsEmpty());
	// Switched off later, the keys do not come back.
	FTouchUIScope::Set(false);
	Game.Controller->SetScreen(EEchoScreen::None);
	EXPECT_EQ(Items->GetChildrenCount(), 9);
}

TEST(EchoMenuScreens, EachMenuItemDoesItsCommandAndClosesTheMenuOrNot)
{
	enum class EEffect
	{
		OpenSelect,
		UndoOne,
		Restart,
		Watch,
		Mute,
		Quit,
	};
	struct FCase
	{
		const char* Label;
		EEffect Effect;
		// Undo and Mute stay open so they can be used repeatedly; the items that change what is on
		// screen close the menu.
		bool bStaysOpen;
	};
	const FCase Cases[] = {
		{"Levels", EEffect::OpenSelect, false},
		{"Undo", EEffect::UndoOne, true},
		{"Restart", EEffect::Restart, false},
		{"Watch solution", EEffect::Watch, false},
		{"Mute", EEffect::Mute, true},
		{"Quit", EEffect::Quit, true},
	};
	// Each item gets a fresh game, because a mute, a quit request or a running solution would
	// carry over into the next case.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		FMenuGame Game(InPlay());
		ASSERT_TRUE(Game.IsRunning());
		UEchoMenuWidget* Menu = Game.Menu;
		// Two moves are needed to tell the commands apart: Undo leaves tick 1, while Restart goes
		// to 0.
		Game.Step(EKeys::Right);
		Game.Step(EKeys::Right);
		ASSERT_EQ(Game.Echo->Run.Tick, 2);
		// The item is found while the menu is still closed: its buttons exist all the time and
		// opening only changes visibility.
		UEchoButton* Item = FindButton(Menu->GetHamburgerMenu(), Case.Label);
		ASSERT_NE(Item, nullptr);
		Cast<UEchoButton>(Menu->GetHamburgerButton())->OnClicked.Broadcast();
		ASSERT_TRUE(Menu->IsMenuOpen());
		// With this visibility the menu's own area takes no pointer input while the buttons inside
		// it still do.
		EXPECT_EQ(Menu->GetHamburgerMenu()->GetVisibility(), ESlateVisibility::SelfHitTestInvisible);
		Item->OnClicked.Broadcast();
		EXPECT_EQ(Menu->IsMenuOpen(), Case.bStaysOpen);
		EXPECT_EQ(Menu->GetHamburgerMenu()->GetVisibility(), Case.bStaysOpen ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Collapsed);
		switch (Case.Effect)
		{
		case EEffect::OpenSelect:
			EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Select);
			break;
		case EEffect::UndoOne:
			EXPECT_EQ(Game.Echo->Run.Tick, 1);
			// Again, without opening the menu anew.
			Item->OnClicked.Broadcast();
			EXPECT_EQ(Game.Echo->Run.Tick, 0);
			EXPECT_TRUE(Menu->IsMenuOpen());
			break;
		case EEffect::Restart:
			EXPECT_EQ(Game.Echo->Run.Tick, 0);
			// The empty history separates a restart from undoing both moves, which would end at
			// tick 0 as well.
			EXPECT_TRUE(Game.Echo->History.IsEmpty());
			break;
		case EEffect::Watch:
			EXPECT_TRUE(Game.Echo->bWatching);
			// The label names what the next click will do, not the present state. The second click
			// below works on the closed menu because it is broadcast directly.
			EXPECT_EQ(TextOf(Menu->GetWatchLabel()), "Stop watching");
			// The same item stops it.
			Item->OnClicked.Broadcast();
			EXPECT_FALSE(Game.Echo->bWatching);
			EXPECT_EQ(TextOf(Menu->GetWatchLabel()), "Watch solution");
			break;
		case EEffect::Mute:
			// The mute is read from the save, so the item has to change the stored setting and not
			// just its label.
			EXPECT_TRUE(Game.Echo->GetSave()->bMuted);
			EXPECT_EQ(TextOf(Menu->GetMuteLabel()), "Unmute");
			Item->OnClicked.Broadcast();
			EXPECT_FALSE(Game.Echo->GetSave()->bMuted);
			EXPECT_EQ(TextOf(Menu->GetMuteLabel()), "Mute");
			break;
		case EEffect::Quit:
			EXPECT_TRUE(Game.Engine->IsQuitRequested());
			break;
		}
	}

	// On the title the menu offers Levels and Mute above the help; twice the button leaves it shut.
	FMenuGame Game;
	ASSERT_TRUE(Game.IsRunning());
	UEchoMenuWidget* Menu = Game.Menu;
	Menu->ToggleHamburgerMenu();
	// A frame runs before visibility is read, so that the items match the current screen.
	Game.Frames(1);
	std::vector<std::string> Shown;
	for (UEchoButton* Button : FindAll<UEchoButton>(Menu->GetHamburgerMenu()))
	{
		// Items that do not apply to the screen are hidden, not removed. Without this filter all
		// six commands would be listed.
		if (IsShown(Button))
		{
			Shown.push_back(TextOf(Button->GetContent()));
		}
	}
	EXPECT_EQ(Shown, (std::vector<std::string>{"Levels", "Mute"}));
	Menu->ToggleHamburgerMenu();
	EXPECT_FALSE(Menu->IsMenuOpen());
	EXPECT_EQ(Menu->GetHamburgerMenu()->GetVisibility(), ESlateVisibility::Collapsed);
	// The first click opens the menu and the second closes it, the same switch that the direct
	// calls above made.
	Cast<UEchoButton>(Menu->GetHamburgerButton())->OnClicked.Broadcast();
	Cast<UEchoButton>(Menu->GetHamburgerButton())->OnClicked.Broadcast();
	EXPECT_FALSE(Menu->IsMenuOpen());
	EXPECT_EQ(Menu->GetHamburgerMenu()->GetVisibility(), ESlateVisibility::Collapsed);
	// The menu's Undo and Restart do nothing off the play screen.
	Game.Controller->SetScreen(EEchoScreen::Title);
	// The item is hidden on the title but can still be found and broadcast, so the command itself
	// has to check the screen.
	FindButton(Menu->GetHamburgerMenu(), "Restart")->OnClicked.Broadcast();
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Title);
}

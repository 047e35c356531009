// Clicks as a player makes them: real SDL mouse events pushed through an offscreen window into
// the running game, on the buttons where the layout put them.

#include "Components/HorizontalBox.h"
#include "Components/UniformGridPanel.h"
#include "Components/VerticalBox.h"
#include "MenuTestGame.h"

#include <gtest/gtest.h>

using namespace MenuTest;

namespace
{
FMenuGameOptions WithWindow(bool bShowTitle = true)
{
	FMenuGameOptions Options;
	Options.bWindow = true;
	Options.bShowTitle = bShowTitle;
	return Options;
}

// The level tile of a level on the level select now shown.
UEchoButton* FindTile(UEchoMenuWidget* Menu, int32 Level)
{
	UUniformGridPanel* Grid = Cast<UUniformGridPanel>(Menu->GetPanel()->GetChildAt(1));
	return Grid ? Cast<UEchoButton>(Unglow(Grid->GetChildAt(Level - 1))) : nullptr;
}

SDL_Scancode LetterScancode(TCHAR Letter)
{
	switch (Letter)
	{
	case 'U':
		return SDL_SCANCODE_UP;
	case 'D':
		return SDL_SCANCODE_DOWN;
	case 'L':
		return SDL_SCANCODE_LEFT;
	case 'R':
		return SDL_SCANCODE_RIGHT;
	default:
		return SDL_SCANCODE_SPACE;
	}
}

// The press and release of a click went to a widget, never to the game.
::testing::AssertionResult TakenByTheWidgets(const FMenuGame& Game)
{
	if (Game.Probe.bLeftDown || Game.Probe.bLeftJustPressed)
	{
		return ::testing::AssertionFailure() << "the left button also reached the game";
	}
	return ::testing::AssertionSuccess();
}
} // namespace

TEST(EchoMenuClicks, ANewPlayerPlaysTheFirstLevelAndQuitsWithTheMouseAlone)
{
	FMenuGame Game(WithWindow());
	if (!Game.GetSkipReason().empty())
	{
		GTEST_SKIP() << Game.GetSkipReason();
	}
	ASSERT_TRUE(Game.IsRunning());
	UEchoMenuWidget* Menu = Game.Menu;
	ASSERT_EQ(Game.Controller->GetScreen(), EEchoScreen::Title);

	// Begin on the title.
	Game.Click(FindButton(Menu->GetPanel(), "Begin"));
	EXPECT_TRUE(TakenByTheWidgets(Game));
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	EXPECT_EQ(Game.Echo->GetLevelNumber(), 1);

	// The hamburger button opens the pull-down menu; its Levels item opens the level select.
	Game.Click(Menu->GetHamburgerButton());
	EXPECT_TRUE(TakenByTheWidgets(Game));
	ASSERT_TRUE(Menu->IsMenuOpen());
	Game.Click(FindButton(Menu->GetHamburgerMenu(), "Levels"));
	EXPECT_TRUE(TakenByTheWidgets(Game));
	EXPECT_FALSE(Menu->IsMenuOpen());
	ASSERT_EQ(Game.Controller->GetScreen(), EEchoScreen::Select);

	// Level 1 from its tile.
	Game.Click(FindTile(Menu, 1));
	EXPECT_TRUE(TakenByTheWidgets(Game));
	ASSERT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	ASSERT_EQ(Game.Echo->GetLevelNumber(), 1);

	// Walked with the keys, through the same window.
	const UEchoLevelAsset* Asset = Game.Echo->GetLevelAsset();
	ASSERT_NE(Asset, nullptr);
	ASSERT_EQ(Asset->Def.Solution.Num(), 1);
	for (const TCHAR Letter : Asset->Def.Solution[0])
	{
		Game.PressKey(LetterScancode(Letter));
	}
	ASSERT_EQ(Game.Echo->Run.Status, EEchoStatus::Won);
	Game.Frames(40);
	ASSERT_EQ(Game.Controller->GetScreen(), EEchoScreen::Win);

	// Next level, then Quit from the menu.
	Game.Click(FindButton(Menu->GetPanel(), "Next level"));
	EXPECT_TRUE(TakenByTheWidgets(Game));
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	EXPECT_EQ(Game.Echo->GetLevelNumber(), 2);
	Game.Click(Menu->GetHamburgerButton());
	ASSERT_TRUE(Menu->IsMenuOpen());
	EXPECT_FALSE(Game.Engine->IsQuitRequested());
	Game.Click(Menu->GetQuitItem());
	EXPECT_TRUE(TakenByTheWidgets(Game));
	EXPECT_TRUE(Game.Engine->IsQuitRequested());

	// The progress is on disk.
	const UVantorelSaveGame* Saved = LoadOrCreateSave();
	ASSERT_NE(Saved, nullptr);
	EXPECT_EQ(Saved->UnlockedLevel, 2);
	EXPECT_TRUE(Saved->Best.Contains(1));
}

TEST(EchoMenuClicks, EachButtonLandsOnItsCommand)
{
	FMenuGame Game(WithWindow(false));
	if (!Game.GetSkipReason().empty())
	{
		GTEST_SKIP() << Game.GetSkipReason();
	}
	ASSERT_TRUE(Game.IsRunning());
	UEchoMenuWidget* Menu = Game.Menu;
	Game.Echo->GetSave()->UnlockedLevel = 3;
	Game.Echo->GetSave()->Best.Add(1, FEchoBest{1, 7});

	// The bottom Rewind button closes the loop.
	Game.PressKey(SDL_SCANCODE_RIGHT);
	ASSERT_EQ(Game.Echo->Run.Tick, 1);
	Game.Click(Unglow(Menu->GetBar()->GetChildAt(0)));
	EXPECT_TRUE(TakenByTheWidgets(Game));
	EXPECT_EQ(Game.Echo->Run.Loop, 2);

	// The menu's Undo takes the rewind back and leaves the menu open; Mute flips its label.
	Game.Click(Menu->GetHamburgerButton());
	Game.Click(Menu->GetUndoItem());
	EXPECT_EQ(Game.Echo->Run.Loop, 1);
	EXPECT_TRUE(Menu->IsMenuOpen());
	Game.Click(FindButton(Menu->GetHamburgerMenu(), "Mute"));
	EXPECT_TRUE(Game.Echo->GetSave()->bMuted);
	EXPECT_EQ(TextOf(Menu->GetMuteLabel()), "Unmute");
	// Restart and Watch solution act and close the menu.
	Game.Click(Menu->GetRestartItem());
	EXPECT_EQ(Game.Echo->Run.Tick, 0);
	EXPECT_FALSE(Menu->IsMenuOpen());
	Game.Click(Menu->GetHamburgerButton());
	Game.Click(Menu->GetWatchItem());
	EXPECT_TRUE(Game.Echo->bWatching);
	EXPECT_FALSE(Menu->IsMenuOpen());
	Game.Click(Menu->GetHamburgerButton());
	Game.Click(Menu->GetWatchItem());
	EXPECT_FALSE(Game.Echo->bWatching);
	// The hamburger button closes its own menu.
	Game.Click(Menu->GetHamburgerButton());
	ASSERT_TRUE(Menu->IsMenuOpen());
	Game.Click(Menu->GetHamburgerButton());
	EXPECT_FALSE(Menu->IsMenuOpen());
	EXPECT_TRUE(TakenByTheWidgets(Game));

	// A locked tile takes no click; an open one plays; Back returns.
	Game.Controller->OpenLevels();
	Game.Frames(1);
	Game.Click(FindTile(Menu, 4));
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Select);
	Game.Click(FindButton(Menu->GetPanel(), "Back"));
	EXPECT_TRUE(TakenByTheWidgets(Game));
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);

	// The win screen's Replay and Levels, the end screen's Levels.
	Game.Echo->WinInfo = FEchoWinInfo{1, 1, 7, false, false};
	Game.Controller->SetScreen(EEchoScreen::Win);
	Game.Frames(1);
	Game.Click(FindButton(Menu->GetPanel(), "Replay"));
	EXPECT_TRUE(TakenByTheWidgets(Game));
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	Game.Controller->SetScreen(EEchoScreen::Win);
	Game.Frames(1);
	Game.Click(FindButton(Menu->GetPanel(), "Levels"));
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Select);
	Game.Click(FindTile(Menu, 3));
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	EXPECT_EQ(Game.Echo->GetLevelNumber(), 3);
	Game.Controller->SetScreen(EEchoScreen::End);
	Game.Frames(1);
	Game.Click(FindButton(Menu->GetPanel(), "Levels"));
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Select);
}

TEST(EchoMenuClicks, APressAwayFromTheButtonsReachesTheGame)
{
	FMenuGame Game(WithWindow());
	if (!Game.GetSkipReason().empty())
	{
		GTEST_SKIP() << Game.GetSkipReason();
	}
	ASSERT_TRUE(Game.IsRunning());
	// On the dimmer beside the card, and on the board during play.
	Game.ClickAt(FVector2D(60.0, 600.0));
	EXPECT_TRUE(Game.Probe.bLeftJustPressed);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Title);
	Game.Controller->SetScreen(EEchoScreen::None);
	Game.Frames(1);
	Game.ClickAt(FVector2D(640.0, 300.0));
	EXPECT_TRUE(Game.Probe.bLeftJustPressed);
	// An open menu stays open: a click elsewhere does not close it.
	Game.Click(Game.Menu->GetHamburgerButton());
	Game.ClickAt(FVector2D(900.0, 400.0));
	EXPECT_TRUE(Game.Probe.bLeftJustPressed);
	EXPECT_TRUE(Game.Menu->IsMenuOpen());
}

TEST(EchoMenuClicks, AHeldButtonLightsUpAndItsLabelSinksByOneUnit)
{
	FMenuGame Game(WithWindow());
	if (!Game.GetSkipReason().empty())
	{
		GTEST_SKIP() << Game.GetSkipReason();
	}
	ASSERT_TRUE(Game.IsRunning());
	UEchoButton* Begin = FindButton(Game.Menu->GetPanel(), "Begin");
	ASSERT_NE(Begin, nullptr);
	const UWidget* Label = Begin->GetContent();
	const double Scale = Label->GetCachedGeometry().Scale;
	const double RestY = Label->GetCachedGeometry().GetAbsolutePosition().Y;
	const FVector2D Centre = FMenuGame::CentreOf(Begin);
	const int32 X = static_cast<int32>(Centre.X);
	const int32 Y = static_cast<int32>(Centre.Y);

	FMenuGame::PushMotion(X, Y);
	Game.Frames(1);
	EXPECT_TRUE(Begin->IsHovered());
	EXPECT_EQ(&Begin->GetCurrentBrush(), &Begin->GetStyle().Hovered);
	FMenuGame::PushButton(true, X, Y);
	Game.Frames(1);
	EXPECT_TRUE(Begin->IsPressed());
	EXPECT_EQ(&Begin->GetCurrentBrush(), &Begin->GetStyle().Pressed);
	EXPECT_NEAR(Label->GetCachedGeometry().GetAbsolutePosition().Y - RestY, Scale, 1e-3) << "one unit down while held";

	// Dragged off and let go elsewhere: no click, and the label is back.
	FMenuGame::PushMotion(X, Y + 200);
	Game.Frames(1);
	EXPECT_FALSE(Begin->IsPressed());
	FMenuGame::PushButton(false, X, Y + 200);
	Game.Frames(1);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Title);
	EXPECT_NEAR(Label->GetCachedGeometry().GetAbsolutePosition().Y, RestY, 1e-3);
	EXPECT_FALSE(Begin->GetIsFocusable()) << "not after a press either";
}

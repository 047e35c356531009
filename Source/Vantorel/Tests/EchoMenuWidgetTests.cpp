// The menu widget's frame in the running game: its tree, the screen switch, the hint toast, the
// labels, the hamburger corner and the life of the card's widgets.

#include "Blueprint/UserWidget.h"
#include "Components/HorizontalBox.h"
#include "Components/Overlay.h"
#include "Components/SizeBox.h"
#include "Components/VerticalBox.h"
#include "Engine/GameViewportClient.h"
#include "MenuTestGame.h"
#include "Slate/SlateLayout.h"
#include "Slate/ViewportWidgets.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace MenuTest;

namespace
{
// Reads the second field of /proc/self/statm, the resident set counted in pages, and scales it by
// the page size: 25600 pages of 4096 bytes make 104857600 bytes, or 100 MiB. Both counts start at
// 0, so a file that can't be opened gives 0 rather than a stray number.
int64 ResidentBytes()
{
	std::ifstream Statm("/proc/self/statm");
	long Pages = 0;
	long Resident = 0;
	Statm >> Pages >> Resident;
	return static_cast<int64>(Resident) * static_cast<int64>(::sysconf(_SC_PAGESIZE));
}

// Must match the hint text of level 1 word for word. Unlike the checks on level 2, which read the
// hint from the asset, those on level 1 compare with this copy, so rewording the hint means
// changing it here too.
const char* const Level1Hint = "Step onto the exit to clear the level.";
} // namespace

// Walks the tree from the root down, checking each container before looking inside it. The ASSERTs
// guard pointers that later lines dereference, so a missing widget ends the test instead of
// crashing it.
TEST(EchoMenuWidget, TheControllerMakesItAndItBuildsItsFrameOnce)
{
	FMenuGame Game;
	ASSERT_TRUE(Game.IsRunning());
	UEchoMenuWidget* Menu = Game.Menu;
	EXPECT_EQ(Menu->Owner.Get(), Game.Controller);
	EXPECT_EQ(Menu->GetOwningPlayer(), Game.Controller);
	EXPECT_TRUE(Menu->IsInViewport());
	EXPECT_EQ(Menu->GetViewportZOrder(), 10);
	// Compares the whole list, so a second widget in the viewport fails here even if the menu
	// itself is right.
	EXPECT_EQ(GetViewportWidgets(*Game.Engine->GameViewport), TArray<UUserWidget*>{Menu});
	// Pointers to the widgets first, the cursor free and shown.
	const UGameViewportClient* Viewport = Game.Engine->GameViewport.Get();
	EXPECT_EQ(Viewport->InputMode, EViewportInputMode::GameAndUI);
	EXPECT_FALSE(Viewport->bLockMouseToViewport);
	EXPECT_FALSE(Viewport->bHideCursorDuringCapture);

	UOverlay* Root = Cast<UOverlay>(Menu->WidgetTree->RootWidget.Get());
	ASSERT_NE(Root, nullptr);
	EXPECT_EQ(Root->GetName(), FString(TEXT("Root")));
	EXPECT_EQ(Root->GetVisibility(), ESlateVisibility::SelfHitTestInvisible);
	// Back to front: the dimmer with the card, the toast, the hamburger button and its menu, the bar.
	ASSERT_EQ(Root->GetChildrenCount(), 5);
	EXPECT_EQ(Root->GetChildAt(0), Menu->GetDim());
	EXPECT_EQ(Root->GetChildAt(1), Menu->GetToast());
	EXPECT_EQ(Root->GetChildAt(2), Menu->GetHamburgerButton());
	EXPECT_EQ(Root->GetChildAt(3), Menu->GetHamburgerMenu());
	EXPECT_EQ(Root->GetChildAt(4), Menu->GetBar());
	// Slots run parallel to children: RootSlot(4) holds the alignment and padding of the bar,
	// child 4. A new child placed in front of others shifts these indices as well as the ones
	// above.
	auto RootSlot = [Root](int32 Index) { return Cast<UOverlaySlot>(Root->GetSlots()[Index].Get()); };

	UBorder* Dim = Menu->GetDim();
	EXPECT_EQ(Dim->GetName(), FString(TEXT("Dim")));
	EXPECT_TRUE(ColorNear(Dim->GetBrushColor(), Hex(TEXT("060a14"), 0.74f)));
	EXPECT_EQ(Dim->GetBrush().DrawAs, FSlateBrush().DrawAs) << "a plain brush";
	EXPECT_EQ(Dim->GetPadding(), FMargin(32.f));
	EXPECT_EQ(Dim->GetHorizontalAlignment(), HAlign_Center);
	EXPECT_EQ(Dim->GetVerticalAlignment(), VAlign_Center);
	EXPECT_EQ(RootSlot(0)->GetHorizontalAlignment(), HAlign_Fill);
	EXPECT_EQ(RootSlot(0)->GetVerticalAlignment(), VAlign_Fill);
	UBorder* Ring = Cast<UBorder>(Dim->GetContent());
	ASSERT_NE(Ring, nullptr);
	// The ring's radius is the card's own 26 plus 12 for the glow around it, which keeps the two
	// curves concentric. The toast (24 + 12) and the Rewind button (30 + 12) follow the same sum,
	// so changing an inner radius changes the ring's too.
	EXPECT_EQ(Ring->GetBrush().OutlineSettings.CornerRadii.X, 26.0 + 12.0) << "the card glows";
	UBorder* Card = Menu->GetCard();
	EXPECT_EQ(Unglow(Ring), Card);
	EXPECT_EQ(Card->GetName(), FString(TEXT("Card")));
	EXPECT_TRUE(IsRoundedBox(Card->GetBrush(), Hex(TEXT("0d1526"), 0.84f), 26.f, Hex(TEXT("7fe3ff"), 0.42f), 1.5f));
	EXPECT_EQ(Card->GetPadding(), FMargin(56.f, 40.f, 56.f, 40.f));
	const USizeBox* CardWidth = Cast<USizeBox>(Card->GetContent());
	ASSERT_NE(CardWidth, nullptr);
	// A size box applies a width only while its override flag is set, so the flags are checked
	// along with the numbers. The toast further down has a maximum but no minimum, and can shrink
	// around a short message.
	EXPECT_TRUE(CardWidth->bOverride_MinDesiredWidth && CardWidth->bOverride_MaxDesiredWidth);
	EXPECT_EQ(CardWidth->MinDesiredWidth, 640.f);
	EXPECT_EQ(CardWidth->MaxDesiredWidth, 1180.f);
	EXPECT_EQ(CardWidth->GetContent(), Menu->GetPanel());
	EXPECT_EQ(Menu->GetPanel()->GetName(), FString(TEXT("Panel")));

	UWidget* Toast = Menu->GetToast();
	EXPECT_EQ(Cast<UBorder>(Toast)->GetBrush().OutlineSettings.CornerRadii.X, 24.0 + 12.0);
	UBorder* ToastCard = Cast<UBorder>(Unglow(Toast));
	ASSERT_NE(ToastCard, nullptr);
	EXPECT_TRUE(IsRoundedBox(ToastCard->GetBrush(), Hex(TEXT("0d1526"), 0.84f), 24.f, Hex(TEXT("7fe3ff"), 0.5f), 1.5f));
	EXPECT_EQ(ToastCard->GetPadding(), FMargin(48.f, 28.f, 48.f, 28.f));
	const USizeBox* ToastWidth = Cast<USizeBox>(ToastCard->GetContent());
	ASSERT_NE(ToastWidth, nullptr);
	EXPECT_TRUE(ToastWidth->bOverride_MaxDesiredWidth && !ToastWidth->bOverride_MinDesiredWidth);
	EXPECT_EQ(ToastWidth->MaxDesiredWidth, 1300.f);
	EXPECT_EQ(ToastWidth->GetContent(), Menu->GetToastText());
	// The text is compared with itself on purpose: only size, colour, weight and spacing are under
	// test here, since the wording depends on the level.
	EXPECT_TRUE(IsText(Menu->GetToastText(), TextOf(Menu->GetToastText()).c_str(), 40, Hex(TEXT("eef6ff"), 1.f), "Bold", 0));
	EXPECT_EQ(RootSlot(1)->GetHorizontalAlignment(), HAlign_Center);
	EXPECT_EQ(RootSlot(1)->GetVerticalAlignment(), VAlign_Center);
	EXPECT_EQ(RootSlot(1)->GetPadding(), FMargin(40.f));
	EXPECT_EQ(Toast->GetVisibility(), ESlateVisibility::Collapsed) << "no toast over the title";

	UHorizontalBox* Bar = Menu->GetBar();
	EXPECT_EQ(Bar->GetName(), FString(TEXT("Bar")));
	EXPECT_EQ(RootSlot(4)->GetHorizontalAlignment(), HAlign_Center);
	EXPECT_EQ(RootSlot(4)->GetVerticalAlignment(), VAlign_Bottom);
	EXPECT_EQ(RootSlot(4)->GetPadding(), FMargin(0.f, 0.f, 0.f, 36.f));
	ASSERT_EQ(Bar->GetChildrenCount(), 1);
	EXPECT_EQ(Cast<UBorder>(Bar->GetChildAt(0))->GetBrush().OutlineSettings.CornerRadii.X, 30.0 + 12.0);
	const UEchoButton* Rewind = Cast<UEchoButton>(Unglow(Bar->GetChildAt(0)));
	ASSERT_NE(Rewind, nullptr);
	EXPECT_TRUE(IsText(Rewind->GetContent(), "Rewind", 18, Hex(TEXT("eef6ff"), 1.f), "Bold", 40));
	EXPECT_EQ(Cast<UHorizontalBoxSlot>(Bar->GetSlots()[0].Get())->GetPadding(), FMargin());

	// Built once: asking again keeps the tree.
	EXPECT_EQ(Menu->RebuildWidget(), Root);
	// A second build that made new widgets would change this pointer, and one that added to the
	// old root would raise the count above five.
	EXPECT_EQ(Menu->GetDim(), Dim);
	EXPECT_EQ(Root->GetChildrenCount(), 5);
}

// Runs the table twice, with touch controls off and then on. Only the bar's expected visibility
// depends on that setting.
TEST(EchoMenuWidget, EachScreenShowsItsWidgetsWithTouchControlsOnAndOff)
{
	using enum ESlateVisibility;
	// What one screen must show. Items stands for Undo, Restart, Watch and Quit together, which
	// are shown or hidden as a group.
	struct FRow
	{
		EEchoScreen Screen;
		ESlateVisibility Hamburger;
		ESlateVisibility Items;
		ESlateVisibility Dim;
		// Holds for touch controls off only; with them on the bar is expected collapsed on every
		// screen, so there is no second column.
		ESlateVisibility BarTouchOff;
		// Direct children of the card's panel. Play has 0: its card is emptied, not just hidden
		// behind the collapsed dimmer.
		int32 CardChildren;
	};
	const FRow Rows[] = {
		{EEchoScreen::None, Visible, Visible, Collapsed, Visible, 0},
		{EEchoScreen::Title, Visible, Collapsed, Visible, Collapsed, 4},
		{EEchoScreen::Select, Collapsed, Collapsed, Visible, Collapsed, 3},
		{EEchoScreen::Win, Collapsed, Collapsed, Visible, Collapsed, 5},
		{EEchoScreen::End, Collapsed, Collapsed, Visible, Collapsed, 6},
	};
	FMenuGame Game;
	ASSERT_TRUE(Game.IsRunning());
	UEchoMenuWidget* Menu = Game.Menu;
	// A win of level 1 to show: 1 loop, 7 turns, a new best.
	Game.Echo->WinInfo = FEchoWinInfo{1, 1, 7, true, false};
	// The save gets the same 1 loop and 7 turns as the win above, so the result and the stored
	// best agree.
	Game.Echo->GetSave()->Best.Add(1, FEchoBest{1, 7});
	// Looked up once and used through all ten switches, which works because a screen change leaves
	// the pull-down menu's widgets in place. Buttons on the card are replaced and could not be
	// held like this.
	UEchoButton* Levels = FindButton(Menu->GetHamburgerMenu(), "Levels");
	UEchoButton* Mute = FindButton(Menu->GetHamburgerMenu(), "Mute");
	ASSERT_NE(Levels, nullptr);
	ASSERT_NE(Mute, nullptr);
	for (const bool bTouch : {false, true})
	{
		FTouchUIScope::Set(bTouch);
		for (const FRow& Row : Rows)
		{
			SCOPED_TRACE(UEnumValueAsString(Row.Screen).ToUTF8() + (bTouch ? " with touch controls" : ""));
			// An open menu closes on every screen change.
			if (!Menu->IsMenuOpen())
			{
				Menu->ToggleHamburgerMenu();
			}
			Game.Controller->SetScreen(Row.Screen);
			EXPECT_EQ(Menu->GetScreen(), Row.Screen);
			EXPECT_EQ(Menu->GetHamburgerButton()->GetVisibility(), Row.Hamburger);
			EXPECT_FALSE(Menu->IsMenuOpen());
			EXPECT_EQ(Menu->GetHamburgerMenu()->GetVisibility(), Collapsed);
			EXPECT_EQ(Menu->GetUndoItem()->GetVisibility(), Row.Items);
			EXPECT_EQ(Menu->GetRestartItem()->GetVisibility(), Row.Items);
			EXPECT_EQ(Menu->GetWatchItem()->GetVisibility(), Row.Items);
			EXPECT_EQ(Menu->GetQuitItem()->GetVisibility(), Row.Items);
			EXPECT_EQ(Levels->GetVisibility(), Visible) << "Levels and Mute are never hidden";
			EXPECT_EQ(Mute->GetVisibility(), Visible);
			EXPECT_EQ(Menu->GetDim()->GetVisibility(), Row.Dim);
			EXPECT_EQ(Menu->GetBar()->GetVisibility(), bTouch ? Collapsed : Row.BarTouchOff);
			EXPECT_EQ(Menu->GetPanel()->GetChildrenCount(), Row.CardChildren);
			EXPECT_EQ(Menu->GetStreaks().Num(), Row.Screen == EEchoScreen::Title ? 18 : 0) << "only the title has a logo";
			// Lets each new card go through a frame before the next switch replaces it.
			Game.Frames(1);
		}
	}
}

TEST(EchoMenuWidget, AScreenSetBeforeTheTreeExistsShowsOnceItIsBuilt)
{
	FMenuGame Game;
	ASSERT_TRUE(Game.IsRunning());
	// Creating the widget does not build its tree; AddToViewport below does. The calls in between
	// therefore run while the panel and the toast text are still null, and must cope with that.
	UEchoMenuWidget* Late = CreateWidget<UEchoMenuWidget>(Game.Controller);
	ASSERT_NE(Late, nullptr);
	Late->Owner = Game.Controller;
	Late->SetScreen(EEchoScreen::Select);
	Late->Refresh();
	Late->ShowToast(FString(TEXT("nothing to show it in")));
	EXPECT_EQ(Late->GetScreen(), EEchoScreen::Select);
	EXPECT_EQ(Late->GetPanel(), nullptr) << "only recorded";
	EXPECT_EQ(Late->GetToastText(), nullptr);

	// The build applies the recorded screen by itself, with no second SetScreen. Order 20 puts
	// this widget above the game's own menu at 10.
	Late->AddToViewport(20);
	ASSERT_NE(Late->GetPanel(), nullptr);
	EXPECT_EQ(Late->GetDim()->GetVisibility(), ESlateVisibility::Visible);
	EXPECT_EQ(Late->GetHamburgerButton()->GetVisibility(), ESlateVisibility::Collapsed);
	ASSERT_EQ(Late->GetPanel()->GetChildrenCount(), 3) << "the title, the grid and Back";
	EXPECT_EQ(TextOf(Late->GetMuteLabel()), "Mute") << "the labels are set with the screen";
	EXPECT_TRUE(TextOf(Late->GetToastText()).empty()) << "the early message went nowhere";
	Late->RemoveFromParent();
}

// The toast takes 0.3 s to fade in, holds until 4.8 s and fades out over 0.8 s, 5.6 s in all. At
// 0.15 s the opacity is 0.15 / 0.3 = 0.5, and at 5.2 s it is (5.6 - 5.2) / 0.8 = 0.5.
TEST(EchoMenuWidget, TheToastFadesInStaysAndFadesOut)
{
	struct FRow
	{
		// Delta is the step passed to the tick, Time the sum of all steps so far. A row inserted
		// in the middle shifts the Time of those after it.
		float Delta;
		float Time;
		// Negative: collapsed.
		float Opacity;
	};
	const FRow Rows[] = {
		{0.f, 0.f, -1.f},
		{0.15f, 0.15f, 0.5f},
		{0.15f, 0.3f, 1.f},
		{4.5f, 4.8f, 1.f},
		{0.4f, 5.2f, 0.5f},
		{0.4f, 5.6f, -1.f},
	};
	FMenuGame Game(InPlay());
	ASSERT_TRUE(Game.IsRunning());
	UEchoMenuWidget* Menu = Game.Menu;
	// The new level is taken up by the first tick below. That row has a step of 0, so it shows the
	// clock starting again at 0 whatever level 1's hint had reached.
	ASSERT_TRUE(Game.Echo->LoadLevel(2));
	const FString Hint = LoadLevelAsset(2)->Def.Hint.ToString();
	ASSERT_FALSE(Hint.IsEmpty());
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Time);
		// Ticked directly instead of through Game.Frames, so the toast's clock moves by exactly
		// the steps in the table.
		Menu->NativeTick(Menu->GetCachedGeometry(), Row.Delta);
		EXPECT_EQ(Menu->GetToastLevel(), 2);
		EXPECT_EQ(Menu->GetToastText()->GetText().ToString(), Hint);
		EXPECT_NEAR(Menu->GetToastTime(), Row.Time, 1e-5);
		UWidget* Toast = Menu->GetToast();
		if (Row.Opacity < 0.f)
		{
			// Either state passes because the steps are summed in floats: 5.6 s may come out a
			// hair short, leaving the toast uncollapsed at almost no opacity. The extra 0.01 s
			// after the loop goes clearly past the end, and there only collapsed will do.
			EXPECT_TRUE(Toast->GetVisibility() == ESlateVisibility::Collapsed || Toast->GetRenderOpacity() < 1e-4f)
				<< "gone, at opacity " << Toast->GetRenderOpacity();
		}
		else
		{
			EXPECT_EQ(Toast->GetVisibility(), ESlateVisibility::HitTestInvisible) << "seen, never clicked";
			EXPECT_NEAR(Toast->GetRenderOpacity(), Row.Opacity, 1e-4);
		}
	}
	Menu->NativeTick(Menu->GetCachedGeometry(), 0.01f);
	EXPECT_EQ(Menu->GetToast()->GetVisibility(), ESlateVisibility::Collapsed);
}

TEST(EchoMenuWidget, EachLevelShowsItsHintOnceEachTimeItComesUp)
{
	FMenuGame Game(InPlay());
	ASSERT_TRUE(Game.IsRunning());
	UEchoMenuWidget* Menu = Game.Menu;
	UWidget* Toast = Menu->GetToast();
	// The first level played shows its hint.
	EXPECT_EQ(Menu->GetToastLevel(), 1);
	EXPECT_EQ(TextOf(Menu->GetToastText()), Level1Hint);
	EXPECT_EQ(Toast->GetVisibility(), ESlateVisibility::HitTestInvisible);
	// 360 frames at 60 a second are 6 s, longer than the toast's 5.6 s. Shortening this wait would
	// leave the first hint up and spoil the checks that it does not return.
	Game.Frames(6 * 60);
	EXPECT_EQ(Toast->GetVisibility(), ESlateVisibility::Collapsed);

	// A restart or an undo of the same level does not bring it back.
	Game.Echo->Restart();
	Game.Frames(30);
	EXPECT_EQ(Toast->GetVisibility(), ESlateVisibility::Collapsed);
	Game.Step(EKeys::Right);
	Game.Step(EKeys::Z);
	Game.Frames(30);
	EXPECT_EQ(Toast->GetVisibility(), ESlateVisibility::Collapsed);

	// Another level brings its own, and coming back brings the first again.
	ASSERT_TRUE(Game.Echo->LoadLevel(2));
	// Half a second: past the 0.3 s fade-in and well inside the hold.
	Game.Frames(30);
	EXPECT_EQ(Toast->GetVisibility(), ESlateVisibility::HitTestInvisible);
	EXPECT_EQ(Menu->GetToastText()->GetText().ToString(), LoadLevelAsset(2)->Def.Hint.ToString());
	ASSERT_TRUE(Game.Echo->LoadLevel(1));
	// The widget remembers only the last level it took up, so level 1 counts as new again after
	// level 2, although its hint was shown before.
	Game.Frames(1);
	EXPECT_EQ(TextOf(Menu->GetToastText()), Level1Hint);
	EXPECT_EQ(Toast->GetVisibility(), ESlateVisibility::HitTestInvisible);

	// The level select hides it and stops its clock; play resumes the fade where it stood.
	Game.Frames(59);
	// The frame after loading level 1 and the 59 since make 60 frames, or 1 s.
	const float Before = Menu->GetToastTime();
	EXPECT_NEAR(Before, 1.f, 1e-3);
	Game.Controller->OpenLevels();
	Game.Frames(120);
	EXPECT_EQ(Toast->GetVisibility(), ESlateVisibility::Collapsed);
	// Exact equality, with no tolerance: the clock must not move at all during those 120 frames.
	EXPECT_EQ(Menu->GetToastTime(), Before);
	Game.Controller->BackFromLevels();
	Game.Frames(1);
	EXPECT_EQ(Toast->GetVisibility(), ESlateVisibility::HitTestInvisible);
	EXPECT_NEAR(Menu->GetToastTime(), Before + FrameTime, 1e-4);

	// A level without a hint never shows the toast.
	UEchoLevelAsset* Third = LoadLevelAsset(3);
	ASSERT_NE(Third, nullptr);
	// The hint is blanked in the level asset itself, which outlives this step, so the text is kept
	// here and put back once the checks on level 3 are done.
	const FText Saved = Third->Def.Hint;
	Third->Def.Hint = FText::GetEmpty();
	ASSERT_TRUE(Game.Echo->LoadLevel(3));
	// Checked after every single frame, because a toast that flashed up briefly would be missed by
	// one look at the end.
	for (int32 Frame = 0; Frame < 60; ++Frame)
	{
		Game.Frames(1);
		ASSERT_EQ(Toast->GetVisibility(), ESlateVisibility::Collapsed) << "frame " << Frame;
	}
	// A level without a hint is still recorded as taken up, though nothing is shown for it.
	EXPECT_EQ(Menu->GetToastLevel(), 3);
	Third->Def.Hint = Saved;

	// No ready level: no toast.
	Game.Echo->bReady = false;
	ASSERT_TRUE(Game.Echo->LoadLevel(1));
	// Cleared again after the load, so the next frame runs with level 1 loaded but not ready. The
	// toast level staying at 3 shows that the widget skipped it.
	Game.Echo->bReady = false;
	Game.Frames(1);
	EXPECT_EQ(Toast->GetVisibility(), ESlateVisibility::Collapsed);
	EXPECT_EQ(Menu->GetToastLevel(), 3) << "the toast did not take the level up";
}

TEST(EchoMenuWidget, AWatchedWinLeavesItsMessageInTheToast)
{
	const char* const Message = "That was the solution. Now solve it yourself.";
	FMenuGame Game(InPlay());
	ASSERT_TRUE(Game.IsRunning());
	UEchoMenuWidget* Menu = Game.Menu;
	Game.Frames(6 * 60);
	Game.Tap(EKeys::H);
	ASSERT_TRUE(Game.Echo->bWatching);
	// Waits at most 600 frames, 10 s, and stops at the first frame with the message, so that the
	// timing below starts from there. TextOf gives a std::string, so this compares characters and
	// not pointers. The ASSERT after the loop tells the message from a timeout.
	for (int32 Frame = 0; Frame < 10 * 60 && TextOf(Menu->GetToastText()) != Message; ++Frame)
	{
		Game.Frames(1);
	}
	ASSERT_EQ(TextOf(Menu->GetToastText()), Message);
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None) << "no panel: the level restarted";
	EXPECT_EQ(Game.Echo->Run.Tick, 0);
	EXPECT_EQ(Menu->GetToastLevel(), 1);
	// It shows for 5.6 s from the next frame on, and the hint never takes its place.
	Game.Frames(1);
	EXPECT_EQ(Menu->GetToast()->GetVisibility(), ESlateVisibility::HitTestInvisible);
	// 301 frames in, about 5.02 s: already fading out, but still shown until 5.6 s. The 40 frames
	// that follow bring it to 341, about 5.68 s, and it is gone.
	Game.Frames(5 * 60);
	EXPECT_EQ(Menu->GetToast()->GetVisibility(), ESlateVisibility::HitTestInvisible);
	EXPECT_EQ(TextOf(Menu->GetToastText()), Message);
	Game.Frames(40);
	EXPECT_EQ(Menu->GetToast()->GetVisibility(), ESlateVisibility::Collapsed);
	EXPECT_EQ(TextOf(Menu->GetToastText()), Message);

	// A message that arrives off the play screen waits for play.
	Game.Controller->OpenLevels();
	// The text is stored at once, but its clock waits: after ten frames on the level select and
	// one in play, the toast time is a single frame.
	Menu->ShowToast(FString(TEXT("Later.")));
	Game.Frames(10);
	EXPECT_EQ(Menu->GetToast()->GetVisibility(), ESlateVisibility::Collapsed);
	Game.Controller->BackFromLevels();
	Game.Frames(1);
	EXPECT_EQ(TextOf(Menu->GetToastText()), "Later.");
	EXPECT_EQ(Menu->GetToast()->GetVisibility(), ESlateVisibility::HitTestInvisible);
	EXPECT_NEAR(Menu->GetToastTime(), FrameTime, 1e-5);
}

TEST(EchoMenuWidget, TheLabelsFollowMuteAndThePlayback)
{
	FMenuGame Game(InPlay());
	ASSERT_TRUE(Game.IsRunning());
	UEchoMenuWidget* Menu = Game.Menu;
	EXPECT_EQ(TextOf(Menu->GetMuteLabel()), "Mute");
	EXPECT_EQ(TextOf(Menu->GetWatchLabel()), "Watch solution");
	Game.Tap(EKeys::M);
	EXPECT_EQ(TextOf(Menu->GetMuteLabel()), "Unmute");
	Game.Tap(EKeys::M);
	EXPECT_EQ(TextOf(Menu->GetMuteLabel()), "Mute");
	Game.Tap(EKeys::H);
	EXPECT_EQ(TextOf(Menu->GetWatchLabel()), "Stop watching");
	Game.Tap(EKeys::H);
	EXPECT_EQ(TextOf(Menu->GetWatchLabel()), "Watch solution");

	// A screen change reads them anew.
	Game.Echo->GetSave()->bMuted = true;
	// The flag was written straight into the save, past the M key, so it is this screen change
	// that makes the label read it.
	Game.Controller->SetScreen(EEchoScreen::Title);
	EXPECT_EQ(TextOf(Menu->GetMuteLabel()), "Unmute");
	// Without the controller the labels read as nothing is muted or watched.
	Menu->Owner = nullptr;
	// The save still says muted here. Reading "Mute" shows that the label reaches the save through
	// its owner and falls back to the unmuted wording without one.
	Menu->Refresh();
	EXPECT_EQ(TextOf(Menu->GetMuteLabel()), "Mute");
	Menu->Owner = Game.Controller;
}

// The corner is the x of the button's right edge in viewport pixels, or 0 when the button is not
// laid out or the screen hides it.
TEST(EchoMenuWidget, TheHamburgerCornerIsTheButtonsRightEdgeInPixels)
{
	struct FCase
	{
		FIntPoint Size;
	};
	const FCase Cases[] = {{FIntPoint(1280, 720)}, {FIntPoint(1920, 1080)}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Size.Y);
		FMenuGameOptions Options;
		Options.ViewportSize = Case.Size;
		FMenuGame Game(Options);
		ASSERT_TRUE(Game.IsRunning());

		// Before its first layout a new widget has no corner.
		UEchoMenuWidget* Fresh = CreateWidget<UEchoMenuWidget>(Game.Controller);
		Fresh->Owner = Game.Controller;
		Fresh->AddToViewport(11);
		EXPECT_EQ(Fresh->GetHamburgerCorner(), 0.f);
		Fresh->RemoveFromParent();

		// 28 units in, 14 + 26 + 14 of the button and 4 + 4 of its content slot: 90 units.
		const float Scale = GetDPIScaleForViewportSize(Case.Size);
		const FGeometry& Geometry = Game.Menu->GetHamburgerButton()->GetCachedGeometry();
		for (const EEchoScreen Screen : {EEchoScreen::Title, EEchoScreen::None})
		{
			Game.Controller->SetScreen(Screen);
			Game.Frames(1);
			// The 90 are layout units (28 + 14 + 26 + 14 + 4 + 4) while the corner is in pixels,
			// hence the DPI scale. The next check reaches the same edge from the button's
			// geometry, as position plus width.
			EXPECT_NEAR(Game.Menu->GetHamburgerCorner(), 90.f * Scale, 0.01f);
			EXPECT_NEAR(Game.Menu->GetHamburgerCorner(), Geometry.GetAbsolutePosition().X + Geometry.GetAbsoluteSize().X, 1e-3);
		}
		for (const EEchoScreen Screen : {EEchoScreen::Select, EEchoScreen::Win, EEchoScreen::End})
		{
			SCOPED_TRACE(UEnumValueAsString(Screen).ToUTF8());
			Game.Controller->SetScreen(Screen);
			// Asked before any frame has run, when the button's last layout may still be the
			// visible one: the corner must follow the screen at once, not the next layout.
			EXPECT_EQ(Game.Menu->GetHamburgerCorner(), 0.f);
			Game.Frames(1);
			EXPECT_EQ(Game.Menu->GetHamburgerCorner(), 0.f);
		}
	}
}

TEST(EchoMenuWidget, ButtonsDoNothingOnceTheirControllerIsGone)
{
	FMenuGame Game;
	ASSERT_TRUE(Game.IsRunning());
	UEchoMenuWidget* Menu = Game.Menu;
	UEchoButton* Begin = FindButton(Menu->GetPanel(), "Begin");
	UEchoButton* Levels = FindButton(Menu->GetHamburgerMenu(), "Levels");
	UEchoButton* Rewind = Cast<UEchoButton>(Unglow(Menu->GetBar()->GetChildAt(0)));
	ASSERT_NE(Begin, nullptr);
	ASSERT_NE(Levels, nullptr);
	ASSERT_NE(Rewind, nullptr);
	// Opened first so that a click on Levels which got through would be seen closing it.
	Menu->ToggleHamburgerMenu();
	Menu->Owner = nullptr;
	// Broadcasting runs the click handlers directly, without hit testing, which is why Rewind can
	// be tried here although its bar is collapsed on the title.
	Begin->OnClicked.Broadcast();
	Levels->OnClicked.Broadcast();
	Rewind->OnClicked.Broadcast();
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Title);
	EXPECT_TRUE(Menu->IsMenuOpen()) << "not even the menu closes";
	EXPECT_EQ(Game.Echo->Run.Loop, 1);

	// With its controller back, the same buttons act.
	Menu->Owner = Game.Controller;
	// Levels is the same button object as before: the handler looks the owner up on each click, so
	// nothing has to be bound again.
	Levels->OnClicked.Broadcast();
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::Select);
	EXPECT_FALSE(Menu->IsMenuOpen());
}

TEST(EchoMenuWidget, TheLogoStreaksBreatheAroundTheirRestOffsets)
{
	FMenuGame Game;
	ASSERT_TRUE(Game.IsRunning());
	UEchoMenuWidget* Menu = Game.Menu;
	ASSERT_EQ(Menu->GetStreaks().Num(), 18);
	// Frames may already have moved the clock, so the test measures from here instead of assuming
	// 0.
	const float Start = Menu->GetStreakTime();
	for (const float Delta : {0.25f, 0.5f, 1.f})
	{
		Menu->NativeTick(Menu->GetCachedGeometry(), Delta);
		const float Time = Menu->GetStreakTime();
		// The factor swings between 0.8 and 1.15 about every 3.9 s, so a streak with a rest offset
		// of 10 moves between 8 and 11.5. Each position comes from the rest offset and not from
		// the last position, so no drift builds up.
		const float K = 0.175f * std::sin(1.6f * Time) + 0.975f;
		for (int32 Index = 0; Index < 18; ++Index)
		{
			EXPECT_NEAR(Menu->GetStreaks()[Index]->GetRenderTranslation().X, K * Menu->GetStreakOffsets()[Index], 1e-4);
			EXPECT_EQ(Menu->GetStreaks()[Index]->GetRenderTranslation().Y, 0.0);
		}
	}
	EXPECT_NEAR(Menu->GetStreakTime(), Start + 1.75f, 1e-5);
	// Without streaks the clock stands still, and it never goes back.
	Game.Controller->SetScreen(EEchoScreen::None);
	// Play has no streaks. The clock keeps its value there, and the title's new streaks carry on
	// from it, one frame later after one frame.
	const float Stopped = Menu->GetStreakTime();
	Game.Frames(10);
	EXPECT_EQ(Menu->GetStreakTime(), Stopped);
	Game.Controller->SetScreen(EEchoScreen::Title);
	Game.Frames(1);
	EXPECT_NEAR(Menu->GetStreakTime(), Stopped + FrameTime, 1e-5);
}

TEST(EchoMenuWidget, SwitchingScreensTenThousandTimesKeepsMemoryFlat)
{
	FMenuGame Game;
	ASSERT_TRUE(Game.IsRunning());
	Game.Echo->WinInfo = FEchoWinInfo{1, 2, 11, true, false};
	const EEchoScreen Cycle[] = {EEchoScreen::Title, EEchoScreen::Select, EEchoScreen::Win, EEchoScreen::End, EEchoScreen::None};
	// Keep this a multiple of 5, like the warm-up count of 100: both object counts are then taken
	// on the title, Cycle[0]. Ending on another screen would compare cards with different numbers
	// of widgets.
	constexpr int32 Switches = 10000;
	int32 ObjectsAfterWarmUp = 0;
	int64 BytesAfterWarmUp = 0;
	// A weak pointer, because a strong one could keep the widget alive and defeat the check that
	// it is collected.
	TWeakObjectPtr<UWidget> OldCardWidget;
	// A quick player: six screens a second, so the engine's periodic collection runs every
	// sixty switches, as it would.
	for (int32 Switch = 1; Switch <= Switches; ++Switch)
	{
		// Switch starts at 1, so the first round goes Select, Win, End, None, Title.
		Game.Controller->SetScreen(Cycle[Switch % 5]);
		Game.Frames(1, 1.f / 6.f);
		if (Switch == 3)
		{
			// Something of the Win card, which the next switch throws away.
			OldCardWidget = Game.Menu->GetPanel()->GetChildAt(0);
			ASSERT_TRUE(OldCardWidget.IsValid());
		}
		if (Switch == 5)
		{
			// Collected by hand, so the check does not depend on when the periodic collection
			// runs.
			CollectGarbage();
			EXPECT_FALSE(OldCardWidget.IsValid()) << "the old card's widgets went to the collector";
		}
		if (Switch == 100)
		{
			CollectGarbage();
			// Taken after twenty full rounds, so that objects made once on first use are in the
			// baseline and don't count as growth.
			ObjectsAfterWarmUp = FUObjectArray::Get().GetObjectCount();
			// The limit below is 2 MiB for the remaining 9900 switches, about 212 bytes each: room
			// for allocator noise, but not for a widget kept per switch.
			BytesAfterWarmUp = ResidentBytes();
		}
	}
	CollectGarbage();
	// An exact match: one object left behind per switch would show as 9900 too many. The
	// collection just before clears out cards dropped since the last periodic run.
	EXPECT_EQ(FUObjectArray::Get().GetObjectCount(), ObjectsAfterWarmUp);
	// The sanitizers keep freed memory in quarantine: resident memory says nothing there.
#if !defined(VANTOREL_SANITIZE)
	EXPECT_LT(ResidentBytes() - BytesAfterWarmUp, int64(2) << 20) << "resident memory grew";
#else
	(void)BytesAfterWarmUp;
#endif
}

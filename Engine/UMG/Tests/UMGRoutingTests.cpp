// Pointers as a player makes them: real SDL events pumped by the platform layer into a running
// engine, routed to the viewport's widgets first and to the game only when no widget takes them.
#include "PlatformWindow.h"

#include "Blueprint/SlateBlueprintLibrary.h"
#include "Blueprint/UserWidget.h"
#include "Components/Border.h"
#include "Components/Button.h"
#include "Components/Overlay.h"
#include "Components/SizeBox.h"
#include "Engine/CanvasTypes.h"
#include "Engine/GameEngine.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerInput.h"
#include "Slate/ViewportWidgets.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#if defined(VANTOREL_SANITIZE)
// The GL driver keeps allocations until the process ends; they are not ours to fix.
extern "C" const char* __asan_default_options()
{
	// AddressSanitizer calls this at start-up for its default options. Only leak detection is
	// turned off, so bad reads and writes still stop the run.
	return "detect_leaks=0";
}
#endif

namespace
{
// SetUp writes this class name as a string into the map's JSON, so a rename here has to be made
// there too.
class ARoutingTestGameMode : public AGameModeBase
{
	DECLARE_CLASS(ARoutingTestGameMode, AGameModeBase)
public:
	bool PlayerCanRestart_Implementation(APlayerController*) override { return false; }
};

// A user widget built in code: Build fills its tree the first time it is taken for the screen.
class URoutingTestWidget : public UUserWidget
{
	DECLARE_CLASS(URoutingTestWidget, UUserWidget)
public:
	UWidget* RebuildWidget() override
	{
		// Counts each call, including those that find the tree already built, so a test can tell a
		// rebuild from a kept tree.
		++Rebuilds;
		// An existing root is left alone, so showing the widget again keeps its buttons and their
		// bindings. With no Build set the tree stays empty.
		if (WidgetTree && !WidgetTree->RootWidget && Build)
		{
			Build(*this);
		}
		return UUserWidget::RebuildWidget();
	}
	void NativeTick(const FGeometry& MyGeometry, float InDeltaTime) override
	{
		UUserWidget::NativeTick(MyGeometry, InDeltaTime);
		++Ticks;
		LastDelta = InDeltaTime;
	}

	// Has to be set before AddToViewport, which calls RebuildWidget before it returns.
	TFunction<void(URoutingTestWidget&)> Build;
	int32 Rebuilds = 0;
	int32 Ticks = 0;
	float LastDelta = 0.f;
};

// Receives OnClicked through AddDynamic. OnClick lets a test run code from inside the button's own
// click handling.
class UClickCounter : public UObject
{
	DECLARE_CLASS(UClickCounter, UObject)
public:
	void HandleClicked()
	{
		// Counted before the hook runs, so the click is on record even when the hook tears the
		// button out of its panel.
		++Clicks;
		if (OnClick)
		{
			OnClick();
		}
	}
	int32 Clicks = 0;
	TFunction<void()> OnClick;
};

FSlateBrush SolidBrush(const FLinearColor& Color)
{
	FSlateBrush Brush;
	Brush.DrawAs = ESlateBrushDrawType::Box;
	Brush.TintColor = FSlateColor(Color);
	return Brush;
}

// Where the widgets put things at a DPI scale of 1 (a 1920 x 1080 window): a 200 x 100 size box
// in each button, so a button is 208 x 104 with its slot padding.
constexpr int32 ButtonLeft = 100;
constexpr int32 ButtonTop = 100;
constexpr int32 ButtonWidth = 208;
constexpr int32 ButtonHeight = 104;
// Button A spans x from 100 to 308, which leaves a gap of 192 pixels before this one.
constexpr int32 SecondButtonLeft = 500;

// An offscreen 1920 x 1080 window feeding a running engine whose map gives the local player a
// controller, and one user widget in its viewport holding two buttons (A, then B to its right)
// in a root overlay, with an optional cover over the whole screen on top. Skipped where no GL
// context can be made.
class UMGRoutingTest : public ::testing::Test
{
protected:
	// The order matters: the window gives the drawable size that Start takes, and the map must be
	// on disk under the new content folder before Start loads it.
	void SetUp() override
	{
		// SDL reads this when its video starts, so it is set before the window opens. The last
		// argument replaces any driver already chosen in the environment.
		setenv("SDL_VIDEODRIVER", "offscreen", 1);
		FPlatformWindowSettings Settings;
		Settings.Size = FIntPoint(1920, 1080);
		FString Error;
		if (!Window.Open(Settings, Error))
		{
			// Skipping returns from SetUp at once, but TearDown still runs, with the pointers null
			// and bContentSet false.
			GTEST_SKIP() << "no GL context on this machine: " << Error.ToUTF8();
		}
		// The process id keeps test processes running side by side out of each other's folders.
		Root = std::filesystem::temp_directory_path() / ("vantorel-umg-" + std::to_string(::getpid()));
		std::filesystem::create_directories(Root / "Maps");
		// The unnamed stream is destroyed at the end of the statement, so the file is flushed and
		// closed before the engine reads it.
		std::ofstream(Root / "Maps" / "Routing.json") << R"({"GameMode": "ARoutingTestGameMode", "Actors": []})";
		Previous = GetContentDir();
		SetContentDir(FString(Root.string()));
		ResetLoadedAssetsForTests();
		// Set only once the folder has been switched. After a skip, TearDown would otherwise put
		// back a Previous that was never read.
		bContentSet = true;

		Engine = NewObject<UGameEngine>();
		ASSERT_TRUE(Engine->Start(FString(TEXT("/Game/Maps/Routing.Routing")), Window.GetDrawableSize()));
		Controller = Engine->GetFirstPlayerController();
		ASSERT_NE(Controller, nullptr);
		// Events pushed before a Frame are pumped and routed within that same Frame. This hook is
		// added first because the next one reads what it delivered.
		Engine->BeginFrameHooks.Add([this](UGameEngine& Frame, float) { Window.PumpEvents(Frame); });
		// What reached the game this frame, read after the events and before the world tick.
		Engine->BeginFrameHooks.Add([this](UGameEngine&, float)
		{
			const UPlayerInput::FKeyState* State = Controller->PlayerInput->FindKeyState(EKeys::LeftMouseButton);
			// FindKeyState may give null, which counts as nothing. Otherwise the frame's count is
			// added to a running total.
			GamePresses += State ? State->PressCount : 0;
			GameReleases += State ? State->ReleaseCount : 0;
		});
		Counter = NewObject<UClickCounter>();
		// Rooted because these pointers are plain ones in the fixture, and a test may run the
		// collector while it still needs the counts.
		Counter->AddToRoot();
		SecondCounter = NewObject<UClickCounter>();
		SecondCounter->AddToRoot();
		Frame();
	}

	void TearDown() override
	{
		// SecondCounter is made right after Counter with nothing between that can end SetUp, so
		// one check covers both.
		if (Counter)
		{
			Counter->RemoveFromRoot();
			SecondCounter->RemoveFromRoot();
		}
		if (Engine)
		{
			// The hooks capture this fixture and read Controller, so they are dropped before the
			// engine starts to shut down.
			Engine->BeginFrameHooks.Empty();
			Engine->Shutdown();
			Engine->MarkAsGarbage();
			CollectGarbage();
		}
		// Closed only after the engine has shut down and been collected, so the GL context
		// outlives whatever the engine frees.
		Window.Close();
		if (bContentSet)
		{
			// Puts the folder back for later tests in the process. The loaded assets are dropped
			// as well, since they came from the folder about to be deleted.
			SetContentDir(Previous);
			ResetLoadedAssetsForTests();
			std::filesystem::remove_all(Root);
		}
	}

	// Adds a button to Overlay with its top-left corner at (Left, ButtonTop), placed by slot
	// padding alone. It is static and takes its tree and counter as arguments, so tests can build
	// stacks of their own with it.
	static UButton* MakeButton(UWidgetTree& Tree, UOverlay& Overlay, int32 Left, UClickCounter& ClickCounter)
	{
		UButton* Button = Tree.ConstructWidget<UButton>();
		FButtonStyle Style;
		// The tints differ, but the tests tell the states apart by which brush of the style the
		// button returns, not by colour.
		Style.SetNormal(SolidBrush(FLinearColor(0.1f, 0.1f, 0.1f, 1.f)))
			.SetHovered(SolidBrush(FLinearColor(0.2f, 0.2f, 0.2f, 1.f)))
			.SetPressed(SolidBrush(FLinearColor(0.3f, 0.3f, 0.3f, 1.f)))
			.SetDisabled(SolidBrush(FLinearColor(0.4f, 0.4f, 0.4f, 1.f)));
		Button->SetStyle(Style);
		USizeBox* Size = Tree.ConstructWidget<USizeBox>();
		Size->SetWidthOverride(200.f);
		Size->SetHeightOverride(100.f);
		Button->SetContent(Size);
		Button->OnClicked.AddDynamic(&ClickCounter, &UClickCounter::HandleClicked);
		UOverlaySlot* Slot = Overlay.AddChildToOverlay(Button);
		Slot->SetPadding(FMargin(static_cast<float>(Left), static_cast<float>(ButtonTop), 0.f, 0.f));
		return Button;
	}

	// Shows a widget with the two buttons (and the cover when asked) at ZOrder.
	URoutingTestWidget* ShowButtons(int32 ZOrder = 0, bool bCover = false)
	{
		URoutingTestWidget* Widget = CreateWidget<URoutingTestWidget>(Controller, URoutingTestWidget::StaticClass());
		// Runs inside AddToViewport below and stores the new widgets in the fixture, so a second
		// call to ShowButtons makes these pointers name the newer set.
		Widget->Build = [this, bCover](URoutingTestWidget& Self)
		{
			UWidgetTree& Tree = *Self.WidgetTree;
			RootOverlay = Tree.ConstructWidget<UOverlay>(UOverlay::StaticClass(), FName(TEXT("Root")));
			// The overlay itself takes no hits while its children still do. That is how a press
			// between or beside the buttons gets through to the game.
			RootOverlay->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
			Tree.RootWidget = RootOverlay;
			ButtonA = MakeButton(Tree, *RootOverlay, ButtonLeft, *Counter);
			ButtonB = MakeButton(Tree, *RootOverlay, SecondButtonLeft, *SecondCounter);
			if (bCover)
			{
				// Added after both buttons, so it lies above them. Without bCover the Cover
				// pointer stays null.
				Cover = Tree.ConstructWidget<UBorder>();
				Cover->SetBrush(MakeNoDrawBrush());
				UOverlaySlot* Slot = RootOverlay->AddChildToOverlay(Cover);
				Slot->SetHorizontalAlignment(HAlign_Fill);
				Slot->SetVerticalAlignment(VAlign_Fill);
			}
		};
		Widget->AddToViewport(ZOrder);
		// Events are pumped at the start of a frame, so the buttons need a layout from an earlier
		// one before a press can find them.
		Frame();
		return Widget;
	}

	// A fixed step keeps the delta known, and the first test compares it with what the widget was
	// given.
	void Frame() { Engine->Tick(1.f / 60.f); }

	// SDL copies the event into its queue and returns 1 when it was added, 0 when a filter dropped
	// it. A failed assertion here leaves only this function, so the calling test carries on.
	static void Push(SDL_Event Event) { ASSERT_EQ(SDL_PushEvent(&Event), 1); }

	// The position travels with the button event itself, so a press needs no motion before it.
	// Fields not set here stay zero.
	static void PushButton(bool bDown, int32 X, int32 Y, uint8 Button = SDL_BUTTON_LEFT)
	{
		SDL_Event Event = {};
		Event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
		Event.button.button = Button;
		Event.button.x = X;
		Event.button.y = Y;
		Push(Event);
	}

	static void PushMotion(int32 X, int32 Y)
	{
		SDL_Event Event = {};
		Event.type = SDL_MOUSEMOTION;
		Event.motion.x = X;
		Event.motion.y = Y;
		Push(Event);
	}

	// A finger at pixel (X, Y) of the 1920 x 1080 window.
	static void PushFinger(Uint32 Type, int32 X, int32 Y)
	{
		SDL_Event Event = {};
		Event.type = Type;
		// Both ids are the same for down, motion and up, so the three events belong to one finger.
		Event.tfinger.touchId = 3;
		Event.tfinger.fingerId = 7;
		// SDL gives finger positions as fractions of the window, not pixels: x 1500 becomes 1500 /
		// 1920 = 0.78125.
		Event.tfinger.x = static_cast<float>(X) / 1920.f;
		Event.tfinger.y = static_cast<float>(Y) / 1080.f;
		Push(Event);
	}

	// Presses and releases at (X, Y), a frame each.
	void ClickAt(int32 X, int32 Y)
	{
		// The motion and the press share a frame, and the release comes in the next, so the button
		// is seen held across a frame boundary.
		PushMotion(X, Y);
		PushButton(true, X, Y);
		Frame();
		PushButton(false, X, Y);
		Frame();
	}

	// The centres work out at y = 100 + 52 = 152, x = 100 + 104 = 204 for A and x = 500 + 104 =
	// 604 for B.
	static constexpr int32 CentreY = ButtonTop + ButtonHeight / 2;
	static constexpr int32 CentreA = ButtonLeft + ButtonWidth / 2;
	static constexpr int32 CentreB = SecondButtonLeft + ButtonWidth / 2;

	// Whether the controller sees the button as held right now, where GamePresses and GameReleases
	// add up the presses and releases over time.
	bool GameHoldsLeftButton() const { return Controller->IsInputKeyDown(EKeys::LeftMouseButton); }

	FPlatformWindow Window;
	std::filesystem::path Root;
	FString Previous;
	bool bContentSet = false;
	UGameEngine* Engine = nullptr;
	APlayerController* Controller = nullptr;
	UClickCounter* Counter = nullptr;
	UClickCounter* SecondCounter = nullptr;
	UOverlay* RootOverlay = nullptr;
	// The widget pointers do not keep their objects alive. Once a test has cleared the overlay and
	// collected, they must not be followed.
	UButton* ButtonA = nullptr;
	UButton* ButtonB = nullptr;
	UBorder* Cover = nullptr;
	// Never reset within a test, so a test that clicks in a loop compares against a value taken
	// just before.
	int32 GamePresses = 0;
	int32 GameReleases = 0;
};
} // namespace

IMPLEMENT_CLASS(ARoutingTestGameMode)
{
}

IMPLEMENT_CLASS(URoutingTestWidget)
{
}

IMPLEMENT_CLASS(UClickCounter)
{
}

TEST_F(UMGRoutingTest, AddToViewportBuildsTheTreeBeforeItReturnsAndOnlyOnce)
{
	URoutingTestWidget* Widget = CreateWidget<URoutingTestWidget>(Controller, URoutingTestWidget::StaticClass());
	ASSERT_NE(Widget, nullptr);
	ASSERT_NE(Widget->WidgetTree.Get(), nullptr);
	EXPECT_EQ(Widget->WidgetTree->RootWidget.Get(), nullptr);
	EXPECT_EQ(Widget->GetOwningPlayer(), Controller);
	Widget->Build = [](URoutingTestWidget& Self) { Self.WidgetTree->RootWidget = Self.WidgetTree->ConstructWidget<UOverlay>(); };
	Widget->AddToViewport(10);
	// Checked before any frame has run, which shows that AddToViewport itself built the tree.
	EXPECT_EQ(Widget->Rebuilds, 1);
	EXPECT_NE(Widget->WidgetTree->RootWidget.Get(), nullptr);
	EXPECT_TRUE(Widget->IsInViewport());
	EXPECT_EQ(Widget->Ticks, 0);

	Frame();
	EXPECT_EQ(Widget->Ticks, 1);
	EXPECT_FLOAT_EQ(Widget->LastDelta, 1.f / 60.f);
	// The widget fills the viewport at the DPI scale of 1080 lines.
	EXPECT_EQ(Widget->GetCachedGeometry().GetLocalSize(), FVector2D(1920.0, 1080.0));

	// Adding a widget that is already shown does not stack: the single removal that follows takes
	// it off the screen.
	Widget->AddToViewport(10);
	Widget->RemoveFromParent();
	EXPECT_FALSE(Widget->IsInViewport());
	Frame();
	EXPECT_EQ(Widget->Ticks, 1) << "a widget out of the viewport is not ticked";
	Widget->AddToViewport(3);
	EXPECT_EQ(Widget->Rebuilds, 1) << "shown again, the tree is kept";
	EXPECT_TRUE(Widget->IsInViewport());
}

TEST_F(UMGRoutingTest, CreateWidgetFailsWithoutAPlayerOrForAClassThatIsNoUserWidget)
{
	EXPECT_EQ(CreateWidget<UUserWidget>(nullptr, URoutingTestWidget::StaticClass()), nullptr);
	EXPECT_EQ(CreateWidget<UUserWidget>(Controller, nullptr), nullptr);
	// A button is a widget but no user widget, so its class is refused as a null one is.
	EXPECT_EQ(CreateWidget<UUserWidget>(Controller, UButton::StaticClass()), nullptr);
	EXPECT_EQ(CreateWidgetOfClass(Controller, UButton::StaticClass()), nullptr);
	// The same call with a good player and class succeeds, so the nulls above come from the bad
	// arguments.
	EXPECT_NE(CreateWidget<UUserWidget>(Controller, URoutingTestWidget::StaticClass()), nullptr);
}

TEST_F(UMGRoutingTest, AClickIsDeliveredOnceOnTheReleaseAndNeverReachesTheGame)
{
	ShowButtons();
	PushMotion(CentreA, CentreY);
	PushButton(true, CentreA, CentreY);
	Frame();
	EXPECT_EQ(Counter->Clicks, 0) << "no click on the press";
	EXPECT_TRUE(ButtonA->IsPressed());
	// Compares addresses: the button has to return the Pressed brush of its own style, not one
	// that merely looks like it.
	EXPECT_EQ(&ButtonA->GetCurrentBrush(), &ButtonA->GetStyle().Pressed);
	EXPECT_FALSE(GameHoldsLeftButton());

	PushButton(false, CentreA, CentreY);
	Frame();
	// The extra frame would bring out a click delivered late or a second time.
	Frame();
	EXPECT_EQ(Counter->Clicks, 1);
	EXPECT_EQ(SecondCounter->Clicks, 0);
	EXPECT_FALSE(ButtonA->IsPressed());
	// The mouse is still over the button after the release, so it falls back to Hovered and not to
	// Normal.
	EXPECT_EQ(&ButtonA->GetCurrentBrush(), &ButtonA->GetStyle().Hovered);
	EXPECT_EQ(GamePresses, 0);
	// A release without its press would be a fault too, so both halves are counted.
	EXPECT_EQ(GameReleases, 0);
}

TEST_F(UMGRoutingTest, APressOutsideEveryButtonReachesTheGame)
{
	ShowButtons();
	// The point (1500, 800) is right of button B, which ends at x 708, and far below both buttons,
	// which end at y 204.
	PushButton(true, 1500, 800);
	Frame();
	EXPECT_TRUE(GameHoldsLeftButton());
	PushButton(false, 1500, 800);
	Frame();
	EXPECT_FALSE(GameHoldsLeftButton());
	EXPECT_EQ(GamePresses, 1);
	EXPECT_EQ(GameReleases, 1);
	EXPECT_EQ(Counter->Clicks + SecondCounter->Clicks, 0);

	// The right button is the game's even over a button.
	PushButton(true, CentreA, CentreY, SDL_BUTTON_RIGHT);
	Frame();
	EXPECT_TRUE(Controller->IsInputKeyDown(EKeys::RightMouseButton));
	EXPECT_FALSE(ButtonA->IsPressed());
}

TEST_F(UMGRoutingTest, AReleaseAwayFromThePressedButtonCancelsTheClick)
{
	ShowButtons();
	// Pressed on A, released on B: neither clicks, and the game sees neither half.
	PushButton(true, CentreA, CentreY);
	Frame();
	PushMotion(CentreB, CentreY);
	Frame();
	EXPECT_FALSE(ButtonA->IsPressed()) << "moved off, the button shows released";
	EXPECT_FALSE(ButtonB->IsHovered()) << "no other button lights up under a held mouse";
	PushButton(false, CentreB, CentreY);
	Frame();
	EXPECT_EQ(Counter->Clicks, 0);
	EXPECT_EQ(SecondCounter->Clicks, 0);
	// With both counts starting at zero, a zero sum means that neither half got through.
	EXPECT_EQ(GamePresses + GameReleases, 0);

	// Moved off and back on before the release: a click.
	PushMotion(CentreA, CentreY);
	PushButton(true, CentreA, CentreY);
	Frame();
	// Straight down from the centre: the button ends at y = 100 + 104 = 204, so 600 is well off
	// it.
	PushMotion(CentreA, 600);
	Frame();
	// Comes back at x 214, inside the span of 100 to 308 but not where the press was. Any point on
	// the button will do.
	PushMotion(CentreA + 10, CentreY);
	Frame();
	EXPECT_TRUE(ButtonA->IsPressed());
	PushButton(false, CentreA + 10, CentreY);
	Frame();
	// The count is 1 in total, so the cancelled press before it added nothing.
	EXPECT_EQ(Counter->Clicks, 1);
}

TEST_F(UMGRoutingTest, HoverFollowsTheMouseAndLeavesWithIt)
{
	ShowButtons();
	PushMotion(CentreA, CentreY);
	Frame();
	EXPECT_TRUE(ButtonA->IsHovered());
	EXPECT_EQ(&ButtonA->GetCurrentBrush(), &ButtonA->GetStyle().Hovered);
	EXPECT_FALSE(ButtonB->IsHovered());
	PushMotion(CentreB, CentreY);
	Frame();
	EXPECT_FALSE(ButtonA->IsHovered());
	EXPECT_TRUE(ButtonB->IsHovered());
	// The leave event brings no new mouse position, so the hover has to be cleared by the event
	// itself and not by a hit test.
	SDL_Event Leave = {};
	Leave.type = SDL_WINDOWEVENT;
	Leave.window.event = SDL_WINDOWEVENT_LEAVE;
	Push(Leave);
	Frame();
	EXPECT_FALSE(ButtonB->IsHovered());
	EXPECT_EQ(&ButtonB->GetCurrentBrush(), &ButtonB->GetStyle().Normal);
}

TEST_F(UMGRoutingTest, ADisabledButtonTakesNothingAndShowsItsDisabledBrush)
{
	ShowButtons();
	struct FCase
	{
		const char* Name;
		bool bDisableParent;
	};
	// The second case leaves the button's own flag on and disables only the overlay, so it passes
	// only if the disabled state is inherited.
	for (const FCase& Case : {FCase{"the button itself", false}, FCase{"its parent", true}})
	{
		SCOPED_TRACE(Case.Name);
		(Case.bDisableParent ? static_cast<UWidget*>(RootOverlay) : ButtonA)->SetIsEnabled(false);
		Frame();
		EXPECT_EQ(&ButtonA->GetCurrentBrush(), &ButtonA->GetStyle().Disabled);
		// The press from the first case is already in the total, so each case measures from here.
		const int32 PressesBefore = GamePresses;
		ClickAt(CentreA, CentreY);
		EXPECT_EQ(Counter->Clicks, 0);
		EXPECT_FALSE(ButtonA->IsHovered());
		EXPECT_EQ(GamePresses, PressesBefore + 1) << "the press goes on to the game";
		(Case.bDisableParent ? static_cast<UWidget*>(RootOverlay) : ButtonA)->SetIsEnabled(true);
	}
	// With both enabled again the same click works, so the refusals above came from the disabled
	// state and not from a missed position.
	ClickAt(CentreA, CentreY);
	EXPECT_EQ(Counter->Clicks, 1);
}

TEST_F(UMGRoutingTest, HitTestingFollowsTheVisibilityRules)
{
	struct FCase
	{
		const char* Name;
		// When false, CoverVisibility is ignored and the cover is collapsed for that case.
		bool bCover;
		ESlateVisibility CoverVisibility;
		ESlateVisibility ButtonVisibility;
		ESlateVisibility RootVisibility;
		// Also settles where the press ends up: a click on the button means none for the game, and
		// no click means exactly one.
		bool bClicks;
	};
	const FCase Cases[] = {
		{"a visible button", false, ESlateVisibility::Visible, ESlateVisibility::Visible, ESlateVisibility::SelfHitTestInvisible, true},
		{"under a visible cover", true, ESlateVisibility::Visible, ESlateVisibility::Visible, ESlateVisibility::SelfHitTestInvisible, false},
		{"under a hit-test-invisible cover", true, ESlateVisibility::HitTestInvisible, ESlateVisibility::Visible,
			ESlateVisibility::SelfHitTestInvisible, true},
		{"under a self-hit-test-invisible cover", true, ESlateVisibility::SelfHitTestInvisible, ESlateVisibility::Visible,
			ESlateVisibility::SelfHitTestInvisible, true},
		{"under a collapsed cover", true, ESlateVisibility::Collapsed, ESlateVisibility::Visible, ESlateVisibility::SelfHitTestInvisible, true},
		{"a collapsed button", false, ESlateVisibility::Visible, ESlateVisibility::Collapsed, ESlateVisibility::SelfHitTestInvisible, false},
		{"a hidden button", false, ESlateVisibility::Visible, ESlateVisibility::Hidden, ESlateVisibility::SelfHitTestInvisible, false},
		// Its content is still hit, and the press goes up to the button.
		{"a button set self-hit-test-invisible", false, ESlateVisibility::Visible, ESlateVisibility::SelfHitTestInvisible,
			ESlateVisibility::SelfHitTestInvisible, true},
		{"a button set hit-test-invisible", false, ESlateVisibility::Visible, ESlateVisibility::HitTestInvisible,
			ESlateVisibility::SelfHitTestInvisible, false},
		{"in a hit-test-invisible root", false, ESlateVisibility::Visible, ESlateVisibility::Visible, ESlateVisibility::HitTestInvisible, false},
		{"in a visible root", false, ESlateVisibility::Visible, ESlateVisibility::Visible, ESlateVisibility::Visible, true},
	};
	// The cover is built once for the whole table, so the cases change only visibilities and share
	// one tree.
	URoutingTestWidget* Widget = ShowButtons(0, true);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Cover->SetVisibility(Case.bCover ? Case.CoverVisibility : ESlateVisibility::Collapsed);
		ButtonA->SetVisibility(Case.ButtonVisibility);
		RootOverlay->SetVisibility(Case.RootVisibility);
		// Lets the new visibilities reach the layout before the click is routed, since events are
		// pumped at the start of a frame.
		Frame();
		const int32 Clicks = Counter->Clicks;
		const int32 Presses = GamePresses;
		ClickAt(CentreA, CentreY);
		EXPECT_EQ(Counter->Clicks - Clicks, Case.bClicks ? 1 : 0);
		// What no button takes goes on to the game, a visible cover included.
		EXPECT_EQ(GamePresses - Presses, Case.bClicks ? 0 : 1);
	}
	(void)Widget;
}

TEST_F(UMGRoutingTest, AFingerOnAButtonClicksItAndIsNeverATouchOfTheGame)
{
	ShowButtons();
	PushFinger(SDL_FINGERDOWN, CentreA, CentreY);
	Frame();
	float X = 0.f;
	float Y = 0.f;
	// Starts as true, so the check for false shows that the call really wrote it.
	bool bPressed = true;
	Controller->GetInputTouchState(ETouchIndex::Touch1, X, Y, bPressed);
	EXPECT_FALSE(bPressed);
	EXPECT_TRUE(ButtonA->IsPressed());
	PushFinger(SDL_FINGERMOTION, CentreA + 5, CentreY + 5);
	Frame();
	Controller->GetInputTouchState(ETouchIndex::Touch1, X, Y, bPressed);
	EXPECT_FALSE(bPressed) << "its moves stay the button's";
	PushFinger(SDL_FINGERUP, CentreA + 5, CentreY + 5);
	Frame();
	EXPECT_EQ(Counter->Clicks, 1);
	EXPECT_FALSE(ButtonA->IsHovered()) << "a finger is no mouse";

	// A finger beside the buttons is the game's.
	PushFinger(SDL_FINGERDOWN, 1500, 800);
	Frame();
	Controller->GetInputTouchState(ETouchIndex::Touch1, X, Y, bPressed);
	EXPECT_TRUE(bPressed);
	// The position went through a fraction of the window width and back, so a pixel of rounding is
	// allowed.
	EXPECT_NEAR(X, 1500.f, 1.f);
	PushFinger(SDL_FINGERUP, 1500, 800);
	Frame();
	EXPECT_EQ(Counter->Clicks, 1);
}

TEST_F(UMGRoutingTest, TheHigherZOrderIsOnTopAndEqualOnesStackInTheOrderAdded)
{
	// Three widgets whose buttons lie on top of each other; each counts its own clicks.
	struct FShown
	{
		URoutingTestWidget* Widget = nullptr;
		UClickCounter* Clicks = nullptr;
	};
	auto Show = [this](int32 ZOrder)
	{
		FShown Shown;
		Shown.Clicks = NewObject<UClickCounter>(Controller);
		Shown.Widget = CreateWidget<URoutingTestWidget>(Controller, URoutingTestWidget::StaticClass());
		// The captured Counter hides the fixture's member of that name, so each widget's button
		// reports to its own counter.
		Shown.Widget->Build = [Counter = Shown.Clicks](URoutingTestWidget& Self)
		{
			UOverlay* Overlay = Self.WidgetTree->ConstructWidget<UOverlay>();
			Self.WidgetTree->RootWidget = Overlay;
			MakeButton(*Self.WidgetTree, *Overlay, ButtonLeft, *Counter);
		};
		Shown.Widget->AddToViewport(ZOrder);
		return Shown;
	};
	// Added as 10, 5, 10, so the expected order of Low, High, SecondHigh cannot come from
	// insertion order alone.
	const FShown High = Show(10);
	const FShown Low = Show(5);
	const FShown SecondHigh = Show(10);
	Frame();
	const TArray<UUserWidget*> Order = GetViewportWidgets(*Engine->GameViewport);
	ASSERT_EQ(Order.Num(), 3);
	// The list runs from bottom to top. Of the two at 10, the one added later comes last.
	EXPECT_EQ(Order[0], Low.Widget);
	EXPECT_EQ(Order[1], High.Widget);
	EXPECT_EQ(Order[2], SecondHigh.Widget);

	ClickAt(CentreA, CentreY);
	EXPECT_EQ(SecondHigh.Clicks->Clicks, 1);
	EXPECT_EQ(High.Clicks->Clicks + Low.Clicks->Clicks, 0);
	// With the top widget gone the same point falls to the next one down, the earlier of the two
	// at 10, and still not to the one at 5.
	SecondHigh.Widget->RemoveFromParent();
	Frame();
	ClickAt(CentreA, CentreY);
	EXPECT_EQ(High.Clicks->Clicks, 1);
	EXPECT_EQ(Low.Clicks->Clicks, 0);
}

TEST_F(UMGRoutingTest, TheInputModeDecidesWhoSeesPointersAndKeys)
{
	ShowButtons();
	Controller->SetInputMode(FInputModeGameOnly());
	ClickAt(CentreA, CentreY);
	EXPECT_EQ(Counter->Clicks, 0) << "game only: the widgets take no pointer";
	EXPECT_EQ(GamePresses, 1);

	Controller->SetInputMode(FInputModeUIOnly());
	// This press misses both buttons, so under UI only it goes to nobody and the total stays at
	// the 1 from game only.
	ClickAt(1500, 800);
	EXPECT_EQ(GamePresses, 1) << "UI only: the game gets no pointer";
	ClickAt(CentreA, CentreY);
	EXPECT_EQ(Counter->Clicks, 1);
	SDL_Event Key = {};
	Key.type = SDL_KEYDOWN;
	Key.key.keysym.scancode = SDL_SCANCODE_SPACE;
	Push(Key);
	Frame();
	EXPECT_FALSE(Controller->IsInputKeyDown(EKeys::SpaceBar)) << "nor any key";

	FInputModeGameAndUI GameAndUI;
	GameAndUI.SetWidgetToFocus(nullptr).SetLockMouseToViewportBehavior(EMouseLockMode::DoNotLock).SetHideCursorDuringCapture(false);
	Controller->SetInputMode(GameAndUI);
	EXPECT_EQ(Engine->GameViewport->InputMode, EViewportInputMode::GameAndUI);
	EXPECT_FALSE(Engine->GameViewport->bLockMouseToViewport);
	EXPECT_FALSE(Engine->GameViewport->bHideCursorDuringCapture);
	ClickAt(CentreA, CentreY);
	ClickAt(1500, 800);
	// One click from UI only and one from here make 2. For the game it is one press from game only
	// and the one beside the buttons.
	EXPECT_EQ(Counter->Clicks, 2);
	EXPECT_EQ(GamePresses, 2);
}

TEST_F(UMGRoutingTest, LosingFocusWhileHoldingAButtonCancelsItsClick)
{
	ShowButtons();
	PushButton(true, CentreA, CentreY);
	Frame();
	ASSERT_TRUE(ButtonA->IsPressed());
	SDL_Event Focus = {};
	Focus.type = SDL_WINDOWEVENT;
	Focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
	Push(Focus);
	Frame();
	EXPECT_FALSE(ButtonA->IsPressed());
	// The release still arrives over the button, but the press it belonged to was dropped with the
	// focus, so no click may follow.
	PushButton(false, CentreA, CentreY);
	Frame();
	EXPECT_EQ(Counter->Clicks, 0);
}

TEST_F(UMGRoutingTest, AClickThatRebuildsTheScreenLeavesNothingDangling)
{
	URoutingTestWidget* Widget = ShowButtons();
	// The click empties the panel holding the button, as a screen change does.
	Counter->OnClick = [this] { RootOverlay->ClearChildren(); };
	// A weak pointer, because it can be asked after the collection whether the button is gone,
	// which the plain ButtonA cannot.
	TWeakObjectPtr<UButton> Clicked = ButtonA;
	// The handler removes the button while that button is still dealing with its release, so the
	// routing has to cope with losing its target midway.
	ClickAt(CentreA, CentreY);
	EXPECT_EQ(Counter->Clicks, 1);
	EXPECT_EQ(RootOverlay->GetChildrenCount(), 0);
	// The button can go only if nothing still holds it, hover and press tracking included.
	CollectGarbage();
	EXPECT_FALSE(Clicked.IsValid());
	// Pointers over where the buttons were reach the game now.
	PushMotion(CentreA, CentreY);
	ClickAt(CentreA, CentreY);
	EXPECT_EQ(Counter->Clicks, 1);
	EXPECT_EQ(GamePresses, 1);
	// Only the overlay's children were cleared. The user widget itself is still shown.
	EXPECT_TRUE(Widget->IsInViewport());
}

TEST_F(UMGRoutingTest, LocalToViewportGivesPixelsAtTheViewportsDPIScale)
{
	ShowButtons();
	FVector2D Pixel;
	FVector2D Viewport;
	// The local point (208, 0) is the button's top-right corner, which at scale 1 lies at pixel
	// (308, 100).
	USlateBlueprintLibrary::LocalToViewport(Controller, ButtonA->GetCachedGeometry(), FVector2D(ButtonWidth, 0.0), Pixel, Viewport);
	EXPECT_NEAR(Pixel.X, ButtonLeft + ButtonWidth, 1e-3);
	EXPECT_NEAR(Pixel.Y, ButtonTop, 1e-3);
	EXPECT_NEAR(Viewport.X, Pixel.X, 1e-3);

	// At 720 lines the layout shrinks to 0.666 and the pixel position with it.
	Engine->GetViewport().Resize(FIntPoint(1280, 720));
	// The new size takes effect in the layout of this frame, so the geometry is read after it.
	Frame();
	const FGeometry& Geometry = ButtonA->GetCachedGeometry();
	EXPECT_NEAR(Geometry.Scale, 0.666f, 1e-4);
	// The size in Slate units stays 208 x 104. Only the scale that turns it into pixels has
	// changed.
	EXPECT_EQ(Geometry.GetLocalSize(), FVector2D(ButtonWidth, ButtonHeight));
	USlateBlueprintLibrary::LocalToViewport(Controller, Geometry, FVector2D(ButtonWidth, 0.0), Pixel, Viewport);
	// The corner at 308 units is now at pixel 308 * 0.666 = 205.128, while the viewport position
	// below stays at 308.
	EXPECT_NEAR(Pixel.X, (ButtonLeft + ButtonWidth) * 0.666, 1e-2);
	EXPECT_NEAR(Viewport.X, ButtonLeft + ButtonWidth, 1e-2);
	// Clicks land where the pixels are.
	ClickAt(static_cast<int32>(CentreA * 0.666), static_cast<int32>(CentreY * 0.666));
	// The click went to pixel (135, 101), cut down from 135.864 and 101.232. The button now covers
	// about 66.6 to 205.1 across and 66.6 to 135.9 down.
	EXPECT_EQ(Counter->Clicks, 1);
}

TEST_F(UMGRoutingTest, TheCursorShowsAsThePlayerControllerAsks)
{
	Controller->bShowMouseCursor = false;
	Frame();
	// SDL_QUERY reads the cursor state without changing it. Both settings are tried, so the state
	// left at start-up cannot pass the test by itself.
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
	Controller->bShowMouseCursor = true;
	Frame();
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(UMGRoutingTest, WidgetsPaintAboveEachOtherInZOrder)
{
	URoutingTestWidget* Top = CreateWidget<URoutingTestWidget>(Controller, URoutingTestWidget::StaticClass());
	URoutingTestWidget* Bottom = CreateWidget<URoutingTestWidget>(Controller, URoutingTestWidget::StaticClass());
	// Returns a Build function holding its own copy of the colour, so it does not depend on the
	// temporary passed in.
	auto Solid = [](const FLinearColor& Color)
	{
		return [Color](URoutingTestWidget& Self)
		{
			UBorder* Border = Self.WidgetTree->ConstructWidget<UBorder>();
			Border->SetBrushColor(Color);
			Self.WidgetTree->RootWidget = Border;
		};
	};
	Top->Build = Solid(FLinearColor(1.f, 0.f, 0.f, 1.f));
	Bottom->Build = Solid(FLinearColor(0.f, 0.f, 1.f, 1.f));
	// The upper widget is added first, so painting in the order added would put the colours the
	// wrong way round.
	Top->AddToViewport(2);
	Bottom->AddToViewport(1);
	Frame();
	FCanvas Canvas;
	ASSERT_TRUE(PaintViewportWidgets(*Engine->GameViewport, FIntPoint(1920, 1080), Canvas));
	// One solid border per widget gives one command each. The lower comes first, so the later one
	// paints over it.
	ASSERT_EQ(Canvas.GetCommands().Num(), 2);
	EXPECT_EQ(Canvas.GetCommands()[0].Color, FLinearColor(0.f, 0.f, 1.f, 1.f));
	EXPECT_EQ(Canvas.GetCommands()[1].Color, FLinearColor(1.f, 0.f, 0.f, 1.f));
	EXPECT_EQ(Canvas.GetCommands()[1].Size, FVector2D(1920.0, 1080.0));
}

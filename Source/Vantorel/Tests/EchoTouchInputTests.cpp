// Fingers and the mouse as a player uses them: real SDL touch and mouse events pushed into an
// offscreen window and pumped through the platform layer into the game on its real map. The
// compass turns, resets and orbits the view, the joystick and the Wait and Rewind buttons play,
// two free fingers pinch, and the right button orbits.

#include "EchoHUDTestGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

namespace
{
using namespace HUDTest;

// At 1280 x 720 the layout keeps its 1080-line sizes (scale 1).
const FVector2D CompassCentre(1280 - 166, 120);
constexpr double CompassRadius = 62;
const FVector2D JoystickRest(204, 720 - 184);
constexpr double JoystickRadius = 120;
const FVector2D WaitButton(204, 720 - 396);
const FVector2D RewindButton(332, 720 - 396);
// Open floor of the view where no control and no widget lies.
const FVector2D FreeArea(640, 420);

enum class EPointer : uint8
{
	Finger,
	Mouse
};

const char* PointerName(EPointer Pointer)
{
	return Pointer == EPointer::Finger ? "finger" : "mouse";
}

FVector2D Screen(double DegreesFromUp, double Length)
{
	const double Radians = DegreesFromUp * UE_DOUBLE_PI / 180.0;
	return FVector2D(std::sin(Radians) * Length, -std::cos(Radians) * Length);
}

TEST(EchoTouchLayout, ControlsScaleWithTheViewHeightAndNeverShrink)
{
	struct FCase
	{
		FIntPoint View;
		float Scale;
		FVector2D Compass;
		float CompassRadius;
		FVector2D Joystick;
		float JoystickRadius;
		FVector2D Wait;
		FVector2D Rewind;
		float ButtonRadius;
		FVector2D Anchor;
	};
	const FCase Cases[] = {
		{{1920, 1080}, 1.f, {1754, 120}, 62, {204, 896}, 120, {204, 684}, {332, 684}, 52, {960, 940}},
		{{1280, 720}, 1.f, {1114, 120}, 62, {204, 536}, 120, {204, 324}, {332, 324}, 52, {640, 580}},
		{{800, 480}, 1.f, {634, 120}, 62, {204, 296}, 120, {204, 84}, {332, 84}, 52, {400, 340}},
		{{3840, 2160}, 2.f, {3508, 240}, 124, {408, 1792}, 240, {408, 1368}, {664, 1368}, 104, {1920, 1880}},
		// Portrait: the height alone sets the scale.
		{{1080, 3240}, 3.f, {582, 360}, 186, {612, 2688}, 360, {612, 2052}, {996, 2052}, 156, {540, 2820}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::to_string(Case.View.X) + " x " + std::to_string(Case.View.Y));
		const FEchoTouchLayout L = ComputeTouchLayout(static_cast<float>(Case.View.X), static_cast<float>(Case.View.Y));
		EXPECT_NEAR(L.Scale, Case.Scale, 1e-6f);
		EXPECT_TRUE(PointNear(L.CompassCenter, Case.Compass, 1e-3));
		EXPECT_NEAR(L.CompassRadius, Case.CompassRadius, 1e-3f);
		EXPECT_TRUE(PointNear(L.JoystickCenter, Case.Joystick, 1e-3));
		EXPECT_NEAR(L.JoystickRadius, Case.JoystickRadius, 1e-3f);
		EXPECT_TRUE(PointNear(L.WaitCenter, Case.Wait, 1e-3));
		EXPECT_NEAR(L.WaitRadius, Case.ButtonRadius, 1e-3f);
		EXPECT_TRUE(PointNear(L.RewindCenter, Case.Rewind, 1e-3));
		EXPECT_NEAR(L.RewindRadius, Case.ButtonRadius, 1e-3f);
		EXPECT_TRUE(PointNear(L.Anchor, Case.Anchor, 1e-3));
		// 40d between the joystick and Wait, 24d between Wait and Rewind.
		EXPECT_NEAR(L.JoystickCenter.Y - L.WaitCenter.Y - L.JoystickRadius - L.WaitRadius, 40.0 * Case.Scale, 1e-3);
		EXPECT_NEAR(L.RewindCenter.X - L.WaitCenter.X - 2.0 * L.WaitRadius, 24.0 * Case.Scale, 1e-3);
	}
	// Scaled by the float nearest 1/1080, not by a division.
	EXPECT_EQ(ComputeTouchLayout(2560.f, 1440.f).Scale, 1440.f * (1.f / 1080.f));
}

TEST(EchoTouchLayout, TheConsoleVariableSwitchesTheTouchControlsAtEveryRead)
{
	IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(TEXT("echo.TouchUI"));
	ASSERT_NE(Variable, nullptr);
	EXPECT_EQ(FString(Variable->GetHelp()), FString(TEXT("1 = show the touch joystick and Wait button even without a touch screen.")));
	EXPECT_EQ(Variable->GetInt(), 0) << "off by default";
	EXPECT_FALSE(UseTouchUI());
	for (const auto& [Value, bOn] : {std::pair{1, true}, std::pair{0, false}, std::pair{2, true}, std::pair{-1, true}})
	{
		Variable->Set(Value);
		EXPECT_EQ(UseTouchUI(), bOn) << Value;
	}
	Variable->Set(0);
}

TEST(EchoTouchLayout, TheControllerUsesTheHUDsViewOnceItHasDrawn)
{
	FHUDGameOptions Options;
	Options.ViewportSize = FIntPoint(1600, 900);
	FHUDGame Game(Options);
	ASSERT_TRUE(Game.IsRunning());
	// Headless nothing has drawn the HUD yet: the viewport's size.
	FVector2D Origin;
	FVector2D Size;
	ASSERT_FALSE(Game.HUD->GetViewRect(Origin, Size));
	EXPECT_TRUE(PointNear(Game.Layout().CompassCenter, FVector2D(1600 - 166, 120)));
	EXPECT_TRUE(PointNear(Game.Layout().Anchor, FVector2D(800, 900 - 140)));
	// Then the size of the view the HUD last drew.
	Game.Record(FIntPoint(3840, 2160));
	EXPECT_TRUE(PointNear(Game.Layout().CompassCenter, FVector2D(3840 - 332, 240)));
	EXPECT_FLOAT_EQ(Game.Layout().Scale, 2.f);
}

class FTouchInputTest : public ::testing::Test
{
protected:
	void Start(bool bTouchUI = true, bool bShowTitle = false)
	{
		FHUDGameOptions Options;
		Options.bWindow = true;
		Options.bTouchUI = bTouchUI;
		Options.bShowTitle = bShowTitle;
		Game = std::make_unique<FHUDGame>(Options);
		if (!Game->GetSkipReason().empty())
		{
			GTEST_SKIP() << Game->GetSkipReason();
		}
		ASSERT_TRUE(Game->IsRunning());
		ASSERT_EQ(Game->Window.GetDrawableSize(), FIntPoint(1280, 720));
		Camera = Game->Camera();
		ASSERT_NE(Camera, nullptr);
		FVector2D Origin;
		FVector2D Size;
		ASSERT_TRUE(Game->HUD->GetViewRect(Origin, Size)) << "the HUD has drawn";
		ASSERT_EQ(Size, FVector2D(1280.0, 720.0));
	}
	void TearDown() override { Game.reset(); }

	void Down(EPointer Pointer, const FVector2D& At, SDL_FingerID Finger = 1)
	{
		Pointer == EPointer::Finger ? Game->FingerDown(Finger, At) : Game->MouseDown(At);
	}
	void Move(EPointer Pointer, const FVector2D& At, SDL_FingerID Finger = 1)
	{
		Pointer == EPointer::Finger ? Game->FingerMove(Finger, At) : Game->MouseMove(At);
	}
	void Up(EPointer Pointer, const FVector2D& At, SDL_FingerID Finger = 1)
	{
		Pointer == EPointer::Finger ? Game->FingerUp(Finger, At) : Game->MouseUp(At);
	}
	void Tap(EPointer Pointer, const FVector2D& At)
	{
		Down(Pointer, At);
		Up(Pointer, At);
	}
	// Turns the view to face the compass's Right arrow and waits until the turn has ended (the
	// turned view then holds for three seconds).
	void TurnRight()
	{
		Tap(EPointer::Finger, CompassCentre + FVector2D(CompassRadius, 0));
		Game->Seconds(1.f);
		ASSERT_FALSE(Camera->IsTurning());
		ASSERT_NEAR(Camera->GetYawOffset(), 90.f, 1e-3);
	}
	// A fresh loop on the same level, so a case starts with no actions.
	void FreshLoop()
	{
		Game->Echo->Restart();
		Game->Frames(2);
		ASSERT_EQ(Game->ActionCount(), 0);
	}

	std::unique_ptr<FHUDGame> Game;
	AEchoIsoCamera* Camera = nullptr;
};

TEST_F(FTouchInputTest, TappingAnArrowTipTurnsTheViewToFaceThatMove)
{
	Start();
	struct FCase
	{
		const char* Arrow;
		FVector2D Dir;
		EPointer Pointer;
		// Looking along the move from the default yaw of -90 (0 becomes 0.001: still turned).
		float TargetYaw;
	};
	const FCase Cases[] = {
		{"Up", {0, -1}, EPointer::Finger, 0.001f},
		{"Right", {1, 0}, EPointer::Finger, 90.f},
		{"Down", {0, 1}, EPointer::Mouse, 180.f},
		{"Left", {-1, 0}, EPointer::Mouse, -90.f},
		// Anywhere within 0.45 r of the tip counts.
		{"Left, off the tip", {-0.8, 0.2}, EPointer::Finger, -90.f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::string(Case.Arrow) + " by " + PointerName(Case.Pointer));
		Camera->ResetView();
		Game->Seconds(2.f);
		ASSERT_EQ(Camera->GetYawOffset(), 0.f);

		Tap(Case.Pointer, CompassCentre + Case.Dir * CompassRadius);
		// A turn of less than 0.05 degrees ends in the frame it starts.
		EXPECT_EQ(Camera->IsTurning(), std::abs(Case.TargetYaw) > 0.05f);
		EXPECT_FLOAT_EQ(Camera->GetTargetYawOffset(), Case.TargetYaw);
		EXPECT_FALSE(Camera->IsDragging()) << "a tap is no drag";
		Game->Seconds(1.5f);
		EXPECT_NEAR(Camera->GetYawOffset(), Case.TargetYaw, 0.01f);
	}
	EXPECT_EQ(Game->ActionCount(), 0) << "no compass tap moves the figure";
}

TEST_F(FTouchInputTest, AClickThatGoesDownAndUpWithinOneFrameStillCounts)
{
	Start();
	FreshLoop();
	auto QuickClick = [this](const FVector2D& At)
	{
		FHUDGame::PushMotion(At);
		FHUDGame::PushButton(SDL_BUTTON_LEFT, true, At);
		FHUDGame::PushButton(SDL_BUTTON_LEFT, false, At);
		Game->Frames(1);
	};
	QuickClick(CompassCentre + FVector2D(CompassRadius, 0));
	EXPECT_FLOAT_EQ(Camera->GetTargetYawOffset(), 90.f) << "a tap on the Right arrow";
	QuickClick(WaitButton);
	EXPECT_EQ(Game->ActionCount(), 1);
	EXPECT_EQ(Game->LastAction(), EEchoAction::Wait);
	Game->Frames(8);
	QuickClick(JoystickRest);
	Game->Seconds(1.f);
	EXPECT_EQ(Game->ActionCount(), 1) << "the joystick needs a push";
	EXPECT_FALSE(Game->Controller->IsDraggingCompass());

	// A finger that comes and goes within one frame is a tap too.
	Camera->ResetView();
	Game->Seconds(2.f);
	Game->PushFinger(SDL_FINGERDOWN, 4, CompassCentre + FVector2D(CompassRadius, 0));
	Game->PushFinger(SDL_FINGERUP, 4, CompassCentre + FVector2D(CompassRadius, 0));
	Game->Frames(2);
	EXPECT_FLOAT_EQ(Camera->GetTargetYawOffset(), 90.f) << "a finger tap on the Right arrow, ended the frame after";
	EXPECT_FALSE(Game->Controller->IsDraggingCompass());
}

TEST_F(FTouchInputTest, TheArrowsFollowTheTurnSoTheSameTipTurnsOnward)
{
	Start();
	TurnRight();
	// Looking along +X the compass's Right arrow points up, its Left arrow down: the drawn
	// arrows say so, and the tip at the bottom now means Left.
	const TArray<FCanvasDrawCommand>& Commands = Game->Commands();
	const int32 Arrows = Commands.Num() - 4 * 7;
	ASSERT_GT(Arrows, 0);
	EXPECT_TRUE(PointNear(Commands[Arrows + 3].End, CompassCentre + FVector2D(-CompassRadius, 0), 0.01)) << "Up points left";
	EXPECT_TRUE(PointNear(Commands[Arrows + 7 + 3].End, CompassCentre + FVector2D(0, -CompassRadius), 0.01)) << "Right points up";
	EXPECT_TRUE(PointNear(Commands[Arrows + 21 + 3].End, CompassCentre + FVector2D(0, CompassRadius), 0.01)) << "Left points down";
	Tap(EPointer::Finger, CompassCentre + FVector2D(0, CompassRadius));
	EXPECT_TRUE(Camera->IsTurning());
	EXPECT_FLOAT_EQ(Camera->GetTargetYawOffset(), -90.f);
}

TEST_F(FTouchInputTest, TappingTheCentreResetsTheViewAndATapBetweenArrowsDoesNothing)
{
	Start();
	struct FCase
	{
		const char* Name;
		FVector2D Offset;
		bool bReset;
	};
	const FCase Cases[] = {
		{"the centre", {0, 0}, true},
		{"just inside 0.55 r of the centre", Screen(45.0, 0.54 * CompassRadius), true},
		{"between Up and Right, at the tips' distance", Screen(45.0, CompassRadius), false},
		{"between Down and Left, outside 0.55 r", Screen(225.0, 0.6 * CompassRadius), false},
		{"on the glow ring, between arrows", Screen(135.0, 1.3 * CompassRadius), false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TurnRight();
		Tap(EPointer::Finger, CompassCentre + Case.Offset);
		if (Case.bReset)
		{
			EXPECT_TRUE(Camera->IsTurning());
			EXPECT_EQ(Camera->GetTargetYawOffset(), 0.f);
			Game->Seconds(1.5f);
			EXPECT_EQ(Camera->GetYawOffset(), 0.f) << "back at the default view";
		}
		else
		{
			EXPECT_FALSE(Camera->IsTurning());
			EXPECT_FLOAT_EQ(Camera->GetTargetYawOffset(), 90.f);
			EXPECT_FLOAT_EQ(Camera->GetYawOffset(), 90.f);
		}
		Camera->ResetView();
		Game->Seconds(1.5f);
	}
}

TEST_F(FTouchInputTest, ACompassPressOrbitsOnlyOnceItMovesPastTwelvePixels)
{
	Start();
	const FVector2D Tip = CompassCentre + FVector2D(CompassRadius, 0);
	struct FCase
	{
		EPointer Pointer;
		double Distance;
		bool bOrbits;
	};
	const FCase Cases[] = {
		{EPointer::Mouse, 12.0, false},
		{EPointer::Mouse, 13.0, true},
		{EPointer::Finger, 11.5, false},
		{EPointer::Finger, 12.5, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::string(PointerName(Case.Pointer)) + " moved " + std::to_string(Case.Distance));
		Camera->ResetView();
		Game->Seconds(1.5f);
		ASSERT_FALSE(Camera->IsOrbited());

		// Down the screen, in two steps: the threshold counts from where the pointer came down.
		const double Half = 6.0;
		Down(Case.Pointer, Tip);
		Move(Case.Pointer, Tip + FVector2D(0, Half));
		EXPECT_FALSE(Camera->IsDragging());
		Move(Case.Pointer, Tip + FVector2D(0, Case.Distance));
		EXPECT_EQ(Camera->IsDragging(), Case.bOrbits);
		if (Case.bOrbits)
		{
			// From the step that crossed it on, each move orbits by its own delta: moving down
			// looks more steeply down.
			EXPECT_NEAR(Camera->GetPitchOffset(), -0.35 * (Case.Distance - Half), 1e-3);
			Move(Case.Pointer, Tip + FVector2D(40, Case.Distance));
			EXPECT_NEAR(Camera->GetYawOffset(), 0.35 * 40, 1e-3);
		}
		else
		{
			EXPECT_FALSE(Camera->IsOrbited());
		}
		Up(Case.Pointer, Tip + FVector2D(Case.bOrbits ? 40 : 0, Case.Distance));
		EXPECT_FALSE(Camera->IsDragging());
		if (Case.bOrbits)
		{
			EXPECT_FALSE(Camera->IsTurning()) << "no tap after an orbit";
			EXPECT_EQ(Camera->GetTargetYawOffset(), 0.f);
		}
		else
		{
			EXPECT_FLOAT_EQ(Camera->GetTargetYawOffset(), 90.f) << "a tap on the Right arrow";
		}
	}
}

TEST_F(FTouchInputTest, TheJoystickStartsPastHalfItsRadiusInTheDirectionItIsPushed)
{
	Start();
	struct FCase
	{
		EPointer Pointer;
		double Degrees;
		double Fraction;
		bool bMoves;
		EEchoAction Action;
	};
	const FCase Cases[] = {
		{EPointer::Finger, 0, 0.3, false, EEchoAction::Up},
		{EPointer::Finger, 0, 0.54, false, EEchoAction::Up},
		{EPointer::Finger, 0, 0.56, true, EEchoAction::Up},
		{EPointer::Finger, 90, 0.7, true, EEchoAction::Right},
		{EPointer::Finger, 180, 1.5, true, EEchoAction::Down},
		{EPointer::Mouse, 270, 0.6, true, EEchoAction::Left},
		// Exactly between two arrows (whole pixels, so the tie is exact): the earlier of Up,
		// Right, Down, Left.
		{EPointer::Mouse, 45, 0.8, true, EEchoAction::Up},
		{EPointer::Mouse, 135, 0.8, true, EEchoAction::Right},
		{EPointer::Mouse, 225, 0.8, true, EEchoAction::Down},
		{EPointer::Mouse, 315, 0.8, true, EEchoAction::Up},
	};
	// The joystick is measured from where the pointer came down, not from its rest centre.
	const FVector2D Press = JoystickRest + FVector2D(40, -30);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::string(PointerName(Case.Pointer)) + " at " + std::to_string(Case.Degrees) + " degrees, " + std::to_string(Case.Fraction));
		FreshLoop();
		Down(Case.Pointer, Press, 7);
		EXPECT_EQ(Game->ActionCount(), 0) << "a press alone sends nothing";
		Move(Case.Pointer, Press + Screen(Case.Degrees, Case.Fraction * JoystickRadius), 7);
		if (Case.bMoves)
		{
			ASSERT_EQ(Game->ActionCount(), 1) << "one move at once";
			EXPECT_EQ(Game->LastAction(), Case.Action);
		}
		else
		{
			EXPECT_EQ(Game->ActionCount(), 0);
		}
		Up(Case.Pointer, Press + Screen(Case.Degrees, Case.Fraction * JoystickRadius), 7);
		Game->Frames(8);
		EXPECT_EQ(Game->ActionCount(), Case.bMoves ? 1 : 0) << "nothing on release";
	}
}

TEST_F(FTouchInputTest, AHeldJoystickRepeatsAfterHalfASecondThenEveryThreeTenths)
{
	Start();
	FreshLoop();
	Game->FingerDown(3, JoystickRest);
	Game->FingerMove(3, JoystickRest + Screen(0, 0.6 * JoystickRadius));
	EXPECT_EQ(Game->ActionCount(), 1) << "at once";
	// Counts at times clear of the steps at 0.5, 0.8, 1.1 and 1.4 s after the first.
	struct FCheck
	{
		float Time;
		int32 Moves;
	};
	const FCheck Checks[] = {{0.45f, 1}, {0.55f, 2}, {0.75f, 2}, {0.85f, 3}, {1.05f, 3}, {1.15f, 4}, {1.35f, 4}, {1.45f, 5}};
	float Elapsed = 0.f;
	for (const FCheck& Check : Checks)
	{
		Game->Seconds(Check.Time - Elapsed);
		Elapsed = Check.Time;
		EXPECT_EQ(Game->ActionCount(), Check.Moves) << "after " << Check.Time << " s";
	}
	for (const EEchoAction Action : Game->Echo->Run.Actions)
	{
		EXPECT_EQ(Action, EEchoAction::Up);
	}
	// Lifting sends nothing and stops the repeats.
	Game->FingerUp(3, JoystickRest + Screen(0, 0.6 * JoystickRadius));
	Game->Seconds(1.f);
	EXPECT_EQ(Game->ActionCount(), 5);
}

TEST_F(FTouchInputTest, ADirectionHoldsDownToThirtyPercentAndSwitchesOnlyPastItsMargin)
{
	Start();
	FreshLoop();
	// Each step: where the knob goes (degrees from screen-up, fraction of the radius), and the
	// moves sent at once.
	struct FStep
	{
		const char* Name;
		double Degrees;
		double Fraction;
		TArray<EEchoAction> NewMoves;
	};
	using A = EEchoAction;
	const TArray<FStep> Steps = {
		{"pushed up", 0, 0.6, {A::Up}},
		{"eased back to 40 %", 0, 0.4, {}},
		{"turned past the diagonal, not by the margin", 50, 0.8, {}},
		{"turned until Right leads Up by more than 0.3", 62, 0.8, {A::Right}},
		{"back past the diagonal: Right holds", 40, 0.8, {}},
		{"near Up: Up leads by more than 0.3", 15, 0.8, {A::Up}},
		{"below 30 %: the direction ends", 15, 0.25, {}},
		{"back to 50 %: below the start", 15, 0.5, {}},
		{"past 55 % again: a new start", 15, 0.6, {A::Up}},
	};
	TArray<EEchoAction> Sent;
	Game->FingerDown(4, JoystickRest);
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(Step.Name);
		Game->FingerMove(4, JoystickRest + Screen(Step.Degrees, Step.Fraction * JoystickRadius));
		Sent.Append(Step.NewMoves);
		EXPECT_EQ(Game->Echo->Run.Actions, Sent);
		// Well within the half second before a repeat, and past the move cooldown.
		Game->Frames(8);
	}
	// Below 30 % again: no repeat follows.
	Game->FingerMove(4, JoystickRest + Screen(15, 0.2 * JoystickRadius));
	Game->Seconds(1.f);
	EXPECT_EQ(Game->Echo->Run.Actions, Sent);
	Game->FingerUp(4, JoystickRest);
}

TEST_F(FTouchInputTest, HoldingWaitSendsOneWaitAndRewindOneRewind)
{
	Start();
	FreshLoop();
	auto ButtonFill = [this](int32 Button)
	{
		// Base, knob, Rewind, Wait: the fills are the n-gons in that order.
		int32 Seen = 0;
		for (const FCanvasDrawCommand& Command : Game->Commands())
		{
			if (Command.Type == ECanvasCommandType::NGon && Seen++ == Button)
			{
				return Command.Color;
			}
		}
		return FLinearColor(0, 0, 0, 0);
	};
	const FLinearColor Pressed = Hex(TEXT("7fe3ff"), 0.35f);
	const FLinearColor Rest = Hex(TEXT("0d1526"), 0.5f);

	Game->FingerDown(5, WaitButton + FVector2D(20, -20));
	ASSERT_EQ(Game->ActionCount(), 1);
	EXPECT_EQ(Game->LastAction(), EEchoAction::Wait);
	EXPECT_TRUE(ColorIs(ButtonFill(3), Pressed));
	Game->Seconds(1.5f);
	EXPECT_EQ(Game->ActionCount(), 1) << "held, it does not repeat";
	EXPECT_TRUE(ColorIs(ButtonFill(3), Pressed));
	Game->FingerUp(5, WaitButton + FVector2D(20, -20));
	Game->Seconds(0.5f);
	EXPECT_EQ(Game->ActionCount(), 1) << "letting go only clears the highlight";
	EXPECT_TRUE(ColorIs(ButtonFill(3), Rest));

	// Rewind closes the loop once.
	const int32 Loop = Game->Echo->Run.Loop;
	Game->FingerDown(6, RewindButton);
	EXPECT_EQ(Game->Echo->Run.Loop, Loop + 1);
	EXPECT_TRUE(ColorIs(ButtonFill(2), Pressed));
	Game->Seconds(1.f);
	EXPECT_EQ(Game->Echo->Run.Loop, Loop + 1);
	Game->FingerUp(6, RewindButton);
	EXPECT_TRUE(ColorIs(ButtonFill(2), Rest));
}

TEST_F(FTouchInputTest, AMenuScreenReleasesEveryPointer)
{
	Start();
	FreshLoop();
	const FVector2D Tip = CompassCentre + FVector2D(CompassRadius, 0);
	Game->FingerDown(1, JoystickRest);
	Game->FingerMove(1, JoystickRest + Screen(0, 0.8 * JoystickRadius));
	Game->FingerDown(2, Tip);
	ASSERT_EQ(Game->ActionCount(), 1);
	ASSERT_TRUE(Game->Controller->IsDraggingCompass());

	// L opens the level select with both fingers still down.
	Game->PressKey(SDL_SCANCODE_L);
	ASSERT_EQ(Game->Controller->GetScreen(), EEchoScreen::Select);
	EXPECT_FALSE(Game->Controller->IsDraggingCompass());
	// The compass press had not moved: it ends as a tap on the Right arrow.
	EXPECT_FLOAT_EQ(Camera->GetTargetYawOffset(), 90.f);
	Game->Seconds(1.5f);
	EXPECT_EQ(Game->ActionCount(), 1) << "no repeat off the play screen";

	// Back in play the fingers that stayed down start afresh: no direction until pushed again.
	Game->PressKey(SDL_SCANCODE_L);
	ASSERT_EQ(Game->Controller->GetScreen(), EEchoScreen::None);
	Game->Seconds(1.5f);
	EXPECT_EQ(Game->ActionCount(), 1);
	Game->FingerUp(1, JoystickRest + Screen(0, 0.8 * JoystickRadius));
	Game->FingerUp(2, Tip);
	EXPECT_EQ(Game->ActionCount(), 1);
}

TEST_F(FTouchInputTest, TwoFreeFingersPinchToZoomAndSnapOnceWhenOneLifts)
{
	Start();
	struct FCase
	{
		const char* Name;
		TArray<double> Distances;
		float Zoomed;
		float AfterLift;
	};
	const TArray<FCase> Cases = {
		{"spread from 100 to 120", {100, 120}, 1.2f, 1.2f},
		{"spread from 100 to 120 to 150", {100, 120, 150}, 1.5f, 1.5f},
		{"pinched from 100 to 80", {100, 80}, 0.8f, 0.8f},
		{"spread a little: settles at 1 on lift", {100, 103}, 1.03f, 1.f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Camera->Zoom = 1.f;
		Game->FingerDown(10, FreeArea);
		Game->FingerDown(11, FreeArea + FVector2D(Case.Distances[0], 0));
		EXPECT_FLOAT_EQ(Camera->Zoom, 1.f) << "the first frame only measures";
		for (int32 Step = 1; Step < Case.Distances.Num(); ++Step)
		{
			Game->FingerMove(11, FreeArea + FVector2D(Case.Distances[Step], 0));
		}
		EXPECT_NEAR(Camera->Zoom, Case.Zoomed, 1e-4f);
		Game->FingerUp(11, FreeArea + FVector2D(Case.Distances.Last(), 0));
		EXPECT_NEAR(Camera->Zoom, Case.AfterLift, 1e-4f);
		// The finger left alone zooms nothing as it moves.
		Game->FingerMove(10, FreeArea + FVector2D(-50, 0));
		EXPECT_NEAR(Camera->Zoom, Case.AfterLift, 1e-4f);
		Game->FingerUp(10, FreeArea + FVector2D(-50, 0));
	}

	// A finger on a control and the mouse never pinch.
	Camera->Zoom = 1.f;
	Game->FingerDown(12, JoystickRest);
	Game->FingerDown(13, FreeArea);
	Game->MouseDown(FreeArea + FVector2D(100, 0));
	Game->FingerMove(12, JoystickRest + FVector2D(0, 30));
	Game->FingerMove(13, FreeArea + FVector2D(-100, 0));
	Game->MouseMove(FreeArea + FVector2D(200, 0));
	EXPECT_FLOAT_EQ(Camera->Zoom, 1.f);
	Game->FingerUp(12, JoystickRest + FVector2D(0, 30));
	Game->FingerUp(13, FreeArea + FVector2D(-100, 0));
	Game->MouseUp(FreeArea + FVector2D(200, 0));
}

TEST_F(FTouchInputTest, WithoutTouchControlsTheJoystickAreaIsAFreePointerAndTheCompassStillWorks)
{
	Start(false);
	FreshLoop();
	Game->FingerDown(1, JoystickRest);
	Game->FingerMove(1, JoystickRest + Screen(0, 0.9 * JoystickRadius));
	Game->Seconds(1.f);
	EXPECT_EQ(Game->ActionCount(), 0) << "no joystick";
	// It pinches with another free finger.
	Game->FingerDown(2, JoystickRest + Screen(0, 0.9 * JoystickRadius) + FVector2D(100, 0));
	Game->FingerMove(2, JoystickRest + Screen(0, 0.9 * JoystickRadius) + FVector2D(125, 0));
	EXPECT_NEAR(Camera->Zoom, 1.25f, 1e-4f);
	Game->FingerUp(2, JoystickRest);
	Game->FingerUp(1, JoystickRest);
	Game->FingerDown(3, WaitButton);
	Game->FingerUp(3, WaitButton);
	EXPECT_EQ(Game->ActionCount(), 0) << "no Wait button";

	Tap(EPointer::Mouse, CompassCentre + FVector2D(CompassRadius, 0));
	EXPECT_FLOAT_EQ(Camera->GetTargetYawOffset(), 90.f);
}

TEST_F(FTouchInputTest, DraggingWithTheRightButtonOrbitsDuringPlayOnly)
{
	Start();
	const FVector2D From(600, 400);
	Game->MouseDown(From, SDL_BUTTON_RIGHT);
	EXPECT_TRUE(Camera->IsDragging());
	EXPECT_FALSE(Camera->IsOrbited()) << "the press only starts the drag";
	Game->MouseMove(From + FVector2D(100, 0));
	EXPECT_NEAR(Camera->GetYawOffset(), 35.f, 1e-3f);
	Game->MouseMove(From + FVector2D(100, 50));
	EXPECT_NEAR(Camera->GetPitchOffset(), -17.5f, 1e-3f);
	Game->MouseUp(From + FVector2D(100, 50), SDL_BUTTON_RIGHT);
	EXPECT_FALSE(Camera->IsDragging());
	EXPECT_NEAR(Camera->GetYawOffset(), 35.f, 1e-3f) << "the orbit holds after the drag";

	// On a menu screen the right button does nothing, and a drag in progress ends.
	Game->MouseDown(From, SDL_BUTTON_RIGHT);
	Game->MouseMove(From + FVector2D(20, 0));
	ASSERT_TRUE(Camera->IsDragging());
	Game->PressKey(SDL_SCANCODE_L);
	ASSERT_EQ(Game->Controller->GetScreen(), EEchoScreen::Select);
	EXPECT_FALSE(Camera->IsDragging());
	const float Yaw = Camera->GetYawOffset();
	Game->MouseMove(From + FVector2D(200, 0));
	EXPECT_FLOAT_EQ(Camera->GetYawOffset(), Yaw);
	Game->MouseUp(From + FVector2D(200, 0), SDL_BUTTON_RIGHT);
}

// A level played from the title screen to its win panel by one kind of pointer alone: the
// title's button, the joystick flicked once per move, the Wait and Rewind buttons, and the win
// panel's button to the next level.
class FPointerPlayTest : public ::testing::TestWithParam<EPointer>
{
};

TEST_P(FPointerPlayTest, ALevelIsPlayedToItsWinByPointerAlone)
{
	const EPointer Pointer = GetParam();
	// The first shipped level whose solution needs a rewind and a wait, so that every touch
	// control plays its part (else the first that needs a rewind).
	int32 LevelNumber = 0;
	{
		FShippedContentScope Content;
		int32 WithRewind = 0;
		for (int32 Number = 1; const UEchoLevelAsset* Asset = LoadLevelAsset(Number); ++Number)
		{
			const bool bRewinds = Asset->Def.Solution.Num() > 1;
			bool bWaits = false;
			for (const FString& Loop : Asset->Def.Solution)
			{
				bWaits = bWaits || Loop.Contains(TEXT("W"));
			}
			WithRewind = WithRewind == 0 && bRewinds ? Number : WithRewind;
			if (bRewinds && bWaits)
			{
				LevelNumber = Number;
				break;
			}
		}
		LevelNumber = LevelNumber > 0 ? LevelNumber : WithRewind;
	}
	ASSERT_GT(LevelNumber, 1) << "a shipped level needs a rewind";
	SCOPED_TRACE("level " + std::to_string(LevelNumber));

	FHUDGameOptions Options;
	Options.bWindow = true;
	Options.bTouchUI = true;
	Options.bShowTitle = true;
	Options.UnlockedLevel = LevelNumber;
	FHUDGame Game(Options);
	if (!Game.GetSkipReason().empty())
	{
		GTEST_SKIP() << Game.GetSkipReason();
	}
	ASSERT_TRUE(Game.IsRunning());
	ASSERT_EQ(Game.Controller->GetScreen(), EEchoScreen::Title);

	SDL_FingerID NextFinger = 100;
	auto Press = [&](const FVector2D& At, const FVector2D& To)
	{
		if (Pointer == EPointer::Finger)
		{
			const SDL_FingerID Finger = NextFinger++;
			Game.FingerDown(Finger, At);
			if (To != At)
			{
				Game.FingerMove(Finger, To);
			}
			Game.FingerUp(Finger, To);
		}
		else
		{
			Game.MouseDown(At);
			if (To != At)
			{
				Game.MouseMove(To);
			}
			Game.MouseUp(To);
		}
		// Past the move cooldown.
		Game.Frames(8);
	};
	auto TapButton = [&](const TCHAR* Label)
	{
		UEchoButton* Button = FindMenuButton(Game.Controller->GetMenu(), FString(Label));
		ASSERT_NE(Button, nullptr) << "\"" << FString(Label).ToUTF8() << "\" on screen";
		Press(CentreOf(Button), CentreOf(Button));
	};

	TapButton(TEXT("Continue"));
	ASSERT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	ASSERT_EQ(Game.Echo->GetLevelNumber(), LevelNumber);
	const UEchoLevelAsset* Asset = Game.Echo->GetLevelAsset();
	ASSERT_NE(Asset, nullptr);
	for (int32 Loop = 0; Loop < Asset->Def.Solution.Num(); ++Loop)
	{
		if (Loop > 0)
		{
			Press(RewindButton, RewindButton);
		}
		for (const TCHAR Letter : Asset->Def.Solution[Loop])
		{
			const double Flick = 0.8 * JoystickRadius;
			switch (Letter)
			{
			case 'U':
				Press(JoystickRest, JoystickRest + FVector2D(0, -Flick));
				break;
			case 'D':
				Press(JoystickRest, JoystickRest + FVector2D(0, Flick));
				break;
			case 'L':
				Press(JoystickRest, JoystickRest + FVector2D(-Flick, 0));
				break;
			case 'R':
				Press(JoystickRest, JoystickRest + FVector2D(Flick, 0));
				break;
			default:
				Press(WaitButton, WaitButton);
				break;
			}
		}
	}
	ASSERT_EQ(Game.Echo->Run.Status, EEchoStatus::Won) << "the stored solution wins when played by " << PointerName(Pointer);
	EXPECT_EQ(Game.Echo->WinInfo.Loops, Asset->Def.Solution.Num());
	Game.Seconds(0.6f);
	ASSERT_EQ(Game.Controller->GetScreen(), EEchoScreen::Win);
	EXPECT_GE(Game.Echo->GetSave()->UnlockedLevel, LevelNumber + 1);

	TapButton(TEXT("Next level"));
	EXPECT_EQ(Game.Controller->GetScreen(), EEchoScreen::None);
	EXPECT_EQ(Game.Echo->GetLevelNumber(), LevelNumber + 1);
}

INSTANTIATE_TEST_SUITE_P(FingerAndMouse, FPointerPlayTest, ::testing::Values(EPointer::Finger, EPointer::Mouse),
	[](const ::testing::TestParamInfo<EPointer>& Info) { return std::string(PointerName(Info.param)) == "finger" ? "Fingers" : "Mouse"; });
} // namespace

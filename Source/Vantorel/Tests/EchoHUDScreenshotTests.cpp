// The HUD as the player sees it: real frames of the game drawn in an offscreen window (board,
// HUD canvas and widgets, as the launcher draws them) at 1280 x 720 and 1920 x 1080, checked by
// the colours that must show where the panel, the pips, the echo slot, the banners, the touch
// controls and the compass lie. Each shot is kept as HUDShots/<name>.png beside the test binary.

#include "EchoHUDTestGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using namespace HUDTest;

struct FShot
{
	TArray<uint8> Pixels;
	FIntPoint Size = FIntPoint(0, 0);

	FColor At(double X, double Y) const
	{
		if (Pixels.Num() != Size.X * Size.Y * 4 || Pixels.IsEmpty())
		{
			return FColor(0, 0, 0, 0);
		}
		const int32 PX = std::clamp(static_cast<int32>(std::floor(X)), 0, Size.X - 1);
		const int32 PY = std::clamp(static_cast<int32>(std::floor(Y)), 0, Size.Y - 1);
		const int32 Index = (PY * Size.X + PX) * 4;
		return FColor(Pixels[Index], Pixels[Index + 1], Pixels[Index + 2], Pixels[Index + 3]);
	}
	// Pixels of the box [X, X + W) x [Y, Y + H) within Tolerance of Color in every channel.
	int32 Count(double X, double Y, double W, double H, const FColor& Color, int32 Tolerance) const
	{
		int32 Found = 0;
		for (int32 PY = static_cast<int32>(Y); PY < static_cast<int32>(Y + H); ++PY)
		{
			for (int32 PX = static_cast<int32>(X); PX < static_cast<int32>(X + W); ++PX)
			{
				const FColor C = At(PX, PY);
				Found += std::abs(C.R - Color.R) <= Tolerance && std::abs(C.G - Color.G) <= Tolerance && std::abs(C.B - Color.B) <= Tolerance ? 1 : 0;
			}
		}
		return Found;
	}
};

std::string Describe(const FColor& C)
{
	return "(" + std::to_string(C.R) + ", " + std::to_string(C.G) + ", " + std::to_string(C.B) + ")";
}

::testing::AssertionResult Near(const FColor& Actual, const FColor& Expected, int32 Tolerance)
{
	if (std::abs(Actual.R - Expected.R) <= Tolerance && std::abs(Actual.G - Expected.G) <= Tolerance && std::abs(Actual.B - Expected.B) <= Tolerance)
	{
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << Describe(Actual) << " expected " << Describe(Expected) << " within " << Tolerance;
}

float Luminance(const FColor& C)
{
	return 0.2126f * C.R + 0.7152f * C.G + 0.0722f * C.B;
}

const FColor Accent(0x7f, 0xe3, 0xff);
const FColor Danger(0xff, 0x5d, 0x7a);
const FColor Dim(0x2a, 0x3a, 0x55);
const FColor WhiteText(0xee, 0xf6, 0xff);
const FColor FirstEcho(0xff, 0x9f, 0x43);

class FHUDScreenshotTest : public ::testing::TestWithParam<FIntPoint>
{
protected:
	void SetUp() override
	{
		FHUDGameOptions Options;
		Options.bWindow = true;
		Options.bRender = true;
		Options.bTouchUI = true;
		Options.ViewportSize = GetParam();
		Game = std::make_unique<FHUDGame>(Options);
		if (!Game->GetSkipReason().empty())
		{
			GTEST_SKIP() << Game->GetSkipReason();
		}
		ASSERT_TRUE(Game->IsRunning());
		ASSERT_EQ(Game->Window.GetDrawableSize(), GetParam());
		W = GetParam().X;
		H = GetParam().Y;
		S = std::max(H / 1080.0, 1.0);
	}
	void TearDown() override { Game.reset(); }

	FShot Shot(const std::string& Name)
	{
		FShot Out;
		EXPECT_TRUE(Game->Capture(Name + "_" + std::to_string(W) + "x" + std::to_string(H), Out.Pixels, Out.Size));
		EXPECT_EQ(Out.Size, GetParam());
		return Out;
	}
	void Play(const FString& Letters)
	{
		for (const TCHAR Letter : Letters)
		{
			Game->Controller->RequestMove(Letter == 'U' ? EEchoAction::Up
					: Letter == 'D'						 ? EEchoAction::Down
					: Letter == 'L'						 ? EEchoAction::Left
					: Letter == 'R'						 ? EEchoAction::Right
														 : EEchoAction::Wait);
			Game->Frames(8);
		}
	}
	// The first draw call of the last drawn frame matching Predicate, or null.
	const FCanvasDrawCommand* FindCall(const TFunction<bool(const FCanvasDrawCommand&)>& Predicate) const
	{
		for (const FCanvasDrawCommand& Command : Game->Commands())
		{
			if (Predicate(Command))
			{
				return &Command;
			}
		}
		return nullptr;
	}

	std::unique_ptr<FHUDGame> Game;
	int32 W = 0;
	int32 H = 0;
	double S = 1.0;
};

TEST_P(FHUDScreenshotTest, PlayShowsThePanelThePipsAndAFilledEchoSlot)
{
	// The third level after one recorded loop: one echo slot, filled.
	ASSERT_TRUE(Game->Echo->LoadLevel(3));
	Game->Frames(2);
	Play(TEXT("RRUU"));
	Game->Controller->OnRewind();
	Game->Frames(8);
	Play(TEXT("RR"));
	// Past the hint's fade so the toast hides nothing.
	Game->Seconds(5.5f);
	ASSERT_EQ(Game->Echo->Run.Echoes.Num(), 1);
	const FShot Frame = Shot("play_echo");

	const FCanvasDrawCommand* Panel = FindCall([](const FCanvasDrawCommand& C) { return C.Type == ECanvasCommandType::Tile && C.Size.Y > 90 && C.Position.Y > 0; });
	ASSERT_NE(Panel, nullptr);
	const double PanelX = Panel->Position.X;
	EXPECT_GT(PanelX, 14 * S) << "beside the hamburger button";
	// The bright stripe along the panel's left edge.
	EXPECT_TRUE(Near(Frame.At(PanelX + 0.5 * S, 60 * S), Accent, 40));
	// Text of the level line in the text colour.
	EXPECT_GT(Frame.Count(PanelX + 12 * S, 24 * S, 200 * S, 34 * S, WhiteText, 24), 60 * S * S) << "the level line";

	// The echo slot in the first echo colour, at TextX + 60s on the echoes row.
	EXPECT_TRUE(Near(Frame.At(PanelX + 12 * S + 70 * S, 98 * S), FirstEcho, 6)) << "the echo slot";

	// Pips: row centred on W / 2, tops at H - 140s; turn 2 is current (bright accent), the
	// last three are red, the ones between dark.
	const double Top = H - 140 * S;
	const double First = W / 2.0 - (20 * 17 * S - 3 * S) / 2.0;
	auto PipCentre = [&](int32 Pip) { return FVector2D(First + Pip * 17 * S + 7 * S, Top + 7 * S); };
	EXPECT_TRUE(Near(Frame.At(PipCentre(2).X, PipCentre(2).Y), Accent, 4)) << "current pip";
	const FColor Used = Frame.At(PipCentre(0).X, PipCentre(0).Y);
	EXPECT_GT(Used.B, Used.R + 40) << "a used pip is pale accent " << Describe(Used);
	const FColor ToCome = Frame.At(PipCentre(10).X, PipCentre(10).Y);
	EXPECT_TRUE(Near(ToCome, Dim, 14)) << "a pip to come";
	for (const int32 Pip : {17, 18, 19})
	{
		const FColor Red = Frame.At(PipCentre(Pip).X, PipCentre(Pip).Y);
		EXPECT_GT(Red.R, Red.G + 20) << "pip " << Pip << " is red: " << Describe(Red);
		EXPECT_GT(Red.R, ToCome.R + 30) << "pip " << Pip;
	}
	// Between two pips the board shows through.
	EXPECT_FALSE(Near(Frame.At(First + 15.5 * S, Top + 7 * S), Used, 6));
}

TEST_P(FHUDScreenshotTest, EachBannerIsCentredNearTheTop)
{
	struct FCase
	{
		const char* Name;
		int32 Level;
		const TCHAR* Moves;
		FColor Color;
	};
	const FCase Cases[] = {
		{"banner_won", 1, TEXT("RRDRRRD"), FColor(0x5f, 0xf0, 0xc8)},
		{"banner_died", 2, TEXT("RR"), Danger},
		{"banner_timeout", 1, TEXT("WWWWWWWWWWWWWWWWWWWW"), FColor(0xff, 0xb3, 0x5c)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_TRUE(Game->Echo->LoadLevel(Case.Level));
		Game->Controller->SetScreen(EEchoScreen::None);
		Game->Frames(2);
		Play(Case.Moves);
		ASSERT_NE(Game->Echo->Run.Status, EEchoStatus::Play);
		const FShot Frame = Shot(Case.Name);
		const FCanvasDrawCommand* Text = FindCall([this](const FCanvasDrawCommand& C) { return C.Type == ECanvasCommandType::Text && C.Scale > 1.1 * S; });
		ASSERT_NE(Text, nullptr);
		// Centred, its top at 12 % of the height, on screen.
		EXPECT_NEAR(Text->Position.X + Text->Size.X / 2, W / 2.0, 0.5);
		EXPECT_NEAR(Text->Position.Y, 0.12 * H, 1e-3);
		EXPECT_GT(Text->Position.X - 26 * S, 0.0);
		// The letters in the banner colour, the underline below them.
		const int32 Lit = Frame.Count(Text->Position.X, Text->Position.Y, Text->Size.X, Text->Size.Y, Case.Color, 30);
		EXPECT_GT(Lit, static_cast<int32>(Text->Size.X * Text->Size.Y * 0.05)) << "letters in the banner colour";
		const FColor Underline = Frame.At(W / 2.0, Text->Position.Y + Text->Size.Y + 9 * S);
		EXPECT_LT(std::abs(Underline.R - Case.Color.R) + std::abs(Underline.G - Case.Color.G) + std::abs(Underline.B - Case.Color.B), 150)
			<< "underline " << Describe(Underline);
		// Nothing of it below the banner panel.
		EXPECT_EQ(Frame.Count(Text->Position.X, Text->Position.Y + Text->Size.Y + 16 * S, Text->Size.X, 20 * S, Case.Color, 10), 0);
		Game->Seconds(1.f);
	}
}

TEST_P(FHUDScreenshotTest, TouchControlsAtRestAndHeld)
{
	Game->Seconds(5.5f);
	const FEchoTouchLayout Layout = ComputeTouchLayout(static_cast<float>(W), static_cast<float>(H));
	const FShot Rest = Shot("touch_rest");
	// Wait pressed with the mouse, the joystick pushed right by a finger.
	const FVector2D Push(90 * S, -20 * S);
	Game->MouseDown(Layout.WaitCenter);
	Game->Frames(8);
	Game->FingerDown(1, Layout.JoystickCenter);
	Game->FingerMove(1, Layout.JoystickCenter + Push);
	ASSERT_EQ(Game->LastAction(), EEchoAction::Right);
	const FShot Held = Shot("touch_held");

	// Inside the Wait button, clear of its label: the pressed fill lights it.
	const FVector2D InWait = Layout.WaitCenter + FVector2D(0, 38 * S);
	EXPECT_GT(Luminance(Held.At(InWait.X, InWait.Y)), Luminance(Rest.At(InWait.X, InWait.Y)) + 25.f)
		<< Describe(Rest.At(InWait.X, InWait.Y)) << " then " << Describe(Held.At(InWait.X, InWait.Y));
	// Its label reads in white on either.
	EXPECT_GT(Held.Count(Layout.WaitCenter.X - 30 * S, Layout.WaitCenter.Y - 12 * S, 60 * S, 24 * S, WhiteText, 30), 20);
	EXPECT_GT(Rest.Count(Layout.RewindCenter.X - 40 * S, Layout.RewindCenter.Y - 12 * S, 80 * S, 24 * S, WhiteText, 30), 20);
	// The knob's deep fill sits where the finger pushed it and no longer at the centre.
	const FColor Knob(0x1c, 0x33, 0x52);
	const FVector2D Moved = Layout.JoystickCenter + Push;
	EXPECT_TRUE(Near(Held.At(Moved.X, Moved.Y), Knob, 12)) << "knob after the push";
	EXPECT_FALSE(Near(Held.At(Layout.JoystickCenter.X - 30 * S, Layout.JoystickCenter.Y), Knob, 6)) << "the rest spot left";
	EXPECT_TRUE(Near(Rest.At(Layout.JoystickCenter.X - 30 * S, Layout.JoystickCenter.Y), Knob, 20)) << "the knob at rest";
	Game->FingerUp(1, Moved);
	Game->MouseUp(Layout.WaitCenter);
}

TEST_P(FHUDScreenshotTest, TheCompassTurnsWithTheCamera)
{
	Game->Seconds(5.5f);
	const FEchoTouchLayout Layout = ComputeTouchLayout(static_cast<float>(W), static_cast<float>(H));
	const FVector2D C = Layout.CompassCenter;
	const double R = Layout.CompassRadius;
	auto White = [&](const FShot& Frame, const FVector2D& Dir)
	{
		const FVector2D P = C + Dir * (0.6 * R);
		return Frame.Count(P.X - 2, P.Y - 2, 5, 5, WhiteText, 40) > 0;
	};
	const FShot Before = Shot("compass_default");
	const FVector2D Axes[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
	const FVector2D Diagonals[] = {{0.7071, -0.7071}, {0.7071, 0.7071}, {-0.7071, 0.7071}, {-0.7071, -0.7071}};
	for (const FVector2D& Dir : Axes)
	{
		EXPECT_TRUE(White(Before, Dir)) << "an arrow along (" << Dir.X << ", " << Dir.Y << ")";
	}
	for (const FVector2D& Dir : Diagonals)
	{
		EXPECT_FALSE(White(Before, Dir)) << "no arrow along (" << Dir.X << ", " << Dir.Y << ")";
	}
	// A right-button drag turns the view by 45 degrees: seen from 45 degrees above the board,
	// the arrows lie at (+-0.8165, +-0.5774): Up to the upper left, Right to the upper right.
	const FVector2D From(W / 2.0, H / 2.0);
	Game->MouseDown(From, SDL_BUTTON_RIGHT);
	Game->MouseMove(From + FVector2D(129, 0));
	Game->MouseUp(From + FVector2D(129, 0), SDL_BUTTON_RIGHT);
	ASSERT_NEAR(Game->Camera()->GetYawOffset(), 45.f, 0.2f);
	Game->Frames(2);
	const FShot Orbited = Shot("compass_orbited");
	const FVector2D Slants[] = {{-0.8165, -0.5774}, {0.8165, -0.5774}, {0.8165, 0.5774}, {-0.8165, 0.5774}};
	for (const FVector2D& Dir : Slants)
	{
		EXPECT_TRUE(White(Orbited, Dir)) << "an arrow along (" << Dir.X << ", " << Dir.Y << ")";
	}
	for (const FVector2D& Dir : Axes)
	{
		EXPECT_FALSE(White(Orbited, Dir)) << "no arrow along (" << Dir.X << ", " << Dir.Y << ")";
	}
	// A tap on the Right arrow's tip, now at the upper right, turns to face Right: the Right
	// arrow points up and its label sits above the ring.
	Game->MouseDown(C + Slants[1] * R);
	Game->MouseUp(C + Slants[1] * R);
	Game->Seconds(1.5f);
	ASSERT_NEAR(Game->Camera()->GetYawOffset(), 90.f, 0.05f);
	const FShot Turned = Shot("compass_turned");
	for (const FVector2D& Dir : Axes)
	{
		EXPECT_TRUE(White(Turned, Dir)) << "an arrow along (" << Dir.X << ", " << Dir.Y << ")";
	}
	const FCanvasDrawCommand* Right = FindCall([](const FCanvasDrawCommand& Cmd) { return Cmd.Type == ECanvasCommandType::Text && Cmd.Text == TEXT("Right"); });
	ASSERT_NE(Right, nullptr);
	EXPECT_NEAR(Right->Position.X + Right->Size.X / 2, C.X, 0.5);
	EXPECT_NEAR(Right->Position.Y + Right->Size.Y, C.Y - R - 10 * S, 0.5);
	EXPECT_GT(Turned.Count(Right->Position.X, Right->Position.Y, Right->Size.X, Right->Size.Y, FColor(0x8e, 0xa6, 0xc4), 30), 10)
		<< "the label is drawn there";
	EXPECT_GE(Right->Position.Y, 0.0) << "on screen";
}

INSTANTIATE_TEST_SUITE_P(Sizes, FHUDScreenshotTest, ::testing::Values(FIntPoint(1280, 720), FIntPoint(1920, 1080)),
	[](const ::testing::TestParamInfo<FIntPoint>& Info) { return std::to_string(Info.param.X) + "x" + std::to_string(Info.param.Y); });
} // namespace

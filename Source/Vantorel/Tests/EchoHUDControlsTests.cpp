// The view compass and the touch joystick and buttons as the HUD draws them, read back from its
// recorded draw calls on the real map: where they lie, how they turn with the camera and how they
// light up while held.

#include "EchoHUDTestGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

namespace
{
using namespace HUDTest;

constexpr int32 Sides = 48;
// A glow circle: three rings of 48 lines, the n-gon fill and its 48-line outline.
constexpr int32 GlowCalls = 4 * Sides + 1;
// The compass: its glow circle, the two cross lines, and per direction two arrows of three lines
// and a label.
constexpr int32 CompassCalls = GlowCalls + 2 + 4 * 7;
// Joystick base, knob, Rewind with its label and Wait with its label.
constexpr int32 TouchCalls = 4 * GlowCalls + 2;

FVector2D Corner(const FVector2D& Centre, double Radius, int32 K)
{
	const double Angle = K * 2.0 * UE_DOUBLE_PI / Sides;
	return FVector2D(Centre.X + Radius * std::cos(Angle), Centre.Y + Radius * std::sin(Angle));
}

::testing::AssertionResult IsOutline(const TArray<FCanvasDrawCommand>& Commands, int32 First, const FVector2D& Centre, double Radius,
	const FLinearColor& Color, float Thickness)
{
	for (int32 K = 0; K < Sides; ++K)
	{
		const FCanvasDrawCommand& Line = Commands[First + K];
		if (Line.Type != ECanvasCommandType::Line || Line.BlendMode != SE_BLEND_Translucent)
		{
			return ::testing::AssertionFailure() << "call " << First + K << " is no translucent line";
		}
		if (FVector2D::Distance(Line.Position, Corner(Centre, Radius, K)) > 1e-3 || FVector2D::Distance(Line.End, Corner(Centre, Radius, K + 1)) > 1e-3)
		{
			return ::testing::AssertionFailure() << "side " << K << " of the outline of radius " << Radius << " runs from (" << Line.Position.X << ", "
												 << Line.Position.Y << ")";
		}
		if (!Line.Color.Equals(Color, 1e-5f) || std::abs(Line.Thickness - Thickness) > 1e-4f)
		{
			return ::testing::AssertionFailure() << "outline of radius " << Radius << ": colour " << Line.Color << ", " << Line.Thickness << " thick; expected "
												 << Color << ", " << Thickness;
		}
	}
	return ::testing::AssertionSuccess();
}

// The glow circle drawn from call First: rings at r + 9S, 6S and 3S with 0.12, 0.24 and 0.36 of
// the ring's alpha, 2S thick; the fill; the outline in the ring colour, 1.5S thick.
::testing::AssertionResult IsGlowCircle(const TArray<FCanvasDrawCommand>& Commands, int32 First, const FVector2D& Centre, double Radius,
	const FLinearColor& Fill, const FLinearColor& Ring, float S)
{
	if (First < 0 || First + GlowCalls > Commands.Num())
	{
		return ::testing::AssertionFailure() << "no room for a glow circle at call " << First;
	}
	for (int32 K = 1; K <= 3; ++K)
	{
		FLinearColor Faint = Ring;
		Faint.A *= 0.12f * K;
		if (::testing::AssertionResult Result = IsOutline(Commands, First + (K - 1) * Sides, Centre, Radius + 3.0 * (4 - K) * S, Faint, 2.f * S); !Result)
		{
			return Result << " (glow ring " << K << ")";
		}
	}
	const FCanvasDrawCommand& Disc = Commands[First + 3 * Sides];
	if (Disc.Type != ECanvasCommandType::NGon || Disc.NumSides != Sides || Disc.BlendMode != SE_BLEND_Translucent)
	{
		return ::testing::AssertionFailure() << "no translucent 48-sided fill";
	}
	if (FVector2D::Distance(Disc.Position, Centre) > 1e-3 || std::abs(Disc.Radius.X - Radius) > 1e-3 || std::abs(Disc.Radius.Y - Radius) > 1e-3)
	{
		return ::testing::AssertionFailure() << "fill at (" << Disc.Position.X << ", " << Disc.Position.Y << ") radius " << Disc.Radius.X << ", expected ("
											 << Centre.X << ", " << Centre.Y << ") radius " << Radius;
	}
	if (!Disc.Color.Equals(Fill, 1e-5f))
	{
		return ::testing::AssertionFailure() << "fill colour " << Disc.Color << " expected " << Fill;
	}
	return IsOutline(Commands, First + 3 * Sides + 1, Centre, Radius, Ring, 1.5f * S);
}

::testing::AssertionResult IsLine(const FCanvasDrawCommand& Line, const FVector2D& From, const FVector2D& To, const FLinearColor& Color, float Thickness)
{
	if (Line.Type != ECanvasCommandType::Line)
	{
		return ::testing::AssertionFailure() << "not a line";
	}
	if (FVector2D::Distance(Line.Position, From) > 1e-3 || FVector2D::Distance(Line.End, To) > 1e-3)
	{
		return ::testing::AssertionFailure() << "line (" << Line.Position.X << ", " << Line.Position.Y << ") to (" << Line.End.X << ", " << Line.End.Y
											 << ") expected (" << From.X << ", " << From.Y << ") to (" << To.X << ", " << To.Y << ")";
	}
	if (!Line.Color.Equals(Color, 1e-5f) || std::abs(Line.Thickness - Thickness) > 1e-4f)
	{
		return ::testing::AssertionFailure() << "line colour " << Line.Color << ", " << Line.Thickness << " thick";
	}
	return ::testing::AssertionSuccess();
}

// The game headless on the first level, during play.
class FHUDControlsTest : public ::testing::Test
{
protected:
	void Start(FIntPoint ViewSize, bool bTouchUI)
	{
		FHUDGameOptions Options;
		Options.ViewportSize = ViewSize;
		Options.bTouchUI = bTouchUI;
		Size = ViewSize;
		Game = std::make_unique<FHUDGame>(Options);
		ASSERT_TRUE(Game->IsRunning());
		ASSERT_EQ(Game->Controller->GetScreen(), EEchoScreen::None);
	}
	void TearDown() override { Game.reset(); }

	const TArray<FCanvasDrawCommand>& Record() { return Game->Record(Size).GetCommands(); }
	// Points the camera along a yaw at a pitch and lets the camera manager take it.
	void SetCameraRotation(float Pitch, float Yaw)
	{
		AEchoIsoCamera* Camera = Game->Camera();
		ASSERT_NE(Camera, nullptr);
		Camera->Pitch = Pitch;
		Camera->Yaw = Yaw;
		Camera->UpdateView(true);
		Game->Frames(1);
		const FRotator Rotation = Game->Controller->PlayerCameraManager->GetCameraRotation();
		ASSERT_NEAR(Rotation.Pitch, Pitch, 1e-3);
		ASSERT_NEAR(FRotator::NormalizeAxis(Rotation.Yaw - Yaw), 0.0, 1e-3);
	}
	// A finger held through the player's input (the platform layer's own part is tested with the
	// pointer input).
	void Finger(int32 Index, bool bDown, const FVector2D& At)
	{
		Game->Input->InputTouch(Index, bDown, At);
		Game->Frames(1);
	}

	std::unique_ptr<FHUDGame> Game;
	FIntPoint Size;
};

TEST_F(FHUDControlsTest, CompassArrowsAndLabelsTurnWithTheCamera)
{
	Start(FIntPoint(1920, 1080), false);
	const FVector2D C(1920 - 166, 120);
	const double R = 62;
	// H: the label centred on its point (C), starting there (S) or ending there (E); V: centred
	// (C), its top there (T) or its bottom there (B).
	struct FArrow
	{
		const char* Label;
		FVector2D Dir;
		char H;
		char V;
	};
	struct FCase
	{
		float Yaw;
		FArrow Arrows[4];
	};
	const FCase Cases[] = {
		// Looking along -Y, as the game starts: each arrow points its own way.
		{-90.f, {{"Up", {0, -1}, 'C', 'B'}, {"Right", {1, 0}, 'S', 'C'}, {"Down", {0, 1}, 'C', 'T'}, {"Left", {-1, 0}, 'E', 'C'}}},
		// Turned by 90 degrees (looking along +X): each takes its neighbour's place.
		{0.f, {{"Up", {-1, 0}, 'E', 'C'}, {"Right", {0, -1}, 'C', 'B'}, {"Down", {1, 0}, 'S', 'C'}, {"Left", {0, 1}, 'C', 'T'}}},
		{180.f, {{"Up", {1, 0}, 'S', 'C'}, {"Right", {0, 1}, 'C', 'T'}, {"Down", {-1, 0}, 'E', 'C'}, {"Left", {0, -1}, 'C', 'B'}}},
	};
	const FLinearColor Soft = Hex(TEXT("7fe3ff"), 0.25f);
	const FLinearColor White = Hex(TEXT("eef6ff"), 1.f);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE("yaw " + std::to_string(Case.Yaw));
		SetCameraRotation(-30.f, Case.Yaw);
		const TArray<FCanvasDrawCommand>& Commands = Record();
		const int32 First = Commands.Num() - CompassCalls;
		ASSERT_TRUE(IsGlowCircle(Commands, First, C, 1.2 * R, Hex(TEXT("0d1526"), 0.5f), Hex(TEXT("7fe3ff"), 0.45f), 1.f));

		// The cross through the centre along the Up and the Right arrows.
		const FVector2D UpDir = Case.Arrows[0].Dir;
		const FVector2D RightDir = Case.Arrows[1].Dir;
		EXPECT_TRUE(IsLine(Commands[First + GlowCalls], C - UpDir * (0.75 * R), C + UpDir * (0.75 * R), Soft, 1.5f));
		EXPECT_TRUE(IsLine(Commands[First + GlowCalls + 1], C - RightDir * (0.75 * R), C + RightDir * (0.75 * R), Soft, 1.5f));

		for (int32 Index = 0; Index < 4; ++Index)
		{
			const FArrow& Arrow = Case.Arrows[Index];
			SCOPED_TRACE(Arrow.Label);
			const int32 At = First + GlowCalls + 2 + 7 * Index;
			const FVector2D Tail = C + Arrow.Dir * (0.25 * R);
			const FVector2D Tip = C + Arrow.Dir * R;
			// A soft glow arrow under the white one; each head reaches back 5 thicknesses along
			// the shaft and 3 to the side.
			const FVector2D Back = -Arrow.Dir;
			const FVector2D Side(-Arrow.Dir.Y, Arrow.Dir.X);
			EXPECT_TRUE(IsLine(Commands[At], Tail, Tip, Soft, 6.f));
			EXPECT_TRUE(IsLine(Commands[At + 1], Tip, Tip + Back * 30.0 + Side * 18.0, Soft, 6.f));
			EXPECT_TRUE(IsLine(Commands[At + 2], Tip, Tip + Back * 30.0 - Side * 18.0, Soft, 6.f));
			EXPECT_TRUE(IsLine(Commands[At + 3], Tail, Tip, White, 2.5f));
			EXPECT_TRUE(IsLine(Commands[At + 4], Tip, Tip + Back * 12.5 + Side * 7.5, White, 2.5f));
			EXPECT_TRUE(IsLine(Commands[At + 5], Tip, Tip + Back * 12.5 - Side * 7.5, White, 2.5f));

			const FCanvasDrawCommand& Label = Commands[At + 6];
			ASSERT_EQ(Label.Type, ECanvasCommandType::Text);
			EXPECT_EQ(Label.Text, FString(Arrow.Label));
			EXPECT_EQ(Label.Font, UEngine::GetSmallFont());
			EXPECT_FLOAT_EQ(Label.Scale, 1.f);
			EXPECT_TRUE(ColorIs(Label.Color, Hex(TEXT("8ea6c4"), 1.f)));
			// Its point lies 10 beyond the tip.
			const FVector2D P = C + Arrow.Dir * (R + 10.0);
			const double W = Label.Size.X;
			const double H = Label.Size.Y;
			const double X = Arrow.H == 'C' ? P.X - W / 2 : (Arrow.H == 'S' ? P.X : P.X - W);
			const double Y = Arrow.V == 'C' ? P.Y - H / 2 : (Arrow.V == 'T' ? P.Y : P.Y - H);
			EXPECT_TRUE(PointNear(Label.Position, FVector2D(X, Y)));
			// Labels stay on screen and outside the ring's glow.
			EXPECT_GE(Label.Position.X, 0.0);
			EXPECT_LE(Label.Position.X + W, 1920.0);
			EXPECT_GE(Label.Position.Y, 0.0);
		}
	}
}

TEST_F(FHUDControlsTest, TheCompassBrightensWhileAPointerDragsIt)
{
	Start(FIntPoint(1280, 720), false);
	const FVector2D C(1280 - 166, 120);
	const FLinearColor RestFill = Hex(TEXT("0d1526"), 0.5f);
	const FLinearColor RestRing = Hex(TEXT("7fe3ff"), 0.45f);
	const int32 Calls = Record().Num();
	EXPECT_TRUE(IsGlowCircle(Record(), Calls - CompassCalls, C, 74.4, RestFill, RestRing, 1.f));

	// Held on the ring itself (within 1.35 r of the centre), not moved yet: already dragging.
	Finger(0, true, C + FVector2D(80, 0));
	ASSERT_TRUE(Game->Controller->IsDraggingCompass());
	EXPECT_TRUE(IsGlowCircle(Record(), Calls - CompassCalls, C, 74.4, Hex(TEXT("0d1526"), 0.75f), Hex(TEXT("7fe3ff"), 0.9f), 1.f));
	Finger(0, true, C + FVector2D(120, 40));
	EXPECT_TRUE(IsGlowCircle(Record(), Calls - CompassCalls, C, 74.4, Hex(TEXT("0d1526"), 0.75f), Hex(TEXT("7fe3ff"), 0.9f), 1.f));
	Finger(0, false, C + FVector2D(120, 40));
	EXPECT_FALSE(Game->Controller->IsDraggingCompass());
	EXPECT_TRUE(IsGlowCircle(Record(), Calls - CompassCalls, C, 74.4, RestFill, RestRing, 1.f));

	// A pointer that began elsewhere and crosses the compass drags nothing.
	Finger(1, true, FVector2D(640, 360));
	Finger(1, true, C);
	EXPECT_FALSE(Game->Controller->IsDraggingCompass());
	EXPECT_TRUE(IsGlowCircle(Record(), Calls - CompassCalls, C, 74.4, RestFill, RestRing, 1.f));
	Finger(1, false, C);
}

TEST_F(FHUDControlsTest, TouchControlsAtRestAndHeldAt1080)
{
	Start(FIntPoint(1920, 1080), true);
	const FLinearColor BaseFill = Hex(TEXT("0d1526"), 0.5f);
	const FLinearColor Idle = Hex(TEXT("7fe3ff"), 0.45f);
	const FLinearColor Active = Hex(TEXT("7fe3ff"), 1.f);
	const FVector2D Rest(204, 1080 - 184);
	const FVector2D WaitAt(204, 1080 - 396);
	const FVector2D RewindAt(332, 1080 - 396);

	struct FState
	{
		const char* Name;
		FVector2D Base;
		FLinearColor BaseRing;
		FVector2D Knob;
		float KnobFillAlpha;
		FLinearColor KnobRing;
		bool bWait;
	};
	auto Check = [&](const FState& State)
	{
		SCOPED_TRACE(State.Name);
		const TArray<FCanvasDrawCommand>& Commands = Record();
		const int32 First = Commands.Num() - CompassCalls - TouchCalls;
		// Joystick radius 120 with its knob of 0.42 x 120 = 50.4, buttons of 52.
		EXPECT_TRUE(IsGlowCircle(Commands, First, State.Base, 120, BaseFill, State.BaseRing, 1.f)) << "joystick base";
		EXPECT_TRUE(IsGlowCircle(Commands, First + GlowCalls, State.Knob, 50.4, Hex(TEXT("1c3352"), State.KnobFillAlpha), State.KnobRing, 1.f)) << "knob";
		EXPECT_TRUE(IsGlowCircle(Commands, First + 2 * GlowCalls, RewindAt, 52, BaseFill, Idle, 1.f)) << "Rewind";
		const FLinearColor WaitFill = State.bWait ? Hex(TEXT("7fe3ff"), 0.35f) : BaseFill;
		EXPECT_TRUE(IsGlowCircle(Commands, First + 3 * GlowCalls + 1, WaitAt, 52, WaitFill, State.bWait ? Active : Idle, 1.f)) << "Wait";
		// The labels are centred on their buttons, in the medium font.
		for (const auto& [Index, Label, Centre] : {std::tuple{First + 3 * GlowCalls, "Rewind", RewindAt}, std::tuple{First + 4 * GlowCalls + 1, "Wait", WaitAt}})
		{
			const FCanvasDrawCommand& Text = Commands[Index];
			ASSERT_EQ(Text.Type, ECanvasCommandType::Text) << Label;
			EXPECT_EQ(Text.Text, FString(Label));
			EXPECT_EQ(Text.Font, UEngine::GetMediumFont());
			EXPECT_TRUE(ColorIs(Text.Color, Hex(TEXT("eef6ff"), 1.f)));
			EXPECT_TRUE(PointNear(Text.Position + Text.Size * 0.5, Centre)) << Label;
			EXPECT_LT(Text.Size.X, 2 * 52.0) << Label << " fits its button";
		}
	};
	Check({"at rest", Rest, Idle, Rest, 0.75f, Idle, false});

	// The base follows the point where the finger came down (within 1.5 x 120 of the rest centre).
	const FVector2D Down(280, 1080 - 250);
	Finger(0, true, Down);
	Check({"held where it came down", Down, Hex(TEXT("7fe3ff"), 0.8f), Down, 0.95f, Active, false});
	Finger(0, true, Down + FVector2D(30, -40));
	Check({"knob moved within the radius", Down, Hex(TEXT("7fe3ff"), 0.8f), Down + FVector2D(30, -40), 0.95f, Active, false});
	// Dragged 300 to the right: the knob stops at the radius.
	Finger(0, true, Down + FVector2D(300, 0));
	Check({"knob at the radius", Down, Hex(TEXT("7fe3ff"), 0.8f), Down + FVector2D(120, 0), 0.95f, Active, false});
	Finger(0, true, Down + FVector2D(-300, -400));
	Check({"knob at the radius on a slant", Down, Hex(TEXT("7fe3ff"), 0.8f), Down + FVector2D(-72, -96), 0.95f, Active, false});
	Finger(0, false, Down + FVector2D(-300, -400));
	Check({"released", Rest, Idle, Rest, 0.75f, Idle, false});

	Finger(1, true, WaitAt + FVector2D(10, 10));
	Check({"Wait held", Rest, Idle, Rest, 0.75f, Idle, true});
	Finger(1, false, WaitAt + FVector2D(10, 10));
	Check({"Wait let go", Rest, Idle, Rest, 0.75f, Idle, false});
}

TEST_F(FHUDControlsTest, RewindButtonLightsWhileHeld)
{
	Start(FIntPoint(1280, 720), true);
	const FVector2D RewindAt(332, 720 - 396);
	Finger(2, true, RewindAt);
	const TArray<FCanvasDrawCommand>& Commands = Record();
	const int32 First = Commands.Num() - CompassCalls - TouchCalls;
	EXPECT_TRUE(IsGlowCircle(Commands, First + 2 * GlowCalls, RewindAt, 52, Hex(TEXT("7fe3ff"), 0.35f), Hex(TEXT("7fe3ff"), 1.f), 1.f));
	EXPECT_TRUE(IsGlowCircle(Commands, First + 3 * GlowCalls + 1, FVector2D(204, 720 - 396), 52, Hex(TEXT("0d1526"), 0.5f), Hex(TEXT("7fe3ff"), 0.45f), 1.f))
		<< "Wait stays at rest";
	Finger(2, false, RewindAt);
}

TEST_F(FHUDControlsTest, WithoutTouchControlsOnlyTheCompassIsDrawn)
{
	for (const bool bTouchUI : {false, true})
	{
		SCOPED_TRACE(bTouchUI ? "echo.TouchUI 1" : "echo.TouchUI 0");
		Start(FIntPoint(1280, 720), bTouchUI);
		const TArray<FCanvasDrawCommand>& Commands = Record();
		int32 Circles = 0;
		for (const FCanvasDrawCommand& Command : Commands)
		{
			Circles += Command.Type == ECanvasCommandType::NGon ? 1 : 0;
		}
		EXPECT_EQ(Circles, bTouchUI ? 5 : 1);
		EXPECT_TRUE(IsGlowCircle(Commands, Commands.Num() - CompassCalls, FVector2D(1280 - 166, 120), 74.4, Hex(TEXT("0d1526"), 0.5f),
			Hex(TEXT("7fe3ff"), 0.45f), 1.f))
			<< "the compass comes last";
		// The switch is read every frame.
		FTouchUIScope::Set(!bTouchUI);
		int32 After = 0;
		for (const FCanvasDrawCommand& Command : Record())
		{
			After += Command.Type == ECanvasCommandType::NGon ? 1 : 0;
		}
		EXPECT_EQ(After, bTouchUI ? 1 : 5);
		Game.reset();
	}
}

TEST_F(FHUDControlsTest, SizesAt2160LinesDouble)
{
	Start(FIntPoint(3840, 2160), true);
	const TArray<FCanvasDrawCommand>& Commands = Record();
	const int32 First = Commands.Num() - CompassCalls - TouchCalls;
	const FLinearColor BaseFill = Hex(TEXT("0d1526"), 0.5f);
	const FLinearColor Idle = Hex(TEXT("7fe3ff"), 0.45f);
	EXPECT_TRUE(IsGlowCircle(Commands, First, FVector2D(408, 2160 - 368), 240, BaseFill, Idle, 2.f));
	EXPECT_TRUE(IsGlowCircle(Commands, First + 3 * GlowCalls + 1, FVector2D(408, 2160 - 792), 104, BaseFill, Idle, 2.f));
	EXPECT_TRUE(IsGlowCircle(Commands, Commands.Num() - CompassCalls, FVector2D(3840 - 332, 240), 148.8, BaseFill, Idle, 2.f));
	EXPECT_FLOAT_EQ(Commands.Last().Scale, 2.f) << "the labels scale too";
}
} // namespace

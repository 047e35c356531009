// The HUD's circular controls: the view compass and the touch joystick and buttons.
#include "EchoHUD.h"

#include "EchoFigure.h"
#include "EchoPlayerController.h"
#include "EchoTouchLayout.h"

#include "Engine/Canvas.h"
#include "Engine/GameEngine.h"

#include <cmath>

namespace
{
// Used for both the filled disc and its outline; each side spans 7.5 degrees.
constexpr int32 CircleSides = 48;

FLinearColor Hex(const TCHAR* Text, float Alpha)
{
	FLinearColor Color = HexToLinearColor(Text);
	Color.A = Alpha;
	return Color;
}

// Corner 0 lies to the right of the centre. Since screen Y grows downward, the corners run
// clockwise: corner 12 is at 90 degrees, straight below.
FVector2D CircleCorner(const FVector2D& Center, float Radius, int32 Corner)
{
	const double Angle = Corner * 2.0 * UE_DOUBLE_PI / CircleSides;
	return FVector2D(Center.X + Radius * std::cos(Angle), Center.Y + Radius * std::sin(Angle));
}
} // namespace

void AEchoHUD::DrawArrow(float X0, float Y0, float X1, float Y1, const FLinearColor& Color, float Thickness)
{
	DrawLine(X0, Y0, X1, Y1, Color, Thickness);
	const FVector2D Delta(X1 - X0, Y1 - Y0);
	// A line without length gets a zero direction instead of a division by zero; both barbs then
	// shrink to the tip.
	const FVector2D N = Delta.SizeSquared() > 1e-8 ? Delta / Delta.Size() : FVector2D(0.0, 0.0);
	// Each barb goes back H along the line and 0.6 H to one side, so the head grows with the
	// thickness: 2.5 gives 12.5 back and 7.5 sideways.
	const double H = 5.0 * Thickness;
	DrawLine(X1, Y1, static_cast<float>(X1 - H * N.X - 0.6 * H * N.Y), static_cast<float>(Y1 - H * N.Y + 0.6 * H * N.X), Color, Thickness);
	DrawLine(X1, Y1, static_cast<float>(X1 - H * N.X + 0.6 * H * N.Y), static_cast<float>(Y1 - H * N.Y - 0.6 * H * N.X), Color, Thickness);
}

void AEchoHUD::DrawCircleOutline(const FVector2D& Center, float Radius, const FLinearColor& Color, float Thickness)
{
	for (int32 Corner = 0; Corner < CircleSides; ++Corner)
	{
		const FVector2D A = CircleCorner(Center, Radius, Corner);
		// The modulo joins the last corner to the first and closes the circle.
		const FVector2D B = CircleCorner(Center, Radius, (Corner + 1) % CircleSides);
		DrawLine(static_cast<float>(A.X), static_cast<float>(A.Y), static_cast<float>(B.X), static_cast<float>(B.Y), Color, Thickness);
	}
}

void AEchoHUD::DrawCircle(const FVector2D& Center, float Radius, const FLinearColor& Fill, const FLinearColor& Outline, float Thickness)
{
	if (Canvas)
	{
		FCanvasNGonItem Disc(Center, FVector2D(Radius, Radius), CircleSides, Fill);
		Disc.BlendMode = SE_BLEND_Translucent;
		Canvas->DrawItem(Disc);
	}
	DrawCircleOutline(Center, Radius, Outline, Thickness);
}

void AEchoHUD::DrawGlowCircle(const FVector2D& Center, float Radius, const FLinearColor& Fill, const FLinearColor& Ring, float S)
{
	for (int32 K = 1; K <= 3; ++K)
	{
		// Three faint rings build the glow, weaker further out: at S 1 they lie 9, 6 and 3 beyond
		// the radius with 12, 24 and 36 % of the ring's alpha.
		FLinearColor Faint = Ring;
		Faint.A *= 0.12f * K;
		DrawCircleOutline(Center, Radius + 3.f * (4 - K) * S, Faint, 2.f * S);
	}
	DrawCircle(Center, Radius, Fill, Ring, 1.5f * S);
}

void AEchoHUD::DrawCompass(float CX, float CY, float R, float S)
{
	const AEchoPlayerController* Controller = GetEchoController();
	const bool bDragging = Controller && Controller->IsDraggingCompass();
	const FVector2D C(CX, CY);
	DrawGlowCircle(C, 1.2f * R, Hex(TEXT("0d1526"), bDragging ? 0.75f : 0.5f), Hex(TEXT("7fe3ff"), bDragging ? 0.9f : 0.45f), S);

	// Used when there is no camera manager to ask, so the compass still has a direction to show.
	FRotator Rotation(-30.0, -90.0, 0.0);
	if (const APlayerController* Owner = PlayerOwner.Get(); Owner && Owner->PlayerCameraManager)
	{
		Rotation = Owner->PlayerCameraManager->GetCameraRotation();
	}
	// The directions come from the live camera rotation, so the cross and arrows turn with the
	// view. Two of them suffice for the cross, as each bar is drawn both ways from the centre.
	const FVector2D ScreenUp = AEchoPlayerController::ScreenDirForAction(Rotation, EEchoAction::Up);
	const FVector2D ScreenRight = AEchoPlayerController::ScreenDirForAction(Rotation, EEchoAction::Right);
	const FLinearColor Soft = Hex(TEXT("7fe3ff"), 0.25f);
	const FVector2D UpReach = ScreenUp * (0.75 * R);
	const FVector2D RightReach = ScreenRight * (0.75 * R);
	DrawLine(static_cast<float>(C.X - UpReach.X), static_cast<float>(C.Y - UpReach.Y), static_cast<float>(C.X + UpReach.X),
		static_cast<float>(C.Y + UpReach.Y), Soft, 1.5f * S);
	DrawLine(static_cast<float>(C.X - RightReach.X), static_cast<float>(C.Y - RightReach.Y), static_cast<float>(C.X + RightReach.X),
		static_cast<float>(C.Y + RightReach.Y), Soft, 1.5f * S);

	struct FDirection
	{
		EEchoAction Action;
		const TCHAR* Label;
	};
	const FDirection Directions[] = {
		{EEchoAction::Up, TEXT("Up")}, {EEchoAction::Right, TEXT("Right")}, {EEchoAction::Down, TEXT("Down")}, {EEchoAction::Left, TEXT("Left")}};
	for (const FDirection& Direction : Directions)
	{
		const FVector2D V = AEchoPlayerController::ScreenDirForAction(Rotation, Direction.Action);
		const FVector2D Tail = C + V * (0.25 * R);
		const FVector2D Tip = C + V * static_cast<double>(R);
		// The thick soft arrow goes first and the thin bright one over it, which leaves a glow
		// around the edge.
		DrawArrow(static_cast<float>(Tail.X), static_cast<float>(Tail.Y), static_cast<float>(Tip.X), static_cast<float>(Tip.Y), Soft, 6.f * S);
		DrawArrow(static_cast<float>(Tail.X), static_cast<float>(Tail.Y), static_cast<float>(Tip.X), static_cast<float>(Tip.Y),
			Hex(TEXT("eef6ff"), 1.f), 2.5f * S);

		float W = 0.f;
		float H = 0.f;
		GetTextSize(Direction.Label, W, H, UEngine::GetSmallFont(), S);
		// The label's reference point lies 10 S beyond the tip. On an axis where the direction is
		// below 0.35 the label is centred on it; otherwise the label extends outward, away from
		// the arrow. For V = (0, -1) it is centred in X and its bottom edge sits on the point.
		const FVector2D P = C + V * static_cast<double>(R + 10.f * S);
		const double X = std::fabs(V.X) < 0.35 ? P.X - W / 2.0 : (V.X > 0.0 ? P.X : P.X - W);
		const double Y = std::fabs(V.Y) < 0.35 ? P.Y - H / 2.0 : (V.Y > 0.0 ? P.Y : P.Y - H);
		DrawText(Direction.Label, Hex(TEXT("8ea6c4"), 1.f), static_cast<float>(X), static_cast<float>(Y), UEngine::GetSmallFont(), S);
	}
}

void AEchoHUD::DrawTouchButtons(float S)
{
	if (!Canvas)
	{
		return;
	}
	const FEchoTouchLayout Layout = ComputeTouchLayout(Canvas->ClipX, Canvas->ClipY);
	const AEchoPlayerController* Controller = GetEchoController();
	const FLinearColor BaseFill = Hex(TEXT("0d1526"), 0.5f);
	const FLinearColor IdleRing = Hex(TEXT("7fe3ff"), 0.45f);
	const FLinearColor ActiveRing = Hex(TEXT("7fe3ff"), 1.f);

	const bool bJoystick = Controller && Controller->bJoystickActive;
	// While in use the stick is drawn at the controller's origin; otherwise it rests at its place
	// in the layout.
	const FVector2D Base = bJoystick ? Controller->JoystickOrigin : Layout.JoystickCenter;
	DrawGlowCircle(Base, Layout.JoystickRadius, BaseFill, bJoystick ? Hex(TEXT("7fe3ff"), 0.8f) : IdleRing, S);
	// The vector is added without checking bJoystickActive, so the controller has to zero it on
	// release for the knob to return to the middle.
	const FVector2D Knob = Controller ? Base + Controller->JoystickVector : Base;
	DrawGlowCircle(Knob, 0.42f * Layout.JoystickRadius, Hex(TEXT("1c3352"), bJoystick ? 0.95f : 0.75f), bJoystick ? ActiveRing : IdleRing, S);

	// Captures by reference, so it may only be called within this function, while S, the fills and
	// the rings still exist.
	auto DrawButton = [&](const FVector2D& Center, float Radius, bool bPressed, const TCHAR* Label)
	{
		DrawGlowCircle(Center, Radius, bPressed ? Hex(TEXT("7fe3ff"), 0.35f) : BaseFill, bPressed ? ActiveRing : IdleRing, S);
		float W = 0.f;
		float H = 0.f;
		GetTextSize(Label, W, H, UEngine::GetMediumFont(), S);
		DrawText(Label, Hex(TEXT("eef6ff"), 1.f), static_cast<float>(Center.X - W / 2.0), static_cast<float>(Center.Y - H / 2.0),
			UEngine::GetMediumFont(), S);
	};
	DrawButton(Layout.RewindCenter, Layout.RewindRadius, Controller && Controller->bRewindPressed, TEXT("Rewind"));
	DrawButton(Layout.WaitCenter, Layout.WaitRadius, Controller && Controller->bWaitPressed, TEXT("Wait"));
}

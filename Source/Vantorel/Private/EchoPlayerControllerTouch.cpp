// Fingers and the mouse: the compass, the touch joystick and buttons, pinch zoom and the
// right-drag orbit.
#include "EchoPlayerController.h"

#include "EchoHUD.h"
#include "EchoIsoCamera.h"

#include "Math/RotationMatrix.h"

namespace
{
constexpr int32 NumFingers = 5;
// Fingers use slots 0 to 4 of Touches and the mouse slot 5, so the array needs at least six
// entries.
constexpr int32 MouseSlot = 5;
const EEchoAction ArrowActions[] = {EEchoAction::Up, EEchoAction::Right, EEchoAction::Down, EEchoAction::Left};

// Two unset directions count as equal, so a joystick resting in its dead zone is not taken for a
// change.
bool SameDirection(const TOptional<EEchoAction>& A, const TOptional<EEchoAction>& B)
{
	return A.IsSet() == B.IsSet() && (!A.IsSet() || A.GetValue() == B.GetValue());
}

FVector2D SafeNormal(const FVector2D& V)
{
	return V.SizeSquared() > 1e-8 ? V / V.Size() : FVector2D(0.0, 0.0);
}

FRotator GetViewRotation(const APlayerController& Controller)
{
	return Controller.PlayerCameraManager ? Controller.PlayerCameraManager->GetCameraRotation() : FRotator(-45.0, -90.0, 0.0);
}

AEchoIsoCamera* GetIsoCamera(const APlayerController& Controller)
{
	return Cast<AEchoIsoCamera>(Controller.GetViewTarget());
}

// Viewport pixels to the HUD's view pixels.
FVector2D ToViewPixels(const APlayerController& Controller, const FVector2D& Position)
{
	FVector2D Origin;
	FVector2D Size;
	if (const AEchoHUD* HUD = Cast<AEchoHUD>(Controller.GetHUD()); HUD && HUD->GetViewRect(Origin, Size))
	{
		// Touch positions are compared with a layout that GetTouchLayout sizes from this same
		// rectangle, so its corner has to be the origin here too.
		return Position - Origin;
	}
	return Position;
}
} // namespace

FVector AEchoPlayerController::ActionVector(EEchoAction Action)
{
	switch (Action)
	{
	case EEchoAction::Up:
		return FVector(0.0, -1.0, 0.0);
	case EEchoAction::Down:
		return FVector(0.0, 1.0, 0.0);
	case EEchoAction::Left:
		return FVector(-1.0, 0.0, 0.0);
	case EEchoAction::Right:
		return FVector(1.0, 0.0, 0.0);
	case EEchoAction::Wait:
	default:
		return FVector(0.0, 0.0, 0.0);
	}
}

FVector2D AEchoPlayerController::ScreenDirForAction(const FRotator& ViewRotation, EEchoAction Action)
{
	const FRotationMatrix Matrix(ViewRotation);
	const FVector Right = Matrix.GetScaledAxis(EAxis::Y).GetSafeNormal();
	const FVector Up = Matrix.GetScaledAxis(EAxis::Z).GetSafeNormal();
	const FVector D = ActionVector(Action);
	// Projects the world step onto the camera's right and up axes, then negates the second part
	// because screen Y grows downward. With pitch -45 and yaw -90, Up is (0, -1, 0) in the world,
	// projects to (0, -0.71) and comes out as (0, -1), straight up the screen.
	return SafeNormal(FVector2D(FVector::DotProduct(D, Right), -FVector::DotProduct(D, Up)));
}

TOptional<EEchoAction> AEchoPlayerController::BestDirForVector(const FVector2D& V, float Radius, const FRotator& ViewRotation, float MinFraction)
{
	if (!(Radius > 0.f) || V.Size() < Radius * MinFraction)
	{
		return TOptional<EEchoAction>();
	}
	const FVector2D N = SafeNormal(V);
	// Lies below the dot product of two unit vectors, which is at least -1, so the first candidate
	// replaces it.
	float Best = -2.f;
	EEchoAction BestMove = EEchoAction::Up;
	// Ties go to the earlier of Up, Right, Down, Left.
	for (const EEchoAction Candidate : ArrowActions)
	{
		const float D = static_cast<float>(FVector2D::DotProduct(N, ScreenDirForAction(ViewRotation, Candidate)));
		if (D > Best)
		{
			Best = D;
			BestMove = Candidate;
		}
	}
	return BestMove;
}

// Picks the held direction with hysteresis. A fresh direction needs StartFraction, while a held
// one lasts down to ReleaseFraction. With the 0.55 and 0.3 that TouchMove passes and a radius of
// 100, a step starts at 55 pixels and ends below 30, so a thumb trembling near one limit does not
// fire repeated steps.
TOptional<EEchoAction> AEchoPlayerController::UpdateJoystickDir(const FVector2D& V, float Radius, const FRotator& ViewRotation,
	TOptional<EEchoAction> Current, float StartFraction, float ReleaseFraction, float SwitchMargin)
{
	if (!(Radius > 0.f))
	{
		return TOptional<EEchoAction>();
	}
	const double Deflection = V.Size() / Radius;
	if (!Current.IsSet())
	{
		return Deflection >= StartFraction ? BestDirForVector(V, Radius, ViewRotation, StartFraction) : TOptional<EEchoAction>();
	}
	if (Deflection < ReleaseFraction)
	{
		return TOptional<EEchoAction>();
	}
	const TOptional<EEchoAction> Candidate = BestDirForVector(V, Radius, ViewRotation, 0.f);
	if (!Candidate.IsSet() || Candidate.GetValue() == Current.GetValue())
	{
		return Current;
	}
	const FVector2D N = SafeNormal(V);
	const double ToCandidate = FVector2D::DotProduct(N, ScreenDirForAction(ViewRotation, Candidate.GetValue()));
	const double ToCurrent = FVector2D::DotProduct(N, ScreenDirForAction(ViewRotation, Current.GetValue()));
	// Near a diagonal the held direction wins. With Up held, Right at a right angle to it on
	// screen and a margin of 0.3, the stick has to swing about 57 degrees away from Up, not 45,
	// before Right takes over.
	return ToCandidate > ToCurrent + SwitchMargin ? Candidate : Current;
}

FEchoTouchLayout AEchoPlayerController::GetTouchLayout() const
{
	FVector2D Origin;
	FVector2D Size;
	if (const AEchoHUD* HUD = Cast<AEchoHUD>(GetHUD()); HUD && HUD->GetViewRect(Origin, Size))
	{
		return ComputeTouchLayout(static_cast<float>(Size.X), static_cast<float>(Size.Y));
	}
	int32 SizeX = 0;
	int32 SizeY = 0;
	GetViewportSize(SizeX, SizeY);
	return ComputeTouchLayout(static_cast<float>(SizeX), static_cast<float>(SizeY));
}

bool AEchoPlayerController::IsDraggingCompass() const
{
	for (const FEchoTouch& Touch : Touches)
	{
		if (Touch.bActive && Touch.Kind == EEchoTouchKind::Compass)
		{
			return true;
		}
	}
	return false;
}

void AEchoPlayerController::PlayerTick(float DeltaTime)
{
	Super::PlayerTick(DeltaTime);
	ProcessTouches(DeltaTime);

	// Right-drag orbits the view during play.
	AEchoIsoCamera* Camera = GetIsoCamera(*this);
	if (!Camera)
	{
		return;
	}
	if (IsInputKeyDown(EKeys::RightMouseButton) && Screen == EEchoScreen::None)
	{
		float MouseX = 0.f;
		float MouseY = 0.f;
		if (!GetMousePosition(MouseX, MouseY))
		{
			return;
		}
		const FVector2D Position(MouseX, MouseY);
		if (!bRightDragging)
		{
			bRightDragging = true;
			// The first frame records the mouse position and nothing more. Orbiting already here
			// would use a stale LastMousePos and make the view jump.
			LastMousePos = Position;
			Camera->BeginDrag();
		}
		else
		{
			Camera->OrbitBy(Position - LastMousePos);
			LastMousePos = Position;
		}
	}
	else if (bRightDragging)
	{
		bRightDragging = false;
		Camera->EndDrag();
	}
}

void AEchoPlayerController::ProcessTouches(float DeltaTime)
{
	// Off the play screen every pointer ends at once.
	if (Screen != EEchoScreen::None)
	{
		for (FEchoTouch& Touch : Touches)
		{
			if (Touch.bActive)
			{
				TouchEnd(Touch, Touch.Last);
			}
		}
		UpdatePinch();
		return;
	}
	// Turns polled state into begin, move and end calls. A pointer that is held still causes no
	// call, and a release is reported at the last held position.
	auto Update = [this](FEchoTouch& Touch, bool bPressed, const FVector2D& Position)
	{
		if (bPressed)
		{
			if (!Touch.bActive)
			{
				TouchBegin(Touch, Position);
			}
			else if (Touch.Last.X != Position.X || Touch.Last.Y != Position.Y)
			{
				TouchMove(Touch, Position);
			}
		}
		else if (Touch.bActive)
		{
			TouchEnd(Touch, Touch.Last);
		}
	};
	for (int32 Finger = 0; Finger < NumFingers; ++Finger)
	{
		float X = 0.f;
		float Y = 0.f;
		bool bPressed = false;
		GetInputTouchState(static_cast<ETouchIndex::Type>(Finger), X, Y, bPressed);
		Update(Touches[Finger], bPressed, ToViewPixels(*this, FVector2D(X, Y)));
	}
	// The left mouse button is a sixth pointer.
	float MouseX = 0.f;
	float MouseY = 0.f;
	const bool bHasMouse = GetMousePosition(MouseX, MouseY);
	const bool bMouse = bHasMouse && IsInputKeyDown(EKeys::LeftMouseButton);
	FEchoTouch& MouseTouch = Touches[MouseSlot];
	if (bHasMouse && !bMouse && !MouseTouch.bActive && WasInputKeyJustPressed(EKeys::LeftMouseButton))
	{
		// A click that went down and up between two frames is still a click.
		const FVector2D Position = ToViewPixels(*this, FVector2D(MouseX, MouseY));
		TouchBegin(MouseTouch, Position);
		TouchEnd(MouseTouch, Position);
	}
	else
	{
		Update(MouseTouch, bMouse, bMouse ? ToViewPixels(*this, FVector2D(MouseX, MouseY)) : MouseTouch.Last);
	}
	// Has to follow the slot updates, since it measures between the Last positions they store.
	UpdatePinch();

	// A held joystick repeats its step.
	if (bJoystickHasDir)
	{
		RepeatTimer -= DeltaTime;
		if (RepeatTimer > 0.f)
		{
			return;
		}
		// The timer is set afresh, not topped up, so a long frame yields one step and no burst of
		// missed ones.
		RepeatTimer = 0.3f;
		RequestMove(JoystickDir);
	}
}

void AEchoPlayerController::TouchBegin(FEchoTouch& Touch, const FVector2D& Position)
{
	// Clears Kind and bMoved of the previous press. A pointer that hits no control keeps Kind
	// None, which makes a finger available to UpdatePinch.
	Touch = FEchoTouch();
	Touch.bActive = true;
	Touch.Start = Position;
	Touch.Last = Position;
	if (Screen != EEchoScreen::None)
	{
		return;
	}
	const FEchoTouchLayout Layout = GetTouchLayout();
	auto Within = [&Position](const FVector2D& Center, float Radius) { return FVector2D::Distance(Position, Center) <= Radius; };
	// Hit circles are larger than the controls' radii: a compass radius of 40 answers up to 54
	// pixels from its center. Where circles overlap, the earlier test wins.
	if (Within(Layout.CompassCenter, 1.35f * Layout.CompassRadius))
	{
		Touch.Kind = EEchoTouchKind::Compass;
		return;
	}
	if (!UseTouchUI())
	{
		return;
	}
	// The buttons act as they are pressed and do not repeat.
	if (Within(Layout.WaitCenter, 1.15f * Layout.WaitRadius))
	{
		Touch.Kind = EEchoTouchKind::Wait;
		bWaitPressed = true;
		RequestMove(EEchoAction::Wait);
	}
	else if (Within(Layout.RewindCenter, 1.15f * Layout.RewindRadius))
	{
		Touch.Kind = EEchoTouchKind::Rewind;
		bRewindPressed = true;
		OnRewind();
	}
	else if (Within(Layout.JoystickCenter, 1.5f * Layout.JoystickRadius))
	{
		Touch.Kind = EEchoTouchKind::Joystick;
		bJoystickActive = true;
		// Deflection is measured from where the finger lands, not from the joystick's center, so
		// pressing off center causes no step.
		JoystickOrigin = Position;
		JoystickVector = FVector2D(0.0, 0.0);
		bJoystickHasDir = false;
	}
}

void AEchoPlayerController::TouchMove(FEchoTouch& Touch, const FVector2D& Position)
{
	const FEchoTouchLayout Layout = GetTouchLayout();
	if (Touch.Kind == EEchoTouchKind::Compass)
	{
		AEchoIsoCamera* Camera = GetIsoCamera(*this);
		// Movement within this distance of the start still counts as a tap. Once past it the touch
		// stays a drag, even if the finger comes back.
		if (!Touch.bMoved && FVector2D::Distance(Position, Touch.Start) > 12.f * Layout.Scale)
		{
			Touch.bMoved = true;
			if (Camera)
			{
				Camera->BeginDrag();
			}
		}
		if (Touch.bMoved && Camera)
		{
			Camera->OrbitBy(Position - Touch.Last);
		}
	}
	else if (Touch.Kind == EEchoTouchKind::Joystick)
	{
		const float Radius = Layout.JoystickRadius;
		FVector2D V = Position - JoystickOrigin;
		if (Radius < 0.0001f)
		{
			V = FVector2D(0.0, 0.0);
		}
		else if (V.Size() > Radius)
		{
			V = V / V.Size() * static_cast<double>(Radius);
		}
		JoystickVector = V;
		const TOptional<EEchoAction> Current = bJoystickHasDir ? TOptional<EEchoAction>(JoystickDir) : TOptional<EEchoAction>();
		const TOptional<EEchoAction> New = UpdateJoystickDir(V, Radius, GetViewRotation(*this), Current, 0.55f, 0.3f, 0.3f);
		// Acts on a change of direction alone. Resetting the timer on each move would keep a
		// trembling finger from repeating its step.
		if (!SameDirection(New, Current))
		{
			// The first step at once, the first repeat half a second later.
			bJoystickHasDir = New.IsSet();
			RepeatTimer = 0.5f;
			if (New.IsSet())
			{
				JoystickDir = New.GetValue();
				RequestMove(New.GetValue());
			}
		}
	}
	Touch.Last = Position;
}

void AEchoPlayerController::TouchEnd(FEchoTouch& Touch, const FVector2D& Position)
{
	switch (Touch.Kind)
	{
	case EEchoTouchKind::Compass:
		if (AEchoIsoCamera* Camera = GetIsoCamera(*this))
		{
			if (Touch.bMoved)
			{
				Camera->EndDrag();
				break;
			}
			// A tap: an arrow's tip turns the view to face that move, the middle resets it.
			const FEchoTouchLayout Layout = GetTouchLayout();
			const float R = Layout.CompassRadius;
			const FRotator Rotation = GetViewRotation(*this);
			bool bTurned = false;
			for (const EEchoAction Action : ArrowActions)
			{
				// The tips move with the view, so they are computed from the current rotation.
				// With R at 100, a tap 70 pixels out along an arrow is 30 from its tip and turns
				// the view, one 40 out resets it, and one 80 out midway between two perpendicular
				// arrows does nothing.
				const FVector2D Tip = Layout.CompassCenter + ScreenDirForAction(Rotation, Action) * static_cast<double>(R);
				if (FVector2D::Distance(Position, Tip) < 0.45f * R)
				{
					Camera->TurnToFace(ActionVector(Action));
					bTurned = true;
					break;
				}
			}
			if (!bTurned && FVector2D::Distance(Position, Layout.CompassCenter) < 0.55f * R)
			{
				Camera->ResetView();
			}
		}
		break;
	case EEchoTouchKind::Joystick:
		// No move on release.
		JoystickVector = FVector2D(0.0, 0.0);
		bJoystickHasDir = false;
		bJoystickActive = false;
		break;
	case EEchoTouchKind::Wait:
		bWaitPressed = false;
		break;
	case EEchoTouchKind::Rewind:
		bRewindPressed = false;
		break;
	case EEchoTouchKind::None:
	default:
		break;
	}
	Touch = FEchoTouch();
}

void AEchoPlayerController::UpdatePinch()
{
	// The first two fingers on no control (never the mouse).
	int32 A = -1;
	int32 B = -1;
	for (int32 Finger = 0; Finger < NumFingers; ++Finger)
	{
		if (Touches[Finger].bActive && Touches[Finger].Kind == EEchoTouchKind::None)
		{
			if (A < 0)
			{
				A = Finger;
			}
			else if (B < 0)
			{
				B = Finger;
			}
		}
	}
	AEchoIsoCamera* Camera = GetIsoCamera(*this);
	// Runs for a missing second finger as well as for a changed pair. If finger 0 lifts while 1
	// and 2 stay down, the pair goes from 0, 1 to 1, 2, and clearing the distance keeps the zoom
	// from jumping to the new gap.
	if (B < 0 || A != PinchTouchA || B != PinchTouchB)
	{
		// A pinch ended or changed fingers.
		if (PinchDistance > 0.f && Camera)
		{
			Camera->SnapZoomIfNearOne();
		}
		PinchDistance = 0.f;
		PinchTouchA = A;
		PinchTouchB = B;
		if (B < 0)
		{
			return;
		}
	}
	const float Distance = static_cast<float>(FVector2D::Distance(Touches[A].Last, Touches[B].Last));
	// Skipping gaps below one pixel keeps a near-zero divisor out of PinchDistance. The older
	// distance stays for the next frame.
	if (Distance < 1.f)
	{
		return;
	}
	// The first frame of a pinch only records its distance.
	if (PinchDistance > 0.f && Camera)
	{
		// Zooms by the ratio between frames: 200 pixels widening to 220 gives 1.1.
		Camera->ZoomByFactor(Distance / PinchDistance);
	}
	PinchDistance = Distance;
}

// Isometric camera: framing of the board, view taking, outline post-process; orbit, turn, zoom
// and the per-frame easing.

#include "EchoIsoCamera.h"

#include "Camera/CameraComponent.h"
#include "Camera/PlayerCameraManager.h"
#include "EchoBoard.h"
#include "EchoFigure.h"
#include "EchoSubsystem.h"
#include "Engine/GameEngine.h"
#include "Engine/GameViewportClient.h"
#include "Engine/Viewport.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "Materials/MaterialInterface.h"
#include "Math/MathUtility.h"
#include "Math/RotationMatrix.h"
#include "TimerManager.h"
#include "UObject/PropertyJson.h"

#include <cmath>

IMPLEMENT_CLASS(AEchoIsoCamera)
{
	const EPropertyFlags EditAndScript = CPF_Edit | CPF_BlueprintVisible;
	Class.Property(TEXT("Pitch"), &AEchoIsoCamera::Pitch, EditAndScript)
		.Property(TEXT("Yaw"), &AEchoIsoCamera::Yaw, EditAndScript)
		.Property(TEXT("FOV"), &AEchoIsoCamera::FOV, EditAndScript)
		.Property(TEXT("Margin"), &AEchoIsoCamera::Margin, EditAndScript)
		.Property(TEXT("Zoom"), &AEchoIsoCamera::Zoom, EditAndScript)
		.Property(TEXT("MinZoom"), &AEchoIsoCamera::MinZoom, EditAndScript)
		.Property(TEXT("MaxZoom"), &AEchoIsoCamera::MaxZoom, EditAndScript)
		.Property(TEXT("ZoomStep"), &AEchoIsoCamera::ZoomStep, EditAndScript)
		.Property(TEXT("EaseSpeed"), &AEchoIsoCamera::EaseSpeed, EditAndScript)
		.Property(TEXT("FallbackAspect"), &AEchoIsoCamera::FallbackAspect, EditAndScript)
		.Property(TEXT("Board"), &AEchoIsoCamera::Board, EditAndScript)
		.Property(TEXT("OrbitSensitivity"), &AEchoIsoCamera::OrbitSensitivity, EditAndScript)
		.Property(TEXT("OrbitHoldTime"), &AEchoIsoCamera::OrbitHoldTime, EditAndScript)
		.Property(TEXT("OrbitReturnSpeed"), &AEchoIsoCamera::OrbitReturnSpeed, EditAndScript)
		.Property(TEXT("MinPitch"), &AEchoIsoCamera::MinPitch, EditAndScript)
		.Property(TEXT("MaxPitch"), &AEchoIsoCamera::MaxPitch, EditAndScript);
}

namespace
{
const TCHAR* const OutlinePath = TEXT("/Game/Vantorel/Graybox/MI_Outline.MI_Outline");

// Aim point above the player figure's feet when zoomed in.
constexpr double FocusHeight = 45.0;

// The unit axes of a rotation; an axis shorter than 1e-4 becomes zero.
void GetViewAxes(const FRotator& Rotation, FVector& OutForward, FVector& OutRight, FVector& OutUp)
{
	const FRotationMatrix Matrix(Rotation);
	// The tolerance is compared with the squared length, so 1e-8 stands for a length of 1e-4.
	OutForward = Matrix.GetScaledAxis(EAxis::X).GetSafeNormal(1e-8);
	OutRight = Matrix.GetScaledAxis(EAxis::Y).GetSafeNormal(1e-8);
	OutUp = Matrix.GetScaledAxis(EAxis::Z).GetSafeNormal(1e-8);
}

// Turns shorter than this end the turn; offsets below it snap to 0 on the way back.
constexpr float ArriveDegrees = 0.05f;
// Turn speed: this many times the remaining way per second (at most all of it).
constexpr float TurnSpeed = 8.f;
// A zoom this close to 1 settles at 1.
constexpr float ZoomSnap = 0.04f;
// An orbit that lands on the default angle keeps this yaw, so the view stays orbited.
constexpr float OrbitedYaw = 0.001f;

// Degrees into (-180, 180].
float WrapDegrees(double Degrees)
{
	// The remainder keeps the sign of its input, so negatives are lifted by a full turn first:
	// -190 becomes 170, 190 becomes -170, and -180 becomes 180.
	double Wrapped = std::fmod(Degrees, 360.0);
	if (Wrapped < 0.0)
	{
		Wrapped += 360.0;
	}
	if (Wrapped > 180.0)
	{
		Wrapped -= 360.0;
	}
	return static_cast<float>(Wrapped);
}

// Clamp that applies the upper bound first, so Min wins when the bounds cross.
float ClampUpperFirst(float Value, float Min, float Max)
{
	return FMath::Max(FMath::Min(Value, Max), Min);
}

// Tangent of half the (clamped) field of view.
double HalfFOVTangent(float FOVDegrees)
{
	// Dividing by 360 instead of 180 halves the angle while converting to radians: 90 degrees
	// gives a tangent of 1. The clamp keeps the result above zero, since callers divide by it.
	return std::tan(FMath::Clamp(static_cast<double>(FOVDegrees), 1.0, 170.0) * UE_DOUBLE_PI / 360.0);
}
} // namespace

AEchoIsoCamera::AEchoIsoCamera()
{
	// Turning, drifting back and easing all happen in Tick.
	PrimaryActorTick.bCanEverTick = true;

	if (UCameraComponent* Camera = GetCameraComponent())
	{
		// No black bars: the view fills any window.
		Camera->bConstrainAspectRatio = false;
		Camera->SetProjectionMode(ECameraProjectionMode::Perspective);
		Camera->SetFieldOfView(FOV);
		Camera->PostProcessBlendWeight = 1.f;

		// Fixed, flat exposure; soft bloom; no vignette or motion blur.
		FPostProcessSettings& Settings = Camera->PostProcessSettings;
		// A post-process value takes effect only when its bOverride flag is set, so the two must
		// be changed together.
		Settings.bOverride_BloomIntensity = true;
		Settings.BloomIntensity = 0.35f;
		Settings.bOverride_AutoExposureMethod = true;
		Settings.AutoExposureMethod = AEM_Manual;
		Settings.bOverride_AutoExposureBias = true;
		Settings.AutoExposureBias = 0.f;
		Settings.bOverride_AutoExposureApplyPhysicalCameraExposure = true;
		Settings.AutoExposureApplyPhysicalCameraExposure = false;
		Settings.bOverride_LocalExposureHighlightContrastScale = true;
		Settings.LocalExposureHighlightContrastScale = 1.f;
		Settings.bOverride_LocalExposureShadowContrastScale = true;
		Settings.LocalExposureShadowContrastScale = 1.f;
		Settings.bOverride_VignetteIntensity = true;
		Settings.VignetteIntensity = 0.f;
		Settings.bOverride_MotionBlurAmount = true;
		Settings.MotionBlurAmount = 0.f;
	}

	// Only the path is stored here; ApplyOutline loads the material.
	OutlineMaterial = TSoftObjectPtr<UMaterialInterface>(FSoftObjectPath(OutlinePath));
	SetActorRotation(FRotator(Pitch, Yaw, 0.0));
}

void AEchoIsoCamera::OnConstruction(const FTransform& /*Transform*/)
{
	ApplyOutline();
}

void AEchoIsoCamera::BeginPlay()
{
	Super::BeginPlay();
	// Construction may already have added the outline; ApplyOutline skips a material that is
	// present.
	ApplyOutline();
	ViewportResizedHandle = FViewport::ViewportResizedEvent.AddUObject(this, &AEchoIsoCamera::OnViewportResized);
	if (Board)
	{
		// Snaps, so play starts with the board framed instead of easing in from where the actor
		// was placed.
		UpdateView(true);
	}
	TakeView();
	// Once more after the first frame, when the controller surely exists.
	GetWorldTimerManager().SetTimerForNextTick(this, &AEchoIsoCamera::TakeView);
}

void AEchoIsoCamera::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	// The handle from BeginPlay removes this camera's binding, so later resizes no longer call it.
	FViewport::ViewportResizedEvent.Remove(ViewportResizedHandle);
	ViewportResizedHandle.Reset();
	Super::EndPlay(EndPlayReason);
}

void AEchoIsoCamera::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (!Board)
	{
		return;
	}

	if (bTurning)
	{
		// The yaw turns the short way round.
		const float Alpha = FMath::Min(DeltaSeconds * TurnSpeed, 1.f);
		// Going from 170 to -170 the shortest difference is +20, so an Alpha of 0.5 gives 180
		// rather than swinging back through 0. The cap on Alpha keeps a long frame from
		// overshooting.
		YawOffset = WrapDegrees(static_cast<double>(YawOffset) + FMath::FindDeltaAngleDegrees(YawOffset, TargetYawOffset) * Alpha);
		PitchOffset = FMath::FInterpTo(PitchOffset, TargetPitchOffset, DeltaSeconds, TurnSpeed);
		if (FMath::Abs(FMath::FindDeltaAngleDegrees(YawOffset, TargetYawOffset)) < ArriveDegrees
			&& FMath::Abs(PitchOffset - TargetPitchOffset) < ArriveDegrees)
		{
			YawOffset = TargetYawOffset;
			PitchOffset = TargetPitchOffset;
			bTurning = false;
			IdleTime = 0.f;
			// A return to the default must end at exactly 0: UpdateView compares the offsets with
			// 0 to choose between placing the camera directly and leaving it to the easing below.
			if (FMath::Abs(TargetYawOffset) < 0.01f && FMath::Abs(TargetPitchOffset) < 0.01f)
			{
				YawOffset = 0.f;
				PitchOffset = 0.f;
			}
		}
	}
	else if (bDragging || !IsOrbited())
	{
		// Holding the counter at 0 here makes the hold time count from the moment the view is left
		// alone.
		IdleTime = 0.f;
	}
	else
	{
		// Orbited and left alone: hold, then drift back to the default angle.
		IdleTime += DeltaSeconds;
		if (IdleTime >= OrbitHoldTime)
		{
			// The interpolation slows as it nears 0, so each offset is snapped to 0 once it is
			// small enough. Yaw and pitch may arrive on different frames.
			YawOffset = FMath::FInterpTo(YawOffset, 0.f, DeltaSeconds, OrbitReturnSpeed);
			if (FMath::Abs(YawOffset) < ArriveDegrees)
			{
				YawOffset = 0.f;
			}
			PitchOffset = FMath::FInterpTo(PitchOffset, 0.f, DeltaSeconds, OrbitReturnSpeed);
			if (FMath::Abs(PitchOffset) < ArriveDegrees)
			{
				PitchOffset = 0.f;
			}
		}
	}

	// Needed even when the angles rest, because a zoomed-in view follows the player figure and the
	// board's bounds are read anew.
	UpdateView(false);

	// While orbited the view has already placed the camera; this then moves nothing.
	if (bHasDesiredLocation)
	{
		SetActorLocation(FMath::VInterpTo(GetActorLocation(), DesiredLocation, DeltaSeconds, EaseSpeed));
	}
}

// Applies a drag at once instead of easing it. It begins a drag if none is running, so the caller
// must finish with EndDrag; until then the view does not drift back.
void AEchoIsoCamera::OrbitBy(const FVector2D& Delta)
{
	if (!bDragging)
	{
		BeginDrag();
	}
	const double Sensitivity = OrbitSensitivity;
	YawOffset = WrapDegrees(static_cast<double>(YawOffset) + Sensitivity * Delta.X);
	const double WantedPitch = static_cast<double>(Pitch) + PitchOffset - Sensitivity * Delta.Y;
	// The limits apply to the whole pitch, and the base is then taken off again. With Pitch -35,
	// MaxPitch -15 and a wanted pitch of -5, the offset becomes 20. If the limits cross, MinPitch
	// wins.
	PitchOffset = static_cast<float>(FMath::Max(FMath::Min(WantedPitch, static_cast<double>(MaxPitch)), static_cast<double>(MinPitch)) - Pitch);
	if (!IsOrbited())
	{
		YawOffset = OrbitedYaw;
	}
	UpdateView(false);
}

void AEchoIsoCamera::BeginDrag()
{
	// A drag takes over from a running turn; otherwise Tick would keep pulling toward the old
	// target.
	bTurning = false;
	bDragging = true;
	IdleTime = 0.f;
}

void AEchoIsoCamera::EndDrag()
{
	bDragging = false;
	IdleTime = 0.f;
}

// Starts a turn that Tick carries out, and keeps the current pitch. The target is relative to the
// base Yaw: with Yaw -90, direction (-1, 0, 0) has yaw 180, and the difference of 270 wraps to
// -90.
void AEchoIsoCamera::TurnToFace(const FVector& Direction)
{
	if (Direction.GetAbsMax() <= 1e-4)
	{
		return;
	}
	bTurning = true;
	TargetYawOffset = WrapDegrees(Direction.ToOrientationRotator().Yaw - Yaw);
	TargetPitchOffset = PitchOffset;
	if (TargetYawOffset == 0.f && TargetPitchOffset == 0.f)
	{
		TargetYawOffset = OrbitedYaw;
	}
}

// Turns back to the default angles through Tick, without waiting for the hold time. The zoom stays
// as it is.
void AEchoIsoCamera::ResetView()
{
	bTurning = true;
	TargetYawOffset = 0.f;
	TargetPitchOffset = 0.f;
}

void AEchoIsoCamera::ZoomBy(float Notches)
{
	if (FMath::Abs(Notches) <= 1e-8f)
	{
		return;
	}
	// Notches act as an exponent, so equal steps feel equal at any zoom: with a ZoomStep of 1.1,
	// two notches multiply by 1.21 and minus one divides by 1.1. From 1, a notch must change the
	// zoom by at least ZoomSnap, or the snap below takes it straight back.
	Zoom = ClampUpperFirst(Zoom * std::pow(ZoomStep, Notches), MinZoom, MaxZoom);
	if (FMath::Abs(Zoom - 1.f) < ZoomSnap)
	{
		Zoom = 1.f;
	}
	UpdateView(false);
}

// Does not snap to 1, so a run of small factors can pass through 1 without sticking.
// SnapZoomIfNearOne does the settling once the gesture is over. Factors of zero or below are
// ignored.
void AEchoIsoCamera::ZoomByFactor(float Factor)
{
	if (Factor <= 0.f || FMath::Abs(Factor - 1.f) <= 1e-8f)
	{
		return;
	}
	Zoom = ClampUpperFirst(Zoom * Factor, MinZoom, MaxZoom);
	UpdateView(false);
}

void AEchoIsoCamera::SnapZoomIfNearOne()
{
	if (FMath::Abs(Zoom - 1.f) < ZoomSnap)
	{
		Zoom = 1.f;
		UpdateView(false);
	}
}

void AEchoIsoCamera::FrameBoard(AEchoBoard* InBoard)
{
	if (!InBoard)
	{
		return;
	}
	Board = InBoard;
	UpdateView(true);
}

// Makes this actor the first player's view target. Without a world or controller it does nothing,
// which is why BeginPlay also schedules it for the next tick.
void AEchoIsoCamera::TakeView()
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	APlayerController* Controller = World->GetFirstPlayerController();
	if (!Controller)
	{
		return;
	}
	FViewTargetTransitionParams Cut;
	// Zero blend time makes this a hard cut, so the curve settings below have no visible effect.
	Cut.BlendTime = 0.f;
	Cut.BlendFunction = VTBlend_Cubic;
	Cut.BlendExp = 2.f;
	Cut.bLockOutgoing = false;
	Controller->SetViewTarget(this, Cut);
	if (Board)
	{
		UpdateView(true);
	}
}

void AEchoIsoCamera::ApplyOutline()
{
	UCameraComponent* Camera = GetCameraComponent();
	if (!Camera || OutlineMaterial.IsNull())
	{
		return;
	}
	UMaterialInterface* Material = OutlineMaterial.LoadSynchronous();
	if (!Material)
	{
		return;
	}
	TArray<FWeightedBlendable>& Blendables = Camera->PostProcessSettings.WeightedBlendables.Array;
	for (const FWeightedBlendable& Blendable : Blendables)
	{
		// This function runs on construction and again at BeginPlay; a second entry would apply
		// the outline twice.
		if (Blendable.Object.Get() == Material)
		{
			return;
		}
	}
	Blendables.Add(FWeightedBlendable(1.0f, Material));
}

void AEchoIsoCamera::OnViewportResized(FViewport* Viewport, uint32 /*Unused*/)
{
	// The event is shared by all viewports, so resizes of any but the game's own are ignored.
	if (!Board || !Viewport || !GEngine || !GEngine->GameViewport || Viewport != GEngine->GameViewport->Viewport)
	{
		return;
	}
	UpdateView(true);
}

// Recomputes the angles and the wanted location from the board, offsets, zoom and window shape.
// The rotation is set at once; the location is set only when snapping or orbited, and otherwise
// left in DesiredLocation for Tick to ease toward.
void AEchoIsoCamera::UpdateView(bool bSnap)
{
	if (!Board)
	{
		return;
	}
	const FBox Box = Board->GetBounds();
	if (!Box.IsValid)
	{
		return;
	}

	const FRotator View(Pitch + PitchOffset, Yaw + YawOffset, 0.0);

	// The fallback serves editor worlds and a viewport that has no size yet.
	float Aspect = FallbackAspect;
	const UWorld* World = GetWorld();
	if (World && World->IsGameWorld() && GEngine && GEngine->GameViewport)
	{
		FVector2D Size;
		GEngine->GameViewport->GetViewportSize(Size);
		if (Size.X > 0.0 && Size.Y > 0.0)
		{
			Aspect = static_cast<float>(Size.X / Size.Y);
		}
	}

	// Orbiting turns around the board at the distance fitted for the base angles.
	const float FitDist = FitDistance(Box, FRotator(Pitch, Yaw, 0.0), FOV, Aspect, Margin);
	// A zoom of 2 halves the distance; the floor of 0.01 prevents a division by zero.
	const float Dist = FitDist / FMath::Max(Zoom, 0.01f);

	FVector Centre = Box.GetCenter();
	// Up to 1 the whole board fits and stays centred; beyond that the view leans toward the
	// player.
	if (Zoom > 1.f)
	{
		const UEchoSubsystem* Subsystem = World ? World->GetSubsystem<UEchoSubsystem>() : nullptr;
		if (const AEchoFigure* Player = Subsystem ? Subsystem->GetPlayerFigure() : nullptr)
		{
			const USceneComponent* PlayerRoot = Player->GetRootComponent();
			const FVector Target = (PlayerRoot ? PlayerRoot->GetComponentLocation() : FVector::ZeroVector) + FVector(0.0, 0.0, FocusHeight);
			Centre = FocusPoint(Box, View, FOV, Aspect, FitDist, Dist, Target);
		}
	}

	SetActorRotation(View);
	if (UCameraComponent* Camera = GetCameraComponent())
	{
		Camera->SetFieldOfView(FOV);
	}

	DesiredLocation = Centre - View.Vector() * static_cast<double>(Dist);
	bHasDesiredLocation = true;

	// With any offset the camera is placed directly. Easing would lag behind the rotation already
	// set above, and the board would slide out of the middle.
	if (bSnap || YawOffset != 0.f || PitchOffset != 0.f)
	{
		SetActorLocation(DesiredLocation);
	}
}

// Finds the smallest distance from the box centre at which all eight corners are in view. A corner
// at sideways offset s and depth d needs s <= (Distance + d) * tangent, so Distance is at least s
// / tangent - d. With a tangent of 0.8, s = 400 and d = -100, that is 500 + 100 = 600.
float AEchoIsoCamera::FitDistance(const FBox& Box, const FRotator& Rotation, float FOVDegrees, float Aspect, float Margin)
{
	FVector Forward, Right, Up;
	GetViewAxes(Rotation, Forward, Right, Up);

	const double TanHalf = HalfFOVTangent(FOVDegrees);
	// The margin narrows the usable view: a field of view of 90 with Margin 0.25 gives 1 / 1.25 =
	// 0.8.
	const double TanH = TanHalf / (1.0 + Margin);
	// The field of view is horizontal, so the vertical tangent is the horizontal one divided by
	// the aspect.
	const double TanV = TanH / FMath::Max(static_cast<double>(Aspect), 0.01);

	const FVector Centre = Box.GetCenter();
	double Distance = 0.0;
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		const FVector D = Box.GetCorner(Corner) - Centre;
		const double Depth = Forward | D;
		Distance = FMath::Max(Distance, FMath::Abs(Right | D) / TanH - Depth);
		Distance = FMath::Max(Distance, FMath::Abs(Up | D) / TanV - Depth);
	}
	return static_cast<float>(Distance);
}

// Chooses the point to look at when zoomed in, in two steps: pan toward the target without leaving
// the area of the fitted view, then move further only if the target would still be too near the
// edge.
FVector AEchoIsoCamera::FocusPoint(const FBox& Box, const FRotator& Rotation, float FOVDegrees, float Aspect, float FitDist, float Dist,
	const FVector& Target)
{
	FVector Forward, Right, Up;
	GetViewAxes(Rotation, Forward, Right, Up);

	const double TanHalf = HalfFOVTangent(FOVDegrees);
	const double SafeAspect = FMath::Max(static_cast<double>(Aspect), 0.01);
	const FVector Centre = Box.GetCenter();
	const FVector ToTarget = Target - Centre;

	// How much narrower the zoomed view is than the fitted one, at the box centre.
	const double SlackH = FMath::Max(0.0, (static_cast<double>(FitDist) - Dist) * TanHalf);
	const double SlackV = SlackH / SafeAspect;

	// Pan toward the target within the slack.
	const double PanX = FMath::Clamp(Right | ToTarget, -SlackH, SlackH);
	const double PanY = FMath::Clamp(Up | ToTarget, -SlackV, SlackV);
	FVector Point = Centre + Right * PanX + Up * PanY;

	// Then just far enough to bring the target inside the central 80 % of the view.
	const FVector Remaining = Target - Point;
	// Distance from the camera to the target along the view, kept at 1 or more so the window never
	// has a negative size, which would turn the clamps below around.
	const double Depth = FMath::Max((Forward | Remaining) + Dist, 1.0);
	const double WindowH = 0.8 * Depth * TanHalf;
	const double WindowV = WindowH / SafeAspect;
	const double X = Right | Remaining;
	const double Y = Up | Remaining;
	// Adds only the excess over the window: at Depth 500 and a tangent of 1 the window is 400, so
	// a target 450 to the right moves the point by 50. The shift is across the view and leaves the
	// depth unchanged.
	Point += Right * (X - FMath::Clamp(X, -WindowH, WindowH)) + Up * (Y - FMath::Clamp(Y, -WindowV, WindowV));
	return Point;
}

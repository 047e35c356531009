#pragma once

#include "Camera/CameraActor.h"
#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Math/Box.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "UObject/AssetLoading.h"
#include "UObject/ObjectPtr.h"

class AEchoBoard;
class FViewport;
class UMaterialInterface;

// The game's one camera: looks down at the board from a fixed high angle with a narrow field
// of view, frames the whole board for any window shape, takes the view itself and reframes when
// the board is rebuilt or the game viewport is resized. The player can orbit it (it drifts back
// to the default angle a while after the last drag), turn it toward a direction and zoom it.
UCLASS()
class AEchoIsoCamera : public ACameraActor
{
	DECLARE_CLASS(AEchoIsoCamera, ACameraActor)

public:
	AEchoIsoCamera();

	void BeginPlay() override;
	void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
	void Tick(float DeltaSeconds) override;
	void OnConstruction(const FTransform& Transform) override;

	// Frames InBoard (null is ignored) and snaps the camera there.
	UFUNCTION(BlueprintCallable)
	void FrameBoard(AEchoBoard* InBoard);
	// Makes this camera the first player's view target at once, then reframes.
	void TakeView();
	// Adds the outline material to the view's post-process blendables, once.
	void ApplyOutline();
	// Rotation, field of view and desired location from the board; moves there at once when
	// bSnap or while the view is orbited.
	void UpdateView(bool bSnap);
	void OnViewportResized(FViewport* Viewport, uint32 Unused);

	// Distance back from the box centre along the view direction at which the whole box fits.
	// The field of view is horizontal; the vertical one is narrower by Aspect.
	static float FitDistance(const FBox& Box, const FRotator& Rotation, float FOVDegrees, float Aspect, float Margin);
	// Where a view zoomed in to Dist (fitted at FitDist) aims: toward Target within the slack,
	// then far enough to keep Target in the central 80 % of the view.
	static FVector FocusPoint(const FBox& Box, const FRotator& Rotation, float FOVDegrees, float Aspect, float FitDist, float Dist,
		const FVector& Target);

	// Orbits by a pointer movement in pixels: X turns the yaw, positive Y looks more steeply down.
	void OrbitBy(const FVector2D& Delta);
	// Bracket a drag; a drag cancels any turn and holds off the return to the default view.
	void BeginDrag();
	void EndDrag();
	// Starts a turn (yaw only) so that the view looks along Direction; a zero vector is ignored.
	void TurnToFace(const FVector& Direction);
	// Starts a turn back to the default view.
	void ResetView();
	// Zooms by ZoomStep to the power Notches; a zoom close to 1 settles at 1.
	UFUNCTION(BlueprintCallable)
	void ZoomBy(float Notches);
	// Multiplies the zoom (pinch); no settling at 1.
	void ZoomByFactor(float Factor);
	// Settles a zoom close to 1 at 1 (end of a pinch).
	void SnapZoomIfNearOne();

	const FVector& GetDesiredLocation() const { return DesiredLocation; }
	bool HasDesiredLocation() const { return bHasDesiredLocation; }
	float GetYawOffset() const { return YawOffset; }
	float GetPitchOffset() const { return PitchOffset; }
	float GetTargetYawOffset() const { return TargetYawOffset; }
	float GetTargetPitchOffset() const { return TargetPitchOffset; }
	float GetIdleTime() const { return IdleTime; }
	bool IsTurning() const { return bTurning; }
	bool IsDragging() const { return bDragging; }
	bool IsOrbited() const { return YawOffset != 0.f || PitchOffset != 0.f; }

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float Pitch = -45.f;
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float Yaw = -90.f;
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float FOV = 35.f;
	// The board is fitted into the view shrunk by 1 + Margin.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float Margin = 0.03f;
	// The fitted distance is divided by it.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float Zoom = 1.f;
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float MinZoom = 0.6f;
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float MaxZoom = 4.f;
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float ZoomStep = 1.15f;
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float EaseSpeed = 12.f;
	// Used when no game viewport size is known.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float FallbackAspect = 16.f / 9.f;
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	TObjectPtr<AEchoBoard> Board;
	// Degrees per pixel.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float OrbitSensitivity = 0.35f;
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float OrbitHoldTime = 3.f;
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float OrbitReturnSpeed = 1.2f;
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float MinPitch = -88.f;
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	float MaxPitch = -12.f;

protected:
	UPROPERTY(EditAnywhere)
	TSoftObjectPtr<UMaterialInterface> OutlineMaterial;

private:
	FDelegateHandle ViewportResizedHandle;
	float YawOffset = 0.f;
	float PitchOffset = 0.f;
	float IdleTime = 0.f;
	bool bTurning = false;
	float TargetYawOffset = 0.f;
	float TargetPitchOffset = 0.f;
	bool bDragging = false;
	FVector DesiredLocation = FVector::ZeroVector;
	bool bHasDesiredLocation = false;
};

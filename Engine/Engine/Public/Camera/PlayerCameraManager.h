#pragma once

#include "Camera/CameraTypes.h"
#include "GameFramework/Actor.h"

class APlayerController;

enum EViewTargetBlendFunction : uint8
{
	VTBlend_Linear,
	VTBlend_Cubic,
	VTBlend_EaseIn,
	VTBlend_EaseOut,
	VTBlend_EaseInOut,
	VTBlend_PreBlended,
};

struct FViewTargetTransitionParams
{
	float BlendTime = 0.f;
	EViewTargetBlendFunction BlendFunction = VTBlend_Cubic;
	float BlendExp = 2.f;
	bool bLockOutgoing = false;
};

// Computes the player's view each frame from the view target: the camera component of the
// target when it has one, else the target's own location and rotation.
class APlayerCameraManager : public AActor
{
	DECLARE_CLASS(APlayerCameraManager, AActor)

public:
	APlayerCameraManager();

	// Takes the view from the current target; the engine calls it once per frame after the
	// world tick, so what it returns during actor ticks is one frame old.
	virtual void UpdateCamera(float DeltaTime);

	AActor* GetViewTarget() const { return ViewTarget.Get(); }
	// Blends are cuts: the new target applies from the next camera update (at once when
	// BlendTime is 0).
	void SetViewTarget(AActor* NewViewTarget, FViewTargetTransitionParams TransitionParams = FViewTargetTransitionParams());

	FRotator GetCameraRotation() const { return CameraCache.Rotation; }
	FVector GetCameraLocation() const { return CameraCache.Location; }
	float GetFOVAngle() const { return CameraCache.FOV; }
	const FMinimalViewInfo& GetCameraCacheView() const { return CameraCache; }

	// The controller this manager works for.
	TWeakObjectPtr<APlayerController> PCOwner;
	float DefaultFOV = 90.f;

private:
	TWeakObjectPtr<AActor> ViewTarget;
	FMinimalViewInfo CameraCache;
};

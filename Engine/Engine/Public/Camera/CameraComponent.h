#pragma once

#include "Camera/CameraTypes.h"
#include "Components/SceneComponent.h"
#include "CoreMinimal.h"
#include "Engine/Scene.h"

// A viewpoint: the view is taken from the component's world transform and these settings.
class UCameraComponent : public USceneComponent
{
	DECLARE_CLASS(UCameraComponent, USceneComponent)

public:
	// Horizontal, in degrees; the vertical one follows from the aspect ratio of the view.
	float FieldOfView = 90.0f;
	float OrthoWidth = 512.0f;
	float OrthoNearClipPlane = 0.0f;
	float OrthoFarClipPlane = 2097152.0f;
	// Used only when bConstrainAspectRatio (the view is then letterboxed to it).
	float AspectRatio = 1.777778f;
	bool bConstrainAspectRatio = false;
	bool bUsePawnControlRotation = false;
	ECameraProjectionMode::Type ProjectionMode = ECameraProjectionMode::Perspective;
	// How much of PostProcessSettings applies (0 none, 1 all).
	float PostProcessBlendWeight = 1.0f;
	FPostProcessSettings PostProcessSettings;

	void SetFieldOfView(float InFieldOfView) { FieldOfView = InFieldOfView; }
	void SetOrthoWidth(float InOrthoWidth) { OrthoWidth = InOrthoWidth; }
	void SetAspectRatio(float InAspectRatio) { AspectRatio = InAspectRatio; }
	void SetConstraintAspectRatio(bool bInConstrainAspectRatio) { bConstrainAspectRatio = bInConstrainAspectRatio; }
	void SetProjectionMode(ECameraProjectionMode::Type InProjectionMode) { ProjectionMode = InProjectionMode; }
	void SetPostProcessBlendWeight(float InPostProcessBlendWeight) { PostProcessBlendWeight = InPostProcessBlendWeight; }

	// The view from here: world location and rotation plus the settings above.
	virtual void GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView);
};

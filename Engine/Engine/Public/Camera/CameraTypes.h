#pragma once

#include "CoreMinimal.h"
#include "Engine/Scene.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

namespace ECameraProjectionMode
{
enum Type : uint8
{
	Perspective,
	Orthographic,
};
}

// What a camera sees: where it is, where it looks, and how it projects.
struct FMinimalViewInfo
{
	FVector Location = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	// Horizontal field of view in degrees.
	float FOV = 90.0f;
	float OrthoWidth = 512.0f;
	float OrthoNearClipPlane = 0.0f;
	float OrthoFarClipPlane = 2097152.0f;
	float AspectRatio = 1.33333333f;
	bool bConstrainAspectRatio = false;
	ECameraProjectionMode::Type ProjectionMode = ECameraProjectionMode::Perspective;
	float PostProcessBlendWeight = 0.0f;
	FPostProcessSettings PostProcessSettings;
};

/*
 * Fills a view description from a camera component's settings and world pose, and maintains the
 * weighted blendables of a set of post-process settings, where adding an object twice never makes
 * a second entry.
 */
#include "Camera/CameraComponent.h"

#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(UCameraComponent)
{
}

void UCameraComponent::GetCameraView(float /*DeltaTime*/, FMinimalViewInfo& DesiredView)
{
	DesiredView.Location = GetComponentLocation();
	DesiredView.Rotation = GetComponentRotation();
	DesiredView.FOV = FieldOfView;
	DesiredView.OrthoWidth = OrthoWidth;
	DesiredView.OrthoNearClipPlane = OrthoNearClipPlane;
	DesiredView.OrthoFarClipPlane = OrthoFarClipPlane;
	DesiredView.AspectRatio = AspectRatio;
	DesiredView.bConstrainAspectRatio = bConstrainAspectRatio;
	DesiredView.ProjectionMode = ProjectionMode;
	DesiredView.PostProcessBlendWeight = PostProcessBlendWeight;
	// At a weight of zero or less the copy is skipped, so DesiredView keeps whatever settings it
	// came in with.
	if (PostProcessBlendWeight > 0.0f)
	{
		DesiredView.PostProcessSettings = PostProcessSettings;
	}
}

void FPostProcessSettings::AddBlendable(UObject* InBlendableObject, float InWeight)
{
	if (!InBlendableObject)
	{
		return;
	}
	// Adding an object again only replaces its weight: 0.3 and then 0.8 leaves one entry at 0.8.
	for (FWeightedBlendable& Blendable : WeightedBlendables.Array)
	{
		if (Blendable.Object.Get() == InBlendableObject)
		{
			Blendable.Weight = InWeight;
			return;
		}
	}
	WeightedBlendables.Array.Add(FWeightedBlendable(InWeight, InBlendableObject));
}

void FPostProcessSettings::RemoveBlendable(UObject* InBlendableObject)
{
	WeightedBlendables.Array.RemoveAll([InBlendableObject](const FWeightedBlendable& Blendable) { return Blendable.Object.Get() == InBlendableObject; });
}

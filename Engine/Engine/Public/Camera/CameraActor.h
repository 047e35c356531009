#pragma once

#include "GameFramework/Actor.h"

class UCameraComponent;

// An actor whose camera component gives the view when it is a controller's view target.
class ACameraActor : public AActor
{
	DECLARE_CLASS(ACameraActor, AActor)

public:
	ACameraActor();

	UCameraComponent* GetCameraComponent() const { return CameraComponent.Get(); }

protected:
	TObjectPtr<USceneComponent> SceneComponent;
	TObjectPtr<UCameraComponent> CameraComponent;
};

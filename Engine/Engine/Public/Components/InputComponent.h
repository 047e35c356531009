#pragma once

#include "Components/ActorComponent.h"

// The component a player controller routes input through. Input modules derive their own
// (APlayerController::DefaultInputComponentClass says which the controller makes).
class UInputComponent : public UActorComponent
{
	DECLARE_CLASS(UInputComponent, UActorComponent)

public:
	int32 Priority = 0;
	bool bBlockInput = false;
};

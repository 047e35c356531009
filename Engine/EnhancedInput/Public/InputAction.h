#pragma once

#include "InputActionValue.h"
#include "UObject/Class.h"

// Something the player can do ("move up", "zoom"), independent of the keys that do it. Keys are
// given to actions by mapping contexts; handlers are bound to actions by UEnhancedInputComponent.
class UInputAction : public UObject
{
	DECLARE_CLASS(UInputAction, UObject)

public:
	EInputActionValueType ValueType = EInputActionValueType::Boolean;
	// The keys this action takes are not seen by actions of lower-priority mapping contexts.
	bool bConsumeInput = true;
};

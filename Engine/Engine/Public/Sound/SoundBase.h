#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

// The base of every playable sound asset.
class USoundBase : public UObject
{
	DECLARE_CLASS(USoundBase, UObject)

public:
	// Seconds of one play; 0 for an empty sound.
	virtual float GetDuration() const { return Duration; }

	float Volume = 1.0f;
	float Pitch = 1.0f;

protected:
	float Duration = 0.0f;
};

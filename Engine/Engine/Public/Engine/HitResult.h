#pragma once

#include "CoreMinimal.h"

// What a sweep hit. There is no collision in this engine, so moves never fill one in; it exists
// for the signatures that take one.
struct FHitResult
{
	bool bBlockingHit = false;
	bool bStartPenetrating = false;
	float Time = 1.0f;

	void Reset() { *this = FHitResult(); }
	bool IsValidBlockingHit() const { return bBlockingHit && !bStartPenetrating; }
};

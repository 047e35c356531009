#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

class FViewport;

DECLARE_MULTICAST_DELEGATE_TwoParams(FViewportResizedEvent, FViewport*, uint32);

// The surface the game draws into: a window, or a fixed-size buffer when headless.
class FViewport
{
public:
	FIntPoint GetSizeXY() const { return Size; }
	// Changes the size and tells everyone listening; the new size is readable in the handlers.
	void Resize(FIntPoint NewSize);

	// Fired whenever any viewport changes size.
	static FViewportResizedEvent ViewportResizedEvent;

private:
	FIntPoint Size = FIntPoint(1280, 720);
};

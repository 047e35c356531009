#pragma once

#include "Math/Vector2D.h"
#include "UObject/Object.h"

class FViewport;
class UWorld;

// The game's view of its viewport.
class UGameViewportClient : public UObject
{
	DECLARE_CLASS(UGameViewportClient, UObject)

public:
	// The viewport's size in pixels; (0, 0) without one.
	void GetViewportSize(FVector2D& OutViewportSize) const;

	FViewport* Viewport = nullptr;
};

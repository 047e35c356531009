#pragma once

#include "GameFramework/Actor.h"

class APlayerController;
class UCanvas;

// Draws 2D over the scene each frame through its canvas. The renderer sets Canvas, calls
// PostRender, and clears Canvas again.
class AHUD : public AActor
{
	DECLARE_CLASS(AHUD, AActor)

public:
	AHUD();

	// Draw here; Canvas is set only while it runs.
	virtual void DrawHUD() {}
	// Called by the engine once per rendered frame with the canvas ready.
	virtual void PostRender();

	APlayerController* GetOwningPlayerController() const { return PlayerOwner.Get(); }

	TObjectPtr<APlayerController> PlayerOwner;
	// Valid only inside DrawHUD.
	UCanvas* Canvas = nullptr;
	bool bShowHUD = true;
};

#pragma once

#include "GameFramework/Actor.h"

class APlayerController;
class UCanvas;
class UFont;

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

	// Canvas drawing, for DrawHUD; each does nothing without a canvas. Positions and sizes are
	// canvas pixels, colours linear, everything alpha-blended. (Implemented by the Render module.)
	void DrawRect(FLinearColor RectColor, float ScreenX, float ScreenY, float ScreenW, float ScreenH);
	// A line LineThickness pixels thick (at least one), centred on the segment, no caps.
	void DrawLine(float StartScreenX, float StartScreenY, float EndScreenX, float EndScreenY, FLinearColor LineColor, float LineThickness = 0.f);
	// Text with its box's top-left at (ScreenX, ScreenY), glyphs scaled by Scale (the medium font
	// when Font is null); bScalePosition scales the position too.
	void DrawText(const FString& Text, FLinearColor TextColor, float ScreenX, float ScreenY, UFont* Font = nullptr, float Scale = 1.f, bool bScalePosition = false);
	// The box DrawText fills for the same text, font and scale (measured through the same layout).
	void GetTextSize(const FString& Text, float& OutWidth, float& OutHeight, UFont* Font = nullptr, float Scale = 1.f) const;

	TObjectPtr<APlayerController> PlayerOwner;
	// Valid only inside DrawHUD.
	UCanvas* Canvas = nullptr;
	bool bShowHUD = true;
};

#pragma once

#include "CoreMinimal.h"
#include "GameFramework/HUD.h"
#include "Math/Vector2D.h"
#include "UObject/ObjectMacros.h"

class AEchoPlayerController;

// The heads-up display: the screen flash, the status panel beside the menu's hamburger button,
// the row of turn pips, the won / died / time's-up banner, the touch controls and the view
// compass. Drawn each frame from the run, the level and the controller; it keeps no game state.
UCLASS()
class AEchoHUD : public AHUD
{
	DECLARE_CLASS(AEchoHUD, AHUD)
	GENERATED_BODY()

public:
	void DrawHUD() override;

	// The owner when it is the game's controller, else null.
	AEchoPlayerController* GetEchoController() const;
	// The view's top-left in window pixels and its size, from the last drawn frame; false before
	// the first one.
	bool GetViewRect(FVector2D& OutOrigin, FVector2D& OutSize) const;

	// A translucent panel of the panel colour.
	void DrawPanel(float X, float Y, float W, float H, float Alpha);
	// The compass at (CX, CY) of radius R, turned with the camera.
	void DrawCompass(float CX, float CY, float R, float S);
	// The joystick and the Rewind and Wait buttons.
	void DrawTouchButtons(float S);
	// A line with a two-stroke head at its end.
	void DrawArrow(float X0, float Y0, float X1, float Y1, const FLinearColor& Color, float Thickness);
	// A filled 48-sided circle with an outline.
	void DrawCircle(const FVector2D& Center, float Radius, const FLinearColor& Fill, const FLinearColor& Outline, float Thickness);
	// A circle with three fading outer rings.
	void DrawGlowCircle(const FVector2D& Center, float Radius, const FLinearColor& Fill, const FLinearColor& Ring, float S);

	FVector2D ViewOrigin = FVector2D(0.0, 0.0);
	FVector2D ViewSize = FVector2D(0.0, 0.0);

private:
	// The panel, its stripes, the level line and the loop line; returns the top of the echoes row
	// and gives the texts' left edge.
	float DrawStatusPanel(const class UEchoSubsystem& Subsystem, const AEchoPlayerController* Controller, float S, float& OutTextX);
	// "No echoes in this level", or the label and one square per echo slot.
	void DrawEchoSlots(const class UEchoSubsystem& Subsystem, float TextX, float Y, float S);
	void DrawTurnPips(const class UEchoSubsystem& Subsystem, float S);
	void DrawBanner(const class UEchoSubsystem& Subsystem, float S);
	// The 48-line outline of a circle.
	void DrawCircleOutline(const FVector2D& Center, float Radius, const FLinearColor& Color, float Thickness);
};

// The HUD's palette, alpha 1.
FLinearColor AccentColor();
FLinearColor DangerColor();
FLinearColor MutedColor();
FLinearColor TextColor();

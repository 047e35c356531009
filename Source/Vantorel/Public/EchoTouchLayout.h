#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"

// Where the touch controls and the view compass lie in a view, in view pixels. The HUD draws
// them from it and the controller tests pointers against it, so what is drawn is what is hit.
struct FEchoTouchLayout
{
	// max(H / 1080, 1): the layout is designed for 1080 lines and never shrinks below that.
	float Scale = 1.f;
	FVector2D CompassCenter = FVector2D(0.0, 0.0);
	float CompassRadius = 0.f;
	FVector2D JoystickCenter = FVector2D(0.0, 0.0);
	float JoystickRadius = 0.f;
	FVector2D WaitCenter = FVector2D(0.0, 0.0);
	float WaitRadius = 0.f;
	FVector2D RewindCenter = FVector2D(0.0, 0.0);
	float RewindRadius = 0.f;
	// The bottom-centre point the HUD centres its turn row on.
	FVector2D Anchor = FVector2D(0.0, 0.0);
};

// The layout for a view of W by H pixels, in float arithmetic.
FEchoTouchLayout ComputeTouchLayout(float W, float H);

// The console variable echo.TouchUI is not 0: the touch joystick and the Wait and Rewind buttons
// show and work. Read anew on every call.
bool UseTouchUI();

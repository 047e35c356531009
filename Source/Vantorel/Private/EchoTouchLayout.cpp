/*
 * Places the touch controls, compass and anchor in pixels for a W by H view, using offsets from
 * its edges designed for a height of 1080.
 */
#include "EchoTouchLayout.h"

#include "HAL/IConsoleManager.h"

namespace
{
TAutoConsoleVariable<int32> CVarTouchUI(
	TEXT("echo.TouchUI"), 0, TEXT("1 = show the touch joystick and Wait button even without a touch screen."), ECVF_Default);

// The float nearest 1/1080.
constexpr float InvDesignHeight = 1.f / 1080.f;
} // namespace

bool UseTouchUI()
{
	return CVarTouchUI.GetValueOnGameThread() != 0;
}

FEchoTouchLayout ComputeTouchLayout(float W, float H)
{
	FEchoTouchLayout Layout;
	// A height of 2160 gives 2, while 720 would give 0.67 but is held at 1, so controls never
	// shrink below design size.
	const float D = FMath::Max(H * InvDesignHeight, 1.f);
	Layout.Scale = D;
	Layout.CompassCenter = FVector2D(W - 166.f * D, 120.f * D);
	Layout.CompassRadius = 62.f * D;
	Layout.JoystickCenter = FVector2D(204.f * D, H - 184.f * D);
	Layout.JoystickRadius = 120.f * D;
	Layout.WaitCenter = FVector2D(204.f * D, H - 396.f * D);
	Layout.WaitRadius = 52.f * D;
	Layout.RewindCenter = FVector2D(332.f * D, H - 396.f * D);
	Layout.RewindRadius = 52.f * D;
	Layout.Anchor = FVector2D(W / 2.f, H - 140.f * D);
	return Layout;
}

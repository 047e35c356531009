#pragma once

#include "CoreMinimal.h"
#include "Engine/GameViewportClient.h"
#include "InputCoreTypes.h"

struct SDL_Window;
union SDL_Event;
class UGameEngine;
class UPlayerInput;

struct FPlatformWindowSettings
{
	// Size of the windowed window; fullscreen takes the desktop size.
	FIntPoint Size = FIntPoint(1280, 720);
	bool bFullscreen = false;
};

// Raw key and mouse state kept from the window's events (SDL's own state does not see pushed
// events). Keys are indexed by SDL scancode.
struct FPlatformInputState
{
	static constexpr int32 NumKeys = 512;
	bool bKeyDown[NumKeys] = {};
	FVector2D MousePosition = FVector2D(0.0, 0.0);
	// Bit (Button - 1) is set while SDL mouse button Button is held.
	uint32 MouseButtons = 0;
	// Wheel movement of the current frame (cleared when a frame's events are pumped).
	FVector2D WheelDelta = FVector2D(0.0, 0.0);
	bool bHasFocus = false;

	bool IsKeyDown(int32 Scancode) const { return Scancode >= 0 && Scancode < NumKeys && bKeyDown[Scancode]; }
};

// The engine key of an SDL scancode, mouse button or game controller button; EKeys::Invalid when
// the engine has no such key.
FKey GetKeyForScancode(int32 Scancode);
FKey GetKeyForMouseButton(int32 Button);
FKey GetKeyForGamepadButton(int32 Button);

// The game window and its OpenGL 3.3 core context.
class FPlatformWindow
{
public:
	FPlatformWindow() = default;
	FPlatformWindow(const FPlatformWindow&) = delete;
	FPlatformWindow& operator=(const FPlatformWindow&) = delete;
	~FPlatformWindow();

	// Opens the window and makes its context current (vsync on when available). False with the
	// reason in OutError when SDL video, the window or the context cannot be made.
	bool Open(const FPlatformWindowSettings& Settings, FString& OutError);
	void Close();
	bool IsOpen() const { return Window != nullptr; }
	SDL_Window* GetNativeWindow() const { return Window; }

	// Size of the GL back buffer in pixels.
	FIntPoint GetDrawableSize() const;

	// Handles every pending event: close asks the engine to quit, a size change resizes the
	// engine's viewport to the new drawable size, keys and mouse update the input state and the
	// first player's UPlayerInput: keys and buttons (repeats ignored), the wheel as
	// MouseWheelAxis notches (+ up), the mouse in drawable pixels (not in the viewport once it
	// left the window), fingers in stable touch slots 0 to MaxTouchSlots - 1 (no mouse made from
	// touch, no touch from the mouse), game controllers opened as they are plugged in. The left
	// button and fingers go to the viewport's widgets first: a press a widget takes, and its moves
	// and release, never reach the player input. Losing focus lets go of everything held. Then the
	// cursor shows as the first player controller's bShowMouseCursor says.
	void PumpEvents(UGameEngine& Engine);
	void HandleEvent(const SDL_Event& Event, UGameEngine& Engine);
	const FPlatformInputState& GetInputState() const { return Input; }

	// Clears the back buffer to a linear colour, shown on screen as its sRGB value.
	void Clear(const FLinearColor& LinearColor);
	// The back buffer as RGBA bytes, top row first.
	bool ReadBackBuffer(TArray<uint8>& OutPixels, FIntPoint& OutSize) const;
	void Swap();

	static constexpr int32 MaxTouchSlots = 5;
	// Open game controllers.
	int32 GetNumGamepads() const { return Gamepads.Num(); }

private:
	struct FTouchSlot
	{
		bool bUsed = false;
		int64 TouchId = 0;
		int64 FingerId = 0;
		bool bTakenByWidget = false;
	};
	struct FGamepad
	{
		void* Controller = nullptr;	// SDL_GameController
		uint32 HeldButtons = 0;		// bit per SDL controller button
	};

	void HandleKey(const SDL_Event& Event, UPlayerInput* PlayerInput);
	void HandleTouch(const SDL_Event& Event, UGameEngine& Engine, UPlayerInput* PlayerInput);
	bool RoutePointerToWidgets(UGameEngine& Engine, int32 PointerIndex, EViewportPointerAction Action, const FVector2D& Position);
	void UpdateCursor(UGameEngine& Engine);
	void HandleGamepad(const SDL_Event& Event, UPlayerInput* PlayerInput);
	void OpenGamepad(int32 DeviceIndex);
	void CloseGamepad(int32 InstanceId, UPlayerInput* PlayerInput);
	void CloseAllGamepads();
	// Window coordinates (screen units) to drawable pixels.
	FVector2D ToDrawablePixels(int32 X, int32 Y) const;
	void UpdateMouse(const FVector2D& Position, UPlayerInput* PlayerInput);
	void ReleaseEverything(UPlayerInput* PlayerInput);

	SDL_Window* Window = nullptr;
	void* Context = nullptr;
	bool bVideoStarted = false;
	bool bGamepadsStarted = false;
	bool bMouseInWindow = false;
	bool bCursorShown = true;
	bool bMouseGrabbed = false;
	FPlatformInputState Input;
	FTouchSlot TouchSlots[MaxTouchSlots];
	TMap<int32, FGamepad> Gamepads;	// by joystick instance id
};

// Writes RGBA bytes (top row first) as a PNG file. False on failure.
bool WritePNG(const FString& Path, FIntPoint Size, const TArray<uint8>& Pixels);

// The dark background the window clears to before the scene draws.
FLinearColor GetWindowClearColor();

#pragma once

#include "CoreMinimal.h"

struct SDL_Window;
union SDL_Event;
class UGameEngine;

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
	// engine's viewport to the new drawable size, keys and mouse update the input state.
	void PumpEvents(UGameEngine& Engine);
	void HandleEvent(const SDL_Event& Event, UGameEngine& Engine);
	const FPlatformInputState& GetInputState() const { return Input; }

	// Clears the back buffer to a linear colour, shown on screen as its sRGB value.
	void Clear(const FLinearColor& LinearColor);
	// The back buffer as RGBA bytes, top row first.
	bool ReadBackBuffer(TArray<uint8>& OutPixels, FIntPoint& OutSize) const;
	void Swap();

private:
	SDL_Window* Window = nullptr;
	void* Context = nullptr;
	bool bVideoStarted = false;
	FPlatformInputState Input;
};

// Writes RGBA bytes (top row first) as a PNG file. False on failure.
bool WritePNG(const FString& Path, FIntPoint Size, const TArray<uint8>& Pixels);

// The dark background the window clears to before the scene draws.
FLinearColor GetWindowClearColor();

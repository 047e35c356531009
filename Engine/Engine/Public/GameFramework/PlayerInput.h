#pragma once

#include "InputCoreTypes.h"
#include "UObject/Object.h"

// The input of one player, as the game sees it: which keys are held, the axes moved this frame,
// the fingers on the screen and the mouse. The platform layer feeds it (only input the UI did
// not take); input modules and the controller read it during PlayerTick.
class UPlayerInput : public UObject
{
	DECLARE_CLASS(UPlayerInput, UObject)

public:
	struct FKeyState
	{
		bool bDown = false;
		// Presses and releases since the last EndFrame (a tap inside one frame counts).
		int32 PressCount = 0;
		int32 ReleaseCount = 0;
		// Axis keys: the value accumulated this frame.
		float Value = 0.f;
	};

	struct FTouchState
	{
		bool bPressed = false;
		FVector2D Location = FVector2D(0.0, 0.0);
		// Went down this frame; a lift in the same frame waits for the frame's end.
		bool bPressedThisFrame = false;
		bool bReleasePending = false;
	};

	// A key or button went down or up. Repeats are ignored (holding a key repeats nothing).
	void InputKey(const FKey& Key, EInputEvent Event);
	// An axis moved by Delta this frame (adds up within a frame).
	void InputAxis(const FKey& Key, float Delta);
	// Finger Index (0 to MaxTouches - 1) went down, moved or went up, at viewport pixels. A finger
	// that goes down and up within one frame reads as down until that frame ends, so a quick tap
	// is seen by the frame's polling.
	void InputTouch(int32 Index, bool bPressed, const FVector2D& Location);
	// Where the mouse is in viewport pixels; bInViewport false when it left the window.
	void SetMousePosition(const FVector2D& Position, bool bInViewport);
	// Everything held is let go (focus lost): keys up, touches lifted.
	void FlushPressedKeys();

	bool IsPressed(const FKey& Key) const;
	bool WasJustPressed(const FKey& Key) const;
	bool WasJustReleased(const FKey& Key) const;
	float GetAxisValue(const FKey& Key) const;
	const FKeyState* FindKeyState(const FKey& Key) const { return KeyStates.Find(Key); }
	const TMap<FKey, FKeyState>& GetKeyStates() const { return KeyStates; }

	bool GetTouchState(int32 Index, float& OutX, float& OutY, bool& bOutPressed) const;
	bool GetMousePosition(float& OutX, float& OutY) const;

	// Clears the per-frame counts and axis values; the engine calls it at the end of each frame.
	void EndFrame();

private:
	TMap<FKey, FKeyState> KeyStates;
	FTouchState Touches[ETouchIndex::MaxTouches];
	FVector2D MousePosition = FVector2D(0.0, 0.0);
	bool bMouseInViewport = false;
};

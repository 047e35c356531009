/*
 * Gathers key, axis, touch and mouse events and answers queries about them. The Input methods
 * update KeyStates and Touches as events arrive; held state lasts across frames, while press and
 * release counts and axis sums build up until EndFrame clears them. EndFrame therefore has to run
 * after the frame's queries, or WasJustPressed and WasJustReleased would miss events.
 */
#include "GameFramework/PlayerInput.h"

#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(UPlayerInput)
{
}

void UPlayerInput::InputKey(const FKey& Key, EInputEvent Event)
{
	if (!Key.IsValid() || (Event != IE_Pressed && Event != IE_Released))
	{
		return;
	}
	FKeyState& State = KeyStates.FindOrAdd(Key);
	const bool bDown = Event == IE_Pressed;
	// A repeated press of a held key, or a release of one that is up, is not counted.
	if (State.bDown == bDown)
	{
		return;
	}
	State.bDown = bDown;
	++(bDown ? State.PressCount : State.ReleaseCount);
}

void UPlayerInput::InputAxis(const FKey& Key, float Delta)
{
	if (Key.IsValid())
	{
		// Deltas add up within a frame: 2 and then -0.5 read as 1.5.
		KeyStates.FindOrAdd(Key).Value += Delta;
	}
}

void UPlayerInput::InputTouch(int32 Index, bool bPressed, const FVector2D& Location)
{
	if (Index < 0 || Index >= ETouchIndex::MaxTouches)
	{
		return;
	}
	FTouchState& Touch = Touches[Index];
	Touch.Location = Location;
	if (bPressed)
	{
		// A press that starts with the finger up sets this; a move while held just updates
		// Location.
		Touch.bPressedThisFrame = Touch.bPressedThisFrame || !Touch.bPressed;
		Touch.bPressed = true;
		Touch.bReleasePending = false;
		return;
	}
	// A tap that came and went within one frame still shows as down for that frame.
	if (Touch.bPressed && Touch.bPressedThisFrame)
	{
		Touch.bReleasePending = true;
		return;
	}
	Touch.bPressed = false;
}

void UPlayerInput::SetMousePosition(const FVector2D& Position, bool bInViewport)
{
	MousePosition = Position;
	bMouseInViewport = bInViewport;
}

void UPlayerInput::FlushPressedKeys()
{
	for (auto& Pair : KeyStates)
	{
		if (Pair.Value.bDown)
		{
			Pair.Value.bDown = false;
			// Counted so that WasJustReleased also reports keys let go by the flush.
			++Pair.Value.ReleaseCount;
		}
	}
	for (FTouchState& Touch : Touches)
	{
		Touch.bPressed = false;
		Touch.bPressedThisFrame = false;
		Touch.bReleasePending = false;
	}
}

bool UPlayerInput::IsPressed(const FKey& Key) const
{
	const FKeyState* State = KeyStates.Find(Key);
	return State && State->bDown;
}

bool UPlayerInput::WasJustPressed(const FKey& Key) const
{
	const FKeyState* State = KeyStates.Find(Key);
	return State && State->PressCount > 0;
}

bool UPlayerInput::WasJustReleased(const FKey& Key) const
{
	const FKeyState* State = KeyStates.Find(Key);
	return State && State->ReleaseCount > 0;
}

float UPlayerInput::GetAxisValue(const FKey& Key) const
{
	const FKeyState* State = KeyStates.Find(Key);
	return State ? State->Value : 0.f;
}

bool UPlayerInput::GetTouchState(int32 Index, float& OutX, float& OutY, bool& bOutPressed) const
{
	// A valid index returns true even with the finger up, and then gives the last known location.
	if (Index < 0 || Index >= ETouchIndex::MaxTouches)
	{
		OutX = 0.f;
		OutY = 0.f;
		bOutPressed = false;
		return false;
	}
	OutX = static_cast<float>(Touches[Index].Location.X);
	OutY = static_cast<float>(Touches[Index].Location.Y);
	bOutPressed = Touches[Index].bPressed;
	return true;
}

bool UPlayerInput::GetMousePosition(float& OutX, float& OutY) const
{
	if (!bMouseInViewport)
	{
		// The outputs are left untouched here, unlike in GetTouchState.
		return false;
	}
	OutX = static_cast<float>(MousePosition.X);
	OutY = static_cast<float>(MousePosition.Y);
	return true;
}

void UPlayerInput::EndFrame()
{
	for (auto& Pair : KeyStates)
	{
		Pair.Value.PressCount = 0;
		Pair.Value.ReleaseCount = 0;
		Pair.Value.Value = 0.f;
	}
	for (FTouchState& Touch : Touches)
	{
		// Finishes the release that InputTouch held back.
		if (Touch.bReleasePending)
		{
			Touch.bPressed = false;
		}
		Touch.bPressedThisFrame = false;
		Touch.bReleasePending = false;
	}
}

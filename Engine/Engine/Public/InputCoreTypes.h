/*
 * Identifies keys, buttons and axes by name, and numbers fingers and input events. An FKey wraps
 * one FName, so it is cheap to compare and UPlayerInput can key its state map by it. EKeys offers
 * shared constants to pass to those lookups.
 */
#pragma once

#include "CoreMinimal.h"
#include "Misc/Name.h"

// A key, button or axis by its engine name ("SpaceBar", "Gamepad_DPad_Up", "MouseWheelAxis").
struct FKey
{
	FKey() = default;
	// Implicit, so a text literal can stand where a key is expected; an FName has to be converted
	// explicitly.
	FKey(const TCHAR* InName) : KeyName(InName) {}
	explicit FKey(FName InName) : KeyName(InName) {}

	FName GetFName() const { return KeyName; }
	FString ToString() const { return KeyName.ToString(); }
	// Tells only that a name is set: FKey(TEXT("Foo")) is valid though EKeys has no such key.
	bool IsValid() const { return !KeyName.IsNone(); }
	// Axes carry a value per frame instead of a held state (the mouse wheel).
	bool IsAxis1D() const;
	bool IsGamepadKey() const;
	bool IsMouseButton() const;

	bool operator==(const FKey& Other) const { return KeyName == Other.KeyName; }
	bool operator!=(const FKey& Other) const { return !(*this == Other); }
	// Must hash exactly what operator== compares, or equal keys would miss each other in a TMap.
	friend uint32 GetTypeHash(const FKey& Key) { return GetTypeHash(Key.KeyName); }

private:
	FName KeyName;
};

// The keys the engine knows by name.
struct EKeys
{
	static const FKey Invalid;

	static const FKey A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z;
	static const FKey Zero, One, Two, Three, Four, Five, Six, Seven, Eight, Nine;
	static const FKey Up, Down, Left, Right;
	static const FKey SpaceBar, Enter, Escape, BackSpace, Tab, Period, Comma;
	static const FKey LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt;

	static const FKey LeftMouseButton, RightMouseButton, MiddleMouseButton;
	static const FKey MouseX, MouseY, MouseWheelAxis;

	static const FKey Gamepad_DPad_Up, Gamepad_DPad_Down, Gamepad_DPad_Left, Gamepad_DPad_Right;
	static const FKey Gamepad_FaceButton_Bottom, Gamepad_FaceButton_Right, Gamepad_FaceButton_Left, Gamepad_FaceButton_Top;
	static const FKey Gamepad_LeftShoulder, Gamepad_RightShoulder;
	static const FKey Gamepad_Special_Left, Gamepad_Special_Right;
	static const FKey Gamepad_LeftThumbstick, Gamepad_RightThumbstick;
};

namespace ETouchIndex
{
	enum Type : int32
	{
		Touch1,
		Touch2,
		Touch3,
		Touch4,
		Touch5,
		Touch6,
		Touch7,
		Touch8,
		Touch9,
		Touch10,
		// Touch1 is 0, so this is 10 and valid indices run 0 to 9. Keep it last: it sizes
		// UPlayerInput's touch array.
		MaxTouches
	};
}

enum EInputEvent : uint8
{
	IE_Pressed,
	IE_Released,
	IE_Repeat,
	IE_DoubleClick,
	IE_Axis
};

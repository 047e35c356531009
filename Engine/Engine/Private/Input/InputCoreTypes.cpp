/*
 * Defines the EKeys constants, each an FKey named after its own identifier, and the FKey tests
 * that sort keys into axes, gamepad keys and mouse buttons. The axis and mouse-button tests
 * compare against listed constants, while the gamepad test looks at the start of the name, so what
 * a key is called affects how it is classed.
 */
#include "InputCoreTypes.h"

// Turns the identifier into text: VANTOREL_KEY(Up) defines EKeys::Up with the name "Up", so
// renaming a constant renames its key.
#define VANTOREL_KEY(Name) const FKey EKeys::Name(TEXT(#Name));

const FKey EKeys::Invalid;

VANTOREL_KEY(A) VANTOREL_KEY(B) VANTOREL_KEY(C) VANTOREL_KEY(D) VANTOREL_KEY(E) VANTOREL_KEY(F) VANTOREL_KEY(G)
VANTOREL_KEY(H) VANTOREL_KEY(I) VANTOREL_KEY(J) VANTOREL_KEY(K) VANTOREL_KEY(L) VANTOREL_KEY(M) VANTOREL_KEY(N)
VANTOREL_KEY(O) VANTOREL_KEY(P) VANTOREL_KEY(Q) VANTOREL_KEY(R) VANTOREL_KEY(S) VANTOREL_KEY(T) VANTOREL_KEY(U)
VANTOREL_KEY(V) VANTOREL_KEY(W) VANTOREL_KEY(X) VANTOREL_KEY(Y) VANTOREL_KEY(Z)
VANTOREL_KEY(Zero) VANTOREL_KEY(One) VANTOREL_KEY(Two) VANTOREL_KEY(Three) VANTOREL_KEY(Four)
VANTOREL_KEY(Five) VANTOREL_KEY(Six) VANTOREL_KEY(Seven) VANTOREL_KEY(Eight) VANTOREL_KEY(Nine)
VANTOREL_KEY(Up) VANTOREL_KEY(Down) VANTOREL_KEY(Left) VANTOREL_KEY(Right)
VANTOREL_KEY(SpaceBar) VANTOREL_KEY(Enter) VANTOREL_KEY(Escape) VANTOREL_KEY(BackSpace) VANTOREL_KEY(Tab)
VANTOREL_KEY(Period) VANTOREL_KEY(Comma)
VANTOREL_KEY(LeftShift) VANTOREL_KEY(RightShift) VANTOREL_KEY(LeftControl) VANTOREL_KEY(RightControl)
VANTOREL_KEY(LeftAlt) VANTOREL_KEY(RightAlt)
VANTOREL_KEY(LeftMouseButton) VANTOREL_KEY(RightMouseButton) VANTOREL_KEY(MiddleMouseButton)
VANTOREL_KEY(MouseX) VANTOREL_KEY(MouseY) VANTOREL_KEY(MouseWheelAxis)
VANTOREL_KEY(Gamepad_DPad_Up) VANTOREL_KEY(Gamepad_DPad_Down) VANTOREL_KEY(Gamepad_DPad_Left) VANTOREL_KEY(Gamepad_DPad_Right)
VANTOREL_KEY(Gamepad_FaceButton_Bottom) VANTOREL_KEY(Gamepad_FaceButton_Right)
VANTOREL_KEY(Gamepad_FaceButton_Left) VANTOREL_KEY(Gamepad_FaceButton_Top)
VANTOREL_KEY(Gamepad_LeftShoulder) VANTOREL_KEY(Gamepad_RightShoulder)
VANTOREL_KEY(Gamepad_Special_Left) VANTOREL_KEY(Gamepad_Special_Right)
VANTOREL_KEY(Gamepad_LeftThumbstick) VANTOREL_KEY(Gamepad_RightThumbstick)

#undef VANTOREL_KEY

bool FKey::IsAxis1D() const
{
	// A new one-dimensional axis has to be added to this list by hand.
	return *this == EKeys::MouseWheelAxis || *this == EKeys::MouseX || *this == EKeys::MouseY;
}

bool FKey::IsGamepadKey() const
{
	// A new key with this prefix is covered without a change here.
	return KeyName.ToString().StartsWith(TEXT("Gamepad_"));
}

bool FKey::IsMouseButton() const
{
	return *this == EKeys::LeftMouseButton || *this == EKeys::RightMouseButton || *this == EKeys::MiddleMouseButton;
}

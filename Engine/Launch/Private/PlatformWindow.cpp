/*
 * Owns the SDL window and its GL context, turns SDL events into engine input, and clears, reads
 * back and presents the back buffer. Open has to succeed before the drawing calls do anything.
 * PumpEvents drains SDL's queue through HandleEvent, which records key and mouse events in Input
 * and then passes them to the widgets or to the first player's UPlayerInput. Touch slots and the
 * gamepad table live across events, so a later lift or unplug can be matched to its press. A frame
 * is read back before Swap, because the back buffer's contents are undefined afterwards.
 */
#include <epoxy/gl.h>

#include "PlatformWindow.h"

#include "Engine/GameEngine.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerInput.h"
#include "Misc/App.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <cstring>

// Letters and digits are looked up by their distance from the first scancode of their run, which
// works because SDL numbers each run without gaps; everything else goes through the switch.
FKey GetKeyForScancode(int32 Scancode)
{
	// Scancodes name physical key positions, not the characters of the active layout: on an AZERTY
	// keyboard the key labelled A yields EKeys::Q.
	if (Scancode >= SDL_SCANCODE_A && Scancode <= SDL_SCANCODE_Z)
	{
		static const FKey* const Letters[] = {&EKeys::A, &EKeys::B, &EKeys::C, &EKeys::D, &EKeys::E, &EKeys::F, &EKeys::G,
			&EKeys::H, &EKeys::I, &EKeys::J, &EKeys::K, &EKeys::L, &EKeys::M, &EKeys::N, &EKeys::O, &EKeys::P, &EKeys::Q,
			&EKeys::R, &EKeys::S, &EKeys::T, &EKeys::U, &EKeys::V, &EKeys::W, &EKeys::X, &EKeys::Y, &EKeys::Z};
		// SDL_SCANCODE_C is 2 past SDL_SCANCODE_A, so it picks entry 2, EKeys::C. A change to the
		// table's order would shift the mapping.
		return *Letters[Scancode - SDL_SCANCODE_A];
	}
	if (Scancode >= SDL_SCANCODE_1 && Scancode <= SDL_SCANCODE_0)
	{
		// SDL orders the number row 1 to 9, then 0.
		static const FKey* const Digits[] = {&EKeys::One, &EKeys::Two, &EKeys::Three, &EKeys::Four, &EKeys::Five,
			&EKeys::Six, &EKeys::Seven, &EKeys::Eight, &EKeys::Nine, &EKeys::Zero};
		// The 0 key is 9 past the 1 key, so it picks the last entry, EKeys::Zero.
		return *Digits[Scancode - SDL_SCANCODE_1];
	}
	switch (Scancode)
	{
	case SDL_SCANCODE_UP: return EKeys::Up;
	case SDL_SCANCODE_DOWN: return EKeys::Down;
	case SDL_SCANCODE_LEFT: return EKeys::Left;
	case SDL_SCANCODE_RIGHT: return EKeys::Right;
	case SDL_SCANCODE_SPACE: return EKeys::SpaceBar;
	// Both return codes and the keypad's Enter become one key, so the game cannot tell them apart.
	case SDL_SCANCODE_RETURN:
	case SDL_SCANCODE_RETURN2:
	case SDL_SCANCODE_KP_ENTER: return EKeys::Enter;
	case SDL_SCANCODE_ESCAPE: return EKeys::Escape;
	case SDL_SCANCODE_BACKSPACE: return EKeys::BackSpace;
	case SDL_SCANCODE_TAB: return EKeys::Tab;
	case SDL_SCANCODE_PERIOD: return EKeys::Period;
	case SDL_SCANCODE_COMMA: return EKeys::Comma;
	case SDL_SCANCODE_LSHIFT: return EKeys::LeftShift;
	case SDL_SCANCODE_RSHIFT: return EKeys::RightShift;
	case SDL_SCANCODE_LCTRL: return EKeys::LeftControl;
	case SDL_SCANCODE_RCTRL: return EKeys::RightControl;
	case SDL_SCANCODE_LALT: return EKeys::LeftAlt;
	case SDL_SCANCODE_RALT: return EKeys::RightAlt;
	default: return EKeys::Invalid;
	}
}

// Side buttons have no case and come back Invalid; HandleEvent still records their bit in
// Input.MouseButtons.
FKey GetKeyForMouseButton(int32 Button)
{
	switch (Button)
	{
	case SDL_BUTTON_LEFT: return EKeys::LeftMouseButton;
	case SDL_BUTTON_RIGHT: return EKeys::RightMouseButton;
	case SDL_BUTTON_MIDDLE: return EKeys::MiddleMouseButton;
	default: return EKeys::Invalid;
	}
}

// CloseGamepad calls this with every number from 0 to 31, so the Invalid default is needed for
// numbers that have no engine key.
FKey GetKeyForGamepadButton(int32 Button)
{
	switch (Button)
	{
	case SDL_CONTROLLER_BUTTON_A: return EKeys::Gamepad_FaceButton_Bottom;
	case SDL_CONTROLLER_BUTTON_B: return EKeys::Gamepad_FaceButton_Right;
	case SDL_CONTROLLER_BUTTON_X: return EKeys::Gamepad_FaceButton_Left;
	case SDL_CONTROLLER_BUTTON_Y: return EKeys::Gamepad_FaceButton_Top;
	case SDL_CONTROLLER_BUTTON_BACK: return EKeys::Gamepad_Special_Left;
	case SDL_CONTROLLER_BUTTON_START: return EKeys::Gamepad_Special_Right;
	case SDL_CONTROLLER_BUTTON_LEFTSTICK: return EKeys::Gamepad_LeftThumbstick;
	case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return EKeys::Gamepad_RightThumbstick;
	case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return EKeys::Gamepad_LeftShoulder;
	case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return EKeys::Gamepad_RightShoulder;
	case SDL_CONTROLLER_BUTTON_DPAD_UP: return EKeys::Gamepad_DPad_Up;
	case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return EKeys::Gamepad_DPad_Down;
	case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return EKeys::Gamepad_DPad_Left;
	case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return EKeys::Gamepad_DPad_Right;
	default: return EKeys::Invalid;
	}
}

namespace
{
	// Null when there is no first controller or it has no input object. The handlers then still
	// update the raw state but send nothing to a player.
	UPlayerInput* FindPlayerInput(UGameEngine& Engine)
	{
		APlayerController* Controller = Engine.GetFirstPlayerController();
		return Controller ? Controller->PlayerInput.Get() : nullptr;
	}
}

FPlatformWindow::~FPlatformWindow()
{
	Close();
}

// Each failing step writes OutError before calling Close, because the cleanup makes further SDL
// calls that could replace the text SDL_GetError returns.
bool FPlatformWindow::Open(const FPlatformWindowSettings& Settings, FString& OutError)
{
	// Opening an already open window starts afresh: the old window, context and pads go first.
	Close();
	// A finger is never also the mouse, and the mouse never a finger. Pads keep talking while the
	// window is in the background (an offscreen window never has focus).
	SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
	SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
	SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
	{
		OutError = FString::Printf(TEXT("SDL video did not start: %s"), *FString::FromUTF8(SDL_GetError()));
		return false;
	}
	// Remembered so that Close balances this SDL_InitSubSystem with exactly one SDL_QuitSubSystem;
	// SDL counts the references.
	bVideoStarted = true;

	// These attributes must be set before SDL_CreateWindow, since the window's pixel format is
	// chosen from them.
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

	// With high DPI allowed, the back buffer can have more pixels than the window has screen
	// units, which is why mouse positions go through ToDrawablePixels.
	Uint32 Flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
	if (Settings.bFullscreen)
	{
		Flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
	}
	// Each axis falls back on its own: a requested size of 0 x 600 becomes 1280 x 600.
	const int Width = Settings.Size.X > 0 ? Settings.Size.X : 1280;
	const int Height = Settings.Size.Y > 0 ? Settings.Size.Y : 720;
	Window = SDL_CreateWindow(FApp::GetProjectName().ToUTF8().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height, Flags);
	if (!Window)
	{
		OutError = FString::Printf(TEXT("the window could not be made: %s"), *FString::FromUTF8(SDL_GetError()));
		Close();
		return false;
	}
	Context = SDL_GL_CreateContext(Window);
	if (!Context)
	{
		OutError = FString::Printf(TEXT("no OpenGL 3.3 core context: %s"), *FString::FromUTF8(SDL_GetError()));
		Close();
		return false;
	}
	if (SDL_GL_MakeCurrent(Window, static_cast<SDL_GLContext>(Context)) != 0)
	{
		OutError = FString::Printf(TEXT("the OpenGL context could not be made current: %s"), *FString::FromUTF8(SDL_GetError()));
		Close();
		return false;
	}
	// epoxy packs the version as major * 10 + minor, so 3.1 reads as 31 and is refused. The query
	// needs a current context and so comes after SDL_GL_MakeCurrent.
	if (epoxy_gl_version() < 33)
	{
		OutError = FString::Printf(TEXT("OpenGL 3.3 is needed, the context has %d.%d"), epoxy_gl_version() / 10, epoxy_gl_version() % 10);
		Close();
		return false;
	}
	// Adaptive vsync first, then plain vsync; no vsync is fine too.
	if (SDL_GL_SetSwapInterval(-1) != 0)
	{
		SDL_GL_SetSwapInterval(1);
	}
	// State from an earlier window is dropped. Focus and mouse presence start from the window's
	// present flags and are kept up to date by events from then on.
	Input = FPlatformInputState();
	Input.bHasFocus = (SDL_GetWindowFlags(Window) & SDL_WINDOW_INPUT_FOCUS) != 0;
	bMouseInWindow = (SDL_GetWindowFlags(Window) & SDL_WINDOW_MOUSE_FOCUS) != 0;
	for (FTouchSlot& Slot : TouchSlots)
	{
		Slot = FTouchSlot();
	}
	// Without game controllers the game still runs; pads plugged in already arrive as "added".
	bGamepadsStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
	return true;
}

// Tears down in dependency order: pads before their subsystem, context before window, window
// before video. Each handle or flag is tested and then cleared, so this works after a partly
// failed Open and does nothing when called twice.
void FPlatformWindow::Close()
{
	CloseAllGamepads();
	if (bGamepadsStarted)
	{
		SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
		bGamepadsStarted = false;
	}
	if (Context)
	{
		// The context is detached from the thread before it is deleted.
		SDL_GL_MakeCurrent(Window, nullptr);
		SDL_GL_DeleteContext(static_cast<SDL_GLContext>(Context));
		Context = nullptr;
	}
	if (Window)
	{
		SDL_DestroyWindow(Window);
		Window = nullptr;
	}
	if (bVideoStarted)
	{
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		bVideoStarted = false;
	}
}

// Asked of SDL on every call, so it follows resizes at once. A closed window gives 0 x 0, which
// HandleEvent and ReadBackBuffer both reject.
FIntPoint FPlatformWindow::GetDrawableSize() const
{
	if (!Window)
	{
		return FIntPoint(0, 0);
	}
	int Width = 0;
	int Height = 0;
	SDL_GL_GetDrawableSize(Window, &Width, &Height);
	return FIntPoint(Width, Height);
}

void FPlatformWindow::PumpEvents(UGameEngine& Engine)
{
	// Only the wheel is per pump: two events of +1 leave a delta of 2 until the next call. Keys,
	// buttons and position carry over.
	Input.WheelDelta = FVector2D(0.0, 0.0);
	SDL_Event Event;
	while (SDL_PollEvent(&Event))
	{
		HandleEvent(Event, Engine);
	}
	// Runs once the queue is empty, so the cursor follows the final button state and not each step
	// on the way.
	UpdateCursor(Engine);
}

// Compares the wanted cursor and grab states with the last ones applied and calls SDL only on a
// change.
void FPlatformWindow::UpdateCursor(UGameEngine& Engine)
{
	if (!Window)
	{
		return;
	}
	const APlayerController* Controller = Engine.GetFirstPlayerController();
	const UGameViewportClient* ViewportClient = Engine.GameViewport.Get();
	// Without a player controller the cursor is hidden.
	bool bShow = Controller && Controller->bShowMouseCursor;
	// MouseButtons also counts a left press that a widget took, so such a press hides the cursor
	// too when bHideCursorDuringCapture is set.
	if (bShow && ViewportClient && ViewportClient->bHideCursorDuringCapture && (Input.MouseButtons & SDL_BUTTON_LMASK) != 0)
	{
		bShow = false;
	}
	if (bShow != bCursorShown)
	{
		SDL_ShowCursor(bShow ? SDL_ENABLE : SDL_DISABLE);
		bCursorShown = bShow;
	}
	const bool bGrab = ViewportClient && ViewportClient->bLockMouseToViewport;
	if (bGrab != bMouseGrabbed)
	{
		SDL_SetWindowGrab(Window, bGrab ? SDL_TRUE : SDL_FALSE);
		bMouseGrabbed = bGrab;
	}
}

// PointerIndex is a touch slot or MousePointer. True means a widget took the event; without a
// viewport client the answer is false, so the event goes on to the game.
bool FPlatformWindow::RoutePointerToWidgets(UGameEngine& Engine, int32 PointerIndex, EViewportPointerAction Action, const FVector2D& Position)
{
	UGameViewportClient* ViewportClient = Engine.GameViewport.Get();
	if (!ViewportClient)
	{
		return false;
	}
	FViewportPointerEvent PointerEvent;
	PointerEvent.PointerIndex = PointerIndex;
	PointerEvent.Action = Action;
	PointerEvent.Position = Position;
	return ViewportClient->RoutePointer(PointerEvent);
}

// Can be called directly with a hand-made event, but the wheel reset and the cursor update belong
// to PumpEvents and do not happen then.
void FPlatformWindow::HandleEvent(const SDL_Event& Event, UGameEngine& Engine)
{
	UPlayerInput* PlayerInput = FindPlayerInput(Engine);
	switch (Event.type)
	{
	case SDL_QUIT:
		Engine.RequestQuit();
		break;
	case SDL_WINDOWEVENT:
		switch (Event.window.event)
		{
		case SDL_WINDOWEVENT_CLOSE:
			Engine.RequestQuit();
			break;
		case SDL_WINDOWEVENT_SIZE_CHANGED:
		case SDL_WINDOWEVENT_RESIZED:
		{
			// The window size is in screen units; the viewport follows the back buffer.
			const FIntPoint NewSize = GetDrawableSize();
			// SDL can send both size events for one resize; the comparison makes the second do
			// nothing. An empty size is never passed to the viewport.
			if (NewSize.X > 0 && NewSize.Y > 0 && NewSize != Engine.GetViewport().GetSizeXY())
			{
				Engine.GetViewport().Resize(NewSize);
			}
			break;
		}
		case SDL_WINDOWEVENT_FOCUS_GAINED:
			Input.bHasFocus = true;
			break;
		case SDL_WINDOWEVENT_FOCUS_LOST:
			// Keys released while away never send their key-up.
			Input.bHasFocus = false;
			ReleaseEverything(PlayerInput);
			if (Engine.GameViewport && Engine.GameViewport->WidgetLayer)
			{
				// ReleaseEverything has just emptied the touch slots, so later lifts of those
				// fingers are dropped in HandleTouch. The widgets have to be told here that their
				// pointers ended.
				Engine.GameViewport->WidgetLayer->CancelPointers();
			}
			break;
		case SDL_WINDOWEVENT_ENTER:
			bMouseInWindow = true;
			// The position is unchanged; sending it again lets the player input learn that the
			// mouse is back in the window.
			UpdateMouse(Input.MousePosition, PlayerInput);
			break;
		case SDL_WINDOWEVENT_LEAVE:
			bMouseInWindow = false;
			UpdateMouse(Input.MousePosition, PlayerInput);
			// Nothing is hovered once the mouse is gone.
			RoutePointerToWidgets(Engine, FViewportPointerEvent::MousePointer, EViewportPointerAction::Move, FVector2D(-1.0e6, -1.0e6));
			break;
		default:
			break;
		}
		break;
	case SDL_KEYDOWN:
	case SDL_KEYUP:
		// While the viewport keeps keys from the game, a null player input is passed: the raw key
		// state is still recorded, but no InputKey is sent.
		HandleKey(Event, Engine.GameViewport && !Engine.GameViewport->DoKeysReachGame() ? nullptr : PlayerInput);
		break;
	case SDL_MOUSEMOTION:
		if (Event.motion.which == SDL_TOUCH_MOUSEID)
		{
			break;
		}
		// Motion reaches the window only while the mouse is over it (or captured by a held button).
		bMouseInWindow = true;
		UpdateMouse(ToDrawablePixels(Event.motion.x, Event.motion.y), PlayerInput);
		RoutePointerToWidgets(Engine, FViewportPointerEvent::MousePointer, EViewportPointerAction::Move, Input.MousePosition);
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
	{
		if (Event.button.which == SDL_TOUCH_MOUSEID)
		{
			break;
		}
		const bool bDown = Event.type == SDL_MOUSEBUTTONDOWN;
		// Only a press shows that the mouse is in the window, since a drag may be released outside
		// it.
		if (bDown)
		{
			bMouseInWindow = true;
		}
		// The position is updated before the button, so the press or release is handled where it
		// happened.
		UpdateMouse(ToDrawablePixels(Event.button.x, Event.button.y), PlayerInput);
		if (Event.button.button >= 1 && Event.button.button <= 32)
		{
			// The range check keeps the shift between 0 and 31. The right button is 3 in SDL, so
			// it sets bit 2, value 4.
			const uint32 Bit = 1u << (Event.button.button - 1);
			Input.MouseButtons = bDown ? (Input.MouseButtons | Bit) : (Input.MouseButtons & ~Bit);
		}
		// The left button goes to the widgets first; what a widget takes never reaches the game.
		if (Event.button.button == SDL_BUTTON_LEFT &&
			RoutePointerToWidgets(Engine, FViewportPointerEvent::MousePointer, bDown ? EViewportPointerAction::Down : EViewportPointerAction::Up, Input.MousePosition))
		{
			break;
		}
		// Right and middle buttons come straight here without being offered to the widgets.
		const FKey Key = GetKeyForMouseButton(Event.button.button);
		if (PlayerInput && Key.IsValid())
		{
			PlayerInput->InputKey(Key, bDown ? IE_Pressed : IE_Released);
		}
		break;
	}
	case SDL_MOUSEWHEEL:
	{
		if (Event.wheel.which == SDL_TOUCH_MOUSEID)
		{
			break;
		}
		// A flipped wheel reports its values with the sign turned round, so -1 flipped counts as
		// +1.
		const float Sign = Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
		// Events made by hand may carry only the whole notches.
		const float X = Event.wheel.preciseX != 0.f ? Event.wheel.preciseX : static_cast<float>(Event.wheel.x);
		const float Y = Event.wheel.preciseY != 0.f ? Event.wheel.preciseY : static_cast<float>(Event.wheel.y);
		Input.WheelDelta.X += Sign * X;
		Input.WheelDelta.Y += Sign * Y;
		// Horizontal movement stays in WheelDelta only; the player input gets just the vertical
		// axis.
		if (PlayerInput && Y != 0.f)
		{
			PlayerInput->InputAxis(EKeys::MouseWheelAxis, Sign * Y);
		}
		break;
	}
	case SDL_FINGERDOWN:
	case SDL_FINGERMOTION:
	case SDL_FINGERUP:
		HandleTouch(Event, Engine, PlayerInput);
		break;
	// For an added device, which is a device index; for a removed one it is an instance id. The
	// two are not interchangeable, so each has its own method.
	case SDL_CONTROLLERDEVICEADDED:
		OpenGamepad(Event.cdevice.which);
		break;
	case SDL_CONTROLLERDEVICEREMOVED:
		CloseGamepad(Event.cdevice.which, PlayerInput);
		break;
	case SDL_CONTROLLERBUTTONDOWN:
	case SDL_CONTROLLERBUTTONUP:
		HandleGamepad(Event, PlayerInput);
		break;
	default:
		break;
	}
}

// Writes the raw state first, so it stays right even for repeats and when PlayerInput is null.
void FPlatformWindow::HandleKey(const SDL_Event& Event, UPlayerInput* PlayerInput)
{
	const int32 Scancode = Event.key.keysym.scancode;
	const bool bDown = Event.type == SDL_KEYDOWN;
	if (Scancode >= 0 && Scancode < FPlatformInputState::NumKeys)
	{
		Input.bKeyDown[Scancode] = bDown;
	}
	// Holding a key repeats nothing.
	if (Event.key.repeat != 0 || !PlayerInput)
	{
		return;
	}
	const FKey Key = GetKeyForScancode(Scancode);
	if (Key.IsValid())
	{
		PlayerInput->InputKey(Key, bDown ? IE_Pressed : IE_Released);
	}
}

// Finds the finger's slot or gives it one, offers the event to the widgets, frees the slot on a
// lift, and passes on to the game what no widget owns.
void FPlatformWindow::HandleTouch(const SDL_Event& Event, UGameEngine& Engine, UPlayerInput* PlayerInput)
{
	const SDL_TouchFingerEvent& Finger = Event.tfinger;
	if (Finger.touchId == SDL_MOUSE_TOUCHID)
	{
		return;
	}
	const FIntPoint Size = GetDrawableSize();
	// SDL gives finger positions as fractions of the window: 0.5 across a 1920 pixel back buffer
	// is 960.
	const FVector2D Location(static_cast<double>(Finger.x) * Size.X, static_cast<double>(Finger.y) * Size.Y);
	int32 Found = INDEX_NONE;
	for (int32 Index = 0; Index < MaxTouchSlots; ++Index)
	{
		// Both ids must match, because a finger id is only meaningful together with its touch
		// device.
		if (TouchSlots[Index].bUsed && TouchSlots[Index].TouchId == Finger.touchId && TouchSlots[Index].FingerId == Finger.fingerId)
		{
			Found = Index;
			break;
		}
	}
	if (Event.type == SDL_FINGERDOWN && Found == INDEX_NONE)
	{
		// The lowest free slot, kept for the finger's life; fingers beyond the slots are not seen.
		for (int32 Index = 0; Index < MaxTouchSlots; ++Index)
		{
			// With slots 0, 1 and 2 in use, lifting the finger in slot 1 makes the next new finger
			// slot 1, while 0 and 2 keep their numbers.
			if (!TouchSlots[Index].bUsed)
			{
				TouchSlots[Index] = FTouchSlot{true, Finger.touchId, Finger.fingerId};
				Found = Index;
				break;
			}
		}
	}
	// Reached by a sixth finger, and by moves or lifts of fingers whose slots were cleared on
	// focus loss; those are ignored until they touch down again.
	if (Found == INDEX_NONE)
	{
		return;
	}
	const bool bPressed = Event.type != SDL_FINGERUP;
	const EViewportPointerAction Action = Event.type == SDL_FINGERDOWN ? EViewportPointerAction::Down
		: (bPressed ? EViewportPointerAction::Move : EViewportPointerAction::Up);
	// A finger a widget took on its way down stays the widget's until it lifts.
	bool bTakenByWidget = TouchSlots[Found].bTakenByWidget;
	// Every new finger is offered to the widgets, but its moves and lift only if they took it. A
	// drag begun in the game therefore cannot be picked up by a widget it passes over.
	if (Action == EViewportPointerAction::Down || bTakenByWidget)
	{
		// The call stands first in the || so that it always runs; the old flag then keeps
		// ownership even when the widgets answer false to a move or lift.
		bTakenByWidget = RoutePointerToWidgets(Engine, Found, Action, Location) || bTakenByWidget;
	}
	TouchSlots[Found].bTakenByWidget = bTakenByWidget;
	// Freeing the slot here is fine for the call below, which uses the local copies Found and
	// bTakenByWidget.
	if (!bPressed)
	{
		TouchSlots[Found] = FTouchSlot();
	}
	if (PlayerInput && !bTakenByWidget)
	{
		PlayerInput->InputTouch(Found, bPressed, Location);
	}
}

// HeldButtons is kept per pad so that CloseGamepad can release what was down. The key itself
// carries no pad number: all pads feed the same player input.
void FPlatformWindow::HandleGamepad(const SDL_Event& Event, UPlayerInput* PlayerInput)
{
	FGamepad* Pad = Gamepads.Find(Event.cbutton.which);
	const int32 Button = Event.cbutton.button;
	const bool bDown = Event.type == SDL_CONTROLLERBUTTONDOWN;
	if (Pad && Button >= 0 && Button < 32)
	{
		const uint32 Bit = 1u << Button;
		Pad->HeldButtons = bDown ? (Pad->HeldButtons | Bit) : (Pad->HeldButtons & ~Bit);
	}
	const FKey Key = GetKeyForGamepadButton(Button);
	if (PlayerInput && Key.IsValid())
	{
		PlayerInput->InputKey(Key, bDown ? IE_Pressed : IE_Released);
	}
}

// Device indices shift as devices come and go, so the table is keyed by the joystick instance id,
// which stays the same while the pad is connected.
void FPlatformWindow::OpenGamepad(int32 DeviceIndex)
{
	if (!bGamepadsStarted || !SDL_IsGameController(DeviceIndex))
	{
		return;
	}
	const int32 InstanceId = SDL_JoystickGetDeviceInstanceID(DeviceIndex);
	// A negative id means the device could not be identified. A repeated "added" event stops here,
	// so each pad is opened once and closed once.
	if (InstanceId < 0 || Gamepads.Contains(InstanceId))
	{
		return;
	}
	SDL_GameController* Controller = SDL_GameControllerOpen(DeviceIndex);
	if (!Controller)
	{
		return;
	}
	FGamepad Pad;
	Pad.Controller = Controller;
	Gamepads.Add(InstanceId, Pad);
}

// Works through the Pad pointer into the map, so the releases and the SDL close must both come
// before Remove.
void FPlatformWindow::CloseGamepad(int32 InstanceId, UPlayerInput* PlayerInput)
{
	FGamepad* Pad = Gamepads.Find(InstanceId);
	if (!Pad)
	{
		return;
	}
	// Buttons held on a pad that went away are let go.
	for (int32 Button = 0; Button < 32; ++Button)
	{
		const FKey Key = GetKeyForGamepadButton(Button);
		// A pad unplugged with A (bit 0) and D-pad up (bit 11) held sends exactly two releases.
		// Without them the game would see those keys as held on.
		if (PlayerInput && (Pad->HeldButtons & (1u << Button)) != 0 && Key.IsValid())
		{
			PlayerInput->InputKey(Key, IE_Released);
		}
	}
	SDL_GameControllerClose(static_cast<SDL_GameController*>(Pad->Controller));
	Gamepads.Remove(InstanceId);
}

// Sends no key releases, unlike CloseGamepad; Close calls it without any player input at hand.
void FPlatformWindow::CloseAllGamepads()
{
	for (auto& Pair : Gamepads)
	{
		SDL_GameControllerClose(static_cast<SDL_GameController*>(Pair.Value.Controller));
	}
	Gamepads.Empty();
}

// With a 1280 x 720 window and a 2560 x 1440 back buffer, (100, 50) becomes (200, 100).
FVector2D FPlatformWindow::ToDrawablePixels(int32 X, int32 Y) const
{
	if (!Window)
	{
		return FVector2D(X, Y);
	}
	int WindowW = 0;
	int WindowH = 0;
	SDL_GetWindowSize(Window, &WindowW, &WindowH);
	const FIntPoint Drawable = GetDrawableSize();
	// A zero window size falls back to a scale of 1, which avoids a division by zero.
	const double ScaleX = WindowW > 0 ? static_cast<double>(Drawable.X) / WindowW : 1.0;
	const double ScaleY = WindowH > 0 ? static_cast<double>(Drawable.Y) / WindowH : 1.0;
	return FVector2D(X * ScaleX, Y * ScaleY);
}

void FPlatformWindow::UpdateMouse(const FVector2D& Position, UPlayerInput* PlayerInput)
{
	Input.MousePosition = Position;
	if (!PlayerInput)
	{
		return;
	}
	const FIntPoint Size = GetDrawableSize();
	// The far edges are outside: at a width of 1280, x = 1279 is in and x = 1280 is not.
	const bool bInside = Position.X >= 0.0 && Position.Y >= 0.0 && Position.X < Size.X && Position.Y < Size.Y;
	// Both tests are needed: after the mouse leaves, the last stored position may still lie inside
	// the drawable area.
	PlayerInput->SetMousePosition(Position, bMouseInWindow && bInside);
}

// Clears the held state here first, then the player input's. Pads stay open with an empty mask, so
// unplugging one later does not release its keys a second time. Mouse position and wheel are left
// alone.
void FPlatformWindow::ReleaseEverything(UPlayerInput* PlayerInput)
{
	std::memset(Input.bKeyDown, 0, sizeof(Input.bKeyDown));
	Input.MouseButtons = 0;
	for (FTouchSlot& Slot : TouchSlots)
	{
		Slot = FTouchSlot();
	}
	for (auto& Pair : Gamepads)
	{
		Pair.Value.HeldButtons = 0;
	}
	if (PlayerInput)
	{
		PlayerInput->FlushPressedKeys();
	}
}

void FPlatformWindow::Clear(const FLinearColor& LinearColor)
{
	if (!Context)
	{
		return;
	}
	// The back buffer holds sRGB-encoded values, so the colour is encoded before it is written.
	const FColor Encoded = LinearColor.ToFColorSRGB();
	const FIntPoint Size = GetDrawableSize();
	// glClear ignores the viewport; this sets it for the drawing that follows, so it matches the
	// present back buffer size.
	glViewport(0, 0, Size.X, Size.Y);
	// Bytes become fractions of 255, so 51 turns into 0.2.
	glClearColor(Encoded.R / 255.f, Encoded.G / 255.f, Encoded.B / 255.f, Encoded.A / 255.f);
	glClearDepth(1.0);
	glClearStencil(0);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// OutSize is written even on failure, while OutPixels is touched only once the read has succeeded.
bool FPlatformWindow::ReadBackBuffer(TArray<uint8>& OutPixels, FIntPoint& OutSize) const
{
	OutSize = GetDrawableSize();
	if (!Context || OutSize.X <= 0 || OutSize.Y <= 0)
	{
		return false;
	}
	const int32 RowBytes = OutSize.X * 4;
	TArray<uint8> BottomUp;
	BottomUp.SetNum(RowBytes * OutSize.Y);
	// Framebuffer 0 is the window's own. It stays bound for reading afterwards, and so do the read
	// buffer and pack alignment set below.
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	glReadBuffer(GL_BACK);
	// Rows must be packed tightly to match RowBytes; an alignment of 8 left from elsewhere would
	// pad rows of odd width.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, OutSize.X, OutSize.Y, GL_RGBA, GL_UNSIGNED_BYTE, BottomUp.GetData());
	if (glGetError() != GL_NO_ERROR)
	{
		return false;
	}
	// GL's first row is the bottom one. What is shown is opaque, whatever alpha the buffer keeps.
	OutPixels.SetNum(RowBytes * OutSize.Y);
	for (int32 Row = 0; Row < OutSize.Y; ++Row)
	{
		uint8* Out = OutPixels.GetData() + Row * RowBytes;
		// For a height of 720, output row 0 comes from GL row 719 and row 719 from GL row 0.
		std::memcpy(Out, BottomUp.GetData() + (OutSize.Y - 1 - Row) * RowBytes, RowBytes);
		for (int32 X = 0; X < OutSize.X; ++X)
		{
			Out[X * 4 + 3] = 255;
		}
	}
	return true;
}

// Does nothing until both window and context exist. ReadBackBuffer has to come before this call to
// get the frame just drawn.
void FPlatformWindow::Swap()
{
	if (Window && Context)
	{
		SDL_GL_SwapWindow(Window);
	}
}

bool WritePNG(const FString& Path, FIntPoint Size, const TArray<uint8>& Pixels)
{
	// stb_image_write gets a bare pointer and reads Size.Y rows of Size.X * 4 bytes, so the array
	// must hold exactly that many; 2 x 2 needs 16.
	if (Size.X <= 0 || Size.Y <= 0 || Pixels.Num() != Size.X * Size.Y * 4)
	{
		return false;
	}
	// The last argument is the row stride in bytes. stb returns 0 when the file cannot be written.
	return stbi_write_png(Path.ToUTF8().c_str(), Size.X, Size.Y, 4, Pixels.GetData(), Size.X * 4) != 0;
}

FLinearColor GetWindowClearColor()
{
	// These are linear values; Clear encodes them, so a red of 0.02 ends up at about 0.15 in the
	// back buffer.
	return FLinearColor(0.02f, 0.03f, 0.05f, 1.f);
}

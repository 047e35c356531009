/*
 * Feeds synthetic SDL events through a real window into a ticking engine and checks what the local
 * player's controller then reports. A fixture test queues events with the Push helpers and calls
 * Frame, whose Tick runs two hooks in order: the first pumps the SDL queue, the second copies the
 * per-frame counts into Probe before the engine clears them. Presses and wheel are therefore read
 * from Probe, while held keys, touches and the mouse position are read from the controller after
 * the frame. The key name tables are checked separately, without a window.
 */
#include "PlatformWindow.h"

#include "Engine/GameEngine.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerInput.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectGlobals.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace
{
// The map file written in SetUp names this class as a string, so renaming it means changing that
// JSON too.
class AInputTestGameMode : public AGameModeBase
{
	DECLARE_CLASS(AInputTestGameMode, AGameModeBase)
public:
	// Refuses every controller; the tests need just the controller and its PlayerInput.
	bool PlayerCanRestart_Implementation(APlayerController*) override { return false; }
};

// What the player input held in the middle of a frame, after the platform events were handled
// (the engine clears per-frame counts and axes at the end of the frame).
struct FFrameProbe
{
	// Wheel axis summed over the frame: events of 1 and 2 notches give 3.
	float Wheel = 0.f;
	// A key with no state in the player input has no entry here; PressesThisFrame turns that into
	// 0.
	TMap<FKey, int32> Presses;
	TMap<FKey, int32> Releases;
};

// An offscreen 320 x 180 window feeding a running engine whose map gives the local player a
// controller. Skipped where no GL context can be made.
class PlatformInputTest : public ::testing::Test
{
protected:
	// A skip or failed assertion returns from here at once but TearDown still runs, so the members
	// it looks at must show how far the setup got.
	void SetUp() override
	{
		// SDL picks its video driver when video starts, so this has to come before Window.Open.
		// The last argument replaces a value already in the environment.
		setenv("SDL_VIDEODRIVER", "offscreen", 1);
		FPlatformWindowSettings Settings;
		Settings.Size = FIntPoint(320, 180);
		FString Error;
		if (!Window.Open(Settings, Error))
		{
			GTEST_SKIP() << "no GL context on this machine: " << Error.ToUTF8();
		}
		// The process id keeps test processes that run at the same time out of each other's
		// content folder.
		Root = std::filesystem::temp_directory_path() / ("vantorel-input-" + std::to_string(::getpid()));
		std::filesystem::create_directories(Root / "Maps");
		// The stream is a temporary, so the file is flushed and closed at the end of this
		// statement, before the engine loads it.
		std::ofstream(Root / "Maps" / "Input.json") << R"({"GameMode": "AInputTestGameMode", "Actors": []})";
		Previous = GetContentDir();
		SetContentDir(FString(Root.string()));
		// Loaded assets are reset with each change of content directory, here and in TearDown, so
		// that assets of one directory do not linger under the other.
		ResetLoadedAssetsForTests();
		// From here on TearDown has a directory to restore and a folder to delete.
		bContentSet = true;

		Engine = NewObject<UGameEngine>();
		// The package path follows the folder layout: /Game is the content directory, so this is
		// Maps/Input.json under Root.
		ASSERT_TRUE(Engine->Start(FString(TEXT("/Game/Maps/Input.Input")), Window.GetDrawableSize()));
		Controller = Engine->GetFirstPlayerController();
		ASSERT_NE(Controller, nullptr);
		ASSERT_NE(Controller->PlayerInput.Get(), nullptr);
		// Has to be added before the probe hook, or the probe would miss the events of its own
		// frame.
		Engine->BeginFrameHooks.Add([this](UGameEngine& Frame, float) { Window.PumpEvents(Frame); });
		Engine->BeginFrameHooks.Add([this](UGameEngine&, float)
		{
			// Starts from nothing so that counts of the previous frame cannot survive in the maps.
			Probe = FFrameProbe();
			for (const auto& Pair : Controller->PlayerInput->GetKeyStates())
			{
				Probe.Presses.Add(Pair.Key, Pair.Value.PressCount);
				Probe.Releases.Add(Pair.Key, Pair.Value.ReleaseCount);
			}
			Probe.Wheel = Controller->PlayerInput->GetAxisValue(EKeys::MouseWheelAxis);
		});
		// Whatever SDL queued while the window opened.
		Frame();
	}

	// Undoes SetUp as far as it got: Engine is null if the window did not open, and bContentSet is
	// false if the content directory was not switched.
	void TearDown() override
	{
		if (Engine)
		{
			// The hooks capture the fixture and use Window and Controller, so they go before the
			// engine is taken down.
			Engine->BeginFrameHooks.Empty();
			Engine->Shutdown();
			Engine->MarkAsGarbage();
			// Collects while the window is still open, so whatever the engine's objects release is
			// released before Window.Close.
			CollectGarbage();
		}
		Window.Close();
		if (bContentSet)
		{
			SetContentDir(Previous);
			ResetLoadedAssetsForTests();
			std::filesystem::remove_all(Root);
		}
	}

	// One tick is one full round: pump, probe, then the rest of the engine frame. The fixed step
	// keeps the tests independent of real time.
	void Frame() { Engine->Tick(1.f / 60.f); }

	// SDL copies the event into its queue and returns 1; 0 would mean that an event filter dropped
	// it. A failure here leaves this helper, not the calling test.
	static void Push(SDL_Event Event) { ASSERT_EQ(SDL_PushEvent(&Event), 1); }

	// Fills in the scancode and leaves the key symbol at 0, so the tests hold only while keys are
	// looked up by physical position.
	static void PushKey(SDL_Scancode Scancode, bool bDown, bool bRepeat = false)
	{
		SDL_Event Event = {};
		Event.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
		Event.key.keysym.scancode = Scancode;
		Event.key.repeat = bRepeat ? 1 : 0;
		Push(Event);
	}

	// Which is the mouse that made the event; SDL_TOUCH_MOUSEID marks a button event that SDL
	// derived from a finger.
	static void PushButton(uint8 Button, bool bDown, int32 X, int32 Y, Uint32 Which = 0)
	{
		SDL_Event Event = {};
		Event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
		Event.button.button = Button;
		Event.button.which = Which;
		Event.button.x = X;
		Event.button.y = Y;
		Push(Event);
	}

	static void PushMotion(int32 X, int32 Y)
	{
		SDL_Event Event = {};
		Event.type = SDL_MOUSEMOTION;
		Event.motion.x = X;
		Event.motion.y = Y;
		Push(Event);
	}

	// The window id stays 0 here and in the other helpers, so these tests rely on events being
	// handled without one.
	static void PushWindowEvent(SDL_WindowEventID Id)
	{
		SDL_Event Event = {};
		Event.type = SDL_WINDOWEVENT;
		Event.window.event = static_cast<Uint8>(Id);
		Push(Event);
	}

	// SDL gives finger positions as fractions of the window from 0 to 1, not pixels. The default
	// device id only has to differ from SDL_MOUSE_TOUCHID, which marks touches made by the mouse.
	static void PushFinger(Uint32 Type, SDL_FingerID Finger, float X, float Y, SDL_TouchID Touch = 3)
	{
		SDL_Event Event = {};
		Event.type = Type;
		Event.tfinger.touchId = Touch;
		Event.tfinger.fingerId = Finger;
		Event.tfinger.x = X;
		Event.tfinger.y = Y;
		Push(Event);
	}

	struct FTouch
	{
		bool bPressed = false;
		float X = 0.f;
		float Y = 0.f;
	};
	// Reads one slot as the controller holds it now, in viewport pixels, so call Frame first to
	// see pushed events.
	FTouch Touch(int32 Index) const
	{
		FTouch Out;
		Controller->GetInputTouchState(static_cast<ETouchIndex::Type>(Index), Out.X, Out.Y, Out.bPressed);
		return Out;
	}

	// Presses counted in the last frame. This can be 1 for a key that is already up again, which
	// IsInputKeyDown could not show.
	int32 PressesThisFrame(const FKey& Key) const
	{
		const int32* Count = Probe.Presses.Find(Key);
		return Count ? *Count : 0;
	}

	FPlatformWindow Window;
	std::filesystem::path Root;
	FString Previous;
	bool bContentSet = false;
	// Stays null when the window could not be opened; TearDown tests for that.
	UGameEngine* Engine = nullptr;
	APlayerController* Controller = nullptr;
	FFrameProbe Probe;
};
} // namespace

// No properties to register; the class just has to be found by name when the map is loaded.
IMPLEMENT_CLASS(AInputTestGameMode)
{
}

// Calls the mapping functions directly, so it runs on machines where the fixture tests are
// skipped.
TEST(PlatformInputKeys, SDLSourcesMapToEngineKeyNames)
{
	// One integer source type serves both tables, scancodes and controller buttons.
	struct FCase
	{
		int32 Source;
		const char* Name;
	};
	// The mapping is not one to one: Return and keypad Enter both give Enter, so a key cannot be
	// turned back into one scancode.
	const FCase Scancodes[] = {
		{SDL_SCANCODE_A, "A"}, {SDL_SCANCODE_D, "D"}, {SDL_SCANCODE_H, "H"}, {SDL_SCANCODE_L, "L"}, {SDL_SCANCODE_M, "M"},
		{SDL_SCANCODE_R, "R"}, {SDL_SCANCODE_S, "S"}, {SDL_SCANCODE_W, "W"}, {SDL_SCANCODE_X, "X"}, {SDL_SCANCODE_Z, "Z"},
		{SDL_SCANCODE_1, "One"}, {SDL_SCANCODE_9, "Nine"}, {SDL_SCANCODE_0, "Zero"},
		{SDL_SCANCODE_UP, "Up"}, {SDL_SCANCODE_DOWN, "Down"}, {SDL_SCANCODE_LEFT, "Left"}, {SDL_SCANCODE_RIGHT, "Right"},
		{SDL_SCANCODE_SPACE, "SpaceBar"}, {SDL_SCANCODE_PERIOD, "Period"}, {SDL_SCANCODE_COMMA, "Comma"},
		{SDL_SCANCODE_RETURN, "Enter"}, {SDL_SCANCODE_KP_ENTER, "Enter"}, {SDL_SCANCODE_ESCAPE, "Escape"},
		{SDL_SCANCODE_BACKSPACE, "BackSpace"}, {SDL_SCANCODE_TAB, "Tab"},
		{SDL_SCANCODE_LSHIFT, "LeftShift"}, {SDL_SCANCODE_RSHIFT, "RightShift"}, {SDL_SCANCODE_LCTRL, "LeftControl"},
		{SDL_SCANCODE_RCTRL, "RightControl"}, {SDL_SCANCODE_LALT, "LeftAlt"}, {SDL_SCANCODE_RALT, "RightAlt"},
	};
	for (const FCase& Case : Scancodes)
	{
		EXPECT_EQ(GetKeyForScancode(Case.Source).ToString(), FString(Case.Name)) << Case.Name;
	}
	// Face buttons are named by position, so A, the lowest of the four, is
	// Gamepad_FaceButton_Bottom.
	const FCase Buttons[] = {
		{SDL_CONTROLLER_BUTTON_A, "Gamepad_FaceButton_Bottom"}, {SDL_CONTROLLER_BUTTON_B, "Gamepad_FaceButton_Right"},
		{SDL_CONTROLLER_BUTTON_X, "Gamepad_FaceButton_Left"}, {SDL_CONTROLLER_BUTTON_Y, "Gamepad_FaceButton_Top"},
		{SDL_CONTROLLER_BUTTON_BACK, "Gamepad_Special_Left"}, {SDL_CONTROLLER_BUTTON_START, "Gamepad_Special_Right"},
		{SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "Gamepad_LeftShoulder"}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "Gamepad_RightShoulder"},
		{SDL_CONTROLLER_BUTTON_DPAD_UP, "Gamepad_DPad_Up"}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "Gamepad_DPad_Down"},
		{SDL_CONTROLLER_BUTTON_DPAD_LEFT, "Gamepad_DPad_Left"}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "Gamepad_DPad_Right"},
		{SDL_CONTROLLER_BUTTON_LEFTSTICK, "Gamepad_LeftThumbstick"}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK, "Gamepad_RightThumbstick"},
	};
	for (const FCase& Case : Buttons)
	{
		EXPECT_EQ(GetKeyForGamepadButton(Case.Source).ToString(), FString(Case.Name)) << Case.Name;
	}
	EXPECT_EQ(GetKeyForMouseButton(SDL_BUTTON_LEFT), EKeys::LeftMouseButton);
	EXPECT_EQ(GetKeyForMouseButton(SDL_BUTTON_RIGHT), EKeys::RightMouseButton);
	EXPECT_EQ(GetKeyForMouseButton(SDL_BUTTON_MIDDLE), EKeys::MiddleMouseButton);

	// Sources the engine has no key for.
	EXPECT_FALSE(GetKeyForScancode(SDL_SCANCODE_F5).IsValid());
	// A value below the scancode range has to give an invalid key instead of indexing a table.
	EXPECT_FALSE(GetKeyForScancode(-1).IsValid());
	EXPECT_FALSE(GetKeyForMouseButton(SDL_BUTTON_X1).IsValid());
	EXPECT_FALSE(GetKeyForGamepadButton(SDL_CONTROLLER_BUTTON_GUIDE).IsValid());
	// SDL_CONTROLLER_BUTTON_INVALID is -1, so this is the out-of-range case for buttons.
	EXPECT_FALSE(GetKeyForGamepadButton(SDL_CONTROLLER_BUTTON_INVALID).IsValid());
}

TEST_F(PlatformInputTest, KeysPressOncePerPressAndIgnoreRepeat)
{
	// The press and its repeat arrive in the same frame and must count as 1, not 2.
	PushKey(SDL_SCANCODE_W, true);
	PushKey(SDL_SCANCODE_W, true, true);
	PushKey(SDL_SCANCODE_KP_ENTER, true);
	Frame();
	EXPECT_EQ(PressesThisFrame(EKeys::W), 1);
	EXPECT_TRUE(Controller->IsInputKeyDown(EKeys::W));
	EXPECT_TRUE(Controller->IsInputKeyDown(EKeys::Enter));
	// The raw state the window kept before still follows the keys.
	EXPECT_TRUE(Window.GetInputState().IsKeyDown(SDL_SCANCODE_W));

	// Held across frames: repeats alone press nothing.
	PushKey(SDL_SCANCODE_W, true, true);
	PushKey(SDL_SCANCODE_W, true, true);
	Frame();
	EXPECT_EQ(PressesThisFrame(EKeys::W), 0);
	EXPECT_TRUE(Controller->IsInputKeyDown(EKeys::W));

	// A tap inside one frame is a press and a release; an unknown key does nothing.
	PushKey(SDL_SCANCODE_W, false);
	PushKey(SDL_SCANCODE_SPACE, true);
	// Down and up in one frame leave the key up at the end, so the count in Probe is the trace of
	// the tap.
	PushKey(SDL_SCANCODE_SPACE, false);
	PushKey(SDL_SCANCODE_F5, true);
	Frame();
	EXPECT_FALSE(Controller->IsInputKeyDown(EKeys::W));
	EXPECT_EQ(PressesThisFrame(EKeys::SpaceBar), 1);
	EXPECT_FALSE(Controller->IsInputKeyDown(EKeys::SpaceBar));
	EXPECT_FALSE(Window.GetInputState().IsKeyDown(SDL_SCANCODE_W));
}

TEST_F(PlatformInputTest, MouseButtonsWheelAndPositionInViewportPixels)
{
	// No motion event is pushed before the position check below, so the button events alone must
	// set the mouse position.
	PushButton(SDL_BUTTON_LEFT, true, 12, 34);
	PushButton(SDL_BUTTON_RIGHT, true, 12, 34);
	PushButton(SDL_BUTTON_RIGHT, false, 12, 34);
	SDL_Event Wheel = {};
	Wheel.type = SDL_MOUSEWHEEL;
	Wheel.wheel.y = 1;
	Wheel.wheel.preciseY = 1.f;
	Wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
	Push(Wheel);
	// The same event is sent again with new values; SDL_PushEvent has already copied the first
	// one.
	Wheel.wheel.y = 2;
	Wheel.wheel.preciseY = 0.f;	// only whole notches, as a hand-made event may carry
	Push(Wheel);
	Frame();
	EXPECT_TRUE(Controller->IsInputKeyDown(EKeys::LeftMouseButton));
	EXPECT_FALSE(Controller->IsInputKeyDown(EKeys::RightMouseButton));
	EXPECT_EQ(PressesThisFrame(EKeys::RightMouseButton), 1);
	// 1 from the precise value of the first event plus 2 whole notches from the second, whose
	// preciseY is 0.
	EXPECT_FLOAT_EQ(Probe.Wheel, 3.f);
	float X = 0.f, Y = 0.f;
	ASSERT_TRUE(Controller->GetMousePosition(X, Y));
	EXPECT_FLOAT_EQ(X, 12.f);
	EXPECT_FLOAT_EQ(Y, 34.f);

	// A flipped wheel turns the sign; the axis is gone the next frame.
	Wheel.wheel.y = 1;
	Wheel.wheel.preciseY = 1.f;
	Wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
	Push(Wheel);
	PushButton(SDL_BUTTON_LEFT, false, 12, 34);
	Frame();
	// One notch with the sign turned gives -1. Had the 3 of the earlier frame stayed, this would
	// read 2.
	EXPECT_FLOAT_EQ(Probe.Wheel, -1.f);
	EXPECT_FALSE(Controller->IsInputKeyDown(EKeys::LeftMouseButton));
	Frame();
	EXPECT_FLOAT_EQ(Probe.Wheel, 0.f);

	// Leaving the window, or a position outside the drawable, is no position.
	PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
	Frame();
	EXPECT_FALSE(Controller->GetMousePosition(X, Y));
	// Motion inside the drawable brings the position back after the leave event.
	PushMotion(100, 50);
	Frame();
	ASSERT_TRUE(Controller->GetMousePosition(X, Y));
	EXPECT_FLOAT_EQ(X, 100.f);
	PushMotion(-3, 50);
	Frame();
	EXPECT_FALSE(Controller->GetMousePosition(X, Y));
	// Valid columns run from 0 to 319, so 320 is the first one outside; the next motion uses 319,
	// the last one inside.
	PushMotion(320, 179);
	Frame();
	EXPECT_FALSE(Controller->GetMousePosition(X, Y));
	PushMotion(319, 179);
	Frame();
	EXPECT_TRUE(Controller->GetMousePosition(X, Y));
}

TEST_F(PlatformInputTest, FingersKeepTheirSlotsAndAreNeverTheMouse)
{
	// The hints that stop SDL from making one out of the other.
	EXPECT_STREQ(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), "0");
	EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_TOUCH_EVENTS), "0");

	// Finger ids are arbitrary numbers, and slots go by order of arrival: 9001 gets slot 0, 42
	// slot 1 and 7 slot 2.
	PushFinger(SDL_FINGERDOWN, 9001, 0.5f, 0.25f);
	PushFinger(SDL_FINGERDOWN, 42, 0.1f, 0.1f);
	PushFinger(SDL_FINGERDOWN, 7, 0.9f, 0.9f);
	Frame();
	EXPECT_TRUE(Touch(0).bPressed);
	// Fractions times the window size: 0.5 * 320 = 160 and 0.25 * 180 = 45.
	EXPECT_FLOAT_EQ(Touch(0).X, 160.f);
	EXPECT_FLOAT_EQ(Touch(0).Y, 45.f);
	EXPECT_TRUE(Touch(1).bPressed);
	EXPECT_TRUE(Touch(2).bPressed);
	EXPECT_FALSE(Controller->IsInputKeyDown(EKeys::LeftMouseButton));
	float MouseX = 0.f, MouseY = 0.f;
	EXPECT_FALSE(Controller->GetMousePosition(MouseX, MouseY));

	// The middle finger lifts first: the others keep their slots, a new finger takes the free one.
	PushFinger(SDL_FINGERUP, 42, 0.2f, 0.2f);
	// Finger 7 must still be found in slot 2: 0.75 * 320 = 240 and 0.5 * 180 = 90.
	PushFinger(SDL_FINGERMOTION, 7, 0.75f, 0.5f);
	Frame();
	EXPECT_FALSE(Touch(1).bPressed);
	EXPECT_TRUE(Touch(0).bPressed);
	EXPECT_TRUE(Touch(2).bPressed);
	EXPECT_FLOAT_EQ(Touch(2).X, 240.f);
	EXPECT_FLOAT_EQ(Touch(2).Y, 90.f);
	PushFinger(SDL_FINGERDOWN, 55, 0.f, 1.f);
	Frame();
	EXPECT_TRUE(Touch(1).bPressed);
	// A finger at the very edge is kept at 1.0 * 180 = 180, while the mouse loses its position
	// when it is one past the last pixel.
	EXPECT_FLOAT_EQ(Touch(1).Y, 180.f);
	PushFinger(SDL_FINGERUP, 9001, 0.5f, 0.25f);
	PushFinger(SDL_FINGERMOTION, 55, 0.5f, 0.5f);
	Frame();
	EXPECT_FALSE(Touch(0).bPressed);
	EXPECT_FLOAT_EQ(Touch(1).X, 160.f);

	// Fingers beyond five slots are not seen; a touch the mouse made and mouse events a finger
	// made are dropped; motion of an unknown finger is ignored.
	PushFinger(SDL_FINGERDOWN, 1, 0.1f, 0.1f);
	// Slots 1 and 2 are held by fingers 55 and 7, so fingers 1, 2 and 3 take the free slots 0, 3
	// and 4, and finger 4 finds none.
	PushFinger(SDL_FINGERDOWN, 2, 0.1f, 0.1f);
	PushFinger(SDL_FINGERDOWN, 3, 0.1f, 0.1f);
	PushFinger(SDL_FINGERDOWN, 4, 0.3f, 0.3f);
	PushFinger(SDL_FINGERDOWN, 5, 0.3f, 0.3f, SDL_MOUSE_TOUCHID);
	PushFinger(SDL_FINGERMOTION, 77, 0.6f, 0.6f);
	PushButton(SDL_BUTTON_LEFT, true, 5, 5, SDL_TOUCH_MOUSEID);
	Frame();
	for (int32 Slot = 0; Slot < FPlatformWindow::MaxTouchSlots; ++Slot)
	{
		EXPECT_TRUE(Touch(Slot).bPressed) << Slot;
	}
	// The index just past the last slot shows that the sixth finger did not spill over.
	EXPECT_FALSE(Touch(FPlatformWindow::MaxTouchSlots).bPressed);
	EXPECT_FALSE(Controller->IsInputKeyDown(EKeys::LeftMouseButton));
}

TEST_F(PlatformInputTest, FocusLossLetsGoOfEverythingHeld)
{
	PushKey(SDL_SCANCODE_D, true);
	PushButton(SDL_BUTTON_RIGHT, true, 1, 1);
	PushFinger(SDL_FINGERDOWN, 12, 0.5f, 0.5f);
	Frame();
	// These must hold first, or the checks after the focus loss would pass without anything having
	// been let go.
	ASSERT_TRUE(Controller->IsInputKeyDown(EKeys::D));
	ASSERT_TRUE(Controller->IsInputKeyDown(EKeys::RightMouseButton));
	ASSERT_TRUE(Touch(0).bPressed);

	// No key, button or finger release is pushed, so the window itself has to send the releases.
	PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
	Frame();
	EXPECT_FALSE(Controller->IsInputKeyDown(EKeys::D));
	EXPECT_FALSE(Controller->IsInputKeyDown(EKeys::RightMouseButton));
	EXPECT_FALSE(Touch(0).bPressed);
	EXPECT_FALSE(Window.GetInputState().IsKeyDown(SDL_SCANCODE_D));

	// The slot was freed with the rest: the next finger starts at 0 again.
	PushFinger(SDL_FINGERDOWN, 13, 0.25f, 0.5f);
	Frame();
	EXPECT_TRUE(Touch(0).bPressed);
	// Slot 0 now holds the new finger: 0.25 * 320 = 80, where the old one was at 160.
	EXPECT_FLOAT_EQ(Touch(0).X, 80.f);
}

TEST_F(PlatformInputTest, VirtualGamepadButtonsArriveAsGamepadKeys)
{
	// Without this hint SDL drops pad input while none of its windows has the keyboard focus.
	EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "1");
	SDL_VirtualJoystickDesc Desc;
	// Clears the fields not set below, among them the optional callbacks.
	SDL_zero(Desc);
	Desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
	Desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
	Desc.naxes = SDL_CONTROLLER_AXIS_MAX;
	// Full button and axis counts make each controller button value a valid index on this pad.
	Desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
	Desc.name = "Vantorel test pad";
	const int DeviceIndex = SDL_JoystickAttachVirtualEx(&Desc);
	if (DeviceIndex < 0)
	{
		GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
	}
	// Attaching queues a device event; this frame pumps it, and the window opens the pad in
	// response.
	Frame();
	ASSERT_EQ(Window.GetNumGamepads(), 1);
	// The test's own handle, needed to set virtual buttons. SDL counts the opens, so it exists
	// beside the window's handle.
	SDL_Joystick* Joystick = SDL_JoystickOpen(DeviceIndex);
	ASSERT_NE(Joystick, nullptr);

	struct FCase
	{
		SDL_GameControllerButton Button;
		FKey Key;
	};
	const FCase Cases[] = {
		{SDL_CONTROLLER_BUTTON_A, EKeys::Gamepad_FaceButton_Bottom}, {SDL_CONTROLLER_BUTTON_B, EKeys::Gamepad_FaceButton_Right},
		{SDL_CONTROLLER_BUTTON_X, EKeys::Gamepad_FaceButton_Left}, {SDL_CONTROLLER_BUTTON_Y, EKeys::Gamepad_FaceButton_Top},
		{SDL_CONTROLLER_BUTTON_BACK, EKeys::Gamepad_Special_Left}, {SDL_CONTROLLER_BUTTON_START, EKeys::Gamepad_Special_Right},
		{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, EKeys::Gamepad_RightShoulder}, {SDL_CONTROLLER_BUTTON_DPAD_UP, EKeys::Gamepad_DPad_Up},
		{SDL_CONTROLLER_BUTTON_DPAD_LEFT, EKeys::Gamepad_DPad_Left}, {SDL_CONTROLLER_BUTTON_LEFTSTICK, EKeys::Gamepad_LeftThumbstick},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Key.ToString().ToUTF8());
		// Sets the raw state of the pad; SDL turns the change into an event when the next frame
		// pumps.
		ASSERT_EQ(SDL_JoystickSetVirtualButton(Joystick, Case.Button, SDL_PRESSED), 0);
		Frame();
		EXPECT_EQ(PressesThisFrame(Case.Key), 1);
		EXPECT_TRUE(Controller->IsInputKeyDown(Case.Key));
		ASSERT_EQ(SDL_JoystickSetVirtualButton(Joystick, Case.Button, SDL_RELEASED), 0);
		Frame();
		EXPECT_FALSE(Controller->IsInputKeyDown(Case.Key));
	}

	// A pad unplugged with a button held lets go of it and is closed.
	ASSERT_EQ(SDL_JoystickSetVirtualButton(Joystick, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_PRESSED), 0);
	Frame();
	ASSERT_TRUE(Controller->IsInputKeyDown(EKeys::Gamepad_DPad_Down));
	// Gives up only the test's handle. The window still has its own and must close it when it sees
	// the removal.
	SDL_JoystickClose(Joystick);
	ASSERT_EQ(SDL_JoystickDetachVirtual(DeviceIndex), 0);
	Frame();
	EXPECT_EQ(Window.GetNumGamepads(), 0);
	// The button was never released, so the key can be up only because removal of the pad let go
	// of it.
	EXPECT_FALSE(Controller->IsInputKeyDown(EKeys::Gamepad_DPad_Down));
}

/*
 * Tests the platform window at two levels. FPlatformWindowTest opens an offscreen window in this
 * process and checks pixels, resizing and raw input state, pumping SDL events into an engine that
 * is created but not started. FGameBinaryTest runs the built game through the shell and judges it
 * by exit code, stderr and the screenshot left on disk. Tests that need a GL context are skipped
 * where none can be made; the headless and fallback runs need none.
 */
#include <epoxy/gl.h>

#include "PlatformWindow.h"

#include "Engine/GameEngine.h"
#include "UObject/UObjectGlobals.h"

#include <SDL.h>
#include <stb_image.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Must run before SDL starts video. It changes this process's environment, which child processes
// inherit, so Run names the driver for each command itself.
void UseOffscreenVideo()
{
	setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// The background as 8-bit sRGB, the form in which read-back and screenshot pixels hold it.
FColor ClearColorBytes()
{
	return GetWindowClearColor().ToFColorSRGB();
}

// A 320 x 180 window on the offscreen driver; the test is skipped when no GL context can be made.
class FPlatformWindowTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		UseOffscreenVideo();
		FPlatformWindowSettings Settings;
		Settings.Size = FIntPoint(320, 180);
		FString Error;
		if (!Window.Open(Settings, Error))
		{
			GTEST_SKIP() << "no GL context on this machine: " << Error.ToUTF8();
		}
		// Not started: PumpEvents just needs an engine whose viewport it can resize and which it
		// can ask to quit.
		Engine = NewObject<UGameEngine>(nullptr, FName(TEXT("WindowTestEngine")));
	}

	void TearDown() override
	{
		Window.Close();
		if (Engine)
		{
			Engine->MarkAsGarbage();
		}
	}

	FPlatformWindow Window;
	UGameEngine* Engine = nullptr;
};

TEST_F(FPlatformWindowTest, ClearAndReadBackGiveTheClearColourTopRowFirst)
{
	ASSERT_EQ(Window.GetDrawableSize(), FIntPoint(320, 180));
	Window.Clear(GetWindowClearColor());
	// GL's y axis points up: the scissor box over the upper half is the top of the image.
	glEnable(GL_SCISSOR_TEST);
	// GL rows 90 to 179, which must come out as image rows 0 to 89.
	glScissor(0, 90, 320, 90);
	glClearColor(1.f, 0.f, 0.f, 1.f);
	glClear(GL_COLOR_BUFFER_BIT);
	// Scissoring is context state and would limit later clears if left on.
	glDisable(GL_SCISSOR_TEST);

	TArray<uint8> Pixels;
	FIntPoint Size;
	// Reads before Swap, since the back buffer's content is undefined after a swap.
	ASSERT_TRUE(Window.ReadBackBuffer(Pixels, Size));
	ASSERT_EQ(Size, FIntPoint(320, 180));
	ASSERT_EQ(Pixels.Num(), 320 * 180 * 4);
	const FColor Clear = ClearColorBytes();
	// The first and last row of each half; 89 and 90 lie on either side of the border, so a
	// flipped or shifted image fails.
	for (int32 Row : {0, 89, 90, 179})
	{
		// Four bytes per pixel: row 89, column 17 starts at byte (89 * 320 + 17) * 4 = 113988.
		const uint8* Pixel = Pixels.GetData() + (Row * 320 + 17) * 4;
		const bool bTop = Row < 90;
		EXPECT_EQ(Pixel[0], bTop ? 255 : Clear.R) << "row " << Row;
		EXPECT_EQ(Pixel[1], bTop ? 0 : Clear.G) << "row " << Row;
		EXPECT_EQ(Pixel[2], bTop ? 0 : Clear.B) << "row " << Row;
		EXPECT_EQ(Pixel[3], 255) << "row " << Row;
	}
	Window.Swap();
}

TEST(PlatformWindowClearColour, IsTheSRGBEncodingOfTheLinearColour)
{
	// Linear 0.02 / 0.03 / 0.05 encode to about 39 / 48 / 63, well above the linear bytes 5 / 8 / 13.
	const FColor Clear = ClearColorBytes();
	EXPECT_NEAR(Clear.R, 39, 1);
	EXPECT_NEAR(Clear.G, 48, 1);
	EXPECT_NEAR(Clear.B, 63, 1);
}

TEST_F(FPlatformWindowTest, WindowResizeResizesTheViewportBeforeTheEventFires)
{
	FIntPoint SizeInHandler(0, 0);
	int32 Calls = 0;
	// The event is shared by all viewports and the handler refers to locals, so it has to be
	// removed before this test returns.
	const FDelegateHandle Handle = FViewport::ViewportResizedEvent.AddLambda([&](FViewport* Viewport, uint32)
	{
		++Calls;
		SizeInHandler = Viewport->GetSizeXY();
	});
	Engine->GetViewport().Resize(Window.GetDrawableSize());
	// Setting the starting size may fire the event itself; just calls from the window resize
	// should count.
	Calls = 0;

	// SDL can queue more than one event for a single resize, yet the handler must run once.
	SDL_SetWindowSize(Window.GetNativeWindow(), 400, 300);
	Window.PumpEvents(*Engine);
	FViewport::ViewportResizedEvent.Remove(Handle);

	EXPECT_EQ(Window.GetDrawableSize(), FIntPoint(400, 300));
	EXPECT_EQ(Engine->GetViewport().GetSizeXY(), FIntPoint(400, 300));
	// The handler saw the new size, so the viewport had been resized before the event fired.
	EXPECT_EQ(SizeInHandler, FIntPoint(400, 300));
	EXPECT_EQ(Calls, 1);
}

TEST_F(FPlatformWindowTest, EventsUpdateInputStateAndQuit)
{
	auto Push = [](SDL_Event Event)
	{
		ASSERT_EQ(SDL_PushEvent(&Event), 1);
	};
	SDL_Event Key = {};
	Key.type = SDL_KEYDOWN;
	Key.key.keysym.scancode = SDL_SCANCODE_W;
	Push(Key);
	// The type is still SDL_KEYDOWN, so A goes down here and up below, while W stays held.
	Key.key.keysym.scancode = SDL_SCANCODE_A;
	Push(Key);
	Key.type = SDL_KEYUP;
	Push(Key);
	SDL_Event Button = {};
	Button.type = SDL_MOUSEBUTTONDOWN;
	Button.button.button = SDL_BUTTON_RIGHT;
	Button.button.x = 12;
	Button.button.y = 34;
	Push(Button);
	SDL_Event Wheel = {};
	Wheel.type = SDL_MOUSEWHEEL;
	// The whole-notch field stays 0, so the 2 expected below comes from the precise value.
	Wheel.wheel.preciseY = 2.f;
	Wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
	Push(Wheel);

	Window.PumpEvents(*Engine);
	const FPlatformInputState& Input = Window.GetInputState();
	EXPECT_TRUE(Input.IsKeyDown(SDL_SCANCODE_W));
	EXPECT_FALSE(Input.IsKeyDown(SDL_SCANCODE_A));
	// One below the range and one past its end: both must answer false, not read outside the key
	// array.
	EXPECT_FALSE(Input.IsKeyDown(-1));
	EXPECT_FALSE(Input.IsKeyDown(FPlatformInputState::NumKeys));
	// Button N is bit N - 1, so the right button, number 3, gives 1 << 2 = 4.
	EXPECT_EQ(Input.MouseButtons, 1u << (SDL_BUTTON_RIGHT - 1));
	EXPECT_EQ(Input.MousePosition, FVector2D(12.0, 34.0));
	EXPECT_FLOAT_EQ(Input.WheelDelta.Y, 2.f);
	EXPECT_FALSE(Engine->IsQuitRequested());

	// The wheel counts per frame; the quit event asks the engine to quit.
	SDL_Event Quit = {};
	Quit.type = SDL_QUIT;
	Push(Quit);
	Window.PumpEvents(*Engine);
	// The second pump brought no wheel event, so the delta is back at 0 while the held W survives.
	EXPECT_FLOAT_EQ(Window.GetInputState().WheelDelta.Y, 0.f);
	EXPECT_TRUE(Window.GetInputState().IsKeyDown(SDL_SCANCODE_W));
	EXPECT_TRUE(Engine->IsQuitRequested());
}

// Runs the game binary and gives its exit code and what it wrote on stderr.
struct FGameRun
{
	// Stays -1 when there is no normal exit to report, so a check for 0 fails.
	int ExitCode = -1;
	std::string Errors;
};

class FGameBinaryTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Process id and test name keep parallel runs apart; the removal below clears leftovers of
		// an earlier process with the same id.
		Dir = std::filesystem::temp_directory_path() / ("vantorel-launch-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::remove_all(Dir);
		std::filesystem::create_directories(Dir);
	}

	void TearDown() override
	{
		std::error_code Ignored;
		// The error_code overload does not throw, so a failed cleanup cannot fail the test.
		std::filesystem::remove_all(Dir, Ignored);
	}

	// Arguments goes into the shell command unquoted so that one string can hold several flags;
	// callers quote the paths inside it. The driver is set for this one command, and stdout is
	// thrown away.
	FGameRun Run(const std::string& VideoDriver, const std::string& Arguments) const
	{
		const std::filesystem::path ErrorFile = Dir / "stderr.txt";
		const std::string Command = "SDL_VIDEODRIVER=" + VideoDriver + " '" VANTOREL_GAME_BINARY "' " + Arguments + " >/dev/null 2>'" + ErrorFile.string() + "'";
		const int Status = std::system(Command.c_str());
		FGameRun Result;
		// std::system returns a wait status, not an exit code, so the code has to be taken out
		// with the macros.
		Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
		std::ifstream Stream(ErrorFile);
		std::stringstream Text;
		Text << Stream.rdbuf();
		Result.Errors = Text.str();
		return Result;
	}

	static int CountOccurrences(const std::string& Text, const std::string& Part)
	{
		// The search goes on one character after each hit, so overlapping matches count too: "aa"
		// occurs twice in "aaa".
		int Count = 0;
		for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1))
		{
			++Count;
		}
		return Count;
	}

	std::filesystem::path Dir;
};

// Tries a small window in this process to learn whether the game could open one. It goes out of
// scope on return, before the game is started.
bool CanMakeContext(FString& OutError)
{
	UseOffscreenVideo();
	FPlatformWindow Probe;
	FPlatformWindowSettings Settings;
	Settings.Size = FIntPoint(64, 64);
	return Probe.Open(Settings, OutError);
}

TEST_F(FGameBinaryTest, ScreenshotAfterFiveFramesHasTheAskedSizeAndShowsTheScene)
{
	FString Error;
	if (!CanMakeContext(Error))
	{
		GTEST_SKIP() << "no GL context on this machine: " << Error.ToUTF8();
	}
	const std::filesystem::path Shot = Dir / "shot.png";
	const FGameRun Result = Run("offscreen", "-frames=5 -screenshot='" + Shot.string() + "' -resx=320 -resy=180");
	ASSERT_EQ(Result.ExitCode, 0) << Result.Errors;
	ASSERT_TRUE(std::filesystem::exists(Shot)) << Result.Errors;

	int Width = 0;
	int Height = 0;
	int Channels = 0;
	// The 4 asks for RGBA whatever the file holds, so the pixel stride below is 4 and not
	// Channels.
	unsigned char* Pixels = stbi_load(Shot.string().c_str(), &Width, &Height, &Channels, 4);
	ASSERT_NE(Pixels, nullptr);
	EXPECT_EQ(Width, 320);
	EXPECT_EQ(Height, 180);
	// The map's board covers much of the frame; the background shows around it.
	const FColor Clear = ClearColorBytes();
	int32 Scene = 0;
	int32 Opaque = 0;
	for (int32 Index = 0; Index < Width * Height; ++Index)
	{
		const unsigned char* Pixel = Pixels + Index * 4;
		Opaque += Pixel[3] == 255 ? 1 : 0;
		// Sums the distance over the three channels. Against a background of 39/48/63, a pixel of
		// 45/54/69 differs by 18 and is background; 50/60/75 differs by 35 and is scene.
		const int32 Difference = std::abs(Pixel[0] - Clear.R) + std::abs(Pixel[1] - Clear.G) + std::abs(Pixel[2] - Clear.B);
		Scene += Difference > 24 ? 1 : 0;
	}
	stbi_image_free(Pixels);
	EXPECT_EQ(Opaque, Width * Height);
	// At 320 x 180 more than 5760 of the 57600 pixels must differ from the background.
	EXPECT_GT(Scene, Width * Height / 10);
}

TEST_F(FGameBinaryTest, HeadlessRunTouchesNoVideo)
{
	// A video driver that does not exist: any attempt at a window would report the fallback.
	const FGameRun Result = Run("no-such-driver", "-headless -frames=3");
	EXPECT_EQ(Result.ExitCode, 0) << Result.Errors;
	EXPECT_EQ(CountOccurrences(Result.Errors, "running headless"), 0) << Result.Errors;
}

TEST_F(FGameBinaryTest, NoWindowFallsBackToHeadlessWithOneLine)
{
	const std::filesystem::path Shot = Dir / "shot.png";
	const FGameRun Windowed = Run("no-such-driver", "-frames=3");
	EXPECT_EQ(Windowed.ExitCode, 0) << Windowed.Errors;
	EXPECT_EQ(CountOccurrences(Windowed.Errors, "running headless"), 1) << Windowed.Errors;
	// A single newline means that the fallback message is all the game wrote on stderr.
	EXPECT_EQ(CountOccurrences(Windowed.Errors, "\n"), 1) << Windowed.Errors;

	const FGameRun WithShot = Run("no-such-driver", "-frames=3 -screenshot='" + Shot.string() + "'");
	EXPECT_EQ(WithShot.ExitCode, 0) << WithShot.Errors;
	// Without a window there is no picture to save, yet the run still ends with exit code 0.
	EXPECT_FALSE(std::filesystem::exists(Shot));
}
} // namespace

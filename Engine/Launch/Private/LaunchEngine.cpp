#include "LaunchEngine.h"

#include "PlatformWindow.h"

#include "Canvas/CanvasRenderer.h"
#include "Engine/GameEngine.h"
#include "Engine/AssetImport.h"
#include "HAL/IConsoleManager.h"
#include "Math/MathUtility.h"
#include "Misc/App.h"
#include "Misc/EngineReport.h"
#include "Rendering/SceneRenderer.h"
#include "Slate/ViewportWidgets.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace
{
TAutoConsoleVariable<int32> CVarMaxFPS(TEXT("t.MaxFPS"), 60,
	TEXT("Most frames a second the frame loop runs with a window when vsync does not hold it back; 0 means no cap."), ECVF_Default);

// Holds the frame loop to t.MaxFPS: each frame starts one period after the one before, by the
// real-time clock, and the wait until then sleeps (a paced idle screen does not spin). A frame
// that runs late starts the next period from when it ends, so no burst follows to catch up.
class FFramePacer
{
public:
	using FClock = std::chrono::steady_clock;

	void WaitForNextFrame()
	{
		const int32 MaxFPS = CVarMaxFPS.GetValueOnGameThread();
		const FClock::time_point Now = FClock::now();
		if (MaxFPS <= 0 || !bStarted)
		{
			bStarted = true;
			FrameStart = Now;
			return;
		}
		const auto Period = std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(1.0 / MaxFPS));
		const FClock::time_point Due = FrameStart + Period;
		if (Now < Due)
		{
			std::this_thread::sleep_until(Due);
			FrameStart = Due;
		}
		else
		{
			FrameStart = Now;
		}
	}

private:
	FClock::time_point FrameStart;
	bool bStarted = false;
};

struct FLaunchOptions
{
	FString Map;
	bool bHeadless = false;
	int32 Frames = -1;
	float FixedStep = 0.f;
	FString Screenshot;
	FPlatformWindowSettings Window;
};

FLaunchOptions ReadOptions(const FLaunchSettings& Settings)
{
	const TCHAR* CommandLine = *FCommandLine::Get();
	FLaunchOptions Options;
	Options.Map = Settings.DefaultMap;
	FParse::Value(CommandLine, TEXT("map="), Options.Map);
	Options.bHeadless = FParse::Param(CommandLine, TEXT("headless"));
	FParse::Value(CommandLine, TEXT("frames="), Options.Frames);
	FParse::Value(CommandLine, TEXT("fixedstep="), Options.FixedStep);
	if (FParse::Value(CommandLine, TEXT("screenshot="), Options.Screenshot) && Options.Frames < 0)
	{
		Options.Frames = 5;
	}
	Options.Window.bFullscreen = FParse::Param(CommandLine, TEXT("fullscreen")) && !FParse::Param(CommandLine, TEXT("windowed"));
	int32 ResX = 0;
	int32 ResY = 0;
	if (FParse::Value(CommandLine, TEXT("resx="), ResX) && ResX > 0)
	{
		Options.Window.Size.X = ResX;
	}
	if (FParse::Value(CommandLine, TEXT("resy="), ResY) && ResY > 0)
	{
		Options.Window.Size.Y = ResY;
	}
	if (Options.bHeadless && Options.FixedStep <= 0.f)
	{
		Options.FixedStep = 1.f / 60.f;
	}
	int32 Seed = 0;
	if (FParse::Value(CommandLine, TEXT("seed="), Seed))
	{
		FMath::RandInit(Seed);
	}
	return Options;
}
} // namespace

int32 LaunchEngine(int Argc, char** Argv, const FLaunchSettings& Settings)
{
	FCommandLine::SetFromArguments(Argc, Argv);
	// The project's name names its save folder and variables, and the window and these lines.
	if (!FApp::SetProjectName(Settings.ProjectName))
	{
		std::fprintf(stderr, "The project name '%s' is not a plain folder name; nothing is saved\n", Settings.ProjectName.ToUTF8().c_str());
	}
	const std::string Who = FApp::GetProjectName().IsEmpty() ? std::string("Engine") : FApp::GetProjectName().ToUTF8();
	ApplyConsoleVariablesFromCommandLine(*FCommandLine::Get());
	const FLaunchOptions Options = ReadOptions(Settings);
	RegisterEngineBuiltinAssets();

	FPlatformWindow Window;
	if (!Options.bHeadless)
	{
		FString Error;
		if (!Window.Open(Options.Window, Error))
		{
			std::fprintf(stderr, "%s: no window (%s); running headless\n", Who.c_str(), Error.ToUTF8().c_str());
		}
	}
	if (!Window.IsOpen() && !Options.Screenshot.IsEmpty())
	{
		std::fprintf(stderr, "%s: -screenshot needs a window; no screenshot is taken\n", Who.c_str());
	}

	UGameEngine* Engine = NewObject<UGameEngine>(nullptr, FName(TEXT("GameEngine")));
	Engine->AddToRoot();
	const FIntPoint ViewportSize = Window.IsOpen() ? Window.GetDrawableSize() : Options.Window.Size;
	if (!Engine->Start(Options.Map, ViewportSize))
	{
		std::fprintf(stderr, "%s: could not start the map %s\n", Who.c_str(), Options.Map.ToUTF8().c_str());
		Engine->Shutdown();
		return 1;
	}

	int32 ExitCode = 0;
	// Made on the first drawn frame, with the context current; freed before the window goes.
	std::unique_ptr<FSceneRenderer> SceneRenderer;
	bool bSceneRendererFailed = false;
	if (Window.IsOpen())
	{
		Engine->BeginFrameHooks.Add([&Window](UGameEngine& Frame, float)
		{
			Window.PumpEvents(Frame);
		});
		Engine->EndFrameHooks.Add([&Window, &SceneRenderer, &bSceneRendererFailed](UGameEngine& Frame, float)
		{
			const FIntPoint Size = Window.GetDrawableSize();
			if (!SceneRenderer && !bSceneRendererFailed)
			{
				SceneRenderer = std::make_unique<FSceneRenderer>();
				bSceneRendererFailed = !SceneRenderer->IsReady();
			}
			// The scene's composite writes every pixel, so the window is cleared only when no
			// scene is drawn (no renderer, or no player camera to draw from).
			const bool bSceneDrawn = SceneRenderer && SceneRenderer->IsReady() && SceneRenderer->Render(Frame, Size);
			if (!bSceneDrawn)
			{
				Window.Clear(GetWindowClearColor());
			}
			RenderHUDCanvas(Frame, Size);
			RenderViewportWidgets(Frame, Size);
		});
		// Screenshot and present come last.
		Engine->EndFrameHooks.Add([&Window, &Options, &ExitCode, &Who](UGameEngine& Frame, float)
		{
			if (!Options.Screenshot.IsEmpty() && Frame.GetFrameNumber() >= static_cast<uint64>(Options.Frames))
			{
				TArray<uint8> Pixels;
				FIntPoint Size;
				if (!Window.ReadBackBuffer(Pixels, Size) || !WritePNG(Options.Screenshot, Size, Pixels))
				{
					std::fprintf(stderr, "%s: could not write the screenshot %s\n", Who.c_str(), Options.Screenshot.ToUTF8().c_str());
					ExitCode = 1;
				}
				Frame.RequestQuit();
			}
			Window.Swap();
		});
	}

	// With a window the loop is paced (t.MaxFPS); headless frames run back to back. Without a
	// fixed step every frame advances by the real time since the one before (the first by a 60th
	// of a second), never more than a tenth of a second.
	using FClock = std::chrono::steady_clock;
	FFramePacer Pacer;
	auto Last = FClock::now();
	int32 Frame = 0;
	while (!Engine->IsQuitRequested() && (Options.Frames < 0 || Frame < Options.Frames))
	{
		if (Window.IsOpen())
		{
			Pacer.WaitForNextFrame();
		}
		const auto Now = FClock::now();
		float DeltaSeconds = Options.FixedStep;
		if (DeltaSeconds <= 0.f)
		{
			DeltaSeconds = Frame == 0 ? 1.f / 60.f : std::min(std::chrono::duration<float>(Now - Last).count(), 0.1f);
		}
		Last = Now;
		Engine->Tick(DeltaSeconds);
		++Frame;
	}
	Engine->Shutdown();
	Engine->BeginFrameHooks.Empty();
	Engine->EndFrameHooks.Empty();
	SceneRenderer.reset();
	Engine->RemoveFromRoot();
	Engine->MarkAsGarbage();
	CollectGarbage();
	Window.Close();
	return ExitCode;
}

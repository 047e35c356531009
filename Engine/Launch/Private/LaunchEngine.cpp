#include "LaunchEngine.h"

#include "PlatformWindow.h"

#include "Canvas/CanvasRenderer.h"
#include "Engine/GameEngine.h"
#include "Engine/AssetImport.h"
#include "HAL/IConsoleManager.h"
#include "Math/MathUtility.h"
#include "Misc/EngineReport.h"
#include "Rendering/SceneRenderer.h"
#include "Slate/ViewportWidgets.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace
{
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
	ApplyConsoleVariablesFromCommandLine(*FCommandLine::Get());
	const FLaunchOptions Options = ReadOptions(Settings);
	RegisterEngineBuiltinAssets();

	FPlatformWindow Window;
	if (!Options.bHeadless)
	{
		FString Error;
		if (!Window.Open(Options.Window, Error))
		{
			std::fprintf(stderr, "Vantorel: no window (%s); running headless\n", Error.ToUTF8().c_str());
		}
	}
	if (!Window.IsOpen() && !Options.Screenshot.IsEmpty())
	{
		std::fprintf(stderr, "Vantorel: -screenshot needs a window; no screenshot is taken\n");
	}

	UGameEngine* Engine = NewObject<UGameEngine>(nullptr, FName(TEXT("GameEngine")));
	Engine->AddToRoot();
	const FIntPoint ViewportSize = Window.IsOpen() ? Window.GetDrawableSize() : Options.Window.Size;
	if (!Engine->Start(Options.Map, ViewportSize))
	{
		std::fprintf(stderr, "Vantorel: could not start the map %s\n", Options.Map.ToUTF8().c_str());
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
		Engine->EndFrameHooks.Add([&Window, &Options, &ExitCode](UGameEngine& Frame, float)
		{
			if (!Options.Screenshot.IsEmpty() && Frame.GetFrameNumber() >= static_cast<uint64>(Options.Frames))
			{
				TArray<uint8> Pixels;
				FIntPoint Size;
				if (!Window.ReadBackBuffer(Pixels, Size) || !WritePNG(Options.Screenshot, Size, Pixels))
				{
					std::fprintf(stderr, "Vantorel: could not write the screenshot %s\n", Options.Screenshot.ToUTF8().c_str());
					ExitCode = 1;
				}
				Frame.RequestQuit();
			}
			Window.Swap();
		});
	}

	using FClock = std::chrono::steady_clock;
	auto Last = FClock::now();
	int32 Frame = 0;
	while (!Engine->IsQuitRequested() && (Options.Frames < 0 || Frame < Options.Frames))
	{
		float DeltaSeconds = Options.FixedStep;
		if (DeltaSeconds <= 0.f)
		{
			// Real time, at most 60 frames a second, and never a step longer than a tenth.
			const auto Now = FClock::now();
			DeltaSeconds = std::chrono::duration<float>(Now - Last).count();
			if (DeltaSeconds < 1.f / 60.f)
			{
				std::this_thread::sleep_for(std::chrono::duration<float>(1.f / 60.f - DeltaSeconds));
				DeltaSeconds = std::chrono::duration<float>(FClock::now() - Last).count();
			}
			Last = FClock::now();
			DeltaSeconds = DeltaSeconds > 0.1f ? 0.1f : DeltaSeconds;
		}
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

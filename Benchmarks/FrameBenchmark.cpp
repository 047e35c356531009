// Rendered frames: the real map in an offscreen window, drawn as the game draws it (scene, HUD
// canvas, widgets, present), on the title screen with its menu widget and on the play screen
// with the HUD. Frame time at 1280 x 720 and 1920 x 1080 on level 1 and level 12, the cost of
// each pass, and the resident memory peak. The frames run back to back (no pacing): the CPU time
// of a frame times 60 is what a paced screen at 60 frames a second uses.
//
// Counters (milliseconds unless named otherwise, medians over the measured frames):
//   frame            one whole frame: events, world tick, every pass, present, with a finish
//   frame_cpu        CPU time of the whole process (every driver thread too) per frame, mean
//   <pass>           each scene pass, the HUD canvas and the widgets, over a further run of
//                    frames timed pass by pass: with GL timer queries, or with a finish and the
//                    CPU clock when the driver has none, on a software rasteriser (whose queries
//                    span other passes' work) or with VANTOREL_PASS_TIMING=finish (pass_clock
//                    tells which: 0 queries, 1 clock); gather is the renderer's CPU work
//   cpu_<pass>       with the clock: CPU time of the whole process in each pass (what a
//                    software rasteriser costs, and what a busy machine does not distort)
//   redraw           the fraction of the view the main passes drew again, mean (the scene
//                    keeps its image where nothing changed)
//   rss_peak_mb      the process's resident peak while the level was drawn
//   cores_at_60      frame_cpu * 60 / 1000: the cores a screen paced at 60 frames a second keeps busy
// SDL_VIDEODRIVER picks the window system (offscreen by default); VANTOREL_BENCH_SHOTS=<folder>
// saves the last measured frame of each case there as a PNG.
#include <epoxy/gl.h>

#include "PlatformWindow.h"

#include "Canvas/CanvasRenderer.h"
#include "EchoPlayerController.h"
#include "EchoSubsystem.h"
#include "Misc/App.h"
#include "VantorelSaveGame.h"
#include "Engine/AssetImport.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "Rendering/RenderPassTimer.h"
#include "Rendering/SceneRenderer.h"
#include "Slate/ViewportWidgets.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using FClock = std::chrono::steady_clock;

constexpr int32 WarmUpFrames = 60;
constexpr int32 MeasuredFrames = 300;
constexpr int32 TimedFrames = 120;

double Milliseconds(FClock::duration Duration)
{
	return std::chrono::duration<double, std::milli>(Duration).count();
}

double ProcessCpuMilliseconds()
{
	timespec Time{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Time);
	return static_cast<double>(Time.tv_sec) * 1000.0 + static_cast<double>(Time.tv_nsec) / 1.0e6;
}

double Median(std::vector<double> Values)
{
	if (Values.empty())
	{
		return 0.0;
	}
	std::nth_element(Values.begin(), Values.begin() + Values.size() / 2, Values.end());
	return Values[Values.size() / 2];
}

// "VmHWM" or "VmRSS" of this process in megabytes.
double ReadMemoryMegabytes(const char* Field)
{
	std::ifstream Status("/proc/self/status");
	std::string Line;
	const std::string Prefix = std::string(Field) + ":";
	while (std::getline(Status, Line))
	{
		if (Line.rfind(Prefix, 0) == 0)
		{
			return std::atof(Line.c_str() + Prefix.size()) / 1024.0;
		}
	}
	return 0.0;
}

// Starts the resident peak anew (Linux: "5" to clear_refs).
void ResetMemoryPeak()
{
	std::ofstream("/proc/self/clear_refs") << "5";
}

// The 2D passes drawn over the scene, timed like the scene's own.
enum EOverlayPass
{
	OverlayHUD,
	OverlayWidgets,
	NumOverlayPasses
};

// The game on the title screen of one level, in its own window and save folder.
class FRenderedGame
{
public:
	// The title screen of Level, or the play screen (bPlay) with the level started.
	bool Open(FIntPoint Size, int32 Level, bool bPlay, std::string& OutError)
	{
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		RegisterEngineBuiltinAssets();
		if (const char* FromEnvironment = std::getenv("VANTOREL_CONTENT_DIR"); FromEnvironment && *FromEnvironment)
		{
			SetContentDir(FString::FromUTF8(FromEnvironment));
		}
		// The game's own folders and variables, with the save in a folder of the benchmark's.
		FApp::SetProjectName(FString(TEXT("Vantorel")));
		SaveDir = fs::temp_directory_path() / ("vantorel-frame-bench-" + std::to_string(::getpid()));
		fs::create_directories(SaveDir);
		setenv("VANTOREL_SAVE_DIR", SaveDir.string().c_str(), 1);

		// A player who has come as far as Level: the title shows it.
		UVantorelSaveGame* Save = LoadOrCreateSave();
		if (!Save)
		{
			OutError = "no save game";
			return false;
		}
		Save->UnlockedLevel = Level;
		const bool bSaved = SaveToSlot(Save);
		Save->MarkAsGarbage();
		if (!bSaved)
		{
			OutError = "the save game was not written";
			return false;
		}

		FPlatformWindowSettings Settings;
		Settings.Size = Size;
		FString Error;
		if (!Window.Open(Settings, Error))
		{
			OutError = "no window: " + Error.ToUTF8();
			return false;
		}
		Engine = NewObject<UGameEngine>(nullptr, FName(TEXT("GameEngine")));
		Engine->AddToRoot();
		if (!Engine->Start(FString(TEXT("/Game/Vantorel/Maps/Main.Main")), Window.GetDrawableSize()))
		{
			OutError = "the map did not start";
			return false;
		}
		Renderer = std::make_unique<FSceneRenderer>();
		if (!Renderer->IsReady())
		{
			OutError = "the scene renderer did not start: " + Renderer->GetError().ToUTF8();
			return false;
		}
		OverlayTimer = std::make_unique<FRenderPassTimer>(NumOverlayPasses);
		// The title has come up (the controller sets it up on its first frames); play starts the level.
		for (int32 Frame = 0; Frame < 3; ++Frame)
		{
			Engine->Tick(1.f / 60.f);
		}
		UEchoSubsystem* Echo = Engine->GetWorld() ? Engine->GetWorld()->GetSubsystem<UEchoSubsystem>() : nullptr;
		AEchoPlayerController* Controller = Cast<AEchoPlayerController>(Engine->GetFirstPlayerController());
		if (!Echo || !Controller || Echo->GetLevelNumber() != Level)
		{
			OutError = "the title does not show level " + std::to_string(Level);
			return false;
		}
		if (bPlay)
		{
			Controller->StartLevel(Level);
		}
		// The launcher's frame: events first; scene, HUD, widgets and present last.
		Engine->BeginFrameHooks.Add([this](UGameEngine& Frame, float) { Window.PumpEvents(Frame); });
		Engine->EndFrameHooks.Add([this](UGameEngine& Frame, float)
		{
			const FIntPoint ViewSize = Window.GetDrawableSize();
			if (!Renderer->Render(Frame, ViewSize))
			{
				Window.Clear(GetWindowClearColor());
			}
			OverlayTimer->Begin(OverlayHUD);
			RenderHUDCanvas(Frame, ViewSize);
			OverlayTimer->Begin(OverlayWidgets);
			RenderViewportWidgets(Frame, ViewSize);
			OverlayTimer->End();
			if (!ShotPath.empty())
			{
				TArray<uint8> Pixels;
				FIntPoint Size;
				if (Window.ReadBackBuffer(Pixels, Size))
				{
					WritePNG(FString::FromUTF8(ShotPath), Size, Pixels);
				}
				ShotPath.clear();
			}
			Window.Swap();
		});
		return true;
	}

	~FRenderedGame()
	{
		if (Engine)
		{
			Engine->Shutdown();
			Engine->BeginFrameHooks.Empty();
			Engine->EndFrameHooks.Empty();
			Engine->RemoveFromRoot();
			Engine->MarkAsGarbage();
		}
		Renderer.reset();
		OverlayTimer.reset();
		if (Window.IsOpen())
		{
			ReleaseHUDCanvasRenderer();
		}
		CollectGarbage();
		Window.Close();
		if (!SaveDir.empty())
		{
			unsetenv("VANTOREL_SAVE_DIR");
			std::error_code Ignored;
			fs::remove_all(SaveDir, Ignored);
		}
	}

	// One frame at the game's step, finished on the GL side; then the passes' times are read.
	void Frame()
	{
		Engine->Tick(1.f / 60.f);
		glFinish();
		Renderer->ResolvePassTimes();
		OverlayTimer->Resolve(OverlayMilliseconds, &OverlayCpuMilliseconds);
	}

	// Times the passes from the next frame on.
	void StartPassTiming()
	{
		const char* Timing = std::getenv("VANTOREL_PASS_TIMING");
		const bool bFinish = Timing && std::strcmp(Timing, "finish") == 0;
		Renderer->SetPassTiming(bFinish ? ERenderPassTiming::FinishAndClock : ERenderPassTiming::TimerQueries);
		OverlayTimer->SetMode(Renderer->GetPassTiming());
	}

	FPlatformWindow Window;
	std::unique_ptr<FSceneRenderer> Renderer;
	std::unique_ptr<FRenderPassTimer> OverlayTimer;
	TArray<double> OverlayMilliseconds;
	TArray<double> OverlayCpuMilliseconds;
	// Where the next frame is saved before it is shown (nothing when empty).
	std::string ShotPath;
	UGameEngine* Engine = nullptr;
	fs::path SaveDir;
};

void BM_RenderedFrame(benchmark::State& State)
{
	const FIntPoint Size(static_cast<int32>(State.range(0)), static_cast<int32>(State.range(1)));
	const int32 Level = static_cast<int32>(State.range(2));
	const bool bPlay = State.range(3) != 0;
	const std::string Label = std::to_string(Size.X) + "x" + std::to_string(Size.Y) + " level " + std::to_string(Level) + (bPlay ? ", play screen" : ", title screen");
	ResetMemoryPeak();
	FRenderedGame Game;
	std::string Error;
	if (!Game.Open(Size, Level, bPlay, Error))
	{
		State.SkipWithError(Error.c_str());
		return;
	}
	for (int32 Frame = 0; Frame < WarmUpFrames; ++Frame)
	{
		Game.Frame();
	}
	std::vector<double> FrameTimes;
	double Redrawn = 0.0;
	const char* ShotFolder = std::getenv("VANTOREL_BENCH_SHOTS");
	const double CpuStart = ProcessCpuMilliseconds();
	for (auto _ : State)
	{
		if (ShotFolder && *ShotFolder && FrameTimes.size() + 1 == static_cast<size_t>(MeasuredFrames))
		{
			Game.ShotPath = (fs::path(ShotFolder) / (std::to_string(Size.X) + "x" + std::to_string(Size.Y) + "_L" + std::to_string(Level) + (bPlay ? "_play" : "_title") + ".png")).string();
		}
		const FClock::time_point Start = FClock::now();
		Game.Frame();
		const double Elapsed = Milliseconds(FClock::now() - Start);
		FrameTimes.push_back(Elapsed);
		State.SetIterationTime(Elapsed / 1000.0);
		Redrawn += Game.Renderer->GetLastFrameStats().RedrawFraction;
	}
	const double CpuPerFrame = (ProcessCpuMilliseconds() - CpuStart) / static_cast<double>(FrameTimes.size());
	// The breakdown: the same frames again, pass by pass (timing adds finishes of its own).
	Game.StartPassTiming();
	std::vector<double> PassTimes[NumScenePasses + NumOverlayPasses];
	std::vector<double> PassCpuTimes[NumScenePasses + NumOverlayPasses];
	for (int32 Frame = 0; Frame < TimedFrames; ++Frame)
	{
		Game.Frame();
		const FSceneRenderStats& Stats = Game.Renderer->GetLastFrameStats();
		for (int32 Pass = 0; Pass < NumScenePasses; ++Pass)
		{
			PassTimes[Pass].push_back(Stats.PassMilliseconds[Pass]);
			PassCpuTimes[Pass].push_back(Stats.PassCpuMilliseconds[Pass]);
		}
		for (int32 Pass = 0; Pass < NumOverlayPasses; ++Pass)
		{
			PassTimes[NumScenePasses + Pass].push_back(Game.OverlayMilliseconds[Pass]);
			PassCpuTimes[NumScenePasses + Pass].push_back(Game.OverlayCpuMilliseconds[Pass]);
		}
	}
	State.counters["frame"] = Median(FrameTimes);
	State.counters["frame_cpu"] = CpuPerFrame;
	State.counters["redraw"] = Redrawn / static_cast<double>(FrameTimes.size());
	State.counters["cores_at_60"] = State.counters["frame_cpu"].value * 60.0 / 1000.0;
	const bool bClock = Game.Renderer->GetPassTiming() == ERenderPassTiming::FinishAndClock;
	const auto Report = [&](const std::string& Name, int32 Index)
	{
		State.counters[Name] = Median(PassTimes[Index]);
		if (bClock)
		{
			State.counters["cpu_" + Name] = Median(PassCpuTimes[Index]);
		}
	};
	for (int32 Pass = 0; Pass < NumScenePasses; ++Pass)
	{
		Report(GetScenePassName(static_cast<EScenePass>(Pass)), Pass);
	}
	Report("hud", NumScenePasses + OverlayHUD);
	Report("widgets", NumScenePasses + OverlayWidgets);
	State.counters["pass_clock"] = bClock ? 1 : 0;
	State.counters["rss_peak_mb"] = ReadMemoryMegabytes("VmHWM");
	State.SetLabel(Label);
}
BENCHMARK(BM_RenderedFrame)
	->ArgNames({"w", "h", "level", "play"})
	->Args({1280, 720, 1, 0})
	->Args({1280, 720, 12, 0})
	->Args({1920, 1080, 1, 0})
	->Args({1920, 1080, 12, 0})
	->Args({1280, 720, 1, 1})
	->Args({1280, 720, 12, 1})
	->Args({1920, 1080, 12, 1})
	->Iterations(MeasuredFrames)
	->UseManualTime()
	->Unit(benchmark::kMillisecond);
} // namespace

// Input latency: from a key press fed to the player's input to the player figure's new move
// target, on the shipped map, in engine frames and in time.
#include "EchoBoard.h"
#include "EchoFigure.h"
#include "EchoGameMode.h"
#include "EchoIsoCamera.h"
#include "EchoPlayerController.h"
#include "EchoSubsystem.h"
#include "Engine/AssetImport.h"
#include "Engine/GameEngine.h"
#include "GameFramework/PlayerInput.h"
#include "Misc/App.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectArray.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace
{
constexpr float FrameTime = 1.f / 60.f;

FString ContentFolder()
{
	if (const char* FromEnvironment = std::getenv("VANTOREL_CONTENT_DIR"); FromEnvironment && *FromEnvironment)
	{
		return FString::FromUTF8(FromEnvironment);
	}
	// Benchmarks/ -> the repository's Content.
	return FString::FromUTF8((std::filesystem::path(__FILE__).parent_path().parent_path() / "Content").string());
}
} // namespace

static void BM_KeyPressToFigureTarget(benchmark::State& State)
{
	const std::filesystem::path SaveDir = std::filesystem::temp_directory_path() / ("vantorel-bench-input-" + std::to_string(::getpid()));
	std::filesystem::create_directories(SaveDir);
	FApp::SetProjectName(FString(TEXT("Vantorel")));
	setenv("VANTOREL_SAVE_DIR", SaveDir.string().c_str(), 1);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	RegisterEngineBuiltinAssets();
	const FString Previous = GetContentDir();
	SetContentDir(ContentFolder());

	// The map names these classes; naming them here links them in.
	AEchoGameMode::StaticClass();
	AEchoBoard::StaticClass();
	AEchoIsoCamera::StaticClass();

	UGameEngine* Engine = NewObject<UGameEngine>();
	AEchoPlayerController* Controller = nullptr;
	UEchoSubsystem* Echo = nullptr;
	if (Engine->Start(FString(TEXT("/Game/Vantorel/Maps/Main.Main"))))
	{
		Controller = Cast<AEchoPlayerController>(Engine->GetFirstPlayerController());
	}
	if (Controller)
	{
		Controller->bShowTitle = false;
		Engine->Tick(FrameTime);
		Echo = GetEchoSubsystem(Controller);
	}
	AEchoFigure* Figure = Echo ? Echo->GetPlayerFigure() : nullptr;
	if (!Figure)
	{
		State.SkipWithError("the shipped map did not start with a player figure");
	}

	int64 Presses = 0;
	int64 Frames = 0;
	double Micros = 0.0;
	for (auto _ : State)
	{
		if (!Figure)
		{
			break;
		}
		// Right from the start, then back with Undo; only the press is timed.
		const FVector Before = Figure->GetMoveTarget();
		const auto Start = std::chrono::steady_clock::now();
		Controller->PlayerInput->InputKey(EKeys::Right, IE_Pressed);
		int32 Waited = 0;
		while (Figure->GetMoveTarget() == Before && Waited < 60)
		{
			Engine->Tick(FrameTime);
			++Waited;
		}
		const auto End = std::chrono::steady_clock::now();
		Micros += std::chrono::duration<double, std::micro>(End - Start).count();
		Frames += Waited;
		++Presses;

		State.PauseTiming();
		Controller->PlayerInput->InputKey(EKeys::Right, IE_Released);
		Engine->Tick(FrameTime);
		Controller->PlayerInput->InputKey(EKeys::Z, IE_Pressed);
		Engine->Tick(FrameTime);
		Controller->PlayerInput->InputKey(EKeys::Z, IE_Released);
		for (int32 Frame = 0; Frame < 8; ++Frame)
		{
			Engine->Tick(FrameTime);
		}
		State.ResumeTiming();
	}
	if (Presses > 0)
	{
		// 1 frame: the figure has its target at the end of the frame that saw the press.
		State.counters["frames_to_target"] = static_cast<double>(Frames) / static_cast<double>(Presses);
		State.counters["us_to_target"] = Micros / static_cast<double>(Presses);
	}

	Engine->Shutdown();
	Engine->MarkAsGarbage();
	CollectGarbage();
	SetContentDir(Previous);
	unsetenv("VANTOREL_SAVE_DIR");
	std::error_code Ignored;
	std::filesystem::remove_all(SaveDir, Ignored);
}
BENCHMARK(BM_KeyPressToFigureTarget)->Unit(benchmark::kMicrosecond);

#include "LaunchEngine.h"

#include "Engine/GameEngine.h"
#include "Engine/AssetImport.h"
#include "HAL/IConsoleManager.h"
#include "Math/MathUtility.h"
#include "Misc/EngineReport.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
struct FLaunchOptions
{
	FString Map;
	bool bHeadless = false;
	int32 Frames = -1;
	float FixedStep = 0.f;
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

	UGameEngine* Engine = NewObject<UGameEngine>(nullptr, FName(TEXT("GameEngine")));
	Engine->AddToRoot();
	if (!Engine->Start(Options.Map))
	{
		std::fprintf(stderr, "Vantorel: could not start the map %s\n", Options.Map.ToUTF8().c_str());
		Engine->Shutdown();
		return 1;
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
	Engine->RemoveFromRoot();
	Engine->MarkAsGarbage();
	CollectGarbage();
	return 0;
}

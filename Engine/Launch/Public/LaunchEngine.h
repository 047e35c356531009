#pragma once

#include "CoreMinimal.h"

// What the game tells the engine before it starts: the map to open when no -map= is given.
struct FLaunchSettings
{
	FString DefaultMap;
};

// Runs the engine until it quits and returns the process exit code. Launch options:
//   -map=/Game/Dir/Name.Name   the map to open
//   -headless                  no window and no GL; frames run back to back
//   -frames=N                  quit after N frames (exit code 0)
//   -fixedstep=S               every frame advances time by S seconds (default 1/60 headless)
//   -cvar=Name=Value           set a console variable (repeatable)
//   -seed=N                    seed the engine's random generator
int32 LaunchEngine(int Argc, char** Argv, const FLaunchSettings& Settings);

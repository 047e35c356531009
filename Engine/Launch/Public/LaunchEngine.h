#pragma once

#include "CoreMinimal.h"

// What the game tells the engine before it starts.
struct FLaunchSettings
{
	// The project's name, a plain folder name ("MyGame"; see FApp::SetProjectName): its save
	// folder is "<data home>/MyGame/SaveGames", overridden by $MYGAME_SAVE_DIR, and it titles
	// the window. Without a valid one nothing is saved.
	FString ProjectName;
	// The map to open when no -map= is given.
	FString DefaultMap;
};

// Runs the engine until it quits and returns the process exit code. Without -headless it opens
// the window first and runs headless, with one line on stderr, when no window or GL can be made. Launch options:
//   -map=/Game/Dir/Name.Name   the map to open
//   -headless                  no window and no GL; frames run back to back
//   -windowed / -fullscreen    the window mode (windowed by default; fullscreen uses the desktop)
//   -resx=W -resy=H            the windowed size (default 1280 x 720)
//   -screenshot=<file.png>     after the last frame (-frames, default 5) write the back buffer, then quit
//   -frames=N                  quit after N frames (exit code 0)
//   -fixedstep=S               every frame advances time by S seconds (default 1/60 headless)
//   -cvar=Name=Value           set a console variable (repeatable)
//   -seed=N                    seed the engine's random generator
int32 LaunchEngine(int Argc, char** Argv, const FLaunchSettings& Settings);

#pragma once

#include "Containers/String.h"

// The project the engine runs. The game names it at launch (FLaunchSettings::ProjectName); a
// test main names it before its tests. The engine derives the project's folders and variables
// from it ("<data home>/<Project>/SaveGames", $<PROJECT>_SAVE_DIR) and names no game itself.
struct FApp
{
	// A project name is a plain folder name: 1 to 64 ASCII letters, digits, '_' or '-', not
	// starting with '-'. Anything else is refused (false) and the name stays as it was.
	static bool SetProjectName(const FString& InProjectName);
	// Empty until one is set: then the project has no folders of its own.
	static const FString& GetProjectName();
	// "<PROJECT>_<Suffix>": the environment variable of the project with that suffix, the name
	// upper-cased and '-' as '_' ("MyGame", "SAVE_DIR" -> "MYGAME_SAVE_DIR"). Empty without a name.
	static FString GetProjectVariableName(const FString& Suffix);
};

#include "LaunchEngine.h"

#if defined(VANTOREL_SANITIZE)
// The GL driver keeps allocations until the process ends; they are not ours to report.
extern "C" const char* __asan_default_options()
{
	return "detect_leaks=0";
}
#endif

int main(int Argc, char** Argv)
{
	FLaunchSettings Settings;
	// Names the save folder (~/.local/share/Vantorel/SaveGames) and $VANTOREL_SAVE_DIR.
	Settings.ProjectName = FString(TEXT("Vantorel"));
	Settings.DefaultMap = FString(TEXT("/Game/Vantorel/Maps/Main.Main"));
	return LaunchEngine(Argc, Argv, Settings);
}

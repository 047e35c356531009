#include "LaunchEngine.h"

int main(int Argc, char** Argv)
{
	FLaunchSettings Settings;
	Settings.DefaultMap = FString(TEXT("/Game/Vantorel/Maps/Main.Main"));
	return LaunchEngine(Argc, Argv, Settings);
}

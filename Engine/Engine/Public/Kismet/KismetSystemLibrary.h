#pragma once

#include "CoreMinimal.h"

class APlayerController;
class UObject;

namespace EQuitPreference
{
enum Type
{
	Quit,
	Background,
};
}

class UKismetSystemLibrary
{
public:
	// Asks the engine to stop after the current frame.
	static void QuitGame(const UObject* WorldContextObject, APlayerController* SpecificPlayer, EQuitPreference::Type QuitPreference,
		bool bIgnorePlatformRestrictions);
};

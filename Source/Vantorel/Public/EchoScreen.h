#pragma once

#include "CoreMinimal.h"
#include "Reflection/EnumInfo.h"

// The screen shown over the board.
UENUM(BlueprintType)
enum class EEchoScreen : uint8
{
	// Play: the board with the HUD and no menu panel.
	None,
	Title,
	// The level select.
	Select,
	// After a win, when a further level exists.
	Win,
	// After the last level is won.
	End,
};

VANTOREL_REFLECT_ENUM(EEchoScreen, None, Title, Select, Win, End)

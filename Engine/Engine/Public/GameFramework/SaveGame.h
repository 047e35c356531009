#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

// The base of an object that holds what a player keeps between sessions. Its reflected
// properties are what UGameplayStatics::SaveGameToSlot stores and LoadGameFromSlot restores.
class USaveGame : public UObject
{
	DECLARE_CLASS(USaveGame, UObject)
};

/*
 * Expands the class macro for USaveGame, with an empty body.
 */
#include "GameFramework/SaveGame.h"

#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(USaveGame)
{
}

/*
 * Picks the controller and HUD classes for play and runs without pawns: there is no default class
 * and restarts are refused.
 */
#include "EchoGameMode.h"

#include "EchoHUD.h"
#include "EchoPlayerController.h"

#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"

IMPLEMENT_CLASS(AEchoGameMode)
{
}

AEchoGameMode::AEchoGameMode()
{
	PlayerControllerClass = AEchoPlayerController::StaticClass();
	HUDClass = AEchoHUD::StaticClass();
	DefaultPawnClass = nullptr;
}

bool AEchoGameMode::PlayerCanRestart_Implementation(APlayerController*)
{
	return false;
}

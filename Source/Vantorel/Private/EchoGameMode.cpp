#include "EchoGameMode.h"

#include "EchoPlayerController.h"

#include "GameFramework/HUD.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"

// The HUD class is picked up once it is part of the module.
#if __has_include("EchoHUD.h")
#include "EchoHUD.h"
#define ECHO_HAS_HUD 1
#else
#define ECHO_HAS_HUD 0
#endif

IMPLEMENT_CLASS(AEchoGameMode)
{
}

AEchoGameMode::AEchoGameMode()
{
	PlayerControllerClass = AEchoPlayerController::StaticClass();
#if ECHO_HAS_HUD
	HUDClass = AEchoHUD::StaticClass();
#endif
	DefaultPawnClass = nullptr;
}

bool AEchoGameMode::PlayerCanRestart_Implementation(APlayerController*)
{
	return false;
}

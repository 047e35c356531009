#pragma once

#include "GameFramework/Actor.h"

class AHUD;
class APawn;
class APlayerController;
class ULocalPlayer;

// Decides who plays: the controller, HUD and pawn classes of the game.
class AGameModeBase : public AActor
{
	DECLARE_CLASS(AGameModeBase, AActor)

public:
	AGameModeBase();

	TSubclassOf<APlayerController> PlayerControllerClass;
	TSubclassOf<AHUD> HUDClass;
	TSubclassOf<APawn> DefaultPawnClass;

	// Spawns the local player's controller (its input set up) and its HUD, then restarts the
	// player when PlayerCanRestart allows it.
	virtual APlayerController* Login(ULocalPlayer* NewPlayer);
	// Spawns a pawn of DefaultPawnClass for the controller.
	virtual void RestartPlayer(APlayerController* NewPlayer);

	bool PlayerCanRestart(APlayerController* Player) { return PlayerCanRestart_Implementation(Player); }
	virtual bool PlayerCanRestart_Implementation(APlayerController* Player);
};

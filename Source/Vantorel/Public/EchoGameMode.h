#pragma once

#include "CoreMinimal.h"
#include "GameFramework/GameModeBase.h"
#include "UObject/ObjectMacros.h"

class APlayerController;

// The game's mode: its controller and HUD, and never a pawn (every restart is refused).
UCLASS()
class AEchoGameMode : public AGameModeBase
{
	DECLARE_CLASS(AEchoGameMode, AGameModeBase)
	GENERATED_BODY()

public:
	AEchoGameMode();

	bool PlayerCanRestart_Implementation(APlayerController* Player) override;
};

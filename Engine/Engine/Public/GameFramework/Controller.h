#pragma once

#include "GameFramework/Actor.h"

class APawn;

// An actor that directs play on behalf of a player.
class AController : public AActor
{
	DECLARE_CLASS(AController, AActor)

public:
	APawn* GetPawn() const;
	virtual void Possess(APawn* InPawn);
	virtual void UnPossess();
	virtual bool IsLocalController() const { return false; }

private:
	TObjectPtr<APawn> Pawn;
};

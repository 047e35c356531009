#pragma once

#include "GameFramework/Actor.h"

// An actor a controller can possess. The game spawns none; it exists for the framework's types.
class APawn : public AActor
{
	DECLARE_CLASS(APawn, AActor)
};

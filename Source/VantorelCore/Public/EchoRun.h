#pragma once

#include "CoreMinimal.h"
#include "EchoLevel.h"
#include "EchoTypes.h"

// The whole state of one attempt at a level.
struct FEchoRun
{
	// Turns taken in this loop; also the recorded action every echo plays next.
	int32 Tick = 0;
	int32 Loop = 1;
	FIntPoint PlayerPos = FIntPoint(0, 0);
	// One entry per echo: its cell, or unset when it died in this loop.
	TArray<TOptional<FIntPoint>> Echoes;
	// One recorded loop per echo, oldest first, index-aligned with Echoes.
	TArray<TArray<EEchoAction>> Recordings;
	// The player's actions in this loop.
	TArray<EEchoAction> Actions;
	TSet<TCHAR> OpenDoors;
	EEchoStatus Status = EEchoStatus::Play;
};

// Plays one turn and returns what happened, in a fixed order; a finished run is left alone.
TArray<EEchoEvent> Step(const FEchoLevel& Level, FEchoRun& Run, EEchoAction Action);

// The characters open while the player and the live echoes stand where they are.
TSet<TCHAR> ComputeOpenDoors(const FEchoLevel& Level, const FIntPoint& PlayerPos, const TArray<TOptional<FIntPoint>>& Echoes);

// Where a figure on Cell ends up with Action; Cell itself when the move is refused.
FIntPoint TryMove(const FEchoLevel& Level, const TSet<TCHAR>& OpenDoors, FIntPoint Cell, EEchoAction Action);

bool AnyCellOccupied(const TArray<FIntPoint>& Cells, const TSet<FIntPoint>& Occupied);

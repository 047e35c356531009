#pragma once

#include "CoreMinimal.h"
#include "EchoLevel.h"
#include "EchoRun.h"

// One echo's forecast for the next turn.
struct FEchoPreview
{
	EEchoAction NextAction = EEchoAction::Wait;
	// Alive, and the run is in play.
	bool bActive = false;
	// The next action is a move that will be refused.
	bool bBlocked = false;
	// Where it stands after the next turn; unset when it dies then, or when inactive.
	TOptional<FIntPoint> NextPos;
};

// A fresh run at the start of its first loop.
FEchoRun InitRun(const FEchoLevel& Level);

// Puts player and echoes back on the start and begins a new loop (Loop and Recordings stay).
void StartLoop(const FEchoLevel& Level, FEchoRun& Run);

// Closes the loop: records it as the newest echo unless bDiscard, it is empty or the level keeps
// no echoes; drops the oldest beyond MaxEchoes; then starts the next loop.
void EndLoop(const FEchoLevel& Level, FEchoRun& Run, bool bDiscard);

// One entry per echo, in order: what each does in the next turn.
TArray<FEchoPreview> PreviewEchoes(const FEchoLevel& Level, const FEchoRun& Run);

#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "EchoGameTypes.h"
#include "EchoLevel.h"
#include "EchoLoop.h"
#include "EchoRun.h"
#include "EchoTypes.h"
#include "Subsystems/WorldSubsystem.h"
#include "TimerManager.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectPtr.h"
#include "VantorelSaveGame.h"

class AActor;
class AEchoBoard;
class AEchoFigure;
class UEchoLevelAsset;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FEchoTickSignature, const TArray<EEchoEvent>&, Events);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FEchoStateChangedSignature);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FEchoCueSignature, EEchoCue, Cue);

// Plays the puzzle in one world: takes turns through the rules, keeps the undo history, moves the
// figures, spawns the move effects, records wins and tells the rest of the game through OnTick,
// OnStateChanged and OnCue. Idle, refusing every request, until a built board hands itself over
// with ResetFromBoard. When one operation changes the state and sends a cue, OnStateChanged comes
// first and OnCue last.
UCLASS()
class UEchoSubsystem : public UWorldSubsystem
{
	DECLARE_CLASS(UEchoSubsystem, UWorldSubsystem)
	GENERATED_BODY()

public:
	UEchoSubsystem() = default;

	void Deinitialize() override;

	// Move cooldown and figure tween, seconds; 0 or less: no cooldown, figures jump, no bursts.
	UPROPERTY(BlueprintReadWrite)
	float MoveDuration = 0.11f;

	// From a death or timeout to the automatic rewind; 0 or less: at once.
	UPROPERTY(BlueprintReadWrite)
	float AutoRewindDelay = 0.45f;

	UPROPERTY(BlueprintAssignable)
	FEchoTickSignature OnTick;

	UPROPERTY(BlueprintAssignable)
	FEchoStateChangedSignature OnStateChanged;

	// Between two letters of the solution playback.
	UPROPERTY(BlueprintReadWrite)
	float WatchInterval = 0.19f;

	// Results and the mute setting go to the save slot; otherwise to a transient save object.
	UPROPERTY(BlueprintReadWrite)
	bool bSaveToDisk = true;

	UPROPERTY(BlueprintAssignable)
	FEchoCueSignature OnCue;

private:
	UPROPERTY()
	TObjectPtr<AEchoBoard> Board;

	UPROPERTY()
	TObjectPtr<AEchoFigure> PlayerFigure;

	// One per entry of Run.Echoes, in the same order; entries may be null.
	UPROPERTY()
	TArray<TObjectPtr<AEchoFigure>> EchoFigures;

public:
	// Read by the board, HUD, menus and controller; changed only by the operations below.
	FEchoLevel Level;
	FEchoRun Run;
	// Oldest first: one copy of the run per turn and per rewind by hand or by the playback.
	TArray<FEchoRun> History;
	// The last turn's events; emptied when the run changes any other way.
	TArray<EEchoEvent> LastEvents;
	// Set only while bMoveLocked.
	TOptional<EEchoAction> QueuedAction;
	bool bReady = false;
	bool bMoveLocked = false;
	bool bRewindPending = false;
	// The pending rewind throws the loop away (the player died).
	bool bRewindDiscard = false;
	FTimerHandle MoveTimer;
	FTimerHandle RewindTimer;
	FTimerHandle WatchTimer;

private:
	UPROPERTY()
	TObjectPtr<UVantorelSaveGame> Save;

public:
	FEchoWinInfo WinInfo;
	// Solution letters still to play, the next at index 0.
	TArray<TCHAR> WatchQueue;
	bool bWatching = false;
	// The stored solution was played in this attempt; cleared by every reset.
	bool bUsedSolution = false;

	// --- Turns ---------------------------------------------------------------------------------

	// Plays a turn, queues it during the cooldown (the latest wins), or refuses it (not ready,
	// rewind pending, run over).
	void RequestStep(EEchoAction Action);
	// Closes the loop (an echo unless bDiscard), jumps the figures to the start, OnStateChanged.
	// Callers send the Rewind cue.
	void CloseLoop(bool bDiscard);
	// Ends the cooldown, drops the queued move and cancels a pending automatic rewind.
	void ClearTimers();
	void BroadcastTick();

	// --- Rewind, undo, restart, levels --------------------------------------------------------

	// Closes the loop by hand; refused when not ready, while a rewind is pending or once won.
	void Rewind();
	// Takes back the last turn or rewind; refused when not ready or with nothing to take back.
	void Undo();
	// Stops the playback and starts the current level over (Restart cue).
	void Restart();
	// Takes over the board's compiled level and starts a new attempt; a missing or unbuilt board
	// leaves the subsystem not ready.
	void ResetFromBoard(AEchoBoard* InBoard);
	// Builds level N on the board and starts it; true when it is playable.
	bool LoadLevel(int32 N);
	UEchoLevelAsset* GetLevelAsset() const;
	// 0 without a board or asset.
	int32 GetLevelNumber() const;

	// --- Solution playback ---------------------------------------------------------------------

	// Restarts the level and plays its stored solution; false when there is none (or
	// WatchInterval is not positive).
	bool StartWatching();
	void StopWatching();

	// --- Figures and effects -------------------------------------------------------------------

	// Makes, destroys, places and marks the figures after a change of the run.
	void SyncFigures(bool bAnimate);
	// Lunges and bursts of the turn just played.
	void SpawnMoveEffects(const TArray<FEchoPreview>& Previews, FIntPoint PrevPos, EEchoAction Action);

	// --- Save ----------------------------------------------------------------------------------

	// The save in use, made on first need: the slot's (bSaveToDisk) or a transient one.
	UVantorelSaveGame* GetSave();

	AEchoBoard* GetBoard() const { return Board.Get(); }
	AEchoFigure* GetPlayerFigure() const { return PlayerFigure.Get(); }
	const TArray<TObjectPtr<AEchoFigure>>& GetEchoFigures() const { return EchoFigures; }

	// --- Timer callbacks -----------------------------------------------------------------------

	void OnAutoRewind();
	void OnMoveTimer();
	void OnWatchTimer();

private:
	void DoStep(EEchoAction Action);
	void ClearTimer(FTimerHandle& Handle);
};

// The subsystem of the actor's world; null when the actor has no world or the world none.
UEchoSubsystem* GetEchoSubsystem(const AActor* Actor);

// The number of consecutive levels from 1 that load; counted once, then kept for the process
// (while level 1 is missing it is 0 and counted again at every call).
int32 GetLevelCount();

// Forgets the kept level count (tests that swap the content folder).
void ResetLevelCountForTests();

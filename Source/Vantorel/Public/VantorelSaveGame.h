#pragma once

#include "CoreMinimal.h"
#include "EchoGameTypes.h"
#include "GameFramework/SaveGame.h"
#include "UObject/ObjectMacros.h"

// The player's progress: the highest open level, the best result per level, the mute setting.
UCLASS()
class UVantorelSaveGame : public USaveGame
{
	DECLARE_CLASS(UVantorelSaveGame, USaveGame)
	GENERATED_BODY()

public:
	// Levels 1 to UnlockedLevel may be played.
	UPROPERTY(BlueprintReadOnly)
	int32 UnlockedLevel = 1;

	// Level number to its best result; a level with an entry counts as solved.
	UPROPERTY(BlueprintReadOnly)
	TMap<int32, FEchoBest> Best;

	UPROPERTY(BlueprintReadOnly)
	bool bMuted = false;

	// Records a win: opens the next level (never past LevelCount, never below 1) and keeps the
	// result when it beats the stored best. True when it became the best. A watched win
	// (bWatched) changes nothing.
	bool RecordResult(int32 LevelNumber, int32 Loops, int32 Moves, bool bWatched, int32 LevelCount);
};

// The save slot's name; always used with user index 0.
extern const FString SaveSlotName;

// The save in the slot, or a fresh one with the defaults when the slot is missing, unreadable or
// holds another class (it is not written now). Null only when none can be made.
UVantorelSaveGame* LoadOrCreateSave();

// Writes Save to the slot; the engine's success flag.
bool SaveToSlot(UVantorelSaveGame* Save);

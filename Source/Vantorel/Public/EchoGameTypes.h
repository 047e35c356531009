#pragma once

#include "CoreMinimal.h"
#include "Reflection/EnumInfo.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Property.h"

// What the world subsystem tells sounds and screens, beside its state change.
UENUM(BlueprintType)
enum class EEchoCue : uint8
{
	// A loop was closed: by hand, after a death or timeout, or by the solution playback.
	Rewind,
	// A turn or a rewind was taken back.
	Undo,
	Restart,
	// The run was just won; the subsystem's WinInfo holds the result.
	Won,
};

VANTOREL_REFLECT_ENUM(EEchoCue, Rewind, Undo, Restart, Won)

// The best result of one level: fewest loops, then fewest moves.
USTRUCT(BlueprintType)
struct FEchoBest
{
	GENERATED_BODY()

	UPROPERTY(BlueprintReadOnly)
	int32 Loops = 0;

	UPROPERTY(BlueprintReadOnly)
	int32 Moves = 0;

	bool operator==(const FEchoBest&) const = default;
};

DECLARE_STRUCT_REFLECTION(FEchoBest)

// The result of the level just won.
USTRUCT(BlueprintType)
struct FEchoWinInfo
{
	GENERATED_BODY()

	// 0 when the board had no level asset.
	UPROPERTY(BlueprintReadOnly)
	int32 LevelNumber = 0;

	UPROPERTY(BlueprintReadOnly)
	int32 Loops = 0;

	// Turns and rewinds of the attempt, less those undone.
	UPROPERTY(BlueprintReadOnly)
	int32 Moves = 0;

	UPROPERTY(BlueprintReadOnly)
	bool bNewBest = false;

	// The stored solution was played in this attempt, so nothing was recorded.
	UPROPERTY(BlueprintReadOnly)
	bool bWatched = false;

	bool operator==(const FEchoWinInfo&) const = default;
};

DECLARE_STRUCT_REFLECTION(FEchoWinInfo)

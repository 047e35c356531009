#pragma once

#include "CoreMinimal.h"

// The action of one turn.
UENUM(BlueprintType)
enum class EEchoAction : uint8
{
	Up,
	Down,
	Left,
	Right,
	Wait,
};

// The state of a run.
UENUM(BlueprintType)
enum class EEchoStatus : uint8
{
	Play,
	Won,
	Dead,
	Timeout,
};

// What one turn produced.
UENUM(BlueprintType)
enum class EEchoEvent : uint8
{
	Move,
	Bump,
	DoorOpen,
	DoorClose,
	EchoDie,
	Die,
	Win,
	Timeout,
};

VANTOREL_REFLECT_ENUM(EEchoAction, Up, Down, Left, Right, Wait)
VANTOREL_REFLECT_ENUM(EEchoStatus, Play, Won, Dead, Timeout)
VANTOREL_REFLECT_ENUM(EEchoEvent, Move, Bump, DoorOpen, DoorClose, EchoDie, Die, Win, Timeout)

// A solution letter (U, D, L, R, W; upper case only) as an action. Any other character gives
// false and leaves OutAction as it was.
bool ParseAction(TCHAR Letter, EEchoAction& OutAction);

// The grid step of an action; rows grow downwards, so Up is (0, -1).
FIntPoint ActionDelta(EEchoAction Action);

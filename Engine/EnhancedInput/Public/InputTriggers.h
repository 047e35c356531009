#pragma once

#include "CoreMinimal.h"

// What happened to an action this frame; bindings name one of these. Flags, so a frame's events
// can be held together (Started and Triggered come in the same frame).
enum class ETriggerEvent : uint8
{
	None = 0,
	// Every frame the action is actuated.
	Triggered = 1 << 0,
	// The frame the action goes from not actuated to actuated.
	Started = 1 << 1,
	// Still being evaluated by a trigger that has not fired yet (not produced by the implicit trigger).
	Ongoing = 1 << 2,
	// A trigger gave up before firing (not produced by the implicit trigger).
	Canceled = 1 << 3,
	// The frame the action stops being actuated.
	Completed = 1 << 4,
};

constexpr ETriggerEvent operator|(ETriggerEvent A, ETriggerEvent B)
{
	return static_cast<ETriggerEvent>(static_cast<uint8>(A) | static_cast<uint8>(B));
}
constexpr bool HasTriggerEvent(ETriggerEvent Events, ETriggerEvent Event)
{
	return (static_cast<uint8>(Events) & static_cast<uint8>(Event)) != 0;
}

// Where an action's trigger stands at the end of a frame.
enum class ETriggerState : uint8
{
	None,
	Ongoing,
	Triggered,
};

#pragma once

#include "CoreMinimal.h"
#include "Engine/HitResult.h"

// Whether a move is a teleport for physics. Nothing simulates here; the value is accepted and
// ignored.
enum class ETeleportType : uint8
{
	None,
	TeleportPhysics,
	ResetPhysics,
};

inline ETeleportType TeleportFlagToEnum(bool bTeleport)
{
	return bTeleport ? ETeleportType::TeleportPhysics : ETeleportType::None;
}

namespace ECollisionEnabled
{
enum Type : uint8
{
	NoCollision,
	QueryOnly,
	PhysicsOnly,
	QueryAndPhysics,
};
}

namespace EComponentMobility
{
enum Type : uint8
{
	Static,
	Stationary,
	Movable,
};
}

namespace EEndPlayReason
{
enum Type : uint8
{
	// Destroy() on the actor (or DestroyComponent on the component).
	Destroyed,
	LevelTransition,
	EndPlayInEditor,
	RemovedFromWorld,
	// The world is torn down.
	Quit,
};
}

// How a spawn treats overlaps with what is already there. There is no collision, so every
// method spawns.
enum class ESpawnActorCollisionHandlingMethod : uint8
{
	Undefined,
	AlwaysSpawn,
	AdjustIfPossibleButAlwaysSpawn,
	AdjustIfPossibleButDontSpawnIfColliding,
	DontSpawnIfColliding,
};

// Who made a component. Stored only: nothing re-runs construction scripts here.
enum class EComponentCreationMethod : uint8
{
	Native,
	SimpleConstructionScript,
	UserConstructionScript,
	Instance,
};

// What happens to a part of the relative transform when a component is attached.
enum class EAttachmentRule : uint8
{
	// The relative value is kept; the world value follows the new parent.
	KeepRelative,
	// The world value is kept; the relative value is recomputed.
	KeepWorld,
	// The relative value becomes zero (scale one): the component snaps onto the parent.
	SnapToTarget,
};

struct FAttachmentTransformRules
{
	EAttachmentRule LocationRule = EAttachmentRule::KeepRelative;
	EAttachmentRule RotationRule = EAttachmentRule::KeepRelative;
	EAttachmentRule ScaleRule = EAttachmentRule::KeepRelative;
	bool bWeldSimulatedBodies = false;

	constexpr FAttachmentTransformRules(EAttachmentRule InRule, bool bInWeldSimulatedBodies)
		: LocationRule(InRule), RotationRule(InRule), ScaleRule(InRule), bWeldSimulatedBodies(bInWeldSimulatedBodies)
	{
	}
	constexpr FAttachmentTransformRules(EAttachmentRule InLocationRule, EAttachmentRule InRotationRule, EAttachmentRule InScaleRule, bool bInWeldSimulatedBodies)
		: LocationRule(InLocationRule), RotationRule(InRotationRule), ScaleRule(InScaleRule), bWeldSimulatedBodies(bInWeldSimulatedBodies)
	{
	}

	static const FAttachmentTransformRules KeepRelativeTransform;
	static const FAttachmentTransformRules KeepWorldTransform;
	static const FAttachmentTransformRules SnapToTargetNotIncludingScale;
	static const FAttachmentTransformRules SnapToTargetIncludingScale;
};

enum class EDetachmentRule : uint8
{
	KeepRelative,
	KeepWorld,
};

struct FDetachmentTransformRules
{
	EDetachmentRule LocationRule = EDetachmentRule::KeepRelative;
	EDetachmentRule RotationRule = EDetachmentRule::KeepRelative;
	EDetachmentRule ScaleRule = EDetachmentRule::KeepRelative;
	bool bCallModify = true;

	constexpr FDetachmentTransformRules(EDetachmentRule InRule, bool bInCallModify)
		: LocationRule(InRule), RotationRule(InRule), ScaleRule(InRule), bCallModify(bInCallModify)
	{
	}
	constexpr FDetachmentTransformRules(EDetachmentRule InLocationRule, EDetachmentRule InRotationRule, EDetachmentRule InScaleRule, bool bInCallModify)
		: LocationRule(InLocationRule), RotationRule(InRotationRule), ScaleRule(InScaleRule), bCallModify(bInCallModify)
	{
	}

	static const FDetachmentTransformRules KeepRelativeTransform;
	static const FDetachmentTransformRules KeepWorldTransform;
};

inline constexpr FAttachmentTransformRules FAttachmentTransformRules::KeepRelativeTransform(EAttachmentRule::KeepRelative, false);
inline constexpr FAttachmentTransformRules FAttachmentTransformRules::KeepWorldTransform(EAttachmentRule::KeepWorld, false);
inline constexpr FAttachmentTransformRules FAttachmentTransformRules::SnapToTargetNotIncludingScale(
	EAttachmentRule::SnapToTarget, EAttachmentRule::SnapToTarget, EAttachmentRule::KeepWorld, false);
inline constexpr FAttachmentTransformRules FAttachmentTransformRules::SnapToTargetIncludingScale(EAttachmentRule::SnapToTarget, false);
inline constexpr FDetachmentTransformRules FDetachmentTransformRules::KeepRelativeTransform(EDetachmentRule::KeepRelative, true);
inline constexpr FDetachmentTransformRules FDetachmentTransformRules::KeepWorldTransform(EDetachmentRule::KeepWorld, true);

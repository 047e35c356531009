#pragma once

#include "CoreMinimal.h"
#include "Engine/World.h"
#include "Subsystems/Subsystem.h"
#include "Subsystems/SubsystemCollection.h"

// A subsystem that lives as long as its world. The world makes one instance of every registered
// non-abstract subclass when it initialises, before any actor begins play, and deinitialises
// them at teardown after every actor's EndPlay, while its timer manager still works.
class UWorldSubsystem : public USubsystem
{
	DECLARE_CLASS(UWorldSubsystem, USubsystem)

protected:
	UWorldSubsystem() = default;

public:
	bool ShouldCreateSubsystem(UObject* Outer) const override;
	// Game, editor and play-in-editor worlds by default.
	virtual bool DoesSupportWorldType(EWorldType::Type WorldType) const;
	// After every subsystem of the world is initialised.
	virtual void PostInitialize() {}
	// When the world begins play, before any actor's BeginPlay.
	virtual void OnWorldBeginPlay(UWorld& /*InWorld*/) {}

	UWorld* GetWorld() const override;
	UWorld& GetWorldRef() const;
};

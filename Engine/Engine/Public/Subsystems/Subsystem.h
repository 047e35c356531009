#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class FSubsystemCollectionBase;

// An object the engine makes and owns alongside another (here: one per world). Made by the
// engine only; the class stays abstract (its constructor is protected).
class USubsystem : public UObject
{
	DECLARE_CLASS(USubsystem, UObject)

protected:
	USubsystem() = default;

public:
	// Asked of the class default object before an instance is made for Outer.
	virtual bool ShouldCreateSubsystem(UObject* Outer) const;
	// Right after the instance is made; Collection makes other subsystems this one needs first.
	virtual void Initialize(FSubsystemCollectionBase& Collection);
	// When the owner goes away.
	virtual void Deinitialize();
};

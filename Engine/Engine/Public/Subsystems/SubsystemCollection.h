#pragma once

#include "CoreMinimal.h"

class UClass;
class USubsystem;
class UWorld;

// Handed to USubsystem::Initialize: lets a subsystem ask for another one to be made (and
// initialised) before it goes on.
class FSubsystemCollectionBase
{
public:
	explicit FSubsystemCollectionBase(UWorld& InWorld) : World(InWorld) {}

	// The subsystem of that class, initialised; null when the class is not a world subsystem
	// or declines to be made.
	USubsystem* InitializeDependency(UClass* SubsystemClass);
	template <typename T>
	T* InitializeDependency()
	{
		return static_cast<T*>(InitializeDependency(T::StaticClass()));
	}

private:
	UWorld& World;
};

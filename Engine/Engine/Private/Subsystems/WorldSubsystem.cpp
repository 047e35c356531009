/*
 * Supplies default subsystem behaviour, where creation is allowed and the start and stop hooks do
 * nothing, and narrows it for world subsystems to outers that are worlds of a supported type.
 */
#include "Subsystems/WorldSubsystem.h"

#include "Engine/World.h"
#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(USubsystem)
{
}

IMPLEMENT_CLASS(UWorldSubsystem)
{
}

bool USubsystem::ShouldCreateSubsystem(UObject* /*Outer*/) const
{
	return true;
}

void USubsystem::Initialize(FSubsystemCollectionBase& /*Collection*/)
{
}

void USubsystem::Deinitialize()
{
}

bool UWorldSubsystem::ShouldCreateSubsystem(UObject* Outer) const
{
	if (!Super::ShouldCreateSubsystem(Outer))
	{
		return false;
	}
	const UWorld* World = Cast<UWorld>(Outer);
	return World && DoesSupportWorldType(World->WorldType);
}

bool UWorldSubsystem::DoesSupportWorldType(EWorldType::Type WorldType) const
{
	// Any other world type gets no subsystem unless a subclass overrides this.
	return WorldType == EWorldType::Game || WorldType == EWorldType::Editor || WorldType == EWorldType::PIE;
}

UWorld* UWorldSubsystem::GetWorld() const
{
	return Cast<UWorld>(GetOuter());
}

// For callers that require a world: an outer that is not one trips the check.
UWorld& UWorldSubsystem::GetWorldRef() const
{
	UWorld* World = GetWorld();
	check(World != nullptr);
	return *World;
}

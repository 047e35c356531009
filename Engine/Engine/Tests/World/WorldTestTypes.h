#pragma once

// Test actors, components and a subsystem that write what happens to them into one event log.

#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Subsystems/WorldSubsystem.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace WorldTest
{
TArray<FString>& Log();
inline void Note(const FString& Event)
{
	Log().Add(Event);
}
inline FString Joined()
{
	FString Result;
	for (const FString& Event : Log())
	{
		if (!Result.IsEmpty())
		{
			Result += TEXT(" ");
		}
		Result += Event;
	}
	return Result;
}
} // namespace WorldTest

// Ticks and logs "<name>:<event>". Its root is a scene component "Root".
class AWorldTestActor : public AActor
{
	DECLARE_CLASS(AWorldTestActor, AActor)

public:
	AWorldTestActor();

	void OnConstruction(const FTransform& Transform) override;
	void BeginPlay() override;
	void EndPlay(const EEndPlayReason::Type Reason) override;
	void Tick(float DeltaSeconds) override;

	USceneComponent* Root = nullptr;
	// Runs inside Tick, after the log entry.
	TFunction<void(AWorldTestActor&)> OnTick;
	FVector LocationSeenByConstruction = FVector(-1.0);
	bool bRootRegisteredInConstruction = false;
	UWorldSubsystem* SubsystemSeenInBeginPlay = nullptr;
	float LastDelta = -1.f;
	int32 TickCount = 0;
};

// Never ticks.
class AWorldQuietActor : public AActor
{
	DECLARE_CLASS(AWorldQuietActor, AActor)

public:
	AWorldQuietActor() { PrimaryActorTick.bStartWithTickEnabled = false; }
};

class AWorldAbstractActor : public AActor
{
	DECLARE_CLASS(AWorldAbstractActor, AActor)

public:
	virtual void MustOverride() = 0;
};

// Ticks and logs "<owner>:<component>:<event>".
class UWorldTestTickComponent : public UActorComponent
{
	DECLARE_CLASS(UWorldTestTickComponent, UActorComponent)

public:
	UWorldTestTickComponent() { PrimaryComponentTick.bCanEverTick = true; }

	void BeginPlay() override;
	void EndPlay(const EEndPlayReason::Type Reason) override;
	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

	TFunction<void(UWorldTestTickComponent&)> OnTick;
};

// Made only while bEnabled is set, so other tests' worlds do not get one.
class UWorldTestSubsystem : public UWorldSubsystem
{
	DECLARE_CLASS(UWorldTestSubsystem, UWorldSubsystem)

public:
	static inline bool bEnabled = false;

	bool ShouldCreateSubsystem(UObject* Outer) const override { return bEnabled && Super::ShouldCreateSubsystem(Outer); }
	void Initialize(FSubsystemCollectionBase& Collection) override;
	void OnWorldBeginPlay(UWorld& InWorld) override;
	void Deinitialize() override;

	bool bTimerAliveAtDeinitialize = false;
	FTimerHandle Timer;
};

// Needs UWorldTestSubsystem to be initialised first.
class UWorldTestDependentSubsystem : public UWorldSubsystem
{
	DECLARE_CLASS(UWorldTestDependentSubsystem, UWorldSubsystem)

public:
	bool ShouldCreateSubsystem(UObject* Outer) const override { return UWorldTestSubsystem::bEnabled && Super::ShouldCreateSubsystem(Outer); }
	void Initialize(FSubsystemCollectionBase& Collection) override;

	UWorldTestSubsystem* Dependency = nullptr;
};

// A fresh game world per test; torn down and collected afterwards.
class FWorldTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		WorldTest::Log().Reset();
		World = UWorld::CreateWorld(EWorldType::Game);
	}
	void TearDown() override
	{
		if (IsValid(World))
		{
			World->DestroyWorld();
		}
		CollectGarbage();
		WorldTest::Log().Reset();
	}

	AWorldTestActor* Spawn(const TCHAR* Name, const FVector& Location = FVector::ZeroVector)
	{
		FActorSpawnParameters Params;
		Params.Name = FName(Name);
		Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
		return World->SpawnActor<AWorldTestActor>(AWorldTestActor::StaticClass(), Location, FRotator::ZeroRotator, Params);
	}

	UWorld* World = nullptr;
};

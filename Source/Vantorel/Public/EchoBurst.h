#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "Math/Color.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectPtr.h"

class UInstancedStaticMeshComponent;
class UWorld;

// Motion of one shard, relative to the burst's location.
struct FEchoShard
{
	FVector Offset = FVector::ZeroVector;
	// World units per second.
	FVector Velocity = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	// Degrees per second.
	FRotator Spin = FRotator::ZeroRotator;
};

// A short-lived spray of small glowing cubes that fly up, fall, come to rest just above the floor,
// shrink away and then remove the actor. All shards are instances of one component.
UCLASS()
class AEchoBurst : public AActor
{
	DECLARE_CLASS(AEchoBurst, AActor)
	GENERATED_BODY()

public:
	AEchoBurst();
	~AEchoBurst() override = default;

	void Tick(float DeltaSeconds) override;

	// The root; one instance per shard.
	UPROPERTY(VisibleAnywhere)
	TObjectPtr<UInstancedStaticMeshComponent> Shards;

	// One entry per instance of Shards, in instance order.
	TArray<FEchoShard> ShardStates;
	float Age = 0.0f;
	// Seconds after which the burst destroys itself.
	float Lifetime = 1.0f;
	// Uniform scale of a shard at age 0 (the cube is 100 units).
	float ShardSize = 0.08f;
};

// Spawns a burst of Count shards at Location (world space), flying out at up to Speed units per
// second, for Lifetime seconds (at least 0.05). Null for a null world, a count below 1 or a
// refused spawn.
AEchoBurst* SpawnBurst(UWorld* World, const FVector& Location, const FLinearColor& Color, int32 Count, float Speed, float Lifetime);

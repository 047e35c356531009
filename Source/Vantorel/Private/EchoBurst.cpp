/*
 * Throws a handful of small glowing cubes outward from a point, lets them fall and shrink, then
 * removes itself. SpawnBurst creates the actor and fills ShardStates and the instanced mesh in the
 * same order, so one index means the same shard in both. Tick moves the states and writes them
 * back as world transforms until Age reaches Lifetime.
 */
#include "EchoBurst.h"

#include "Components/InstancedStaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Materials/MaterialInterface.h"
#include "Math/Transform.h"
#include "UObject/AssetLoading.h"
#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(AEchoBurst)
{
	Class.Property(TEXT("Shards"), &AEchoBurst::Shards, CPF_Transient);
}

namespace
{
// The largest value Draw can return, so Draw() / RandomRange covers 0 to 1 with both ends
// included.
constexpr float RandomRange = 32767.0f;

// A 15-bit draw of the process-wide generator.
float Draw()
{
	return static_cast<float>(FMath::Rand() & 0x7FFF);
}
} // namespace

AEchoBurst::AEchoBurst()
{
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.bStartWithTickEnabled = true;
	Shards = CreateDefaultSubobject<UInstancedStaticMeshComponent>(TEXT("Shards"));
	SetRootComponent(Shards);
	static ConstructorHelpers::FObjectFinder<UStaticMesh> CubeFinder(TEXT("/Engine/BasicShapes/Cube.Cube"));
	if (CubeFinder.Succeeded())
	{
		Shards->SetStaticMesh(CubeFinder.Object);
	}
	Shards->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Shards->SetCastShadow(false);
	Shards->SetUsingAbsoluteRotation(true);
}

void AEchoBurst::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	Age += DeltaSeconds;
	// Checked before the shards are moved, so Life stays below 1 and the fade never reaches zero
	// or turns negative.
	if (Age >= Lifetime)
	{
		Destroy();
		return;
	}
	const USceneComponent* Root = GetRootComponent();
	const FVector Base = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
	const float Life = Age / Lifetime;
	// Shrinks slowly at first and fast at the end: at half the lifetime shards still have 75% of
	// their size.
	const float Fade = 1.0f - Life * Life;
	// Drag for this step: 0.1 seconds keeps 85% of the speed. The lower bound stops a very long
	// frame from reversing the motion.
	const float Damp = FMath::Max(0.0f, 1.0f - 1.5f * DeltaSeconds);
	UInstancedStaticMeshComponent* Instances = Shards.Get();
	const int32 Count = ShardStates.Num();
	for (int32 Index = 0; Index < Count; ++Index)
	{
		FEchoShard& Shard = ShardStates[Index];
		Shard.Velocity.X *= Damp;
		Shard.Velocity.Y *= Damp;
		Shard.Velocity.Z = (Shard.Velocity.Z - 900.0 * DeltaSeconds) * Damp;
		Shard.Offset += Shard.Velocity * DeltaSeconds;
		// The floor is world height 2. A shard that lands stops falling but keeps sliding and
		// spinning.
		if (Base.Z + Shard.Offset.Z < 2.0)
		{
			Shard.Offset.Z = 2.0 - Base.Z;
			Shard.Velocity.Z = 0.0;
		}
		Shard.Rotation += Shard.Spin * DeltaSeconds;
		if (Instances)
		{
			const FTransform Transform(Shard.Rotation.Quaternion(), Base + Shard.Offset, FVector(Fade * ShardSize));
			// Only the last instance marks the render state dirty, so the mesh is refreshed once
			// per frame rather than once per shard.
			Instances->UpdateInstanceTransform(Index, Transform, true, Index == Count - 1, true);
		}
	}
}

// Returns null without a world, for a count below one, or if spawning fails. Without the glow
// material the shards still fly, in the mesh's own material.
AEchoBurst* SpawnBurst(UWorld* World, const FVector& Location, const FLinearColor& Color, int32 Count, float Speed, float Lifetime)
{
	if (!World || Count < 1)
	{
		return nullptr;
	}
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AEchoBurst* Burst = World->SpawnActor<AEchoBurst>(Location, FRotator::ZeroRotator, Params);
	if (!Burst)
	{
		return nullptr;
	}
	// Even a zero or negative request lasts 0.05 seconds.
	Burst->Lifetime = FMath::Max(Lifetime, 0.05f);
	// Cubes of 8 units for bursts of 11 or more shards, 5 units for smaller ones.
	Burst->ShardSize = Count > 10 ? 0.08f : 0.05f;
	UInstancedStaticMeshComponent* Instances = Burst->Shards.Get();
	// Named: one fixed name per burst rather than a new generated one.
	if (UMaterialInterface* Material = Cast<UMaterialInterface>(StaticLoadObject(
			UMaterialInterface::StaticClass(), nullptr, TEXT("/Game/Vantorel/Graybox/M_Graybox.M_Graybox"), nullptr, LOAD_NoWarn | LOAD_Quiet)))
	{
		UMaterialInstanceDynamic* Glow = UMaterialInstanceDynamic::Create(Material, Burst, FName(TEXT("ShardGlow")));
		Glow->SetVectorParameterValue(FName(TEXT("Color")), Color);
		Glow->SetScalarParameterValue(FName(TEXT("Emissive")), 4.0f);
		if (Instances)
		{
			Instances->SetMaterial(0, Glow);
		}
	}
	Burst->ShardStates.Reserve(Count);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		FVector Direction;
		double LengthSquared = 0.0;
		// Draws points in a cube until one falls inside the unit sphere, which makes all
		// directions equally likely. The lower limit avoids dividing by a length near zero.
		do
		{
			const float X = Draw() * 2.0f / RandomRange - 1.0f;
			const float Y = Draw() * 2.0f / RandomRange - 1.0f;
			const float Z = Draw() * 2.0f / RandomRange - 1.0f;
			Direction = FVector(X, Y, Z);
			LengthSquared = Direction.SizeSquared();
		} while (LengthSquared > 1.0 || LengthSquared < 0.0001);
		Direction /= FMath::Sqrt(LengthSquared);
		// Turns every direction upward, with Z between 0.2 and 1 before normalising again: a level
		// (1, 0, 0) becomes about (0.98, 0, 0.20).
		Direction.Z = FMath::Abs(Direction.Z) * 0.8 + 0.2;
		Direction = Direction.GetSafeNormal();

		// Each shard gets between 35% and 100% of Speed, so they spread out.
		const float Boost = Draw() * 0.65f / RandomRange + 0.35f;
		FEchoShard Shard;
		Shard.Velocity = Direction * Speed * Boost;
		Shard.Rotation.Yaw = Draw() * 360.0f / RandomRange;
		Shard.Rotation.Pitch = Draw() * 360.0f / RandomRange;
		Shard.Spin.Yaw = Draw() * 800.0f / RandomRange - 400.0f;
		Shard.Spin.Pitch = Draw() * 800.0f / RandomRange - 400.0f;
		Burst->ShardStates.Add(Shard);
		if (Instances)
		{
			Instances->AddInstance(FTransform(Shard.Rotation.Quaternion(), Location, FVector(Burst->ShardSize)), true);
		}
	}
	return Burst;
}

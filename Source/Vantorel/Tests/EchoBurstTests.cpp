/*
 * Checks bursts of shards from SpawnBurst through flight to garbage collection. Each test gets its
 * own world that has begun play, and World->Tick moves the shards by an exact, chosen time step. A
 * shard is seen in two ways: its state in ShardStates, where Offset is relative to the burst, and
 * its instance transform in Shards, read in world space. The random launch is tested by ranges in
 * one test and by replaying the seeded generator in another.
 */
#include "Components/InstancedStaticMeshComponent.h"
#include "EchoBurst.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "ShippedContent.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class EchoBurstTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Content = std::make_unique<FShippedContentScope>();
		World = UWorld::CreateWorld(EWorldType::Game);
		World->BeginPlay();
	}
	void TearDown() override
	{
		World->DestroyWorld();
		World = nullptr;
		Content.reset();
	}

	int32 CountBursts() const
	{
		TArray<AEchoBurst*> Bursts;
		World->GetActorsOfClass(Bursts);
		return Bursts.Num();
	}

	static FTransform InstanceAt(const AEchoBurst* Burst, int32 Index)
	{
		FTransform Transform;
		// EXPECT is used because ASSERT cannot leave a function that returns a value; on failure
		// the test is marked failed and the caller still gets a transform. The final true asks for
		// world space.
		EXPECT_TRUE(Burst->Shards->GetInstanceTransform(Index, Transform, true));
		return Transform;
	}

	std::unique_ptr<FShippedContentScope> Content;
	UWorld* World = nullptr;
};

TEST_F(EchoBurstTest, RefusesNoWorldAndNoShards)
{
	EXPECT_EQ(SpawnBurst(nullptr, FVector::ZeroVector, FLinearColor::White, 6, 120.f, 0.5f), nullptr);
	EXPECT_EQ(SpawnBurst(World, FVector::ZeroVector, FLinearColor::White, 0, 120.f, 0.5f), nullptr);
	EXPECT_EQ(SpawnBurst(World, FVector::ZeroVector, FLinearColor::White, -3, 120.f, 0.5f), nullptr);
	// A refused call must also leave no actor behind, not merely return null.
	EXPECT_EQ(CountBursts(), 0);
}

TEST_F(EchoBurstTest, SizeLifetimeLookAndOneInstancePerShard)
{
	struct FCase
	{
		int32 Count;
		float Lifetime;
		float ExpectedSize;
		float ExpectedLifetime;
	};
	// Ten shards still get size 0.05 while eleven get 0.08. Lifetimes of 0 and -2 are both raised
	// to 0.05.
	const FCase Cases[] = {{10, 0.5f, 0.05f, 0.5f}, {11, 0.9f, 0.08f, 0.9f}, {1, 0.f, 0.05f, 0.05f}, {40, -2.f, 0.08f, 0.05f}};
	const FLinearColor Color(0.2f, 0.6f, 0.9f, 1.f);
	const FVector Where(120.0, -30.0, 40.0);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Count);
		AEchoBurst* Burst = SpawnBurst(World, Where, Color, Case.Count, 200.f, Case.Lifetime);
		ASSERT_NE(Burst, nullptr);
		EXPECT_FLOAT_EQ(Burst->ShardSize, Case.ExpectedSize);
		EXPECT_FLOAT_EQ(Burst->Lifetime, Case.ExpectedLifetime);
		EXPECT_EQ(Burst->GetRootComponent(), Burst->Shards.Get());
		EXPECT_TRUE(Burst->GetActorLocation().Equals(Where));
		ASSERT_EQ(Burst->Shards->GetInstanceCount(), Case.Count);
		ASSERT_EQ(Burst->ShardStates.Num(), Case.Count);
		EXPECT_NE(Burst->Shards->GetStaticMesh(), nullptr) << "the engine cube";
		EXPECT_EQ(Burst->Shards->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
		EXPECT_FALSE(Burst->Shards->CastShadow);
		EXPECT_TRUE(Burst->Shards->IsUsingAbsoluteRotation());

		const UMaterialInstanceDynamic* Glow = Cast<UMaterialInstanceDynamic>(Burst->Shards->GetMaterial(0));
		ASSERT_NE(Glow, nullptr);
		FLinearColor Stored;
		float Emissive = 0.f;
		ASSERT_TRUE(Glow->GetStoredVectorParameterValue(FName(TEXT("Color")), Stored));
		EXPECT_EQ(Stored, Color);
		ASSERT_TRUE(Glow->GetStoredScalarParameterValue(FName(TEXT("Emissive")), Emissive));
		EXPECT_FLOAT_EQ(Emissive, 4.f);
		EXPECT_TRUE(Glow->IsIn(Burst)) << "owned by the burst, freed with it";

		for (int32 Index = 0; Index < Case.Count; ++Index)
		{
			const FTransform Transform = InstanceAt(Burst, Index);
			// No tick has run yet, so the shards still sit at the spawn point at full size.
			EXPECT_TRUE(Transform.GetLocation().Equals(Where, 1e-6));
			EXPECT_TRUE(Transform.GetScale3D().Equals(FVector(Case.ExpectedSize), 1e-6));
			EXPECT_TRUE(Burst->ShardStates[Index].Offset.IsZero());
		}
	}
}

// Every shard leaves upwards at 35 to 100 % of the speed, spinning both ways.
TEST_F(EchoBurstTest, ShardsLaunchUpwardsWithinTheirRanges)
{
	const float Speed = 300.f;
	AEchoBurst* Burst = SpawnBurst(World, FVector(0, 0, 40), FLinearColor::White, 2000, Speed, 1.f);
	ASSERT_NE(Burst, nullptr);
	bool bSpinBothWays[2] = {false, false};
	for (const FEchoShard& Shard : Burst->ShardStates)
	{
		const double Length = Shard.Velocity.Size();
		EXPECT_GE(Length, 0.35 * Speed - 1e-3);
		EXPECT_LE(Length, Speed + 1e-3);
		// Upward bias: z' = |z| 0.8 + 0.2 of a vector no longer than sqrt 2.
		EXPECT_GE(Shard.Velocity.Z / Length, 0.2 / FMath::Sqrt(2.0) - 1e-6);
		EXPECT_GE(Shard.Rotation.Yaw, 0.0);
		EXPECT_LE(Shard.Rotation.Yaw, 360.0);
		EXPECT_GE(Shard.Rotation.Pitch, 0.0);
		EXPECT_LE(Shard.Rotation.Pitch, 360.0);
		EXPECT_EQ(Shard.Rotation.Roll, 0.0);
		EXPECT_LE(FMath::Abs(Shard.Spin.Yaw), 400.0);
		EXPECT_LE(FMath::Abs(Shard.Spin.Pitch), 400.0);
		EXPECT_EQ(Shard.Spin.Roll, 0.0);
		bSpinBothWays[Shard.Spin.Yaw > 0.0 ? 1 : 0] = true;
	}
	EXPECT_TRUE(bSpinBothWays[0] && bSpinBothWays[1]);
}

// The draws per shard, in order: x, y, z (again while rejected), speed share, yaw, pitch, yaw
// rate, pitch rate.
TEST_F(EchoBurstTest, DrawsInAFixedOrderFromTheSharedGenerator)
{
	// Records the coming draws, then reseeds so that SpawnBurst consumes the same sequence. The 64
	// draws cover two shards: ten go to the fixed values, which leaves room for 18 direction tries
	// of three draws.
	FMath::RandInit(12345);
	TArray<float> Draws;
	for (int32 Index = 0; Index < 64; ++Index)
	{
		Draws.Add(static_cast<float>(FMath::Rand() & 0x7FFF));
	}
	FMath::RandInit(12345);
	AEchoBurst* Burst = SpawnBurst(World, FVector(0, 0, 40), FLinearColor::White, 2, 100.f, 1.f);
	ASSERT_NE(Burst, nullptr);

	int32 Next = 0;
	for (int32 Shard = 0; Shard < 2; ++Shard)
	{
		FVector Direction;
		// Points outside the unit ball are drawn again, so the corners of the cube are not
		// favoured, and so are points too near zero to normalise well. A rejected try still uses
		// up its three draws.
		do
		{
			const float X = Draws[Next++] * 2.f / 32767.f - 1.f;
			const float Y = Draws[Next++] * 2.f / 32767.f - 1.f;
			const float Z = Draws[Next++] * 2.f / 32767.f - 1.f;
			Direction = FVector(X, Y, Z);
		} while (Direction.SizeSquared() > 1.0 || Direction.SizeSquared() < 0.0001);
		Direction = Direction / Direction.Size();
		// Folds downward directions up and adds a lift: a Z of -0.5 becomes 0.6 and a Z of 0
		// becomes 0.2, so no shard starts level or downwards.
		Direction.Z = FMath::Abs(Direction.Z) * 0.8 + 0.2;
		Direction = Direction.GetSafeNormal();
		const float Boost = Draws[Next++] * 0.65f / 32767.f + 0.35f;
		const FEchoShard& State = Burst->ShardStates[Shard];
		EXPECT_TRUE(State.Velocity.Equals(Direction * 100.f * Boost, 1e-3)) << Shard;
		EXPECT_NEAR(State.Rotation.Yaw, Draws[Next++] * 360.f / 32767.f, 1e-3);
		EXPECT_NEAR(State.Rotation.Pitch, Draws[Next++] * 360.f / 32767.f, 1e-3);
		EXPECT_NEAR(State.Spin.Yaw, Draws[Next++] * 800.f / 32767.f - 400.f, 1e-3);
		EXPECT_NEAR(State.Spin.Pitch, Draws[Next++] * 800.f / 32767.f - 400.f, 1e-3);
	}
}

TEST_F(EchoBurstTest, ShardsFlyFallRestAtHeightTwoAndShrink)
{
	AEchoBurst* Burst = SpawnBurst(World, FVector(50, 50, 40), FLinearColor::White, 18, 260.f, 1.f);
	ASSERT_NE(Burst, nullptr);
	// A copy, because ticking changes ShardStates in place.
	const TArray<FEchoShard> Start = Burst->ShardStates;

	World->Tick(0.05f);
	for (int32 Index = 0; Index < Start.Num(); ++Index)
	{
		const FEchoShard& Shard = Burst->ShardStates[Index];
		// Gravity comes first, then damping, and the offset uses the new velocity. Damp is 0.925
		// here, so an upward speed of 100 becomes (100 - 45) * 0.925 = 50.875 and the shard rises
		// about 2.54.
		const float Damp = 1.f - 1.5f * 0.05f;
		const FVector Expected(Start[Index].Velocity.X * Damp, Start[Index].Velocity.Y * Damp, (Start[Index].Velocity.Z - 900.0 * 0.05) * Damp);
		EXPECT_TRUE(Shard.Velocity.Equals(Expected, 1e-3));
		EXPECT_TRUE(Shard.Offset.Equals(Expected * 0.05, 1e-3));
		EXPECT_NEAR(Shard.Rotation.Yaw, Start[Index].Rotation.Yaw + Start[Index].Spin.Yaw * 0.05, 1e-3);
		const FTransform Transform = InstanceAt(Burst, Index);
		EXPECT_TRUE(Transform.GetLocation().Equals(FVector(50, 50, 40) + Shard.Offset, 1e-3));
	}

	// Half-way: three quarters of the starting size.
	for (int32 Frame = 0; Frame < 9; ++Frame)
	{
		World->Tick(0.05f);
	}
	ASSERT_NEAR(Burst->Age, 0.5f, 1e-5);
	for (int32 Index = 0; Index < Start.Num(); ++Index)
	{
		// Eighteen shards give the larger base size of 0.08, so the expected scale is 0.06.
		EXPECT_NEAR(InstanceAt(Burst, Index).GetScale3D().X, 0.75 * 0.08, 1e-5);
	}

	// Near the end every shard has come down and rests just above the floor.
	for (int32 Frame = 0; Frame < 9; ++Frame)
	{
		World->Tick(0.05f);
	}
	ASSERT_TRUE(IsValid(Burst)) << "still alive just before its lifetime";
	for (int32 Index = 0; Index < Start.Num(); ++Index)
	{
		EXPECT_NEAR(InstanceAt(Burst, Index).GetLocation().Z, 2.0, 1e-6);
		EXPECT_EQ(Burst->ShardStates[Index].Velocity.Z, 0.0);
	}

	// Gone at the end of its life, and freed by the next collection.
	TWeakObjectPtr<AEchoBurst> Weak = Burst;
	// The age was about 0.95, so this step passes the lifetime of 1.
	World->Tick(0.06f);
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_EQ(CountBursts(), 0);
	CollectGarbage();
	// Get(true) also returns objects that are pending destruction, so null here shows that the
	// burst was really collected, which IsValid alone would not.
	EXPECT_EQ(Weak.Get(true), nullptr);
}

TEST_F(EchoBurstTest, BelowTheFloorLiftsEveryShardOnTheFirstTick)
{
	AEchoBurst* Burst = SpawnBurst(World, FVector(0, 0, -30), FLinearColor::White, 12, 120.f, 0.5f);
	ASSERT_NE(Burst, nullptr);
	World->Tick(0.01f);
	for (int32 Index = 0; Index < Burst->ShardStates.Num(); ++Index)
	{
		// From -30 to the resting height of 2 takes exactly 32, whatever the launch: even the full
		// speed of 120 rises only 1.2 in this step.
		EXPECT_DOUBLE_EQ(Burst->ShardStates[Index].Offset.Z, 32.0);
		EXPECT_EQ(Burst->ShardStates[Index].Velocity.Z, 0.0);
		EXPECT_NEAR(InstanceAt(Burst, Index).GetLocation().Z, 2.0, 1e-9);
	}
}

TEST_F(EchoBurstTest, AFrameLongerThanTwoThirdsOfASecondStopsEveryShard)
{
	AEchoBurst* Burst = SpawnBurst(World, FVector(0, 0, 40), FLinearColor::White, 40, 300.f, 1.2f);
	ASSERT_NE(Burst, nullptr);
	// The damping factor 1 - 1.5 * 0.7 would be -0.05; it stops at 0 instead of reversing the
	// shards. That also wipes out this step's gravity, so the offset stays zero. The lifetime of
	// 1.2 keeps the burst alive for the checks.
	World->Tick(0.7f);
	ASSERT_TRUE(IsValid(Burst));
	for (const FEchoShard& Shard : Burst->ShardStates)
	{
		EXPECT_TRUE(Shard.Velocity.IsZero());
		EXPECT_TRUE(Shard.Offset.IsZero());
	}
}
} // namespace

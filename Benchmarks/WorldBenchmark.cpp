// World costs: spawning and destroying actors with components, and one frame of a busy world.
#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectArray.h"

#include <benchmark/benchmark.h>

namespace
{
// A ticking actor with ten scene components under its root, moving a little every frame.
class ABenchActor : public AActor
{
	// The body registers the class with the object system and pairs with IMPLEMENT_CLASS below;
	// both must name the same class.
	DECLARE_CLASS(ABenchActor, AActor)
public:
	ABenchActor()
	{
		PrimaryActorTick.bCanEverTick = true;
		USceneComponent* Root = CreateDefaultSubobject<USceneComponent>(TEXT("Root"));
		SetRootComponent(Root);
		// Index runs from 1 to 9, so nine parts join the root to make ten components, with
		// distinct names Part1 to Part9 and X offsets from 10 to 90.
		for (int32 Index = 1; Index < 10; ++Index)
		{
			USceneComponent* Part = CreateDefaultSubobject<USceneComponent>(FName(FString::Printf(TEXT("Part%d"), Index)));
			Part->SetupAttachment(Root);
			Part->SetRelativeLocation(FVector(Index * 10.0, 0.0, 0.0));
		}
	}
	void Tick(float DeltaSeconds) override
	{
		Super::Tick(DeltaSeconds);
		Phase += DeltaSeconds;
		// The position comes from Phase alone, so the first tick replaces the spawn location: an
		// actor spawned at X = 300 moves to about X = 0.017 after a 1/60 s frame.
		SetActorLocation(FVector(Phase, 0.0, 0.0));
	}
	float Phase = 0.f;
};
} // namespace

IMPLEMENT_CLASS(ABenchActor)
{
}

static void BM_SpawnAndDestroy1000Actors(benchmark::State& State)
{
	UWorld* World = UWorld::CreateWorld();
	World->BeginPlay();
	TArray<AActor*> Spawned;
	for (auto _ : State)
	{
		Spawned.Reset();
		for (int32 Index = 0; Index < 1000; ++Index)
		{
			Spawned.Add(World->SpawnActor<ABenchActor>(FVector(Index, 0, 0), FRotator::ZeroRotator));
		}
		for (AActor* Actor : Spawned)
		{
			Actor->Destroy();
		}
		// The frame and the collection sit inside the timed loop, so the result covers spawning,
		// destroying, one world tick and garbage collection.
		World->Tick(1.f / 60.f);
		CollectGarbage();
	}
	// kIsRate divides the total by the elapsed time, so 20 iterations in 2 s report 10000
	// actors/s.
	State.counters["actors/s"] = benchmark::Counter(1000.0 * static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
	World->DestroyWorld();
	CollectGarbage();
}
BENCHMARK(BM_SpawnAndDestroy1000Actors)->Unit(benchmark::kMillisecond);

static void BM_TickWorldOf500Actors(benchmark::State& State)
{
	UWorld* World = UWorld::CreateWorld();
	// Spawning happens before the timed loop, so only World->Tick is measured.
	for (int32 Index = 0; Index < 500; ++Index)
	{
		World->SpawnActor<ABenchActor>(FVector(Index, 0, 0), FRotator::ZeroRotator);
	}
	World->BeginPlay();
	for (auto _ : State)
	{
		World->Tick(1.f / 60.f);
	}
	State.SetLabel("time per frame");
	World->DestroyWorld();
	CollectGarbage();
}
BENCHMARK(BM_TickWorldOf500Actors)->Unit(benchmark::kMicrosecond);

#include "VantorelCore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int32 LoopTurns = 20;
constexpr int32 EchoCount = 8;

// 20 x 15: plates a..d (a twice), doors A..D, inverse doors 1..4, spikes in every room.
const TCHAR* const BenchMap[] = {
	TEXT("####################"),
	TEXT("#S....a.#.....^....#"),
	TEXT("#.......A..........#"),
	TEXT("#..^....#....b.....#"),
	TEXT("#.......#####2######"),
	TEXT("#.......1..........#"),
	TEXT("###B#####...c...^..#"),
	TEXT("#.......#..........#"),
	TEXT("#..d....C..........#"),
	TEXT("#.......#######3####"),
	TEXT("#...^...D..........#"),
	TEXT("####4####.....^....#"),
	TEXT("#.......#..........#"),
	TEXT("#..^.......a.......E"),
	TEXT("####################"),
};

// Same turns on every run of the benchmark.
struct FBenchRandom
{
	uint32 State = 1;
	uint32 Next()
	{
		State = State * 1664525u + 1013904223u;
		return State >> 16;
	}
};

bool IsOpposite(EEchoAction A, EEchoAction B)
{
	switch (A)
	{
	case EEchoAction::Up: return B == EEchoAction::Down;
	case EEchoAction::Down: return B == EEchoAction::Up;
	case EEchoAction::Left: return B == EEchoAction::Right;
	case EEchoAction::Right: return B == EEchoAction::Left;
	default: return false;
	}
}

// Plays the rest of the loop as a wanderer: every turn a move that succeeds and avoids spikes
// and the exit, not straight back unless nothing else is left. Returns the loop's actions.
TArray<EEchoAction> PlayWanderingLoop(const FEchoLevel& Level, FEchoRun& Run, uint32 Seed)
{
	FBenchRandom Random{Seed};
	EEchoAction Last = EEchoAction::Wait;
	while (Run.Status == EEchoStatus::Play && Run.Tick < LoopTurns)
	{
		EEchoAction Choices[4];
		int32 NumChoices = 0;
		EEchoAction Back = EEchoAction::Wait;
		for (int32 Index = 0; Index < 4; ++Index)
		{
			const EEchoAction Action = static_cast<EEchoAction>(Index);
			const FIntPoint To = TryMove(Level, Run.OpenDoors, Run.PlayerPos, Action);
			const TCHAR Tile = GetTile(Level, To.X, To.Y);
			if (To == Run.PlayerPos || Tile == u'^' || Tile == u'E')
			{
				continue;
			}
			if (IsOpposite(Action, Last))
			{
				Back = Action;
				continue;
			}
			Choices[NumChoices++] = Action;
		}
		const EEchoAction Pick = NumChoices > 0 ? Choices[Random.Next() % static_cast<uint32>(NumChoices)] : Back;
		Step(Level, Run, Pick);
		Last = Pick;
	}
	return Run.Actions;
}

int32 CountLiveEchoes(const FEchoRun& Run)
{
	int32 Live = 0;
	for (const TOptional<FIntPoint>& Echo : Run.Echoes)
	{
		Live += Echo.IsSet() ? 1 : 0;
	}
	return Live;
}

[[noreturn]] void SetupFailed(const char* What)
{
	std::fprintf(stderr, "RulesBenchmark setup: %s\n", What);
	std::abort();
}

// The level, eight recorded wandering loops and a ninth for the player, built once.
struct FRulesBench
{
	FEchoLevel Level;
	TArray<TArray<EEchoAction>> Loops;
	TArray<EEchoAction> Plan;
	// Start of a loop with all eight echoes.
	FEchoRun BaseRun;
	// BaseRun after 0..19 turns of Plan.
	TArray<FEchoRun> Snapshots;
	double AverageLiveEchoes = 0.0;
	// Echoes per turn of Plan that change cell.
	double AverageMovingEchoes = 0.0;
	// What the rotation of BM_FullLoop does per loop, measured over 16 loops.
	double RotationEchoDeaths = 0.0;
	double RotationPlayerDeaths = 0.0;

	FRulesBench()
	{
		FEchoLevelDef Def;
		Def.Name = FText::FromString(FString(TEXT("Bench")));
		Def.LoopTicks = LoopTurns;
		Def.MaxEchoes = EchoCount;
		for (const TCHAR* Row : BenchMap)
		{
			Def.Map.Add(FString(Row));
		}
		Def.Links.Add(FString(TEXT("B")), FString(TEXT("BD")));
		if (!ParseLevel(Def, Level, nullptr) || Level.Width != 20 || Level.Height != 15)
		{
			SetupFailed("level did not compile as 20 x 15");
		}

		FEchoRun Run = InitRun(Level);
		for (int32 Index = 0; Index < EchoCount; ++Index)
		{
			Loops.Add(PlayWanderingLoop(Level, Run, 7919u * static_cast<uint32>(Index + 1)));
			if (Loops.Last().Num() != LoopTurns)
			{
				SetupFailed("a recorded loop ended early");
			}
			EndLoop(Level, Run, false);
		}
		if (Run.Echoes.Num() != EchoCount)
		{
			SetupFailed("echo count");
		}
		BaseRun = Run;

		FEchoRun PlanRun = Run;
		Plan = PlayWanderingLoop(Level, PlanRun, 104729u);
		if (Plan.Num() != LoopTurns || PlanRun.Status != EEchoStatus::Timeout)
		{
			SetupFailed("the player's loop ended early");
		}
		int32 LiveSum = 0;
		int32 MovingSum = 0;
		for (const EEchoAction Action : Plan)
		{
			Snapshots.Add(Run);
			LiveSum += CountLiveEchoes(Run);
			Step(Level, Run, Action);
			for (int32 Index = 0; Index < Run.Echoes.Num(); ++Index)
			{
				MovingSum += Run.Echoes[Index].IsSet() && !(Run.Echoes[Index] == Snapshots.Last().Echoes[Index]) ? 1 : 0;
			}
		}
		AverageLiveEchoes = static_cast<double>(LiveSum) / LoopTurns;
		AverageMovingEchoes = static_cast<double>(MovingSum) / LoopTurns;

		FEchoRun Rotation = BaseRun;
		constexpr int32 RotationLoops = 16;
		for (int32 Index = 0; Index < RotationLoops; ++Index)
		{
			const TArray<EEchoAction>& Loop = Loops[Index % EchoCount];
			while (Rotation.Status == EEchoStatus::Play)
			{
				for (const EEchoEvent Event : Step(Level, Rotation, Loop[Rotation.Tick]))
				{
					RotationEchoDeaths += Event == EEchoEvent::EchoDie ? 1.0 : 0.0;
					RotationPlayerDeaths += Event == EEchoEvent::Die ? 1.0 : 0.0;
				}
			}
			EndLoop(Level, Rotation, Rotation.Status == EEchoStatus::Dead);
		}
		RotationEchoDeaths /= RotationLoops;
		RotationPlayerDeaths /= RotationLoops;
	}
};

const FRulesBench& GetBench()
{
	static const FRulesBench Bench;
	return Bench;
}

void SetTurnCounters(benchmark::State& State, int64 Turns, const FRulesBench& Bench)
{
	State.SetItemsProcessed(Turns);
	State.counters["TimePerTurn"] = benchmark::Counter(static_cast<double>(Turns), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	State.counters["LiveEchoes"] = Bench.AverageLiveEchoes;
	State.counters["MovingEchoes"] = Bench.AverageMovingEchoes;
}

// One turn; a new loop starts every 20 turns (StartLoop, amortised into the figure).
void BM_Step(benchmark::State& State)
{
	const FRulesBench& Bench = GetBench();
	FEchoRun Run = Bench.BaseRun;
	for (auto _ : State)
	{
		if (Run.Status != EEchoStatus::Play)
		{
			StartLoop(Bench.Level, Run);
		}
		TArray<EEchoEvent> Events = Step(Bench.Level, Run, Bench.Plan[Run.Tick]);
		benchmark::DoNotOptimize(Events);
	}
	SetTurnCounters(State, State.iterations(), Bench);
}
BENCHMARK(BM_Step);

// The forecast alone, over the 20 positions of a loop.
void BM_PreviewEchoes(benchmark::State& State)
{
	const FRulesBench& Bench = GetBench();
	int32 Index = 0;
	for (auto _ : State)
	{
		TArray<FEchoPreview> Previews = PreviewEchoes(Bench.Level, Bench.Snapshots[Index]);
		benchmark::DoNotOptimize(Previews);
		Index = Index + 1 < Bench.Snapshots.Num() ? Index + 1 : 0;
	}
	SetTurnCounters(State, State.iterations(), Bench);
}
BENCHMARK(BM_PreviewEchoes);

// A turn as the game plays it: the forecast, then the step.
void BM_TurnWithForecast(benchmark::State& State)
{
	const FRulesBench& Bench = GetBench();
	FEchoRun Run = Bench.BaseRun;
	for (auto _ : State)
	{
		if (Run.Status != EEchoStatus::Play)
		{
			StartLoop(Bench.Level, Run);
		}
		TArray<FEchoPreview> Previews = PreviewEchoes(Bench.Level, Run);
		benchmark::DoNotOptimize(Previews);
		TArray<EEchoEvent> Events = Step(Bench.Level, Run, Bench.Plan[Run.Tick]);
		benchmark::DoNotOptimize(Events);
	}
	SetTurnCounters(State, State.iterations(), Bench);
}
BENCHMARK(BM_TurnWithForecast);

// 20 turns, then EndLoop records the loop and drops the oldest echo. The player plays the
// recorded loops in turn, so the eight recordings stay the same eight, rotated.
void BM_FullLoop(benchmark::State& State)
{
	const FRulesBench& Bench = GetBench();
	FEchoRun Run = Bench.BaseRun;
	int32 Next = 0;
	int64 Turns = 0;
	for (auto _ : State)
	{
		const TArray<EEchoAction>& Loop = Bench.Loops[Next];
		while (Run.Status == EEchoStatus::Play)
		{
			TArray<EEchoEvent> Events = Step(Bench.Level, Run, Loop[Run.Tick]);
			benchmark::DoNotOptimize(Events);
			++Turns;
		}
		EndLoop(Bench.Level, Run, Run.Status == EEchoStatus::Dead);
		Next = Next + 1 < Bench.Loops.Num() ? Next + 1 : 0;
	}
	SetTurnCounters(State, Turns, Bench);
	State.counters["EchoDies/loop"] = Bench.RotationEchoDeaths;
	State.counters["Dies/loop"] = Bench.RotationPlayerDeaths;
}
BENCHMARK(BM_FullLoop);
} // namespace

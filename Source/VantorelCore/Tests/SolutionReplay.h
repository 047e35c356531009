#pragma once

#include "VantorelCore.h"

// Plays a stored solution the way the game's playback feeds it: the strings joined by '|', one
// character at a time. A letter is a turn; '|' closes the loop as a rewind (recorded), but only
// once the loop has taken a turn; any other character is skipped. A loop that times out closes
// by itself and is recorded, one that ends in death closes by itself and is thrown away. The
// playback stops at the win.
namespace EchoReplay
{
struct FReplayResult
{
	FEchoRun Run;
	// Characters taken from the queue, separators and skipped characters included.
	int32 Used = 0;
	// Characters in the queue.
	int32 Total = 0;
	// Loops closed by a death.
	int32 Deaths = 0;
	// Loops closed by running out of turns.
	int32 Timeouts = 0;
	// Separators that found a loop without a turn and did nothing.
	int32 DroppedSeparators = 0;

	bool Won() const { return Run.Status == EEchoStatus::Won; }
};

inline FString JoinSolution(const TArray<FString>& Solution)
{
	FString Queue;
	for (int32 Index = 0; Index < Solution.Num(); ++Index)
	{
		if (Index > 0)
		{
			Queue += u'|';
		}
		Queue += Solution[Index];
	}
	return Queue;
}

inline FReplayResult ReplaySolution(const FEchoLevel& Level, const TArray<FString>& Solution)
{
	FReplayResult Result;
	Result.Run = InitRun(Level);
	FEchoRun& Run = Result.Run;
	const FString Queue = JoinSolution(Solution);
	Result.Total = Queue.Len();
	for (int32 Index = 0; Index < Queue.Len() && !Result.Won(); ++Index)
	{
		const TCHAR Letter = Queue[Index];
		++Result.Used;
		if (Letter == u'|')
		{
			if (Run.Status == EEchoStatus::Play && Run.Tick >= 1)
			{
				EndLoop(Level, Run, false);
			}
			else
			{
				++Result.DroppedSeparators;
			}
			continue;
		}
		EEchoAction Action = EEchoAction::Wait;
		if (!ParseAction(Letter, Action))
		{
			continue;
		}
		Step(Level, Run, Action);
		if (Run.Status == EEchoStatus::Dead)
		{
			++Result.Deaths;
			EndLoop(Level, Run, true);
		}
		else if (Run.Status == EEchoStatus::Timeout)
		{
			++Result.Timeouts;
			EndLoop(Level, Run, false);
		}
	}
	return Result;
}
} // namespace EchoReplay

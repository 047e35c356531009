/*
 * Carries a run from loop to loop and forecasts its next turn. EndLoop settles the recordings
 * before StartLoop, which sizes the echoes from them and so revives those that died. The forecast
 * goes through the same MoveFigures as Step, so the two agree.
 */
#include "EchoLoop.h"

#include "EchoMoves.h"

FEchoRun InitRun(const FEchoLevel& Level)
{
	FEchoRun Run;
	StartLoop(Level, Run);
	return Run;
}

void StartLoop(const FEchoLevel& Level, FEchoRun& Run)
{
	Run.Tick = 0;
	Run.PlayerPos = Level.Start;
	Run.Echoes.Init(TOptional<FIntPoint>(Level.Start), Run.Recordings.Num());
	Run.Actions.Empty();
	Run.Status = EEchoStatus::Play;
	// Comes last because it reads the positions reset above.
	Run.OpenDoors = ComputeOpenDoors(Level, Run.PlayerPos, Run.Echoes);
}

void EndLoop(const FEchoLevel& Level, FEchoRun& Run, bool bDiscard)
{
	if (!bDiscard && !Run.Actions.IsEmpty() && Level.MaxEchoes > 0)
	{
		Run.Recordings.Add(Run.Actions);
		// With MaxEchoes 2, a third recording pushes out the first, and the other two move down
		// one index.
		while (Run.Recordings.Num() > Level.MaxEchoes)
		{
			Run.Recordings.RemoveAt(0);
		}
	}
	++Run.Loop;
	StartLoop(Level, Run);
}

TArray<FEchoPreview> PreviewEchoes(const FEchoLevel& Level, const FEchoRun& Run)
{
	TArray<FEchoPreview> Previews;
	Previews.SetNum(Run.Echoes.Num());
	if (Run.Status != EEchoStatus::Play)
	{
		return Previews;
	}

	// The player's action never changes what an echo does, so only the echo half of a turn
	// is played here.
	EchoMoves::TSmallList<EchoMoves::FEchoMove, EchoMoves::InlineFigures> Moves(Run.Echoes.Num());
	EchoMoves::MoveFigures(Level, Run, nullptr, &Moves[0], nullptr);
	for (int32 Index = 0; Index < Run.Echoes.Num(); ++Index)
	{
		const TOptional<FIntPoint>& Echo = Run.Echoes[Index];
		if (!Echo.IsSet())
		{
			continue;
		}
		FEchoPreview& Preview = Previews[Index];
		Preview.bActive = true;
		Preview.NextAction = EchoMoves::RecordedAction(Run, Index);
		if (!Moves[Index].bOnSpikes)
		{
			Preview.NextPos = Moves[Index].Cell;
		}
		// A wait also ends on its own cell, so it is ruled out first; an echo about to die has no
		// NextPos and doesn't count as blocked.
		Preview.bBlocked = Preview.NextAction != EEchoAction::Wait && Preview.NextPos.IsSet() && Moves[Index].Cell == Echo.GetValue();
	}
	return Previews;
}

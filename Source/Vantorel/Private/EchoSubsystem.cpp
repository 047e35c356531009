/*
 * Runs the turns of a level and keeps the run, its undo history, the figures and the saved results
 * in step. Player input and solution playback both pass through RequestStep, which refuses the
 * action, queues it or hands it to DoStep; that advances the run, moves the figures, spawns
 * effects and tells listeners. Timers hold back the next step during a move, close a loop after a
 * death or timeout, and feed the solution. ResetFromBoard has to succeed first, because steps,
 * rewinds and undo do nothing until bReady is set.
 */
#include "EchoSubsystem.h"

#include "EchoBoard.h"
#include "EchoBurst.h"
#include "EchoFigure.h"
#include "EchoLevelAsset.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(UEchoSubsystem)
{
	Class.Property(TEXT("MoveDuration"), &UEchoSubsystem::MoveDuration, CPF_BlueprintVisible)
		.Property(TEXT("AutoRewindDelay"), &UEchoSubsystem::AutoRewindDelay, CPF_BlueprintVisible)
		.Property(TEXT("WatchInterval"), &UEchoSubsystem::WatchInterval, CPF_BlueprintVisible)
		.Property(TEXT("bSaveToDisk"), &UEchoSubsystem::bSaveToDisk, CPF_BlueprintVisible);
}

namespace
{
// Zero means not counted yet, so if level 1 does not load, the next call tries again.
int32 CachedLevelCount = 0;

// Bursts stand this far above the tile.
constexpr double BurstHeight = 40.0;
} // namespace

int32 GetLevelCount()
{
	if (CachedLevelCount != 0)
	{
		return CachedLevelCount;
	}
	if (!LoadLevelAsset(1))
	{
		return 0;
	}
	CachedLevelCount = 1;
	// Counting stops at the first gap: with levels 1, 2 and 4 the count is 2.
	while (LoadLevelAsset(CachedLevelCount + 1))
	{
		++CachedLevelCount;
	}
	return CachedLevelCount;
}

void ResetLevelCountForTests()
{
	CachedLevelCount = 0;
}

UEchoSubsystem* GetEchoSubsystem(const AActor* Actor)
{
	UWorld* World = Actor ? Actor->GetWorld() : nullptr;
	return World ? World->GetSubsystem<UEchoSubsystem>() : nullptr;
}

// --- Turns -----------------------------------------------------------------------------------

void UEchoSubsystem::RequestStep(EEchoAction Action)
{
	if (!bReady || bRewindPending || Run.Status != EEchoStatus::Play)
	{
		return;
	}
	if (bMoveLocked)
	{
		// One slot holds the latest request. Left and then Up during a single move leaves Up.
		QueuedAction = Action;
		return;
	}
	DoStep(Action);
}

void UEchoSubsystem::DoStep(EEchoAction Action)
{
	// Has to come before Step, since it shows what the echoes are about to do in this turn.
	const TArray<FEchoPreview> Previews = PreviewEchoes(Level, Run);
	const FIntPoint PrevPos = Run.PlayerPos;
	// The state before the step is what Undo restores and what SpawnMoveEffects reads back as the
	// last entry.
	History.Add(Run);
	LastEvents = Step(Level, Run, Action);
	SyncFigures(true);
	SpawnMoveEffects(Previews, PrevPos, Action);
	BroadcastTick();

	switch (Run.Status)
	{
	case EEchoStatus::Won:
	{
		StopWatching();
		const UEchoLevelAsset* Asset = GetLevelAsset();
		WinInfo = FEchoWinInfo();
		WinInfo.LevelNumber = Asset ? Asset->LevelNumber : 0;
		WinInfo.Loops = Run.Loop;
		// History gains an entry for each step and each requested rewind, and Undo takes one away.
		// Five steps, a rewind and three steps make 9; an automatic rewind adds nothing.
		WinInfo.Moves = History.Num();
		WinInfo.bNewBest = false;
		WinInfo.bWatched = bUsedSolution;
		if (UVantorelSaveGame* Progress = GetSave())
		{
			WinInfo.bNewBest = Progress->RecordResult(WinInfo.LevelNumber, WinInfo.Loops, WinInfo.Moves, WinInfo.bWatched, GetLevelCount());
			if (bSaveToDisk)
			{
				SaveToSlot(Progress);
			}
		}
		OnStateChanged.Broadcast();
		OnCue.Broadcast(EEchoCue::Won);
		break;
	}
	case EEchoStatus::Dead:
	case EEchoStatus::Timeout:
		OnStateChanged.Broadcast();
		bRewindPending = true;
		bRewindDiscard = Run.Status == EEchoStatus::Dead;
		if (AutoRewindDelay <= 0.0f)
		{
			bRewindPending = false;
			CloseLoop(bRewindDiscard);
			OnCue.Broadcast(EEchoCue::Rewind);
		}
		else if (UWorld* World = GetWorld())
		{
			World->GetTimerManager().SetTimer(RewindTimer, this, &UEchoSubsystem::OnAutoRewind, AutoRewindDelay, false, -1.0f);
		}
		break;
	case EEchoStatus::Play:
		OnStateChanged.Broadcast();
		if (MoveDuration > 0.0f)
		{
			if (UWorld* World = GetWorld())
			{
				bMoveLocked = true;
				World->GetTimerManager().SetTimer(MoveTimer, this, &UEchoSubsystem::OnMoveTimer, MoveDuration, false, -1.0f);
			}
		}
		break;
	}
}

void UEchoSubsystem::CloseLoop(bool bDiscard)
{
	EndLoop(Level, Run, bDiscard);
	LastEvents.Empty();
	SyncFigures(false);
	OnStateChanged.Broadcast();
}

void UEchoSubsystem::OnAutoRewind()
{
	bRewindPending = false;
	CloseLoop(bRewindDiscard);
	OnCue.Broadcast(EEchoCue::Rewind);
}

void UEchoSubsystem::OnMoveTimer()
{
	bMoveLocked = false;
	if (QueuedAction.IsSet())
	{
		const EEchoAction Action = QueuedAction.GetValue();
		// Emptied before the request, as the step may lock again and its timer would otherwise
		// replay the same action.
		QueuedAction.Reset();
		RequestStep(Action);
	}
}

void UEchoSubsystem::ClearTimer(FTimerHandle& Handle)
{
	if (UWorld* World = GetWorld())
	{
		World->GetTimerManager().ClearTimer(Handle);
	}
	Handle.Invalidate();
}

// Timers and flags go together. bMoveLocked or bRewindPending left set without its timer would
// queue or refuse steps with nothing to release them. The watch timer is left running, so playback
// survives the rewinds it makes itself.
void UEchoSubsystem::ClearTimers()
{
	if (GetWorld())
	{
		ClearTimer(MoveTimer);
		ClearTimer(RewindTimer);
	}
	bMoveLocked = false;
	bRewindPending = false;
	QueuedAction.Reset();
}

void UEchoSubsystem::BroadcastTick()
{
	// A copy, because a listener may call back into Undo or a step and change LastEvents during
	// the broadcast.
	const TArray<EEchoEvent> Events = LastEvents;
	OnTick.Broadcast(Events);
}

void UEchoSubsystem::Deinitialize()
{
	ClearTimers();
	bWatching = false;
	if (GetWorld())
	{
		ClearTimer(WatchTimer);
	}
	// A save read from the slot lives outside the world; let it go with the subsystem.
	if (UVantorelSaveGame* Progress = Save.Get(); Progress && !Progress->IsIn(this))
	{
		Progress->MarkAsGarbage();
	}
	Super::Deinitialize();
}

// --- Rewind, undo, restart, levels ----------------------------------------------------------

void UEchoSubsystem::Rewind()
{
	if (!bReady || bRewindPending || Run.Status == EEchoStatus::Won)
	{
		return;
	}
	ClearTimers();
	// This entry lets Undo return to the loop as it was before the rewind.
	History.Add(Run);
	CloseLoop(false);
	OnCue.Broadcast(EEchoCue::Rewind);
}

void UEchoSubsystem::Undo()
{
	if (!bReady || History.IsEmpty())
	{
		return;
	}
	// Also cancels a pending automatic rewind, so an undo right after a death brings back the turn
	// before it.
	ClearTimers();
	Run = History.Pop();
	LastEvents.Empty();
	SyncFigures(false);
	OnStateChanged.Broadcast();
	OnCue.Broadcast(EEchoCue::Undo);
}

void UEchoSubsystem::Restart()
{
	StopWatching();
	if (AEchoBoard* Current = GetBoard())
	{
		ResetFromBoard(Current);
		OnCue.Broadcast(EEchoCue::Restart);
	}
}

void UEchoSubsystem::ResetFromBoard(AEchoBoard* InBoard)
{
	ClearTimers();
	// Lowered first, so that a missing or unbuilt board leaves the subsystem refusing steps
	// instead of playing on with the old level.
	bReady = false;
	Board = InBoard;
	if (!IsValid(InBoard) || !InBoard->bBuilt)
	{
		return;
	}
	Level = InBoard->Parsed;
	Run = InitRun(Level);
	bUsedSolution = false;
	History.Empty();
	LastEvents.Empty();
	if (!IsValid(PlayerFigure.Get()))
	{
		PlayerFigure = SpawnFigure(GetWorld(), true);
	}
	bReady = true;
	SyncFigures(false);
	OnStateChanged.Broadcast();
}

bool UEchoSubsystem::LoadLevel(int32 N)
{
	UEchoLevelAsset* Asset = LoadLevelAsset(N);
	AEchoBoard* Current = GetBoard();
	// Checked before anything changes, so a failed lookup leaves the current level in play.
	if (!Asset || !IsValid(Current))
	{
		return false;
	}
	StopWatching();
	Current->Level = Asset;
	Current->Build();
	ResetFromBoard(Current);
	return bReady;
}

UEchoLevelAsset* UEchoSubsystem::GetLevelAsset() const
{
	const AEchoBoard* Current = Board.Get();
	return Current ? Current->Level.Get() : nullptr;
}

int32 UEchoSubsystem::GetLevelNumber() const
{
	const UEchoLevelAsset* Asset = GetLevelAsset();
	return Asset ? Asset->LevelNumber : 0;
}

// --- Solution playback -----------------------------------------------------------------------

bool UEchoSubsystem::StartWatching()
{
	AEchoBoard* Current = GetBoard();
	const UEchoLevelAsset* Asset = Current ? Current->Level.Get() : nullptr;
	// Without a positive interval the timer could never feed a letter.
	if (!Asset || Asset->Def.Solution.IsEmpty() || WatchInterval <= 0.0f)
	{
		return false;
	}
	const TArray<FString> Solution = Asset->Def.Solution;
	ResetFromBoard(Current);
	// Set after the reset, which clears it. It outlasts StopWatching, so a solution that is broken
	// off and finished by hand still counts as watched.
	bUsedSolution = true;
	WatchQueue.Empty();
	for (int32 Index = 0; Index < Solution.Num(); ++Index)
	{
		// Bars separate the loops: strings AB and C queue as A, B, bar, C, and no bar follows the
		// last.
		if (Index > 0)
		{
			WatchQueue.Add(u'|');
		}
		for (const TCHAR Letter : Solution[Index])
		{
			WatchQueue.Add(Letter);
		}
	}
	bWatching = true;
	if (UWorld* World = GetWorld())
	{
		World->GetTimerManager().SetTimer(WatchTimer, this, &UEchoSubsystem::OnWatchTimer, WatchInterval, true, -1.0f);
	}
	OnStateChanged.Broadcast();
	return true;
}

void UEchoSubsystem::StopWatching()
{
	if (!bWatching)
	{
		return;
	}
	bWatching = false;
	WatchQueue.Empty();
	if (GetWorld())
	{
		ClearTimer(WatchTimer);
	}
	OnStateChanged.Broadcast();
}

void UEchoSubsystem::OnWatchTimer()
{
	if (!bWatching)
	{
		return;
	}
	if (Run.Status == EEchoStatus::Won)
	{
		StopWatching();
		return;
	}
	// Waits without taking a letter, so a slow move or a pending rewind delays playback but loses
	// nothing.
	if (bRewindPending || bMoveLocked)
	{
		return;
	}
	if (WatchQueue.IsEmpty())
	{
		StopWatching();
		return;
	}
	const TCHAR Letter = WatchQueue[0];
	WatchQueue.RemoveAt(0);
	if (Letter == u'|')
	{
		// The bar is used up either way, but it closes the loop only if that is in play and has
		// had a tick, so a loop without a turn is not closed.
		if (Run.Status == EEchoStatus::Play && Run.Tick >= 1 && bReady && !bRewindPending)
		{
			ClearTimers();
			History.Add(Run);
			CloseLoop(false);
			OnCue.Broadcast(EEchoCue::Rewind);
		}
		return;
	}
	EEchoAction Action = EEchoAction::Wait;
	if (ParseAction(Letter, Action))
	{
		RequestStep(Action);
	}
}

// --- Figures and effects ---------------------------------------------------------------------

void UEchoSubsystem::SyncFigures(bool bAnimate)
{
	AEchoBoard* Current = GetBoard();
	if (!Current)
	{
		return;
	}
	const float Seconds = bAnimate ? MoveDuration : 0.0f;
	// Figure and echo share an index, so the list grows and shrinks at its end to match.
	while (EchoFigures.Num() < Run.Echoes.Num())
	{
		EchoFigures.Add(SpawnFigure(GetWorld(), false));
	}
	while (EchoFigures.Num() > Run.Echoes.Num())
	{
		AEchoFigure* Figure = EchoFigures.Pop().Get();
		if (IsValid(Figure))
		{
			Figure->Destroy();
		}
	}

	const TArray<FEchoPreview> Previews = PreviewEchoes(Level, Run);
	for (int32 Index = 0; Index < Run.Echoes.Num(); ++Index)
	{
		AEchoFigure* Figure = EchoFigures[Index].Get();
		if (!IsValid(Figure))
		{
			continue;
		}
		Figure->SetIndex(Index);
		if (Previews.IsValidIndex(Index))
		{
			Figure->SetPreview(Previews[Index]);
		}
		if (!Run.Echoes[Index].IsSet())
		{
			Figure->SetActorHiddenInGame(true);
			continue;
		}
		// Read before the figure is shown: one that was hidden appears on its tile at once instead
		// of sliding in from its old place.
		const bool bWasHidden = Figure->IsHidden();
		Figure->SetActorHiddenInGame(false);

		const FIntPoint Cell = Run.Echoes[Index].GetValue();
		const bool bPlayerHere = Run.PlayerPos == Cell;
		int32 Count = bPlayerHere ? 1 : 0;
		int32 Rank = bPlayerHere ? 1 : 0;
		for (int32 Other = 0; Other < Run.Echoes.Num(); ++Other)
		{
			if (Run.Echoes[Other].IsSet() && Run.Echoes[Other].GetValue() == Cell)
			{
				++Count;
				if (Other < Index)
				{
					++Rank;
				}
			}
		}
		FVector Target = Current->TileToWorld(Cell);
		if (Count > 1)
		{
			// Spreads echoes that share a tile evenly on a circle, starting at 45 degrees. With
			// the player and one echo, Count is 2 and Rank 1, so the echo stands at 225 degrees;
			// on a tile of 100 that is about 14 units back on both axes. The player keeps the
			// center.
			const float Angle = static_cast<float>(Rank) * 6.2831855f / static_cast<float>(Count) + 0.7853982f;
			const float Radius = 0.2f * Current->TileSize;
			Target.X += FMath::Cos(Angle) * Radius;
			Target.Y += FMath::Sin(Angle) * Radius;
		}
		Figure->MoveTo(Target, bWasHidden ? 0.0f : Seconds);
	}

	if (AEchoFigure* Player = PlayerFigure.Get(); IsValid(Player))
	{
		Player->MoveTo(Current->TileToWorld(Run.PlayerPos), Seconds);
		Player->SetDead(Run.Status == EEchoStatus::Dead);
		Player->SetWon(Run.Status == EEchoStatus::Won);
	}
	Current->ApplyState(Run);
}

void UEchoSubsystem::SpawnMoveEffects(const TArray<FEchoPreview>& Previews, FIntPoint PrevPos, EEchoAction Action)
{
	for (int32 Index = 0; Index < Previews.Num(); ++Index)
	{
		if (Previews[Index].bActive && Previews[Index].bBlocked && EchoFigures.IsValidIndex(Index))
		{
			if (AEchoFigure* Figure = EchoFigures[Index].Get(); IsValid(Figure))
			{
				Figure->PlayBump(ActionDelta(Previews[Index].NextAction));
			}
		}
	}
	AEchoFigure* Player = PlayerFigure.Get();
	const bool bPlayerStayed = Action != EEchoAction::Wait && PrevPos == Run.PlayerPos;
	if (IsValid(Player) && bPlayerStayed && Run.Status != EEchoStatus::Dead)
	{
		Player->PlayBump(ActionDelta(Action));
	}

	UWorld* World = GetWorld();
	const AEchoBoard* Current = GetBoard();
	// The bumps above play in any case; bursts need a move with some duration.
	if (!World || !Current || MoveDuration <= 0.0f)
	{
		return;
	}
	const float Reach = Current->TileSize * 0.45f;
	const FEchoRun* Before = History.IsEmpty() ? nullptr : &History.Last();
	for (int32 Index = 0; Index < Previews.Num() && Index < Run.Echoes.Num(); ++Index)
	{
		const FEchoPreview& Preview = Previews[Index];
		if (!Preview.bActive)
		{
			continue;
		}
		const FIntPoint Delta = ActionDelta(Preview.NextAction);
		const FLinearColor Color = GetEchoColor(Index);
		const TOptional<FIntPoint>& Now = Run.Echoes[Index];
		if (Preview.bBlocked && Now.IsSet())
		{
			const FVector At = Current->TileToWorld(Now.GetValue()) + FVector(Delta.X * Reach, Delta.Y * Reach, BurstHeight);
			SpawnBurst(World, At, Color, 6, 120.0f, 0.5f);
		}
		else if (!Now.IsSet() && Before && Before->Echoes.IsValidIndex(Index) && Before->Echoes[Index].IsSet())
		{
			// The echo is no longer in Run, so its place comes from the snapshot: from (3, 2) with
			// a delta of (1, 0) it bursts at (4, 2).
			const FIntPoint Into = Before->Echoes[Index].GetValue() + Delta;
			SpawnBurst(World, Current->TileToWorld(Into) + FVector(0.0, 0.0, BurstHeight), Color, 18, 260.0f, 0.9f);
		}
	}

	const FVector PlayerAt = Current->TileToWorld(Run.PlayerPos) + FVector(0.0, 0.0, BurstHeight);
	if (LastEvents.Contains(EEchoEvent::Bump) && bPlayerStayed)
	{
		const FIntPoint Delta = ActionDelta(Action);
		SpawnBurst(World, PlayerAt + FVector(Delta.X * Reach, Delta.Y * Reach, 0.0), HexToLinearColor(TEXT("f5f6fa")), 6, 120.0f, 0.5f);
	}
	if (Run.Status == EEchoStatus::Dead)
	{
		SpawnBurst(World, PlayerAt, HexToLinearColor(TEXT("ff5370")), 30, 320.0f, 1.0f);
	}
	if (Run.Status == EEchoStatus::Won)
	{
		SpawnBurst(World, PlayerAt, HexToLinearColor(TEXT("5af78e")), 40, 300.0f, 1.2f);
	}
}

// --- Save ------------------------------------------------------------------------------------

UVantorelSaveGame* UEchoSubsystem::GetSave()
{
	if (UVantorelSaveGame* Known = Save.Get())
	{
		return Known;
	}
	// The in-memory save is created inside this subsystem, which is how Deinitialize tells it from
	// one read from the slot. Once a save is cached, later changes of bSaveToDisk do not swap it.
	Save = bSaveToDisk ? LoadOrCreateSave() : NewObject<UVantorelSaveGame>(this, NAME_None, RF_Transient);
	return Save.Get();
}

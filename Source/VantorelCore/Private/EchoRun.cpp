#include "EchoRun.h"

bool AnyCellOccupied(const TArray<FIntPoint>& Cells, const TSet<FIntPoint>& Occupied)
{
	for (const FIntPoint& Cell : Cells)
	{
		if (Occupied.Contains(Cell))
		{
			return true;
		}
	}
	return false;
}

TSet<TCHAR> ComputeOpenDoors(const FEchoLevel& Level, const FIntPoint& PlayerPos, const TArray<TOptional<FIntPoint>>& Echoes)
{
	TSet<FIntPoint> Occupied;
	Occupied.Add(PlayerPos);
	for (const TOptional<FIntPoint>& Echo : Echoes)
	{
		if (Echo.IsSet())
		{
			Occupied.Add(Echo.GetValue());
		}
	}

	TSet<TCHAR> Open;
	TSet<TCHAR> Pressed;
	for (const auto& Plate : Level.Plates)
	{
		if (AnyCellOccupied(Plate.Value, Occupied))
		{
			Pressed.Add(Plate.Key);
			if (const FString* Opens = Level.Links.Find(Plate.Key))
			{
				for (const TCHAR C : *Opens)
				{
					Open.Add(C);
				}
			}
		}
	}
	for (const auto& Door : Level.Doors)
	{
		// An inverse door "1".."4" is open unless the plate 48 codes above it is pressed.
		if (EchoTiles::IsInverseDoor(Door.Key) && !Pressed.Contains(static_cast<TCHAR>(Door.Key + 48)))
		{
			Open.Add(Door.Key);
		}
	}
	for (const auto& Door : Level.Doors)
	{
		// No door closes on a figure standing in it.
		if (AnyCellOccupied(Door.Value, Occupied))
		{
			Open.Add(Door.Key);
		}
	}
	return Open;
}

FIntPoint TryMove(const FEchoLevel& Level, const TSet<TCHAR>& OpenDoors, FIntPoint Cell, EEchoAction Action)
{
	const FIntPoint Target = Cell + ActionDelta(Action);
	if (Target.Y < 0 || Target.Y >= Level.Height || Target.X < 0 || Target.X >= Level.Width || Target.Y >= Level.Rows.Num()
		|| Target.X >= Level.Rows[Target.Y].Len())
	{
		return Cell;
	}
	TCHAR C = Level.Rows[Target.Y][Target.X];
	if (C == u' ')
	{
		C = u'#';
	}
	if (C == u'#' || (EchoTiles::IsDoor(C) && !OpenDoors.Contains(C)))
	{
		return Cell;
	}
	return Target;
}

namespace
{
bool HasMissing(const TSet<TCHAR>& From, const TSet<TCHAR>& In)
{
	for (const TCHAR C : From)
	{
		if (!In.Contains(C))
		{
			return true;
		}
	}
	return false;
}
} // namespace

TArray<EEchoEvent> Step(const FEchoLevel& Level, FEchoRun& Run, EEchoAction Action)
{
	TArray<EEchoEvent> Events;
	if (Run.Status != EEchoStatus::Play)
	{
		return Events;
	}

	// Every move of the turn is judged against the doors as they stood before it.
	const TSet<TCHAR> OpenBefore = ComputeOpenDoors(Level, Run.PlayerPos, Run.Echoes);

	for (int32 Index = 0; Index < Run.Echoes.Num(); ++Index)
	{
		TOptional<FIntPoint>& Echo = Run.Echoes[Index];
		if (!Echo.IsSet())
		{
			continue;
		}
		EEchoAction EchoAction = EEchoAction::Wait;
		if (Run.Recordings.IsValidIndex(Index) && Run.Tick >= 0 && Run.Tick < Run.Recordings[Index].Num())
		{
			EchoAction = Run.Recordings[Index][Run.Tick];
		}
		Echo = TryMove(Level, OpenBefore, Echo.GetValue(), EchoAction);
	}

	const FIntPoint Before = Run.PlayerPos;
	Run.PlayerPos = TryMove(Level, OpenBefore, Run.PlayerPos, Action);
	if (Action != EEchoAction::Wait)
	{
		Events.Add(Run.PlayerPos != Before ? EEchoEvent::Move : EEchoEvent::Bump);
	}

	Run.Actions.Add(Action);
	++Run.Tick;

	for (TOptional<FIntPoint>& Echo : Run.Echoes)
	{
		if (Echo.IsSet() && GetTile(Level, Echo->X, Echo->Y) == u'^')
		{
			Events.Add(EEchoEvent::EchoDie);
			Echo.Reset();
		}
	}

	TSet<TCHAR> OpenAfter = ComputeOpenDoors(Level, Run.PlayerPos, Run.Echoes);
	if (HasMissing(OpenAfter, Run.OpenDoors))
	{
		Events.Add(EEchoEvent::DoorOpen);
	}
	if (HasMissing(Run.OpenDoors, OpenAfter))
	{
		Events.Add(EEchoEvent::DoorClose);
	}
	Run.OpenDoors = std::move(OpenAfter);

	const TCHAR Under = GetTile(Level, Run.PlayerPos.X, Run.PlayerPos.Y);
	if (Under == u'^')
	{
		Run.Status = EEchoStatus::Dead;
		Events.Add(EEchoEvent::Die);
	}
	else if (Under == u'E')
	{
		Run.Status = EEchoStatus::Won;
		Events.Add(EEchoEvent::Win);
	}
	else if (Run.Tick >= Level.LoopTicks)
	{
		Run.Status = EEchoStatus::Timeout;
		Events.Add(EEchoEvent::Timeout);
	}
	return Events;
}

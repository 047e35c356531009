#include "EchoRun.h"

#include "EchoMoves.h"

#include <vector>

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

namespace
{
using EchoMoves::InlineFigures;
using EchoMoves::TSmallList;

uint64 PackCell(const FIntPoint& Cell)
{
	return (static_cast<uint64>(static_cast<uint32>(Cell.X)) << 32) | static_cast<uint32>(Cell.Y);
}

// One of 64 bits per cell, so that most unoccupied cells are turned away without a scan.
uint64 CellBit(const FIntPoint& Cell)
{
	return uint64(1) << ((static_cast<uint32>(Cell.X) * 0x9E3779B1u ^ static_cast<uint32>(Cell.Y) * 0x85EBCA77u) >> 26);
}

// Where the figures stand. Few figures are scanned in place (duplicates do no harm to the
// question asked); many go into a set.
class FOccupiedCells
{
public:
	FOccupiedCells(const FIntPoint& PlayerPos, const TArray<TOptional<FIntPoint>>& Echoes)
		: Packed(Echoes.Num() < InlineFigures ? Echoes.Num() + 1 : 0)
	{
		bUseSet = Echoes.Num() >= InlineFigures;
		if (bUseSet)
		{
			Set.Add(PlayerPos);
		}
		else
		{
			Packed.Add(PackCell(PlayerPos));
			Bits |= CellBit(PlayerPos);
		}
		for (const TOptional<FIntPoint>& Echo : Echoes)
		{
			if (Echo.IsSet())
			{
				if (bUseSet)
				{
					Set.Add(Echo.GetValue());
				}
				else
				{
					Packed.Add(PackCell(Echo.GetValue()));
					Bits |= CellBit(Echo.GetValue());
				}
			}
		}
	}

	bool AnyOf(const TArray<FIntPoint>& Cells) const
	{
		if (bUseSet)
		{
			return AnyCellOccupied(Cells, Set);
		}
		for (const FIntPoint& Cell : Cells)
		{
			if ((Bits & CellBit(Cell)) == 0)
			{
				continue;
			}
			const uint64 Key = PackCell(Cell);
			for (int32 Index = 0; Index < Packed.Num(); ++Index)
			{
				if (Packed[Index] == Key)
				{
					return true;
				}
			}
		}
		return false;
	}

private:
	TSmallList<uint64, InlineFigures> Packed;
	TSet<FIntPoint> Set;
	uint64 Bits = 0;
	bool bUseSet = false;
};
} // namespace

TSet<TCHAR> ComputeOpenDoors(const FEchoLevel& Level, const FIntPoint& PlayerPos, const TArray<TOptional<FIntPoint>>& Echoes)
{
	const FOccupiedCells Occupied(PlayerPos, Echoes);

	TSet<TCHAR> Open;
	Open.Reserve(8);
	TSmallList<TCHAR, 8> Pressed(Level.Plates.Num());
	for (const auto& Plate : Level.Plates)
	{
		if (Occupied.AnyOf(Plate.Value))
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
	const auto IsPressed = [&Pressed](TCHAR Plate)
	{
		for (int32 Index = 0; Index < Pressed.Num(); ++Index)
		{
			if (Pressed[Index] == Plate)
			{
				return true;
			}
		}
		return false;
	};
	for (const auto& Door : Level.Doors)
	{
		// An inverse door "1".."4" is open unless the plate 48 codes above it is pressed.
		if (EchoTiles::IsInverseDoor(Door.Key) && !IsPressed(static_cast<TCHAR>(Door.Key + 48)))
		{
			Open.Add(Door.Key);
		}
	}
	for (const auto& Door : Level.Doors)
	{
		// No door closes on a figure standing in it.
		if (Occupied.AnyOf(Door.Value))
		{
			Open.Add(Door.Key);
		}
	}
	return Open;
}

namespace
{
enum class ETarget : uint8
{
	Blocked,
	Door,
	Free,
};

// What stands on Target, before the doors are asked: off the grid, past a short row and walls
// block, a door needs the open set, anything else is walkable.
ETarget ClassifyTarget(const FEchoLevel& Level, const FIntPoint& Target, TCHAR& OutTile)
{
	if (Target.Y < 0 || Target.Y >= Level.Height || Target.X < 0 || Target.X >= Level.Width || Target.Y >= Level.Rows.Num()
		|| Target.X >= Level.Rows[Target.Y].Len())
	{
		return ETarget::Blocked;
	}
	OutTile = Level.Rows[Target.Y][Target.X];
	if (OutTile == u'#' || OutTile == u' ')
	{
		return ETarget::Blocked;
	}
	return EchoTiles::IsDoor(OutTile) ? ETarget::Door : ETarget::Free;
}

bool Passable(ETarget Kind, TCHAR Tile, const TSet<TCHAR>& OpenDoors)
{
	return Kind == ETarget::Free || (Kind == ETarget::Door && OpenDoors.Contains(Tile));
}
} // namespace

FIntPoint TryMove(const FEchoLevel& Level, const TSet<TCHAR>& OpenDoors, FIntPoint Cell, EEchoAction Action)
{
	const FIntPoint Target = Cell + ActionDelta(Action);
	TCHAR Tile = u'#';
	const ETarget Kind = ClassifyTarget(Level, Target, Tile);
	return Passable(Kind, Tile, OpenDoors) ? Target : Cell;
}

void EchoMoves::MoveFigures(const FEchoLevel& Level, const FEchoRun& Run, const EEchoAction* PlayerAction, FEchoMove* OutEchoes,
	FIntPoint* OutPlayer)
{
	struct FPending
	{
		FIntPoint Target;
		TCHAR Tile = u'#';
		ETarget Kind = ETarget::Blocked;
	};

	// Where everyone is headed first: the open set is only worked out when someone heads for a
	// door, the one case in which a move asks for it.
	const int32 NumEchoes = Run.Echoes.Num();
	TSmallList<FPending, InlineFigures> Pending(NumEchoes);
	bool bNeedDoors = false;
	for (int32 Index = 0; Index < NumEchoes; ++Index)
	{
		const TOptional<FIntPoint>& Echo = Run.Echoes[Index];
		if (Echo.IsSet())
		{
			FPending& Move = Pending[Index];
			Move.Target = Echo.GetValue() + ActionDelta(RecordedAction(Run, Index));
			Move.Kind = ClassifyTarget(Level, Move.Target, Move.Tile);
			bNeedDoors |= Move.Kind == ETarget::Door;
		}
	}
	FPending Player;
	if (PlayerAction)
	{
		Player.Target = Run.PlayerPos + ActionDelta(*PlayerAction);
		Player.Kind = ClassifyTarget(Level, Player.Target, Player.Tile);
		bNeedDoors |= Player.Kind == ETarget::Door;
	}
	const TSet<TCHAR> OpenBefore = bNeedDoors ? ComputeOpenDoors(Level, Run.PlayerPos, Run.Echoes) : TSet<TCHAR>();

	for (int32 Index = 0; Index < NumEchoes; ++Index)
	{
		const TOptional<FIntPoint>& Echo = Run.Echoes[Index];
		if (Echo.IsSet())
		{
			const FPending& Move = Pending[Index];
			FEchoMove& Out = OutEchoes[Index];
			if (Passable(Move.Kind, Move.Tile, OpenBefore))
			{
				Out.Cell = Move.Target;
				Out.bOnSpikes = Move.Tile == u'^';
			}
			else
			{
				Out.Cell = Echo.GetValue();
				Out.bOnSpikes = GetTile(Level, Out.Cell.X, Out.Cell.Y) == u'^';
			}
		}
	}
	if (PlayerAction && OutPlayer)
	{
		*OutPlayer = Passable(Player.Kind, Player.Tile, OpenBefore) ? Player.Target : Run.PlayerPos;
	}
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
	// A move or bump and a door event or two are the usual turn.
	Events.Reserve(4);

	// Every move of the turn is judged against the doors as they stood before it.
	TSmallList<EchoMoves::FEchoMove, InlineFigures> Moves(Run.Echoes.Num());
	FIntPoint PlayerCell = Run.PlayerPos;
	EchoMoves::MoveFigures(Level, Run, &Action, &Moves[0], &PlayerCell);
	for (int32 Index = 0; Index < Run.Echoes.Num(); ++Index)
	{
		TOptional<FIntPoint>& Echo = Run.Echoes[Index];
		if (Echo.IsSet())
		{
			Echo = Moves[Index].Cell;
		}
	}

	const FIntPoint Before = Run.PlayerPos;
	Run.PlayerPos = PlayerCell;
	if (Action != EEchoAction::Wait)
	{
		Events.Add(Run.PlayerPos != Before ? EEchoEvent::Move : EEchoEvent::Bump);
	}

	Run.Actions.Add(Action);
	++Run.Tick;

	for (int32 Index = 0; Index < Run.Echoes.Num(); ++Index)
	{
		TOptional<FIntPoint>& Echo = Run.Echoes[Index];
		if (Echo.IsSet() && Moves[Index].bOnSpikes)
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

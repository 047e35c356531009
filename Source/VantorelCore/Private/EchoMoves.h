#pragma once

#include "EchoRun.h"

#include <vector>

// Shared by the turn step and the forecast.
namespace EchoMoves
{
// A list that lives on the stack until it needs more than InlineCount entries. All Capacity
// entries are there from the start; Add fills them from the front.
template <typename T, int32 InlineCount>
class TSmallList
{
public:
	explicit TSmallList(int32 Capacity)
	{
		if (Capacity > InlineCount)
		{
			Heap.resize(static_cast<size_t>(Capacity));
			Items = Heap.data();
		}
	}
	TSmallList(const TSmallList&) = delete;
	TSmallList& operator=(const TSmallList&) = delete;

	void Add(const T& Item) { Items[Count++] = Item; }
	int32 Num() const { return Count; }
	T& operator[](int32 Index) { return Items[Index]; }
	const T& operator[](int32 Index) const { return Items[Index]; }

private:
	T Inline[InlineCount] = {};
	std::vector<T> Heap;
	T* Items = Inline;
	int32 Count = 0;
};

constexpr int32 InlineFigures = 16;

// What echo Index plays in the turn at Run.Tick; Wait once its recording has run out.
inline EEchoAction RecordedAction(const FEchoRun& Run, int32 Index)
{
	if (Run.Recordings.IsValidIndex(Index) && Run.Tick >= 0 && Run.Tick < Run.Recordings[Index].Num())
	{
		return Run.Recordings[Index][Run.Tick];
	}
	return EEchoAction::Wait;
}

// Where one echo ends the turn.
struct FEchoMove
{
	FIntPoint Cell;
	bool bOnSpikes = false;
};

// The echo half of a turn, and the player's move when PlayerAction is given: every move as
// TryMove makes it against the doors open before the turn. OutEchoes needs Run.Echoes.Num()
// entries; those of dead echoes are left alone. Run is not changed.
void MoveFigures(const FEchoLevel& Level, const FEchoRun& Run, const EEchoAction* PlayerAction, FEchoMove* OutEchoes,
	FIntPoint* OutPlayer);
} // namespace EchoMoves

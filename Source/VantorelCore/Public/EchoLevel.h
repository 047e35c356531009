#pragma once

#include "CoreMinimal.h"
#include "EchoLevelDef.h"

// A compiled level: the grid as written plus what the rules look up in it.
struct FEchoLevel
{
	TArray<FString> Rows;
	int32 Width = 0;
	int32 Height = 0;
	FIntPoint Start = FIntPoint(0, 0);
	// Plate ("a".."d") and door ("A".."D", "1".."4") characters with their cells in reading
	// order; both maps iterate in the order the characters first occur.
	TMap<TCHAR, TArray<FIntPoint>> Plates;
	TMap<TCHAR, TArray<FIntPoint>> Doors;
	// Plate character to the characters it opens; never empty.
	TMap<TCHAR, FString> Links;
	int32 LoopTicks = 20;
	int32 MaxEchoes = 0;
};

// Compiles Def into OutLevel. A level without "S" is refused: OutLevel is untouched and, when
// OutError is given, it receives the reason.
bool ParseLevel(const FEchoLevelDef& Def, FEchoLevel& OutLevel, FString* OutError);

// The character of a cell; "#" outside the grid, past a short row, and for a space.
TCHAR GetTile(const FEchoLevel& Level, int32 X, int32 Y);

namespace EchoTiles
{
constexpr bool IsPlate(TCHAR C) { return C >= u'a' && C <= u'd'; }
constexpr bool IsInverseDoor(TCHAR C) { return C >= u'1' && C <= u'4'; }
constexpr bool IsDoor(TCHAR C) { return (C >= u'A' && C <= u'D') || IsInverseDoor(C); }
}

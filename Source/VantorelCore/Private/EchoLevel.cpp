/*
 * Compiles an authored level into the grid and look-ups that the turn rules read, and answers tile
 * queries on it. ParseLevel builds a local level and moves it out only once a start is found, so a
 * refusal leaves no half-filled result.
 */
#include "EchoLevel.h"

TCHAR GetTile(const FEchoLevel& Level, int32 X, int32 Y)
{
	if (Y < 0 || Y >= Level.Height || X < 0 || X >= Level.Width || Y >= Level.Rows.Num())
	{
		return u'#';
	}
	const FString& Row = Level.Rows[Y];
	// Rows keep their authored lengths while Width is that of the longest, so in a grid 5 wide a
	// row of 3 reads as wall at X 3 and 4.
	if (X >= Row.Len())
	{
		return u'#';
	}
	const TCHAR C = Row[X];
	return C == u' ' ? u'#' : C;
}

bool ParseLevel(const FEchoLevelDef& Def, FEchoLevel& OutLevel, FString* OutError)
{
	FEchoLevel Level;
	Level.Rows = Def.Map;
	Level.Height = Level.Rows.Num();
	for (const FString& Row : Level.Rows)
	{
		Level.Width = Row.Len() > Level.Width ? Row.Len() : Level.Width;
	}
	Level.LoopTicks = Def.LoopTicks;
	Level.MaxEchoes = Def.MaxEchoes;

	bool bFoundStart = false;
	for (int32 Y = 0; Y < Level.Height; ++Y)
	{
		const FString& Row = Level.Rows[Y];
		for (int32 X = 0; X < Level.Width; ++X)
		{
			const TCHAR C = X < Row.Len() ? Row[X] : u'#';
			if (C == u'S')
			{
				// The last start in reading order wins.
				Level.Start = FIntPoint(X, Y);
				bFoundStart = true;
			}
			else if (EchoTiles::IsPlate(C))
			{
				Level.Plates.FindOrAdd(C).Add(FIntPoint(X, Y));
			}
			else if (EchoTiles::IsDoor(C))
			{
				Level.Doors.FindOrAdd(C).Add(FIntPoint(X, Y));
			}
		}
	}

	if (!bFoundStart)
	{
		if (OutError)
		{
			*OutError = FString::Printf(TEXT("Level \"%s\" has no S"), *Def.Name.ToString());
		}
		return false;
	}

	for (const auto& Plate : Level.Plates)
	{
		const TCHAR Letter = Plate.Key;
		// FString keys ignore case, so "A" serves plate "a" too.
		const FString* Authored = Def.Links.Find(FString::Chr(Letter));
		// With no link, or an empty one, plate "b" opens "B", so each plate on the grid gets an
		// entry.
		Level.Links.Add(Letter, Authored && !Authored->IsEmpty() ? *Authored : FString::Chr(FChar::ToUpper(Letter)));
	}

	OutLevel = std::move(Level);
	return true;
}

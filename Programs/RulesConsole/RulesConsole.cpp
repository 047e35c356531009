// Plays the puzzle rules in a terminal, on the rules library alone (no window, no world): one
// sample level, one line of letters per input (U D L R W to act, X to rewind into an echo, Q to
// quit). A quick way to try a rule change by hand.
#include "VantorelCore.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace
{
FEchoLevelDef SampleLevel()
{
	FEchoLevelDef Def;
	Def.Name = FText::FromString(FString(TEXT("Hold the Door")));
	Def.LoopTicks = 10;
	Def.MaxEchoes = 1;
	Def.Map = {
		FString(TEXT("########")),
		FString(TEXT("#S..a.^#")),
		FString(TEXT("#.######")),
		FString(TEXT("#....AE#")),
		FString(TEXT("########")),
	};
	return Def;
}

void Print(const FEchoLevel& Level, const FEchoRun& Run)
{
	std::printf("\nLoop %d, turn %d of %d\n", Run.Loop, Run.Tick, Level.LoopTicks);
	for (int32 Y = 0; Y < Level.Height; ++Y)
	{
		std::string Line;
		for (int32 X = 0; X < Level.Width; ++X)
		{
			const FIntPoint Cell(X, Y);
			char Glyph = static_cast<char>(GetTile(Level, X, Y));
			if (EchoTiles::IsDoor(static_cast<TCHAR>(Glyph)) && Run.OpenDoors.Contains(static_cast<TCHAR>(Glyph)))
			{
				Glyph = '_';
			}
			for (const TOptional<FIntPoint>& Echo : Run.Echoes)
			{
				if (Echo.IsSet() && Echo.GetValue() == Cell)
				{
					Glyph = 'o';
				}
			}
			if (Run.PlayerPos == Cell)
			{
				Glyph = '@';
			}
			Line += Glyph;
		}
		std::printf("  %s\n", Line.c_str());
	}
}
} // namespace

int main()
{
	FEchoLevel Level;
	FString Error;
	if (!ParseLevel(SampleLevel(), Level, &Error))
	{
		std::fprintf(stderr, "%s\n", Error.ToUTF8().c_str());
		return 1;
	}
	std::printf("Vantorel rules console. @ is you, o an echo, _ an open door.\n"
				"Type U D L R W (then Enter) to act, X to rewind, Q to quit.\n"
				"The plate a opens door A while someone stands on it.\n");
	FEchoRun Run = InitRun(Level);
	Print(Level, Run);
	std::string Line;
	while (std::getline(std::cin, Line))
	{
		for (const char Letter : Line)
		{
			const TCHAR Upper = FChar::ToUpper(static_cast<TCHAR>(static_cast<unsigned char>(Letter)));
			EEchoAction Action;
			if (Upper == u'Q')
			{
				return 0;
			}
			if (Upper == u'X')
			{
				EndLoop(Level, Run, false);
				std::printf("Rewound: your run replays as an echo.\n");
				continue;
			}
			if (!ParseAction(Upper, Action))
			{
				continue;
			}
			for (const EEchoEvent Event : Step(Level, Run, Action))
			{
				std::printf("  %s\n", UEnumValueAsString(Event).ToUTF8().c_str());
			}
			if (Run.Status == EEchoStatus::Won)
			{
				Print(Level, Run);
				std::printf("Solved in %d loop%s.\n", Run.Loop, Run.Loop == 1 ? "" : "s");
				return 0;
			}
			if (Run.Status != EEchoStatus::Play)
			{
				const bool bDied = Run.Status == EEchoStatus::Dead;
				std::printf(bDied ? "You died: the loop starts over.\n" : "Out of turns: your run becomes an echo.\n");
				EndLoop(Level, Run, bDied);
			}
		}
		Print(Level, Run);
	}
	return 0;
}

/*
 * Turns solution letters into actions and actions into the grid steps that moves add to a cell.
 */
#include "EchoTypes.h"

bool ParseAction(TCHAR Letter, EEchoAction& OutAction)
{
	switch (Letter)
	{
	case u'U': OutAction = EEchoAction::Up; return true;
	case u'D': OutAction = EEchoAction::Down; return true;
	case u'L': OutAction = EEchoAction::Left; return true;
	case u'R': OutAction = EEchoAction::Right; return true;
	case u'W': OutAction = EEchoAction::Wait; return true;
	default: return false;
	}
}

FIntPoint ActionDelta(EEchoAction Action)
{
	switch (Action)
	{
	case EEchoAction::Up: return FIntPoint(0, -1);
	case EEchoAction::Down: return FIntPoint(0, 1);
	case EEchoAction::Left: return FIntPoint(-1, 0);
	case EEchoAction::Right: return FIntPoint(1, 0);
	// Wait lands here: its target is the figure's own cell, which goes through the same tile
	// checks.
	default: return FIntPoint(0, 0);
	}
}

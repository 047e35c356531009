/*
 * Padding and alignment for one child of a horizontal box.
 */
#pragma once

#include "Components/PanelSlot.h"

class UHorizontalBoxSlot : public UAlignedPanelSlot
{
	DECLARE_CLASS(UHorizontalBoxSlot, UAlignedPanelSlot)

public:
	UHorizontalBoxSlot();
};

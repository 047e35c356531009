/*
 * Padding and alignment for one child of a vertical box.
 */
#pragma once

#include "Components/PanelSlot.h"

class UVerticalBoxSlot : public UAlignedPanelSlot
{
	DECLARE_CLASS(UVerticalBoxSlot, UAlignedPanelSlot)

public:
	UVerticalBoxSlot();
};

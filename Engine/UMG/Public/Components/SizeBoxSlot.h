/*
 * Inherits everything, Fill alignment included, for a size box's child.
 */
#pragma once

#include "Components/PanelSlot.h"

class USizeBoxSlot : public UAlignedPanelSlot
{
	DECLARE_CLASS(USizeBoxSlot, UAlignedPanelSlot)
};

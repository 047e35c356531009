/*
 * Padding and alignment for one layer of an overlay.
 */
#pragma once

#include "Components/PanelSlot.h"

class UOverlaySlot : public UAlignedPanelSlot
{
	DECLARE_CLASS(UOverlaySlot, UAlignedPanelSlot)

public:
	UOverlaySlot();
};

#pragma once

#include "Components/PanelSlot.h"

// A button's content: 4 by 2 units of padding and centred, unless set otherwise.
class UButtonSlot : public UAlignedPanelSlot
{
	DECLARE_CLASS(UButtonSlot, UAlignedPanelSlot)

public:
	UButtonSlot();
};

#pragma once

#include "Components/PanelSlot.h"

class UBorder;

// The slot of a border's content: its settings are the border's own.
class UBorderSlot : public UPanelSlot
{
	DECLARE_CLASS(UBorderSlot, UPanelSlot)

public:
	void SetPadding(FMargin InPadding);
	void SetHorizontalAlignment(EHorizontalAlignment InHorizontalAlignment);
	void SetVerticalAlignment(EVerticalAlignment InVerticalAlignment);

private:
	UBorder* GetBorder() const;
};

#pragma once

#include "Components/Widget.h"

class UPanelWidget;

// The place of one child in a panel, with the settings that panel reads (padding, alignment...).
// Its outer is the panel; removing the child from the panel ends the slot.
class UPanelSlot : public UObject
{
	DECLARE_CLASS(UPanelSlot, UObject)

public:
	TObjectPtr<UPanelWidget> Parent;
	TObjectPtr<UWidget> Content;
};

// The common slot of the engine's boxes and overlays: padding and alignment.
class UAlignedPanelSlot : public UPanelSlot
{
	DECLARE_CLASS(UAlignedPanelSlot, UPanelSlot)

public:
	void SetPadding(FMargin InPadding) { Padding = InPadding; }
	FMargin GetPadding() const { return Padding; }
	void SetHorizontalAlignment(EHorizontalAlignment InHorizontalAlignment) { HorizontalAlignment = InHorizontalAlignment; }
	EHorizontalAlignment GetHorizontalAlignment() const { return HorizontalAlignment; }
	void SetVerticalAlignment(EVerticalAlignment InVerticalAlignment) { VerticalAlignment = InVerticalAlignment; }
	EVerticalAlignment GetVerticalAlignment() const { return VerticalAlignment; }

	FMargin Padding;
	EHorizontalAlignment HorizontalAlignment = HAlign_Fill;
	EVerticalAlignment VerticalAlignment = VAlign_Fill;
};

#pragma once

#include "Components/PanelWidget.h"
#include "Components/VerticalBoxSlot.h"

// Stacks its children top to bottom, each at its desired height plus its slot's padding.
class UVerticalBox : public UPanelWidget
{
	DECLARE_CLASS(UVerticalBox, UPanelWidget)

public:
	UVerticalBoxSlot* AddChildToVerticalBox(UWidget* Content);

protected:
	UClass* GetSlotClass() const override;
	FVector2D ComputeDesiredSize(float LayoutScale) const override;
	void ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context) override;
};

#pragma once

#include "Components/HorizontalBoxSlot.h"
#include "Components/PanelWidget.h"

// Lays its children out left to right, each at its desired width plus its slot's padding.
class UHorizontalBox : public UPanelWidget
{
	DECLARE_CLASS(UHorizontalBox, UPanelWidget)

public:
	UHorizontalBoxSlot* AddChildToHorizontalBox(UWidget* Content);

protected:
	UClass* GetSlotClass() const override;
	FVector2D ComputeDesiredSize(float LayoutScale) const override;
	void ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context) override;
};

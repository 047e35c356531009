#pragma once

#include "Components/OverlaySlot.h"
#include "Components/PanelWidget.h"

// Children share one area: painted in the order added (later on top), hit top-most first.
class UOverlay : public UPanelWidget
{
	DECLARE_CLASS(UOverlay, UPanelWidget)

public:
	UOverlaySlot* AddChildToOverlay(UWidget* Content);

protected:
	UClass* GetSlotClass() const override;
	FVector2D ComputeDesiredSize(float LayoutScale) const override;
	void ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context) override;
};

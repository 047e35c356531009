#pragma once

#include "Components/PanelWidget.h"
#include "Components/UniformGridSlot.h"

// Rows and columns of one size: every cell is as large as the largest child with the slot
// padding around it, and at least the minimum slot size.
class UUniformGridPanel : public UPanelWidget
{
	DECLARE_CLASS(UUniformGridPanel, UPanelWidget)

public:
	UUniformGridSlot* AddChildToUniformGrid(UWidget* Content, int32 InRow = 0, int32 InColumn = 0);
	void SetSlotPadding(FMargin InSlotPadding) { SlotPadding = InSlotPadding; }
	void SetMinDesiredSlotWidth(float InMinDesiredSlotWidth) { MinDesiredSlotWidth = InMinDesiredSlotWidth; }
	void SetMinDesiredSlotHeight(float InMinDesiredSlotHeight) { MinDesiredSlotHeight = InMinDesiredSlotHeight; }

	FMargin SlotPadding;
	float MinDesiredSlotWidth = 0.f;
	float MinDesiredSlotHeight = 0.f;

	// Rows and columns the children span (0 x 0 when empty or all collapsed).
	FIntPoint GetGridSize() const;

protected:
	UClass* GetSlotClass() const override;
	FVector2D ComputeDesiredSize(float LayoutScale) const override;
	void ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context) override;

private:
	FVector2D GetCellSize() const;
};

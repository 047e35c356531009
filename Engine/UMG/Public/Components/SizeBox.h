#pragma once

#include "Components/PanelWidget.h"
#include "Components/SizeBoxSlot.h"

// One child whose desired size the box overrides or clamps. An empty size box wants only its
// overrides (0 without them). Where a minimum lies above the maximum, the minimum wins.
class USizeBox : public UContentWidget
{
	DECLARE_CLASS(USizeBox, UContentWidget)

public:
	void SetWidthOverride(float InWidthOverride);
	void SetHeightOverride(float InHeightOverride);
	void ClearWidthOverride() { bOverride_WidthOverride = false; }
	void ClearHeightOverride() { bOverride_HeightOverride = false; }
	void SetMinDesiredWidth(float InMinDesiredWidth);
	void SetMinDesiredHeight(float InMinDesiredHeight);
	void SetMaxDesiredWidth(float InMaxDesiredWidth);
	void SetMaxDesiredHeight(float InMaxDesiredHeight);

	float WidthOverride = 0.f;
	float HeightOverride = 0.f;
	float MinDesiredWidth = 0.f;
	float MinDesiredHeight = 0.f;
	float MaxDesiredWidth = 0.f;
	float MaxDesiredHeight = 0.f;
	bool bOverride_WidthOverride = false;
	bool bOverride_HeightOverride = false;
	bool bOverride_MinDesiredWidth = false;
	bool bOverride_MinDesiredHeight = false;
	bool bOverride_MaxDesiredWidth = false;
	bool bOverride_MaxDesiredHeight = false;

protected:
	UClass* GetSlotClass() const override;
	FVector2D ComputeDesiredSize(float LayoutScale) const override;
	void ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context) override;
};

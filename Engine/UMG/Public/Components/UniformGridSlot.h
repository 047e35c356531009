/*
 * Records which cell a child occupies and how it is aligned there; padding is the panel's, shared
 * by its cells.
 */
#pragma once

#include "Components/PanelSlot.h"

// A cell of a uniform grid.
class UUniformGridSlot : public UPanelSlot
{
	DECLARE_CLASS(UUniformGridSlot, UPanelSlot)

public:
	// Indices count from 0 and negative ones are raised to it: SetRow(-3) stores 0.
	void SetRow(int32 InRow) { Row = FMath::Max(InRow, 0); }
	void SetColumn(int32 InColumn) { Column = FMath::Max(InColumn, 0); }
	int32 GetRow() const { return Row; }
	int32 GetColumn() const { return Column; }
	void SetHorizontalAlignment(EHorizontalAlignment InHorizontalAlignment) { HorizontalAlignment = InHorizontalAlignment; }
	void SetVerticalAlignment(EVerticalAlignment InVerticalAlignment) { VerticalAlignment = InVerticalAlignment; }
	EHorizontalAlignment GetHorizontalAlignment() const { return HorizontalAlignment; }
	EVerticalAlignment GetVerticalAlignment() const { return VerticalAlignment; }

	int32 Row = 0;
	int32 Column = 0;
	// Unlike the Fill default of the aligned slots, a child starts at the cell's top-left.
	EHorizontalAlignment HorizontalAlignment = HAlign_Left;
	EVerticalAlignment VerticalAlignment = VAlign_Top;
};

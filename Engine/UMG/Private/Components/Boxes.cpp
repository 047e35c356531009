// Vertical and horizontal boxes, overlays, size boxes and uniform grids.
#include "Components/HorizontalBox.h"
#include "Components/Overlay.h"
#include "Components/SizeBox.h"
#include "Components/UniformGridPanel.h"
#include "Components/VerticalBox.h"
#include "Slate/SlateLayout.h"

#include <limits>

IMPLEMENT_CLASS(UVerticalBoxSlot)
{
}

IMPLEMENT_CLASS(UHorizontalBoxSlot)
{
}

IMPLEMENT_CLASS(UOverlaySlot)
{
}

IMPLEMENT_CLASS(USizeBoxSlot)
{
}

IMPLEMENT_CLASS(UUniformGridSlot)
{
}

IMPLEMENT_CLASS(UVerticalBox)
{
}

IMPLEMENT_CLASS(UHorizontalBox)
{
}

IMPLEMENT_CLASS(UOverlay)
{
}

IMPLEMENT_CLASS(USizeBox)
{
}

IMPLEMENT_CLASS(UUniformGridPanel)
{
}

UVerticalBoxSlot::UVerticalBoxSlot() = default;
UHorizontalBoxSlot::UHorizontalBoxSlot() = default;

// An overlay's children start at the top left at their desired size, unless their slot says
// otherwise.
UOverlaySlot::UOverlaySlot()
{
	HorizontalAlignment = HAlign_Left;
	VerticalAlignment = VAlign_Top;
}

namespace
{
// A missing widget counts as collapsed too, so after this test returns false the widget can be
// used without a null check.
bool IsCollapsed(const UWidget* Widget)
{
	return !Widget || Widget->GetVisibility() == ESlateVisibility::Collapsed;
}

// Collapsed children keep a geometry of no size where they would start.
void ArrangeCollapsed(UWidget* Child, const FGeometry& Geometry, const FVector2D& Offset, FSlateArrangeContext& Context)
{
	// Callers come here whenever IsCollapsed holds, which includes a null child.
	if (Child)
	{
		Child->ArrangeWidget(Geometry.MakeChild(Offset, FVector2D(0.0, 0.0)), Context);
	}
}

// A child's desired size with its slot padding.
FVector2D PaddedDesiredSize(const UPanelSlot* Slot)
{
	// A slot of another type has no padding to add. With 5 on each side, a child of 100 by 20
	// takes 110 by 30. Visibility is not looked at here, so callers leave out collapsed children
	// first.
	const UAlignedPanelSlot* Aligned = Cast<UAlignedPanelSlot>(Slot);
	const FVector2D Desired = Slot && Slot->Content ? Slot->Content->GetDesiredSize() : FVector2D(0.0, 0.0);
	return Aligned ? Desired + SanitizeMargin(Aligned->Padding).GetDesiredSize() : Desired;
}

// Places one child in the part of the parent that starts at Offset and is Area large, slot padding
// included. Slot must not be null.
void ArrangeAligned(UAlignedPanelSlot* Slot, const FGeometry& Geometry, const FVector2D& Offset, const FVector2D& Area,
	FSlateArrangeContext& Context)
{
	UWidget* Child = Slot->Content.Get();
	if (IsCollapsed(Child))
	{
		ArrangeCollapsed(Child, Geometry, Offset, Context);
		return;
	}
	const FSlateChildPlacement Placement =
		AlignChild(Area, Slot->Padding, Child->GetDesiredSize(), Slot->HorizontalAlignment, Slot->VerticalAlignment);
	// The placement is relative to the area, so the area's own offset is added to get the parent's
	// coordinates.
	Child->ArrangeWidget(Geometry.MakeChild(Offset + Placement.Offset, Placement.Size), Context);
}

// Lays the box's children along one axis (0 = X, 1 = Y), each at its desired length.
FVector2D StackedDesiredSize(const TArray<TObjectPtr<UPanelSlot>>& Slots, int32 Axis)
{
	// Lengths add up along the axis, while across it the largest child decides. Children of 30 by
	// 10 and 50 by 20 need 80 by 20 in a horizontal box and 50 by 30 in a vertical one.
	double Along = 0.0;
	double Across = 0.0;
	for (const TObjectPtr<UPanelSlot>& Slot : Slots)
	{
		if (!Slot || IsCollapsed(Slot->Content.Get()))
		{
			continue;
		}
		const FVector2D Size = PaddedDesiredSize(Slot.Get());
		Along += Axis == 0 ? Size.X : Size.Y;
		Across = FMath::Max(Across, Axis == 0 ? Size.Y : Size.X);
	}
	return Axis == 0 ? FVector2D(Along, Across) : FVector2D(Across, Along);
}

// Gives each child its padded desired length in slot order. Nothing is shrunk or stretched along
// the axis: spare room stays empty at the end, and children that need more than the box has run
// past it.
void ArrangeStacked(const TArray<TObjectPtr<UPanelSlot>>& Slots, int32 Axis, const FGeometry& Geometry, FSlateArrangeContext& Context)
{
	double Cursor = 0.0;
	for (const TObjectPtr<UPanelSlot>& SlotPtr : Slots)
	{
		UAlignedPanelSlot* Slot = Cast<UAlignedPanelSlot>(SlotPtr.Get());
		if (!Slot || !Slot->Content)
		{
			continue;
		}
		const FVector2D Offset = Axis == 0 ? FVector2D(Cursor, 0.0) : FVector2D(0.0, Cursor);
		if (IsCollapsed(Slot->Content.Get()))
		{
			// The cursor does not move, so the next child starts at the same place and no gap is
			// left.
			ArrangeCollapsed(Slot->Content.Get(), Geometry, Offset, Context);
			continue;
		}
		const FVector2D Size = PaddedDesiredSize(Slot);
		const double Length = Axis == 0 ? Size.X : Size.Y;
		// Across the axis the child gets the box's full extent to align in. In a horizontal box of
		// 200 by 40, children 30 and 50 wide get areas of 30 by 40 at x 0 and 50 by 40 at x 30.
		const FVector2D Area = Axis == 0 ? FVector2D(Length, Geometry.LocalSize.Y) : FVector2D(Geometry.LocalSize.X, Length);
		ArrangeAligned(Slot, Geometry, Offset, Area, Context);
		Cursor += Length;
	}
}
} // namespace

// --- Vertical and horizontal boxes ---------------------------------------------------------------

UVerticalBoxSlot* UVerticalBox::AddChildToVerticalBox(UWidget* Content)
{
	return Cast<UVerticalBoxSlot>(AddChild(Content));
}

UClass* UVerticalBox::GetSlotClass() const
{
	// Must stay the type that AddChildToVerticalBox casts to, or that method would return null for
	// a child it had added.
	return UVerticalBoxSlot::StaticClass();
}

FVector2D UVerticalBox::ComputeDesiredSize(float) const
{
	return StackedDesiredSize(Slots, 1);
}

void UVerticalBox::ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context)
{
	ArrangeStacked(Slots, 1, Geometry, Context);
}

UHorizontalBoxSlot* UHorizontalBox::AddChildToHorizontalBox(UWidget* Content)
{
	return Cast<UHorizontalBoxSlot>(AddChild(Content));
}

UClass* UHorizontalBox::GetSlotClass() const
{
	return UHorizontalBoxSlot::StaticClass();
}

FVector2D UHorizontalBox::ComputeDesiredSize(float) const
{
	return StackedDesiredSize(Slots, 0);
}

void UHorizontalBox::ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context)
{
	ArrangeStacked(Slots, 0, Geometry, Context);
}

// --- Overlay ---------------------------------------------------------------------------------------

UOverlaySlot* UOverlay::AddChildToOverlay(UWidget* Content)
{
	return Cast<UOverlaySlot>(AddChild(Content));
}

UClass* UOverlay::GetSlotClass() const
{
	return UOverlaySlot::StaticClass();
}

FVector2D UOverlay::ComputeDesiredSize(float) const
{
	FVector2D Size(0.0, 0.0);
	for (const TObjectPtr<UPanelSlot>& Slot : Slots)
	{
		if (Slot && !IsCollapsed(Slot->Content.Get()))
		{
			const FVector2D Child = PaddedDesiredSize(Slot.Get());
			// Width and height are taken separately and may come from different children: 100 by
			// 20 and 40 by 60 give 100 by 60.
			Size = FVector2D(FMath::Max(Size.X, Child.X), FMath::Max(Size.Y, Child.Y));
		}
	}
	return Size;
}

void UOverlay::ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context)
{
	for (const TObjectPtr<UPanelSlot>& Slot : Slots)
	{
		if (UAlignedPanelSlot* Aligned = Cast<UAlignedPanelSlot>(Slot.Get()); Aligned && Aligned->Content)
		{
			// The children share the same full area, so none moves another.
			ArrangeAligned(Aligned, Geometry, FVector2D(0.0, 0.0), Geometry.LocalSize, Context);
		}
	}
}

// --- Size box --------------------------------------------------------------------------------------

void USizeBox::SetWidthOverride(float InWidthOverride)
{
	// The flag, not the value, tells ComputeDesiredSize that a width is in force, so the two are
	// set together. The setters below follow the same rule.
	WidthOverride = SanitizeSlateLength(InWidthOverride);
	bOverride_WidthOverride = true;
}

void USizeBox::SetHeightOverride(float InHeightOverride)
{
	HeightOverride = SanitizeSlateLength(InHeightOverride);
	bOverride_HeightOverride = true;
}

void USizeBox::SetMinDesiredWidth(float InMinDesiredWidth)
{
	MinDesiredWidth = SanitizeSlateLength(InMinDesiredWidth);
	bOverride_MinDesiredWidth = true;
}

void USizeBox::SetMinDesiredHeight(float InMinDesiredHeight)
{
	MinDesiredHeight = SanitizeSlateLength(InMinDesiredHeight);
	bOverride_MinDesiredHeight = true;
}

void USizeBox::SetMaxDesiredWidth(float InMaxDesiredWidth)
{
	MaxDesiredWidth = SanitizeSlateLength(InMaxDesiredWidth);
	bOverride_MaxDesiredWidth = true;
}

void USizeBox::SetMaxDesiredHeight(float InMaxDesiredHeight)
{
	MaxDesiredHeight = SanitizeSlateLength(InMaxDesiredHeight);
	bOverride_MaxDesiredHeight = true;
}

UClass* USizeBox::GetSlotClass() const
{
	return USizeBoxSlot::StaticClass();
}

// Without visible content the child counts as zero, yet overrides and minimums still apply, so an
// empty size box can hold space open.
FVector2D USizeBox::ComputeDesiredSize(float) const
{
	const UPanelSlot* Slot = GetContentSlot();
	const FVector2D Child = Slot && !IsCollapsed(Slot->Content.Get()) ? PaddedDesiredSize(Slot) : FVector2D(0.0, 0.0);
	// Works out one axis. With a minimum of 80 and a maximum of 60, a child of 100 is first cut to
	// 60 and then raised to 80.
	auto Resolve = [](double Value, bool bOverride, float Override, bool bMin, float Min, bool bMax, float Max)
	{
		if (bOverride)
		{
			// An override is final: neither the child's size nor the limits matter.
			return static_cast<double>(Override);
		}
		// The maximum first, so a minimum above it wins.
		if (bMax)
		{
			Value = FMath::Min(Value, static_cast<double>(Max));
		}
		if (bMin)
		{
			Value = FMath::Max(Value, static_cast<double>(Min));
		}
		return Value;
	};
	return FVector2D(
		Resolve(Child.X, bOverride_WidthOverride, WidthOverride, bOverride_MinDesiredWidth, MinDesiredWidth, bOverride_MaxDesiredWidth, MaxDesiredWidth),
		Resolve(Child.Y, bOverride_HeightOverride, HeightOverride, bOverride_MinDesiredHeight, MinDesiredHeight, bOverride_MaxDesiredHeight,
			MaxDesiredHeight));
}

void USizeBox::ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context)
{
	if (UAlignedPanelSlot* Slot = Cast<UAlignedPanelSlot>(GetContentSlot()); Slot && Slot->Content)
	{
		// The content gets whatever area the parent granted. Overrides and limits only shape the
		// desired size and are not applied again here.
		ArrangeAligned(Slot, Geometry, FVector2D(0.0, 0.0), Geometry.LocalSize, Context);
	}
}

// --- Uniform grid ----------------------------------------------------------------------------------

UUniformGridSlot* UUniformGridPanel::AddChildToUniformGrid(UWidget* Content, int32 InRow, int32 InColumn)
{
	UUniformGridSlot* Slot = Cast<UUniformGridSlot>(AddChild(Content));
	// Without a slot of the right type there is no cell to set, and the caller gets null.
	if (Slot)
	{
		Slot->SetRow(InRow);
		Slot->SetColumn(InColumn);
	}
	return Slot;
}

UClass* UUniformGridPanel::GetSlotClass() const
{
	return UUniformGridSlot::StaticClass();
}

// Columns in X and rows in Y, counted as the highest index in use plus one. Gaps count: children
// in columns 0 and 3 make four columns. Collapsed children do not widen the grid, and negative
// indices add nothing to it.
FIntPoint UUniformGridPanel::GetGridSize() const
{
	constexpr int32 MaxCells = std::numeric_limits<int32>::max();
	FIntPoint Size(0, 0);
	for (const TObjectPtr<UPanelSlot>& SlotPtr : Slots)
	{
		const UUniformGridSlot* Slot = Cast<UUniformGridSlot>(SlotPtr.Get());
		if (Slot && !IsCollapsed(Slot->Content.Get()))
		{
			// The count stops at the largest int rather than overflowing past it.
			Size.X = FMath::Max(Size.X, Slot->Column < MaxCells ? Slot->Column + 1 : MaxCells);
			Size.Y = FMath::Max(Size.Y, Slot->Row < MaxCells ? Slot->Row + 1 : MaxCells);
		}
	}
	return Size;
}

// One size for all cells: the largest child in each direction plus the panel's padding, then
// raised to the minimum. With padding 2 on each side, children of 40 by 10 and 20 by 30 give 44 by
// 34; a minimum width of 60 makes that 60 by 34.
FVector2D UUniformGridPanel::GetCellSize() const
{
	const FVector2D Padding = SanitizeMargin(SlotPadding).GetDesiredSize();
	FVector2D Cell(0.0, 0.0);
	for (const TObjectPtr<UPanelSlot>& Slot : Slots)
	{
		if (Slot && !IsCollapsed(Slot->Content.Get()))
		{
			const FVector2D Child = Slot->Content->GetDesiredSize() + Padding;
			Cell = FVector2D(FMath::Max(Cell.X, Child.X), FMath::Max(Cell.Y, Child.Y));
		}
	}
	return FVector2D(FMath::Max(Cell.X, static_cast<double>(SanitizeSlateLength(MinDesiredSlotWidth))),
		FMath::Max(Cell.Y, static_cast<double>(SanitizeSlateLength(MinDesiredSlotHeight))));
}

FVector2D UUniformGridPanel::ComputeDesiredSize(float) const
{
	const FIntPoint Grid = GetGridSize();
	// A grid with no visible children asks for nothing, even when a minimum slot size is set.
	if (Grid.X == 0 || Grid.Y == 0)
	{
		return FVector2D(0.0, 0.0);
	}
	const FVector2D Cell = GetCellSize();
	return FVector2D(Cell.X * Grid.X, Cell.Y * Grid.Y);
}

void UUniformGridPanel::ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context)
{
	const FIntPoint Grid = GetGridSize();
	// The space actually given is divided evenly, so cells can differ from GetCellSize: 300 by 100
	// with three columns and two rows makes cells of 100 by 50. An empty grid gets zero cells and
	// avoids a division by zero.
	const FVector2D Cell = Grid.X > 0 && Grid.Y > 0 ? FVector2D(Geometry.LocalSize.X / Grid.X, Geometry.LocalSize.Y / Grid.Y) : FVector2D(0.0, 0.0);
	for (const TObjectPtr<UPanelSlot>& SlotPtr : Slots)
	{
		UUniformGridSlot* Slot = Cast<UUniformGridSlot>(SlotPtr.Get());
		if (!Slot || !Slot->Content)
		{
			continue;
		}
		// In that example column 2, row 1 starts at (200, 50).
		const FVector2D Offset(Cell.X * Slot->Column, Cell.Y * Slot->Row);
		UWidget* Child = Slot->Content.Get();
		// Its column or row may lie outside the counted grid, which is harmless for a geometry of
		// no size.
		if (IsCollapsed(Child))
		{
			ArrangeCollapsed(Child, Geometry, Offset, Context);
			continue;
		}
		// The padding is the panel's, shared by all cells, where ArrangeAligned would take it from
		// the slot.
		const FSlateChildPlacement Placement =
			AlignChild(Cell, SlotPadding, Child->GetDesiredSize(), Slot->HorizontalAlignment, Slot->VerticalAlignment);
		Child->ArrangeWidget(Geometry.MakeChild(Offset + Placement.Offset, Placement.Size), Context);
	}
}

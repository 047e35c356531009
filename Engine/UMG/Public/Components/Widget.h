#pragma once

#include "CoreMinimal.h"
#include "Layout/Geometry.h"
#include "Layout/Margin.h"
#include "Layout/SlateEnums.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectPtr.h"

class FCanvas;
class UPanelSlot;
class UPanelWidget;
class UUserWidget;
struct FSlateArrangeContext;
struct FSlatePaintContext;

// The base of every widget. A widget lives in a user widget's widget tree (its outer), sits in one
// parent's slot, and is laid out, painted and hit-tested by the viewport's widget layer:
// desired sizes bottom-up (the prepass), then arrangement top-down, then paint in child order.
class UWidget : public UObject
{
	DECLARE_CLASS(UWidget, UObject)

public:
	UWidget();

	// The slot holding this widget in its parent; null for a root or a loose widget.
	TObjectPtr<UPanelSlot> Slot;

	void SetVisibility(ESlateVisibility InVisibility);
	ESlateVisibility GetVisibility() const { return Visibility; }
	// Drawn: Visible, HitTestInvisible or SelfHitTestInvisible.
	bool IsVisible() const;

	// Moves what the widget draws (and where it is hit) without changing the layout.
	void SetRenderTranslation(FVector2D Translation);
	FVector2D GetRenderTranslation() const { return RenderTranslation; }
	// 0 to 1, multiplied down the subtree.
	void SetRenderOpacity(float InOpacity);
	float GetRenderOpacity() const { return RenderOpacity; }
	// A disabled widget disables its whole subtree.
	void SetIsEnabled(bool bInIsEnabled) { bIsEnabled = bInIsEnabled; }
	bool GetIsEnabled() const { return bIsEnabled; }
	// Enabled itself and every parent enabled.
	bool IsEnabledInHierarchy() const;
	void SetClipping(EWidgetClipping InClipping) { Clipping = InClipping; }
	EWidgetClipping GetClipping() const { return Clipping; }

	// Where the last layout put the widget; empty before its first layout.
	const FGeometry& GetCachedGeometry() const { return CachedGeometry; }
	const FGeometry& GetTickSpaceGeometry() const { return CachedGeometry; }
	FVector2D GetDesiredSize() const { return DesiredSize; }

	// The panel holding this widget, or null.
	UPanelWidget* GetParent() const;
	// Takes the widget out of its parent, if any; it is released to the garbage collector unless
	// it is added somewhere again before the next collection.
	virtual void RemoveFromParent();
	// The parent in the layout: the panel, or for a tree's root the user widget owning the tree.
	UWidget* GetLayoutParent() const;

	// --- Used by the widget layer -------------------------------------------------------------

	// Desired sizes, children first. LayoutScale is the viewport's DPI scale (text is measured at
	// its pixel size). Collapsed widgets want nothing.
	void SlatePrepass(float LayoutScale);
	// Places the widget at Allotted (translated by its render translation), clips, records it for
	// hit testing and arranges its children.
	void ArrangeWidget(const FGeometry& Allotted, FSlateArrangeContext& Context);
	// Paints the widget and its children where the last layout put them.
	void PaintWidget(FSlatePaintContext& Context) const;

	// The children in layout and paint order.
	virtual int32 GetNumLayoutChildren() const { return 0; }
	virtual UWidget* GetLayoutChildAt(int32 Index) const { (void)Index; return nullptr; }
	// A widget that takes pointer presses (an enabled button).
	virtual bool TakesPointerPress() const { return false; }

	// The pixel rectangle the last layout clipped this widget to; false when unclipped.
	bool GetCachedClip(FVector2D& OutMin, FVector2D& OutMax) const;

protected:
	virtual FVector2D ComputeDesiredSize(float LayoutScale) const;
	virtual void ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context);
	virtual void OnPaint(FSlatePaintContext& Context, const FGeometry& Geometry) const;
	// Paints the layout children; panels with another order override it.
	virtual void PaintChildren(FSlatePaintContext& Context) const;

	ESlateVisibility Visibility = ESlateVisibility::Visible;

private:
	FVector2D RenderTranslation = FVector2D(0.0, 0.0);
	float RenderOpacity = 1.f;
	bool bIsEnabled = true;
	EWidgetClipping Clipping = EWidgetClipping::Inherit;

	FVector2D DesiredSize = FVector2D(0.0, 0.0);
	FGeometry CachedGeometry;
	bool bCachedClip = false;
	FVector2D CachedClipMin = FVector2D(0.0, 0.0);
	FVector2D CachedClipMax = FVector2D(0.0, 0.0);
};

// A child's place inside an area: its offset and size in Slate units.
struct FSlateChildPlacement
{
	FVector2D Offset = FVector2D(0.0, 0.0);
	FVector2D Size = FVector2D(0.0, 0.0);
};

// Aligns a child of Desired size inside Area less Padding: Fill takes the whole room, the other
// alignments the desired size (at most the room) at the start, centre or end.
FSlateChildPlacement AlignChild(const FVector2D& Area, const FMargin& Padding, const FVector2D& Desired,
	EHorizontalAlignment HAlign, EVerticalAlignment VAlign);

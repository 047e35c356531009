/*
 * The shared behaviour of widgets: state, the walk up through parents, and the three passes of a
 * frame. SlatePrepass measures from the leaves up and stores DesiredSize. ArrangeWidget then goes
 * from the root down and turns those sizes into cached geometry, clip rectangles and hit-test
 * entries, and PaintWidget draws from what it cached. The order is fixed, since each pass reads
 * what the one before stored. Subclasses fill in ComputeDesiredSize, ArrangeChildren and OnPaint.
 */
#include "Components/Widget.h"

#include "Blueprint/UserWidget.h"
#include "Blueprint/WidgetTree.h"
#include "Components/PanelWidget.h"
#include "Slate/SlateLayout.h"

#include <cmath>

IMPLEMENT_CLASS(UWidget)
{
}

UWidget::UWidget() = default;

void UWidget::SetVisibility(ESlateVisibility InVisibility)
{
	Visibility = InVisibility;
}

bool UWidget::IsVisible() const
{
	// The two hit-test variants still draw; they differ from Visible in ArrangeWidget.
	return Visibility == ESlateVisibility::Visible || Visibility == ESlateVisibility::HitTestInvisible ||
		Visibility == ESlateVisibility::SelfHitTestInvisible;
}

void UWidget::SetRenderTranslation(FVector2D Translation)
{
	// Each axis falls back on its own: (NaN, 5) becomes (0, 5).
	RenderTranslation = FVector2D(std::isfinite(Translation.X) ? Translation.X : 0.0, std::isfinite(Translation.Y) ? Translation.Y : 0.0);
}

void UWidget::SetRenderOpacity(float InOpacity)
{
	// A non-finite opacity shows the widget in full rather than hiding it, and NaN never reaches
	// the products taken while painting.
	RenderOpacity = std::isfinite(InOpacity) ? FMath::Clamp(InOpacity, 0.f, 1.f) : 1.f;
}

bool UWidget::IsEnabledInHierarchy() const
{
	// One disabled ancestor disables everything below it, across the border of a nested user
	// widget too.
	for (const UWidget* Widget = this; Widget; Widget = Widget->GetLayoutParent())
	{
		if (!Widget->bIsEnabled)
		{
			return false;
		}
	}
	return true;
}

UPanelWidget* UWidget::GetParent() const
{
	return Slot ? Slot->Parent.Get() : nullptr;
}

void UWidget::RemoveFromParent()
{
	if (UPanelWidget* Parent = GetParent())
	{
		Parent->RemoveChild(this);
	}
}

UWidget* UWidget::GetLayoutParent() const
{
	if (UPanelWidget* Parent = GetParent())
	{
		return Parent;
	}
	// A tree's root widget sits in no slot, so the way up goes through the tree to the user widget
	// that owns it. Without this step, enabled checks and pointer routing would stop at the root
	// of each nested tree.
	if (const UWidgetTree* Tree = Cast<UWidgetTree>(GetOuter()); Tree && Tree->RootWidget.Get() == this)
	{
		return Cast<UUserWidget>(Tree->GetOuter());
	}
	return nullptr;
}

bool UWidget::GetCachedClip(FVector2D& OutMin, FVector2D& OutMax) const
{
	// Both corners are written even when the result is false; they hold a clip only when it is
	// true.
	OutMin = CachedClipMin;
	OutMax = CachedClipMax;
	return bCachedClip;
}

FVector2D UWidget::ComputeDesiredSize(float) const
{
	return FVector2D(0.0, 0.0);
}

void UWidget::ArrangeChildren(const FGeometry&, FSlateArrangeContext&)
{
}

void UWidget::OnPaint(FSlatePaintContext&, const FGeometry&) const
{
}

void UWidget::SlatePrepass(float LayoutScale)
{
	if (Visibility == ESlateVisibility::Collapsed)
	{
		// Collapsed widgets take no room, and their children are not measured. Hidden ones are
		// measured as usual and keep their room.
		DesiredSize = FVector2D(0.0, 0.0);
		return;
	}
	const int32 NumChildren = GetNumLayoutChildren();
	for (int32 Index = 0; Index < NumChildren; ++Index)
	{
		// Children go first because ComputeDesiredSize reads their DesiredSize.
		if (UWidget* Child = GetLayoutChildAt(Index))
		{
			Child->SlatePrepass(LayoutScale);
		}
	}
	const FVector2D Size = ComputeDesiredSize(LayoutScale);
	// Whatever a subclass returns, the stored size is finite and not negative, so parents can add
	// it up without checks.
	DesiredSize = FVector2D(SanitizeSlateLength(static_cast<float>(Size.X)), SanitizeSlateLength(static_cast<float>(Size.Y)));
}

void UWidget::ArrangeWidget(const FGeometry& Allotted, FSlateArrangeContext& Context)
{
	if (Visibility == ESlateVisibility::Collapsed)
	{
		// A box without size replaces the last one, so nobody reads where the widget was before it
		// collapsed.
		CachedGeometry = FGeometry(FVector2D(0.0, 0.0), Allotted.AbsolutePosition, Allotted.Scale);
		bCachedClip = false;
		return;
	}
	FGeometry Geometry = Allotted;
	// The translation is in layout units and the position in pixels: 10 units at scale 2 move it
	// by 20. It comes after the parent placed the widget, so siblings stay put while the children
	// and the hit area move along.
	Geometry.AbsolutePosition += RenderTranslation * Geometry.Scale;
	CachedGeometry = Geometry;

	// One context serves the whole walk. These values are put back at the end, so that a clip or a
	// hit-test ban reaches this subtree but not the siblings.
	const bool bOuterClip = Context.bClip;
	const FVector2D OuterClipMin = Context.ClipMin;
	const FVector2D OuterClipMax = Context.ClipMax;
	const bool bOuterHitTestable = Context.bHitTestable;

	const FVector2D Min = Geometry.AbsolutePosition;
	const FVector2D Max = Min + Geometry.GetAbsoluteSize();
	const bool bClipsToBounds = Clipping == EWidgetClipping::ClipToBounds || Clipping == EWidgetClipping::ClipToBoundsAlways;
	// ClipToBoundsWithoutIntersecting replaces the outer clip, while the other two modes narrow it
	// if there is one. An outer clip of 0 to 100 and a box of 60 to 140 leave 60 to 100. A box of
	// 120 to 140 gives 120 to 100, an inverted range that painting and hit testing treat as empty.
	if (Clipping == EWidgetClipping::ClipToBoundsWithoutIntersecting || (bClipsToBounds && !Context.bClip))
	{
		Context.bClip = true;
		Context.ClipMin = Min;
		Context.ClipMax = Max;
	}
	else if (bClipsToBounds)
	{
		Context.ClipMin = FVector2D(FMath::Max(Context.ClipMin.X, Min.X), FMath::Max(Context.ClipMin.Y, Min.Y));
		Context.ClipMax = FVector2D(FMath::Min(Context.ClipMax.X, Max.X), FMath::Min(Context.ClipMax.Y, Max.Y));
	}
	bCachedClip = Context.bClip;
	CachedClipMin = Context.ClipMin;
	CachedClipMax = Context.ClipMax;

	// Added before the children are arranged, so they come later in the grid and win when it is
	// searched from its end. A SelfHitTestInvisible widget adds no entry, but its children still
	// may.
	if (Visibility == ESlateVisibility::Visible && Context.bHitTestable && Context.HitTestGrid)
	{
		FSlateHitTestEntry Entry;
		Entry.Widget = this;
		Entry.Min = Min;
		Entry.Max = Max;
		if (Context.bClip)
		{
			Entry.Min = FVector2D(FMath::Max(Entry.Min.X, Context.ClipMin.X), FMath::Max(Entry.Min.Y, Context.ClipMin.Y));
			Entry.Max = FVector2D(FMath::Min(Entry.Max.X, Context.ClipMax.X), FMath::Min(Entry.Max.Y, Context.ClipMax.Y));
		}
		if (Entry.Max.X > Entry.Min.X && Entry.Max.Y > Entry.Min.Y)
		{
			Context.HitTestGrid->Add(Entry);
		}
	}
	// This bars the whole subtree: a Visible child of a hidden parent gets no entry either.
	if (Visibility == ESlateVisibility::HitTestInvisible || Visibility == ESlateVisibility::Hidden)
	{
		Context.bHitTestable = false;
	}

	ArrangeChildren(Geometry, Context);

	Context.bClip = bOuterClip;
	Context.ClipMin = OuterClipMin;
	Context.ClipMax = OuterClipMax;
	Context.bHitTestable = bOuterHitTestable;
}

void UWidget::PaintWidget(FSlatePaintContext& Context) const
{
	if (!IsVisible())
	{
		return;
	}
	// A copy, so that opacity and clip pass down but not sideways. Opacity multiplies on the way:
	// 0.5 inside 0.5 paints at 0.25.
	FSlatePaintContext Own = Context;
	Own.Opacity = Context.Opacity * RenderOpacity;
	Own.bClip = bCachedClip;
	Own.ClipMin = CachedClipMin;
	Own.ClipMax = CachedClipMax;
	// Nothing of a fully transparent or fully clipped subtree shows.
	if (Own.Opacity <= 0.f || (Own.bClip && (Own.ClipMax.X <= Own.ClipMin.X || Own.ClipMax.Y <= Own.ClipMin.Y)))
	{
		return;
	}
	// The widget paints before its children, so they lie on top of it.
	OnPaint(Own, CachedGeometry);
	PaintChildren(Own);
}

void UWidget::PaintChildren(FSlatePaintContext& Context) const
{
	const int32 NumChildren = GetNumLayoutChildren();
	for (int32 Index = 0; Index < NumChildren; ++Index)
	{
		if (const UWidget* Child = GetLayoutChildAt(Index))
		{
			Child->PaintWidget(Context);
		}
	}
}

namespace
{
// One axis of a placement: Fill takes the room; Start, Centre and End the desired length (at most
// the room) at that end.
enum class EAxisAlignment : uint8
{
	Fill,
	Start,
	Centre,
	End
};

void AlignAxis(double Room, double PaddingStart, double Desired, EAxisAlignment Alignment, double& OutOffset, double& OutSize)
{
	// With a room of 100, a start padding of 10 and a desired length of 40, Start gives offset 10,
	// Centre 40 and End 70. A desired length of 150 is cut to 100, which leaves no slack, so the
	// three agree.
	OutSize = Alignment == EAxisAlignment::Fill ? Room : FMath::Min(Desired, Room);
	const double Slack = Room - OutSize;
	OutOffset = PaddingStart + (Alignment == EAxisAlignment::Centre ? Slack * 0.5 : (Alignment == EAxisAlignment::End ? Slack : 0.0));
}

EAxisAlignment ToAxis(EHorizontalAlignment Alignment)
{
	switch (Alignment)
	{
	case HAlign_Left:
		return EAxisAlignment::Start;
	case HAlign_Center:
		return EAxisAlignment::Centre;
	case HAlign_Right:
		return EAxisAlignment::End;
	case HAlign_Fill:
	default:
		return EAxisAlignment::Fill;
	}
}

EAxisAlignment ToAxis(EVerticalAlignment Alignment)
{
	switch (Alignment)
	{
	case VAlign_Top:
		return EAxisAlignment::Start;
	case VAlign_Center:
		return EAxisAlignment::Centre;
	case VAlign_Bottom:
		return EAxisAlignment::End;
	case VAlign_Fill:
	default:
		return EAxisAlignment::Fill;
	}
}
} // namespace

FSlateChildPlacement AlignChild(const FVector2D& Area, const FMargin& InPadding, const FVector2D& Desired,
	EHorizontalAlignment HAlign, EVerticalAlignment VAlign)
{
	const FMargin Padding = SanitizeMargin(InPadding);
	// Padding wider than the area leaves no room rather than a negative one: 8 on both sides of 10
	// gives 0.
	const double RoomX = FMath::Max(Area.X - Padding.Left - Padding.Right, 0.0);
	const double RoomY = FMath::Max(Area.Y - Padding.Top - Padding.Bottom, 0.0);
	FSlateChildPlacement Placement;
	AlignAxis(RoomX, Padding.Left, Desired.X, ToAxis(HAlign), Placement.Offset.X, Placement.Size.X);
	AlignAxis(RoomY, Padding.Top, Desired.Y, ToAxis(VAlign), Placement.Offset.Y, Placement.Size.Y);
	return Placement;
}

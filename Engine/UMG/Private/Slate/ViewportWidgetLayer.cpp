/*
 * Keeps the user widgets shown over a viewport and routes pointers to their buttons. TickAndLayout
 * drops dead entries, ticks and lays out the widgets, and rebuilds HitTestGrid, which RoutePointer
 * searches until the next layout. A press opens a capture that ties the pointer to one button
 * until it lifts, and SetCaptureOver keeps that button's PressCount in step with its captures.
 * Hover follows the mouse alone.
 */
#include "Slate/ViewportWidgetLayer.h"

#include "Blueprint/UserWidget.h"
#include "Components/Button.h"
#include "Engine/Viewport.h"

FViewportWidgetLayer& FViewportWidgetLayer::Get(UGameViewportClient& ViewportClient)
{
	if (FViewportWidgetLayer* Layer = Find(ViewportClient))
	{
		return *Layer;
	}
	ViewportClient.WidgetLayer = std::make_unique<FViewportWidgetLayer>();
	FViewportWidgetLayer& Layer = static_cast<FViewportWidgetLayer&>(*ViewportClient.WidgetLayer);
	// Gives a usable DPI scale before the first TickAndLayout.
	if (ViewportClient.Viewport)
	{
		Layer.ViewportSize = ViewportClient.Viewport->GetSizeXY();
		Layer.DPIScale = GetDPIScaleForViewportSize(Layer.ViewportSize);
	}
	return Layer;
}

FViewportWidgetLayer* FViewportWidgetLayer::Find(const UGameViewportClient& ViewportClient)
{
	// Null both when there is no layer and when the layer is of another type.
	return dynamic_cast<FViewportWidgetLayer*>(ViewportClient.WidgetLayer.get());
}

void FViewportWidgetLayer::Add(UUserWidget& Widget, int32 ZOrder)
{
	// Adding a widget again keeps its first z-order and place.
	if (Contains(Widget))
	{
		return;
	}
	FEntry Entry;
	Entry.Widget = &Widget;
	Entry.ZOrder = ZOrder;
	Entry.Order = NextOrder++;
	// Above every entry of a lower or equal z-order: equal ones stay in the order added.
	int32 Index = Entries.Num();
	// With z-orders 0, 5, 5 and 10, a new 5 steps back past the 10 and goes in at index 3.
	while (Index > 0 && Entries[Index - 1].ZOrder > ZOrder)
	{
		--Index;
	}
	Entries.Insert(Entry, Index);
}

void FViewportWidgetLayer::Remove(const UUserWidget& Widget)
{
	Entries.RemoveAll([&Widget](const FEntry& Entry) { return Entry.Widget.Get() == &Widget; });
}

bool FViewportWidgetLayer::Contains(const UUserWidget& Widget) const
{
	for (const FEntry& Entry : Entries)
	{
		if (Entry.Widget.Get() == &Widget)
		{
			return true;
		}
	}
	return false;
}

TArray<UUserWidget*> FViewportWidgetLayer::GetWidgets() const
{
	TArray<UUserWidget*> Widgets;
	for (const FEntry& Entry : Entries)
	{
		if (UUserWidget* Widget = Entry.Widget.Get(); Widget && !Widget->IsGarbage())
		{
			Widgets.Add(Widget);
		}
	}
	return Widgets;
}

void FViewportWidgetLayer::TickAndLayout(float DeltaSeconds, FIntPoint InViewportSize)
{
	Entries.RemoveAll([](const FEntry& Entry) { return !Entry.Widget.Get() || Entry.Widget->IsGarbage(); });
	ViewportSize = InViewportSize;
	DPIScale = GetDPIScaleForViewportSize(InViewportSize);
	// Widgets are laid out in units, not pixels: 3840 by 2160 has scale 2 and gives them 1920 by
	// 1080.
	const FGeometry ViewportGeometry(FVector2D(InViewportSize.X, InViewportSize.Y) / DPIScale, FVector2D(0.0, 0.0), DPIScale);

	// A tick may add or remove widgets: go over a snapshot.
	const TArray<UUserWidget*> Widgets = GetWidgets();
	for (UUserWidget* Widget : Widgets)
	{
		// The tick of an earlier widget may have removed or destroyed this one.
		if (IsValid(Widget) && Contains(*Widget))
		{
			Widget->NativeTick(Widget->GetCachedGeometry(), DeltaSeconds);
		}
	}
	HitTestGrid.Reset();
	// Asked for again, so widgets added by a tick are laid out in this frame. Going bottom first
	// puts the top-most entries last in the grid.
	for (UUserWidget* Widget : GetWidgets())
	{
		LayoutWidget(*Widget, ViewportGeometry, &HitTestGrid);
	}
	// What lies under the pointers may have changed with the layout.
	UpdateHover();
	for (FCapture& Capture : Captures)
	{
		// A resting mouse sends no move, so its capture is checked again here. Other pointers have
		// no stored position and wait for their next event.
		if (const UButton* Button = Capture.Button.Get(); Button && Capture.PointerIndex == FViewportPointerEvent::MousePointer)
		{
			SetCaptureOver(Capture, IsOverButton(*Button, MousePosition));
		}
	}
}

void FViewportWidgetLayer::Paint(FCanvas& Canvas) const
{
	for (UUserWidget* Widget : GetWidgets())
	{
		PaintWidgetTree(*Widget, Canvas);
	}
}

UButton* FViewportWidgetLayer::FindButtonAt(const FVector2D& Position) const
{
	// The top-most widget under the pointer, then up its parents to the first that takes presses;
	// widgets below the top-most one are never asked.
	for (UWidget* Widget = HitTestWidgets(HitTestGrid, Position); Widget; Widget = Widget->GetLayoutParent())
	{
		// A disabled button refuses, so a press on it can go to an enabled button around it.
		if (Widget->TakesPointerPress())
		{
			return Cast<UButton>(Widget);
		}
	}
	return nullptr;
}

bool FViewportWidgetLayer::IsOverButton(const UButton& Button, const FVector2D& Position) const
{
	// Unlike FindButtonAt, this does not ask whether the button takes presses, just whether the
	// top-most widget is the button or lies inside it.
	for (UWidget* Widget = HitTestWidgets(HitTestGrid, Position); Widget; Widget = Widget->GetLayoutParent())
	{
		if (Widget == &Button)
		{
			return true;
		}
	}
	return false;
}

void FViewportWidgetLayer::UpdateHover()
{
	UButton* Hovered = FindButtonAt(MousePosition);
	// While the mouse holds a button down, no other button lights up under it.
	const int32 MouseCapture = FindCapture(FViewportPointerEvent::MousePointer);
	if (MouseCapture != INDEX_NONE && Hovered != Captures[MouseCapture].Button.Get())
	{
		Hovered = nullptr;
	}
	if (UButton* Previous = HoveredButton.Get(); Previous && Previous != Hovered)
	{
		Previous->bHovered = false;
	}
	if (Hovered)
	{
		Hovered->bHovered = true;
	}
	HoveredButton = Hovered;
}

void FViewportWidgetLayer::SetCaptureOver(FCapture& Capture, bool bOver)
{
	UButton* Button = Capture.Button.Get();
	// Only a change moves the count, so repeated moves over the button do not add up.
	if (!Button || Capture.bOver == bOver)
	{
		Capture.bOver = bOver;
		return;
	}
	Capture.bOver = bOver;
	// With two pointers on the button the count is 2; when one slides off it falls to 1 and the
	// button stays pressed.
	Button->PressCount = FMath::Max(Button->PressCount + (bOver ? 1 : -1), 0);
}

int32 FViewportWidgetLayer::FindCapture(int32 PointerIndex) const
{
	for (int32 Index = 0; Index < Captures.Num(); ++Index)
	{
		if (Captures[Index].PointerIndex == PointerIndex)
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

void FViewportWidgetLayer::ReleaseCapture(int32 CaptureIndex)
{
	// The press has to be taken back before the capture goes, or the button would stay pressed
	// with no pointer on it.
	SetCaptureOver(Captures[CaptureIndex], false);
	Captures.RemoveAt(CaptureIndex);
}

bool FViewportWidgetLayer::RoutePointer(const FViewportPointerEvent& Event)
{
	if (Event.IsMouse())
	{
		MousePosition = Event.Position;
	}
	const int32 CaptureIndex = FindCapture(Event.PointerIndex);
	switch (Event.Action)
	{
	case EViewportPointerAction::Down:
	{
		// A second Down without an Up drops the old capture without a click, which keeps one
		// capture per pointer.
		if (CaptureIndex != INDEX_NONE)
		{
			ReleaseCapture(CaptureIndex);
		}
		UButton* Button = FindButtonAt(Event.Position);
		if (!Button)
		{
			UpdateHover();
			return false;
		}
		FCapture& Capture = Captures.Emplace_GetRef();
		Capture.PointerIndex = Event.PointerIndex;
		Capture.Button = Button;
		// The new capture starts with bOver false, so this call is what adds the press.
		SetCaptureOver(Capture, true);
		UpdateHover();
		return true;
	}
	case EViewportPointerAction::Move:
		if (CaptureIndex != INDEX_NONE)
		{
			FCapture& Capture = Captures[CaptureIndex];
			const UButton* Button = Capture.Button.Get();
			// Sliding off releases the look of the button but keeps the capture; sliding back
			// presses it again.
			SetCaptureOver(Capture, Button && IsOverButton(*Button, Event.Position));
		}
		if (Event.IsMouse())
		{
			UpdateHover();
		}
		// A move counts as handled only while the pointer holds a button; hovering does not.
		return CaptureIndex != INDEX_NONE;
	case EViewportPointerAction::Up:
	default:
	{
		if (CaptureIndex == INDEX_NONE)
		{
			return false;
		}
		UButton* Button = Captures[CaptureIndex].Button.Get();
		// Worked out while the capture still exists. The pointer has to lift over the button it
		// pressed, so dragging off and letting go cancels the click.
		const bool bClick = Button && IsValid(Button) && Button->TakesPointerPress() && IsOverButton(*Button, Event.Position);
		ReleaseCapture(CaptureIndex);
		if (Event.IsMouse())
		{
			UpdateHover();
		}
		// Last: the click may change every widget on screen.
		if (bClick)
		{
			Button->OnClicked.Broadcast();
		}
		// True even without a click, since the press that began this belonged to a button.
		return true;
	}
	}
}

void FViewportWidgetLayer::CancelPointers()
{
	// Takes back all presses without broadcasting a click.
	while (Captures.Num() > 0)
	{
		ReleaseCapture(Captures.Num() - 1);
	}
}

/*
 * Keeps the links between panels and their children. A link is a slot object that the panel lists
 * in Slots and the child points back to through its own Slot, so adding and removing change both
 * sides together. SetContent builds on the same calls but empties the panel before it adds.
 */
#include "Components/PanelWidget.h"

#include "Misc/EngineReport.h"
#include "Slate/WidgetRelease.h"
#include "UObject/UObjectGlobals.h"

IMPLEMENT_CLASS(UPanelSlot)
{
}

IMPLEMENT_CLASS(UAlignedPanelSlot)
{
}

IMPLEMENT_CLASS(UPanelWidget)
{
}

IMPLEMENT_CLASS(UContentWidget)
{
}

UClass* UPanelWidget::GetSlotClass() const
{
	return UPanelSlot::StaticClass();
}

UPanelSlot* UPanelWidget::AddChild(UWidget* Content)
{
	// The checks come before RemoveFromParent, so a refused widget stays where it was.
	if (!Content || !CanAddMoreChildren() || WouldHoldItself(Content))
	{
		return nullptr;
	}
	// A widget has a single Slot, so it leaves its old parent first. A child already in this panel
	// moves to the end.
	Content->RemoveFromParent();
	UPanelSlot* NewSlot = NewObject<UPanelSlot>(this, GetSlotClass());
	NewSlot->Parent = this;
	NewSlot->Content = Content;
	Content->Slot = NewSlot;
	Slots.Add(NewSlot);
	return NewSlot;
}

bool UPanelWidget::WouldHoldItself(const UWidget* Content) const
{
	// A panel inside Content (or Content itself) would hold itself.
	for (const UWidget* Ancestor = this; Ancestor; Ancestor = Ancestor->GetLayoutParent())
	{
		if (Ancestor == Content)
		{
			EngineReport(FString::Printf(TEXT("Widgets: %s cannot hold %s, which holds it"), *GetName(), *Content->GetName()));
			return true;
		}
	}
	return false;
}

bool UPanelWidget::RemoveChildAt(int32 Index)
{
	if (!Slots.IsValidIndex(Index))
	{
		return false;
	}
	UPanelSlot* OldSlot = Slots[Index].Get();
	Slots.RemoveAt(Index);
	if (!OldSlot)
	{
		// An entry without a slot object is still taken out, and that counts as success.
		return true;
	}
	if (UWidget* Child = OldSlot->Content.Get())
	{
		// The child may point to another slot by now; clearing that one would cut it from its
		// present parent.
		if (Child->Slot.Get() == OldSlot)
		{
			Child->Slot = nullptr;
		}
		ReleaseWidgetToCollector(Child);
	}
	OldSlot->Content = nullptr;
	OldSlot->Parent = nullptr;
	OldSlot->MarkAsGarbage();
	return true;
}

bool UPanelWidget::RemoveChild(UWidget* Content)
{
	return RemoveChildAt(GetChildIndex(Content));
}

void UPanelWidget::ClearChildren()
{
	// Backwards, so that a removal does not shift the entries still to be visited.
	for (int32 Index = Slots.Num() - 1; Index >= 0; --Index)
	{
		RemoveChildAt(Index);
	}
}

UWidget* UPanelWidget::GetChildAt(int32 Index) const
{
	return Slots.IsValidIndex(Index) && Slots[Index] ? Slots[Index]->Content.Get() : nullptr;
}

int32 UPanelWidget::GetChildIndex(const UWidget* Content) const
{
	if (!Content)
	{
		return INDEX_NONE;
	}
	for (int32 Index = 0; Index < Slots.Num(); ++Index)
	{
		if (Slots[Index] && Slots[Index]->Content.Get() == Content)
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

UPanelSlot* UContentWidget::SetContent(UWidget* Content)
{
	// Setting the same content again keeps its slot, and with it the padding and alignment set
	// there.
	if (Content && GetContent() == Content)
	{
		return GetContentSlot();
	}
	// A refused content leaves the old one in place.
	if (Content && WouldHoldItself(Content))
	{
		return nullptr;
	}
	ClearChildren();
	return Content ? AddChild(Content) : nullptr;
}

#pragma once

#include "Components/PanelSlot.h"
#include "Components/Widget.h"

// A widget with children, each in a slot of the panel's slot class.
class UPanelWidget : public UWidget
{
	DECLARE_CLASS(UPanelWidget, UWidget)

public:
	// Adds Content in a new slot (moving it out of any other parent). Null, with nothing changed,
	// for a null widget, a panel that takes no more children, or a widget that holds this panel.
	UPanelSlot* AddChild(UWidget* Content);
	// Removes Content's slot; false when Content is not a child. The child is released to the
	// garbage collector unless it is added somewhere again before the next collection.
	bool RemoveChild(UWidget* Content);
	bool RemoveChildAt(int32 Index);
	// Removes every child, as RemoveChild does.
	void ClearChildren();

	int32 GetChildrenCount() const { return Slots.Num(); }
	UWidget* GetChildAt(int32 Index) const;
	int32 GetChildIndex(const UWidget* Content) const;
	bool HasChild(const UWidget* Content) const { return GetChildIndex(Content) != INDEX_NONE; }
	const TArray<TObjectPtr<UPanelSlot>>& GetSlots() const { return Slots; }

	int32 GetNumLayoutChildren() const override { return Slots.Num(); }
	UWidget* GetLayoutChildAt(int32 Index) const override { return GetChildAt(Index); }

protected:
	// The class of the slots this panel makes.
	virtual UClass* GetSlotClass() const;
	// False when the panel is full (content widgets hold one child).
	virtual bool CanAddMoreChildren() const { return true; }
	// True, with a report, when Content is this panel or holds it: adding it would make a loop.
	bool WouldHoldItself(const UWidget* Content) const;

	TArray<TObjectPtr<UPanelSlot>> Slots;
};

// A panel of one child: buttons, borders and size boxes.
class UContentWidget : public UPanelWidget
{
	DECLARE_CLASS(UContentWidget, UPanelWidget)

public:
	// Replaces the child; null clears it. Returns the new slot.
	UPanelSlot* SetContent(UWidget* Content);
	UWidget* GetContent() const { return GetChildAt(0); }
	UPanelSlot* GetContentSlot() const { return Slots.Num() > 0 ? Slots[0].Get() : nullptr; }

protected:
	bool CanAddMoreChildren() const override { return Slots.Num() == 0; }
};

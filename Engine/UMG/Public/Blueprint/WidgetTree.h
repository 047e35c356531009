#pragma once

#include "Components/Widget.h"
#include "UObject/UObjectGlobals.h"

// The widgets of one user widget: their outer, and the root of their layout.
class UWidgetTree : public UObject
{
	DECLARE_CLASS(UWidgetTree, UObject)

public:
	// A new widget of WidgetClass (a subclass of T) inside this tree; null for a class that is
	// not one.
	template <typename T>
	T* ConstructWidget(UClass* WidgetClass = T::StaticClass(), FName WidgetName = NAME_None)
	{
		if (!WidgetClass || !WidgetClass->IsChildOf(UWidget::StaticClass()))
		{
			return nullptr;
		}
		return NewObject<T>(this, WidgetClass, WidgetName);
	}

	// The widget and every widget under it, parents first.
	static void ForWidgetAndChildren(UWidget* Widget, const TFunction<void(UWidget*)>& Predicate);
	void ForEachWidget(const TFunction<void(UWidget*)>& Predicate) const;

	TObjectPtr<UWidget> RootWidget;
};

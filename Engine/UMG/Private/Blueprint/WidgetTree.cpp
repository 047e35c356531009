/*
 * Visits a widget and everything below it, parents before their children.
 */
#include "Blueprint/WidgetTree.h"

IMPLEMENT_CLASS(UWidgetTree)
{
}

void UWidgetTree::ForWidgetAndChildren(UWidget* Widget, const TFunction<void(UWidget*)>& Predicate)
{
	if (!Widget)
	{
		return;
	}
	Predicate(Widget);
	// Counted after the predicate has run, so children it adds here are visited too.
	const int32 NumChildren = Widget->GetNumLayoutChildren();
	for (int32 Index = 0; Index < NumChildren; ++Index)
	{
		ForWidgetAndChildren(Widget->GetLayoutChildAt(Index), Predicate);
	}
}

void UWidgetTree::ForEachWidget(const TFunction<void(UWidget*)>& Predicate) const
{
	ForWidgetAndChildren(RootWidget.Get(), Predicate);
}

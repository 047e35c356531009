/*
 * Queues widgets taken out of their parents and marks them as garbage just before a collection.
 * ReleaseWidgetToCollector only adds to a shared list; the callback it registers checks each entry
 * again, so a widget put back in the meantime survives.
 */
#include "Slate/WidgetRelease.h"

#include "Blueprint/UserWidget.h"
#include "Blueprint/WidgetTree.h"
#include "Components/Widget.h"
#include "UObject/UObjectArray.h"

namespace
{
TArray<TWeakObjectPtr<UWidget>>& ReleasedWidgets()
{
	static TArray<TWeakObjectPtr<UWidget>>* const Released = new TArray<TWeakObjectPtr<UWidget>>();
	return *Released;
}

bool IsStillHeld(const UWidget& Widget)
{
	if (Widget.Slot)
	{
		return true;
	}
	// A tree's root has no slot, so it is recognised through its tree instead.
	if (const UWidgetTree* Tree = Cast<UWidgetTree>(Widget.GetOuter()); Tree && Tree->RootWidget.Get() == &Widget)
	{
		return true;
	}
	const UUserWidget* UserWidget = Cast<UUserWidget>(&Widget);
	return UserWidget && UserWidget->IsInViewport();
}

void CollectReleasedWidgets()
{
	TArray<TWeakObjectPtr<UWidget>>& Released = ReleasedWidgets();
	for (const TWeakObjectPtr<UWidget>& Weak : Released)
	{
		UWidget* Widget = Weak.Get();
		if (!Widget || Widget->IsGarbage() || IsStillHeld(*Widget))
		{
			continue;
		}
		UWidgetTree::ForWidgetAndChildren(Widget, [](UWidget* Each) { Each->MarkAsGarbage(); });
	}
	Released.Reset();
}
} // namespace

void ReleaseWidgetToCollector(UWidget* Widget)
{
	if (!Widget)
	{
		return;
	}
	// A static initialiser runs once, so repeated releases share one callback registration.
	static const bool bRegistered = []
	{
		AddPreGarbageCollectCallback(&CollectReleasedWidgets);
		return true;
	}();
	(void)bRegistered;
	ReleasedWidgets().Add(Widget);
}

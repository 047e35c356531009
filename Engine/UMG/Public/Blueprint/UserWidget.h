#pragma once

#include "Blueprint/WidgetTree.h"
#include "Components/Widget.h"

class APlayerController;
class UGameViewportClient;

// A widget built from its own widget tree and shown over the viewport. A class made in code starts
// with an empty tree and fills it in RebuildWidget, which the first AddToViewport calls before it
// returns. While in the viewport it fills it and ticks every frame (NativeTick, then layout).
class UUserWidget : public UWidget
{
	DECLARE_CLASS(UUserWidget, UWidget)

public:
	UUserWidget();

	// Puts the widget over the viewport at ZOrder (higher on top; equal in the order added), above
	// the HUD canvas. Nothing when it is already there or there is no viewport.
	void AddToViewport(int32 ZOrder = 0);
	// Out of the viewport (or out of its parent panel).
	void RemoveFromParent() override;
	bool IsInViewport() const;
	int32 GetViewportZOrder() const { return ViewportZOrder; }

	APlayerController* GetOwningPlayer() const;
	void SetOwningPlayer(APlayerController* InOwningPlayer);

	// Makes the tree; called by AddToViewport. Returns the root.
	virtual UWidget* RebuildWidget();
	// Every frame while in the viewport, with the frame's delta time.
	virtual void NativeTick(const FGeometry& MyGeometry, float InDeltaTime);

	int32 GetNumLayoutChildren() const override { return WidgetTree && WidgetTree->RootWidget ? 1 : 0; }
	UWidget* GetLayoutChildAt(int32 Index) const override { return Index == 0 && WidgetTree ? WidgetTree->RootWidget.Get() : nullptr; }

	TObjectPtr<UWidgetTree> WidgetTree;

protected:
	FVector2D ComputeDesiredSize(float LayoutScale) const override;
	void ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context) override;

private:
	friend class FViewportWidgetLayer;

	TWeakObjectPtr<APlayerController> OwningPlayer;
	TWeakObjectPtr<UGameViewportClient> Viewport;
	int32 ViewportZOrder = 0;
	bool bBuilt = false;
};

// Makes a user widget of Class (a subclass of UUserWidget) for OwningPlayer, its outer, with an
// empty widget tree. Null without a local player controller or for a class that is not one.
UUserWidget* CreateWidgetOfClass(APlayerController* OwningPlayer, UClass* Class, FName Name = NAME_None);

template <typename T>
T* CreateWidget(APlayerController* OwningPlayer, UClass* Class = T::StaticClass(), FName Name = NAME_None)
{
	if (!Class || !Class->IsChildOf(T::StaticClass()))
	{
		return nullptr;
	}
	return static_cast<T*>(CreateWidgetOfClass(OwningPlayer, Class, Name));
}

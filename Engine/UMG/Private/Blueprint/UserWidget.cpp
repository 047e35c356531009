/*
 * Creates user widgets for a local player, shows them in a viewport's widget layer and passes
 * layout on to their root. CreateWidgetOfClass sets the owner and an empty tree; AddToViewport
 * then builds once and registers with the layer, and RemoveFromParent undoes that.
 */
#include "Blueprint/UserWidget.h"

#include "Engine/GameEngine.h"
#include "Engine/GameViewportClient.h"
#include "GameFramework/PlayerController.h"
#include "Misc/EngineReport.h"
#include "Slate/ViewportWidgetLayer.h"
#include "UObject/UObjectGlobals.h"

IMPLEMENT_CLASS(UUserWidget)
{
}

UUserWidget::UUserWidget()
{
	// The widget itself never takes the pointer; what it holds may.
	Visibility = ESlateVisibility::SelfHitTestInvisible;
}

APlayerController* UUserWidget::GetOwningPlayer() const
{
	return OwningPlayer.Get();
}

void UUserWidget::SetOwningPlayer(APlayerController* InOwningPlayer)
{
	OwningPlayer = InOwningPlayer;
}

UWidget* UUserWidget::RebuildWidget()
{
	return WidgetTree ? WidgetTree->RootWidget.Get() : nullptr;
}

void UUserWidget::NativeTick(const FGeometry&, float)
{
}

void UUserWidget::AddToViewport(int32 ZOrder)
{
	// A widget already shown keeps its place, and the new ZOrder is ignored.
	if (IsInViewport())
	{
		return;
	}
	// The owner's viewport comes first, the engine's is the fallback.
	UGameViewportClient* ViewportClient = OwningPlayer ? OwningPlayer->GetViewportClient() : nullptr;
	if (!ViewportClient && GEngine)
	{
		ViewportClient = GEngine->GameViewport.Get();
	}
	if (!ViewportClient)
	{
		EngineReport(FString::Printf(TEXT("Widgets: %s has no viewport to be shown in"), *GetName()));
		return;
	}
	// Leaves any panel or earlier viewport, so the widget is held in one place only.
	RemoveFromParent();
	// The tree is built as the widget is first taken for the screen, before this returns.
	if (!bBuilt)
	{
		// Set before the build, so a nested call cannot build twice.
		bBuilt = true;
		RebuildWidget();
	}
	Viewport = ViewportClient;
	ViewportZOrder = ZOrder;
	FViewportWidgetLayer::Get(*ViewportClient).Add(*this, ZOrder);
}

void UUserWidget::RemoveFromParent()
{
	if (UGameViewportClient* ViewportClient = Viewport.Get())
	{
		if (FViewportWidgetLayer* Layer = FViewportWidgetLayer::Find(*ViewportClient))
		{
			Layer->Remove(*this);
		}
		Viewport = nullptr;
		return;
	}
	Super::RemoveFromParent();
}

// Asks the layer itself, since Viewport alone does not prove that the widget is still in it.
bool UUserWidget::IsInViewport() const
{
	const UGameViewportClient* ViewportClient = Viewport.Get();
	const FViewportWidgetLayer* Layer = ViewportClient ? FViewportWidgetLayer::Find(*ViewportClient) : nullptr;
	return Layer && Layer->Contains(*this);
}

FVector2D UUserWidget::ComputeDesiredSize(float) const
{
	const UWidget* Root = GetLayoutChildAt(0);
	return Root ? Root->GetDesiredSize() : FVector2D(0.0, 0.0);
}

void UUserWidget::ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context)
{
	if (UWidget* Root = GetLayoutChildAt(0))
	{
		// The root gets the whole area, whatever its desired size.
		Root->ArrangeWidget(Geometry.MakeChild(FVector2D(0.0, 0.0), Geometry.LocalSize), Context);
	}
}

UUserWidget* CreateWidgetOfClass(APlayerController* OwningPlayer, UClass* Class, FName Name)
{
	// Widgets are made only for a local controller and a concrete widget class; otherwise the
	// caller gets null.
	if (!OwningPlayer || !OwningPlayer->IsLocalController() || !Class || !Class->IsChildOf(UUserWidget::StaticClass()) || Class->IsAbstract())
	{
		return nullptr;
	}
	UUserWidget* Widget = NewObject<UUserWidget>(OwningPlayer, Class, Name);
	if (!Widget)
	{
		return nullptr;
	}
	Widget->SetOwningPlayer(OwningPlayer);
	Widget->WidgetTree = NewObject<UWidgetTree>(Widget, FName(TEXT("WidgetTree")));
	return Widget;
}

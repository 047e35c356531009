/*
 * Paints the widgets shown over a game viewport into one shared canvas and passes it to the HUD
 * canvas renderer. RenderViewportWidgets runs a frame and draws only when PaintViewportWidgets
 * reports widgets. The canvas outlives the frame, so GetLastWidgetCanvas can hand it out later.
 */
#include "Slate/ViewportWidgets.h"

#include "Canvas/CanvasRenderer.h"
#include "Engine/CanvasTypes.h"
#include "Engine/GameEngine.h"
#include "Slate/ViewportWidgetLayer.h"

namespace
{
FCanvas& LastWidgetCanvas()
{
	static FCanvas* const Canvas = new FCanvas();
	return *Canvas;
}
} // namespace

bool PaintViewportWidgets(UGameViewportClient& ViewportClient, FIntPoint ViewportSize, FCanvas& OutCanvas)
{
	// Reset comes before the early return, so it also happens when there are no widgets to paint.
	OutCanvas.Reset(ViewportSize);
	const FViewportWidgetLayer* Layer = FViewportWidgetLayer::Find(ViewportClient);
	if (!Layer || Layer->GetWidgets().Num() == 0)
	{
		return false;
	}
	Layer->Paint(OutCanvas);
	return true;
}

void RenderViewportWidgets(UGameEngine& Engine, FIntPoint ViewportSize)
{
	FCanvas& Canvas = LastWidgetCanvas();
	if (Engine.GameViewport && PaintViewportWidgets(*Engine.GameViewport, ViewportSize, Canvas))
	{
		GetHUDCanvasRenderer().Draw(Canvas, ViewportSize);
	}
}

const FCanvas& GetLastWidgetCanvas()
{
	return LastWidgetCanvas();
}

TArray<UUserWidget*> GetViewportWidgets(const UGameViewportClient& ViewportClient)
{
	const FViewportWidgetLayer* Layer = FViewportWidgetLayer::Find(ViewportClient);
	return Layer ? Layer->GetWidgets() : TArray<UUserWidget*>();
}

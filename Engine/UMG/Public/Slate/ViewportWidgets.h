#pragma once

#include "CoreMinimal.h"
#include "Math/IntPoint.h"

class FCanvas;
class UGameEngine;
class UGameViewportClient;
class UUserWidget;

// Records the paint of every widget shown over the viewport, in z-order, into OutCanvas (a view of
// ViewportSize). False, with OutCanvas empty, when none is shown.
bool PaintViewportWidgets(UGameViewportClient& ViewportClient, FIntPoint ViewportSize, FCanvas& OutCanvas);
// Draws them over the current framebuffer with the HUD's canvas renderer (GL context current).
void RenderViewportWidgets(UGameEngine& Engine, FIntPoint ViewportSize);
// The draw list RenderViewportWidgets recorded last.
const FCanvas& GetLastWidgetCanvas();

// The user widgets shown over the viewport, bottom first.
TArray<UUserWidget*> GetViewportWidgets(const UGameViewportClient& ViewportClient);

/*
 * Converts a point local to a widget into viewport coordinates, in pixels and in units free of the
 * DPI scale.
 */
#include "Blueprint/SlateBlueprintLibrary.h"

#include "Engine/GameEngine.h"
#include "Engine/GameViewportClient.h"
#include "Engine/Viewport.h"
#include "Slate/SlateLayout.h"

IMPLEMENT_CLASS(USlateBlueprintLibrary)
{
}

void USlateBlueprintLibrary::LocalToViewport(UObject*, const FGeometry& Geometry, FVector2D LocalCoordinate, FVector2D& PixelPosition,
	FVector2D& ViewportPosition)
{
	// The viewport's widgets are laid out from its top-left corner.
	PixelPosition = Geometry.LocalToAbsolute(LocalCoordinate);
	float Scale = Geometry.Scale;
	if (GEngine && GEngine->GameViewport && GEngine->GameViewport->Viewport)
	{
		// At a scale of 2, pixel (200, 100) becomes viewport position (100, 50).
		Scale = GetDPIScaleForViewportSize(GEngine->GameViewport->Viewport->GetSizeXY());
	}
	// A scale of zero or less leaves the pixels undivided.
	ViewportPosition = Scale > 0.f ? PixelPosition / Scale : PixelPosition;
}

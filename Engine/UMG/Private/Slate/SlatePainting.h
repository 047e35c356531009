#pragma once

#include "Engine/CanvasTypes.h"
#include "Layout/Geometry.h"
#include "Slate/SlateLayout.h"
#include "Styling/SlateBrush.h"

// Channel by channel.
FLinearColor MultiplyColors(const FLinearColor& A, const FLinearColor& B);
// Records Command with the context's clip; translucent.
void AddPaintCommand(FSlatePaintContext& Context, FCanvasDrawCommand&& Command);
// Draws Brush over the geometry's box, tinted by Tint and the context's opacity: a rounded box, a
// texture, or a solid box when the brush has no texture (when bSolidWithoutResource).
void PaintBrush(FSlatePaintContext& Context, const FGeometry& Geometry, const FSlateBrush& Brush, const FLinearColor& Tint,
	bool bSolidWithoutResource);

/*
 * Paints one brush over the widget's box and asks for the brush's ImageSize as its desired size.
 */
#include "Components/Image.h"

#include "Engine/Texture2D.h"
#include "Slate/SlatePainting.h"

IMPLEMENT_CLASS(UImage)
{
}

void UImage::SetBrushFromTexture(UTexture2D* Texture, bool bMatchSize)
{
	Brush.SetResourceObject(Texture);
	// A null texture leaves the old ImageSize, so the layout keeps its room.
	if (bMatchSize && Texture)
	{
		Brush.ImageSize = FVector2D(Texture->GetSizeX(), Texture->GetSizeY());
	}
}

FVector2D UImage::ComputeDesiredSize(float) const
{
	return FVector2D(SanitizeSlateLength(static_cast<float>(Brush.ImageSize.X)), SanitizeSlateLength(static_cast<float>(Brush.ImageSize.Y)));
}

void UImage::OnPaint(FSlatePaintContext& Context, const FGeometry& Geometry) const
{
	// With false, a plain brush without a texture draws nothing.
	PaintBrush(Context, Geometry, Brush, ColorAndOpacity, false);
}

#pragma once

#include "Components/Widget.h"
#include "Styling/SlateBrush.h"

class UTexture2D;

// A brush at its image size, tinted. An image without a texture, or whose texture has no pixels,
// draws nothing.
class UImage : public UWidget
{
	DECLARE_CLASS(UImage, UWidget)

public:
	void SetBrush(const FSlateBrush& InBrush) { Brush = InBrush; }
	const FSlateBrush& GetBrush() const { return Brush; }
	void SetBrushFromTexture(UTexture2D* Texture, bool bMatchSize = false);
	void SetColorAndOpacity(FLinearColor InColorAndOpacity) { ColorAndOpacity = InColorAndOpacity; }
	FLinearColor GetColorAndOpacity() const { return ColorAndOpacity; }

	FSlateBrush Brush;
	FLinearColor ColorAndOpacity = FLinearColor::White;

protected:
	FVector2D ComputeDesiredSize(float LayoutScale) const override;
	void OnPaint(FSlatePaintContext& Context, const FGeometry& Geometry) const override;
};

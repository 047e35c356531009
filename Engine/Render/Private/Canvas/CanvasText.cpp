/*
 * Lays text out at the vertical scale, then stretches only the x coordinates to reach the
 * horizontal one.
 */
#include "Canvas/CanvasText.h"

#include "Engine/Font.h"

FCanvasTextLayout LayoutCanvasText(const UFont* Font, const FString& Text, float ScaleX, float ScaleY)
{
	FCanvasTextLayout Out;
	// Written as a negated comparison so that a NaN scale is refused too.
	if (!Font || !(ScaleX > 0.f) || !(ScaleY > 0.f))
	{
		return Out;
	}
	Out.Cache = Font->GetCache();
	FTextLayoutResult Result = FTextLayout::Layout(Font, Text, ScaleY);
	const double Stretch = static_cast<double>(ScaleX) / ScaleY;
	if (Stretch != 1.0)
	{
		for (FTextQuad& Quad : Result.Quads)
		{
			Quad.Min.X *= Stretch;
			Quad.Max.X *= Stretch;
		}
		Result.Size.X *= Stretch;
	}
	Out.Glyphs = std::move(Result.Quads);
	Out.Size = Result.Size;
	return Out;
}

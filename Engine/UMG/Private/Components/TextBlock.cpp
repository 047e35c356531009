#include "Components/TextBlock.h"

#include "Engine/Font.h"
#include "Slate/SlatePainting.h"
#include "Text/FontCache.h"

#include <cmath>

IMPLEMENT_CLASS(UTextLayoutWidget)
{
}

namespace
{
// The wrap width goes from pixels to units and back between the layout passes; this much slack
// keeps that rounding from breaking a line that was measured to fit exactly.
float WrapWidthInPixels(float WrapWidth, float LayoutScale)
{
	if (!(WrapWidth > 0.f))
	{
		return 0.f;
	}
	const float Pixels = WrapWidth * LayoutScale;
	return Pixels + 0.01f + Pixels * 1e-5f;
}
} // namespace

IMPLEMENT_CLASS(UTextBlock)
{
}

void UTextBlock::SetText(FText InText)
{
	if (!InText.EqualTo(Text))
	{
		Text = std::move(InText);
		bLayoutValid = false;
		// A new text is measured unwrapped first, so that it can take more room than the last
		// one was given.
		ArrangedWrapWidth = 0.f;
	}
}

void UTextBlock::SetFont(FSlateFontInfo InFontInfo)
{
	Font = InFontInfo;
	bLayoutValid = false;
	ArrangedWrapWidth = 0.f;
}

void UTextBlock::SetAutoWrapText(bool bInAutoTextWrap)
{
	if (bAutoWrapText != bInAutoTextWrap)
	{
		bAutoWrapText = bInAutoTextWrap;
		ArrangedWrapWidth = 0.f;
	}
}

void UTextBlock::UpdateLayout(float LayoutScale, float WrapWidth) const
{
	if (bLayoutValid && LayoutScaleUsed == LayoutScale && WrapWidthUsed == WrapWidth && JustifyUsed == Justification)
	{
		return;
	}
	bLayoutValid = true;
	LayoutScaleUsed = LayoutScale;
	WrapWidthUsed = WrapWidth;
	JustifyUsed = Justification;
	LayoutCache = FindEngineFontCache(Font.TypefaceFontName);
	Layout = FTextLayoutResult();
	if (!LayoutCache || !(LayoutScale > 0.f))
	{
		return;
	}
	FTextLayoutOptions Options;
	Options.PixelSize = Font.GetEmSize() * LayoutScale;
	Options.LetterSpacing = Font.LetterSpacing;
	Options.WrapWidth = WrapWidthInPixels(WrapWidth, LayoutScale);
	Options.Justify = Justification;
	Layout = FTextLayout::Layout(*LayoutCache, Text.ToString(), Options);
}

FVector2D UTextBlock::ComputeDesiredSize(float LayoutScale) const
{
	UpdateLayout(LayoutScale, bAutoWrapText ? ArrangedWrapWidth : 0.f);
	return LayoutScale > 0.f ? Layout.Size / LayoutScale : FVector2D(0.0, 0.0);
}

void UTextBlock::ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context)
{
	// Wrapping text is measured at the width it was last given; when that changes, the layout
	// runs again within the frame.
	const float Width = static_cast<float>(Geometry.LocalSize.X);
	if (bAutoWrapText && std::fabs(Width - ArrangedWrapWidth) > 0.01f)
	{
		ArrangedWrapWidth = Width;
		Context.bNeedsAnotherPass = true;
	}
}

void UTextBlock::OnPaint(FSlatePaintContext& Context, const FGeometry& Geometry) const
{
	if (!LayoutCache || Layout.Quads.Num() == 0)
	{
		return;
	}
	FLinearColor Color = ColorAndOpacity.GetSpecifiedColor();
	Color.A *= Context.Opacity;
	if (Color.A <= 0.f)
	{
		return;
	}
	// Lines are justified inside the text's own box; the box is justified inside the widget.
	const double Room = Geometry.GetAbsoluteSize().X - Layout.Size.X;
	double OffsetX = 0.0;
	if (Justification == ETextJustify::Center)
	{
		OffsetX = Room * 0.5;
	}
	else if (Justification == ETextJustify::Right)
	{
		OffsetX = Room;
	}
	FCanvasDrawCommand Command;
	Command.Type = ECanvasCommandType::Text;
	Command.Position = Geometry.AbsolutePosition + FVector2D(OffsetX, 0.0);
	Command.Size = Layout.Size;
	Command.Color = Color;
	Command.Text = Text.ToString();
	Command.Glyphs = Layout.Quads;
	Command.FontCache = LayoutCache;
	AddPaintCommand(Context, std::move(Command));
}

#pragma once

#include "Components/Widget.h"
#include "Fonts/SlateFontInfo.h"
#include "Internationalization/Text.h"
#include "Styling/SlateColor.h"
#include "Text/TextLayout.h"

class FFontCache;

// Text laid out in lines: justification and wrapping.
class UTextLayoutWidget : public UWidget
{
	DECLARE_CLASS(UTextLayoutWidget, UWidget)

public:
	void SetJustification(ETextJustify InJustification) { Justification = InJustification; }
	ETextJustify GetJustification() const { return Justification; }

	ETextJustify Justification = ETextJustify::Left;
};

// A run of text in one font and colour. "\n" breaks lines; with auto wrap the text also wraps at
// spaces to the width it is arranged in (the layout settles within the frame).
class UTextBlock : public UTextLayoutWidget
{
	DECLARE_CLASS(UTextBlock, UTextLayoutWidget)

public:
	void SetText(FText InText);
	FText GetText() const { return Text; }
	FSlateFontInfo GetFont() const { return Font; }
	void SetFont(FSlateFontInfo InFontInfo);
	void SetColorAndOpacity(FSlateColor InColorAndOpacity) { ColorAndOpacity = InColorAndOpacity; }
	FSlateColor GetColorAndOpacity() const { return ColorAndOpacity; }
	void SetAutoWrapText(bool bInAutoTextWrap);
	bool GetAutoWrapText() const { return bAutoWrapText; }

	// The laid-out text at the last layout's scale: glyphs relative to the text's top-left, in pixels.
	const FTextLayoutResult& GetCachedTextLayout() const { return Layout; }

protected:
	FVector2D ComputeDesiredSize(float LayoutScale) const override;
	void ArrangeChildren(const FGeometry& Geometry, FSlateArrangeContext& Context) override;
	void OnPaint(FSlatePaintContext& Context, const FGeometry& Geometry) const override;

private:
	// Lays the text out again when anything it depends on changed.
	void UpdateLayout(float LayoutScale, float WrapWidth) const;

	FText Text;
	FSlateFontInfo Font;
	FSlateColor ColorAndOpacity = FSlateColor(FLinearColor::White);
	bool bAutoWrapText = false;

	// The width (Slate units) wrapping text was last arranged at; 0 = not yet.
	float ArrangedWrapWidth = 0.f;

	// The cached layout and what it was made from.
	mutable FTextLayoutResult Layout;
	mutable FFontCache* LayoutCache = nullptr;
	mutable bool bLayoutValid = false;
	mutable float LayoutScaleUsed = 0.f;
	mutable float WrapWidthUsed = 0.f;
	mutable ETextJustify JustifyUsed = ETextJustify::Left;
};

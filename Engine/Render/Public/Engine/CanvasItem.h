#pragma once

#include "Engine/CanvasTypes.h"

class UFont;

// Something drawn on a canvas with UCanvas::DrawItem. Items are opaque unless BlendMode says
// otherwise.
class FCanvasItem
{
public:
	explicit FCanvasItem(const FVector2D& InPosition, const FLinearColor& InColor = FLinearColor::White)
		: Position(InPosition)
		, Color(InColor)
	{
	}
	virtual ~FCanvasItem() = default;

	// Records the item on Canvas at its Position.
	virtual void Draw(FCanvas* Canvas) = 0;
	void Draw(FCanvas* Canvas, const FVector2D& InPosition)
	{
		Position = InPosition;
		Draw(Canvas);
	}

	void SetColor(const FLinearColor& InColor) { Color = InColor; }

	FVector2D Position;
	FLinearColor Color;
	ESimpleElementBlendMode BlendMode = SE_BLEND_Opaque;
};

// A solid rectangle (the white texture tinted by the colour).
class FCanvasTileItem : public FCanvasItem
{
public:
	FCanvasTileItem(const FVector2D& InPosition, const FVector2D& InSize, const FLinearColor& InColor)
		: FCanvasItem(InPosition, InColor)
		, Size(InSize)
	{
	}

	void Draw(FCanvas* Canvas) override;
	using FCanvasItem::Draw;

	FVector2D Size;
};

// A filled regular polygon: corner k at Position + Radius * (cos a, sin a), a = k * 2pi / NumSides.
class FCanvasNGonItem : public FCanvasItem
{
public:
	FCanvasNGonItem(const FVector2D& InPosition, const FVector2D& InRadius, int32 InNumSides, const FLinearColor& InColor)
		: FCanvasItem(InPosition, InColor)
		, Radius(InRadius)
		, NumSides(InNumSides)
	{
	}

	void Draw(FCanvas* Canvas) override;
	using FCanvasItem::Draw;

	FVector2D Radius;
	int32 NumSides;
};

// A line of a thickness in pixels (a quad centred on the segment, no caps).
class FCanvasLineItem : public FCanvasItem
{
public:
	FCanvasLineItem(const FVector2D& InStart, const FVector2D& InEnd)
		: FCanvasItem(InStart)
		, EndPos(InEnd)
	{
	}

	void Draw(FCanvas* Canvas) override;
	using FCanvasItem::Draw;

	FVector2D EndPos;
	float LineThickness = 0.f;
};

// A line of text with its box's top-left at Position; glyphs at the font's size times Scale.X.
class FCanvasTextItem : public FCanvasItem
{
public:
	FCanvasTextItem(const FVector2D& InPosition, const FText& InText, const UFont* InFont, const FLinearColor& InColor)
		: FCanvasItem(InPosition, InColor)
		, Text(InText)
		, Font(InFont)
	{
		BlendMode = SE_BLEND_Translucent;
	}

	void Draw(FCanvas* Canvas) override;
	using FCanvasItem::Draw;

	FText Text;
	const UFont* Font;
	FVector2D Scale = FVector2D(1.0, 1.0);
	// The box of the last drawn text.
	FVector2D DrawnSize = FVector2D(0.0, 0.0);
};

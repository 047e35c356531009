// AHUD's canvas drawing lives here, beside the canvas and the fonts it needs.
#include "GameFramework/HUD.h"

#include "Canvas/CanvasText.h"
#include "Engine/Canvas.h"
#include "Engine/Font.h"

void AHUD::DrawRect(FLinearColor RectColor, float ScreenX, float ScreenY, float ScreenW, float ScreenH)
{
	// Without a Canvas the call draws nothing.
	if (!Canvas)
	{
		return;
	}
	// The second vector is a width and height, not the opposite corner; DrawLine below takes two
	// end points instead.
	FCanvasTileItem Tile(FVector2D(ScreenX, ScreenY), FVector2D(ScreenW, ScreenH), RectColor);
	Tile.BlendMode = SE_BLEND_Translucent;
	Canvas->DrawItem(Tile);
}

void AHUD::DrawLine(float StartScreenX, float StartScreenY, float EndScreenX, float EndScreenY, FLinearColor LineColor, float LineThickness)
{
	if (!Canvas)
	{
		return;
	}
	FCanvasLineItem Line(FVector2D(StartScreenX, StartScreenY), FVector2D(EndScreenX, EndScreenY));
	Line.SetColor(LineColor);
	Line.LineThickness = LineThickness;
	Line.BlendMode = SE_BLEND_Translucent;
	Canvas->DrawItem(Line);
}

void AHUD::DrawText(const FString& Text, FLinearColor TextColor, float ScreenX, float ScreenY, UFont* Font, float Scale, bool bScalePosition)
{
	if (!Canvas || Text.IsEmpty())
	{
		return;
	}
	// With Scale 2 a position of (10, 20) moves to (20, 40). Otherwise only the glyphs grow and
	// the text keeps the given position.
	if (bScalePosition)
	{
		ScreenX *= Scale;
		ScreenY *= Scale;
	}
	FCanvasTextItem Item(FVector2D(ScreenX, ScreenY), FText::FromString(Text), Font ? Font : GetEngineFont(EEngineFont::Medium), TextColor);
	Item.Scale = FVector2D(Scale, Scale);
	Item.BlendMode = SE_BLEND_Translucent;
	Canvas->DrawItem(Item);
}

void AHUD::GetTextSize(const FString& Text, float& OutWidth, float& OutHeight, UFont* Font, float Scale) const
{
	// Takes the same fallback font as DrawText, so a null Font measures what a null Font draws.
	// Needs no Canvas. Text is measured with one scale both ways, so no stretch is applied.
	const FVector2D Size = LayoutCanvasText(Font ? Font : GetEngineFont(EEngineFont::Medium), Text, Scale, Scale).Size;
	OutWidth = static_cast<float>(Size.X);
	OutHeight = static_cast<float>(Size.Y);
}

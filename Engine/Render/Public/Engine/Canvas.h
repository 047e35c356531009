#pragma once

#include "Engine/CanvasItem.h"
#include "Engine/CanvasTypes.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UFont;

// The 2D drawing surface the HUD draws on: canvas pixels, origin top-left, +Y down, not scaled
// for DPI. ClipX and ClipY are the view size.
class UCanvas : public UObject
{
	DECLARE_CLASS(UCanvas, UObject)

public:
	// Points the canvas at a draw list of a view of the given size and resets the list.
	void Init(int32 InSizeX, int32 InSizeY, FCanvas* InCanvas);

	void DrawItem(FCanvasItem& Item);
	void DrawItem(FCanvasItem& Item, const FVector2D& InPosition);
	void DrawItem(FCanvasItem& Item, float X, float Y) { DrawItem(Item, FVector2D(X, Y)); }

	// Draws Text in DrawColor with its top-left at (X, Y); returns the height drawn.
	float DrawText(const UFont* InFont, const FString& Text, float X, float Y, float XScale = 1.f, float YScale = 1.f);
	// The box DrawText fills for Text at that scale.
	void TextSize(const UFont* InFont, const FString& Text, float& XL, float& YL, float ScaleX = 1.f, float ScaleY = 1.f) const;
	void StrLen(const UFont* InFont, const FString& Text, float& XL, float& YL) const { TextSize(InFont, Text, XL, YL); }

	void SetDrawColor(const FLinearColor& InColor) { DrawColor = InColor; }

	float ClipX = 0.f;
	float ClipY = 0.f;
	float OrgX = 0.f;
	float OrgY = 0.f;
	int32 SizeX = 0;
	int32 SizeY = 0;
	FLinearColor DrawColor = FLinearColor::White;
	// The draw list; null outside a frame.
	FCanvas* Canvas = nullptr;
};

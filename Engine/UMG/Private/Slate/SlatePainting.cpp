/*
 * Turns brushes into canvas draw commands. PaintBrush snaps the box to pixels, works tint and
 * opacity into the colour and picks the command: a rounded box first, then a texture, then a plain
 * tile. AddPaintCommand puts the blend mode and the context's clip on each command, so callers
 * need not set them.
 */
#include "Slate/SlatePainting.h"

#include "Engine/Texture2D.h"
#include "UObject/Class.h"

#include <cmath>

FLinearColor MultiplyColors(const FLinearColor& A, const FLinearColor& B)
{
	return FLinearColor(A.R * B.R, A.G * B.G, A.B * B.B, A.A * B.A);
}

void AddPaintCommand(FSlatePaintContext& Context, FCanvasDrawCommand&& Command)
{
	if (!Context.Canvas)
	{
		return;
	}
	Command.BlendMode = SE_BLEND_Translucent;
	Command.bClip = Context.bClip;
	Command.ClipMin = Context.ClipMin;
	Command.ClipMax = Context.ClipMax;
	Context.Canvas->AddCommand(std::move(Command));
}

void PaintBrush(FSlatePaintContext& Context, const FGeometry& Geometry, const FSlateBrush& Brush, const FLinearColor& Tint,
	bool bSolidWithoutResource)
{
	if (Brush.DrawAs == ESlateBrushDrawType::NoDrawType)
	{
		return;
	}
	// Boxes land on whole pixels so their edges stay crisp.
	const FVector2D Min(std::round(Geometry.AbsolutePosition.X), std::round(Geometry.AbsolutePosition.Y));
	// The far edge is rounded, not the size. A box from 10.4 to 30.7 covers 10 to 31, and a
	// neighbour that starts at 30.7 starts at 31 as well, without a gap or an overlap.
	const FVector2D End = Geometry.AbsolutePosition + Geometry.GetAbsoluteSize();
	const FVector2D Size(std::round(End.X) - Min.X, std::round(End.Y) - Min.Y);
	if (Size.X <= 0.0 || Size.Y <= 0.0)
	{
		return;
	}
	FLinearColor Fill = MultiplyColors(Brush.TintColor.GetSpecifiedColor(), Tint);
	Fill.A *= Context.Opacity;

	FCanvasDrawCommand Command;
	Command.Position = Min;
	Command.Size = Size;
	Command.Color = Fill;
	if (Brush.DrawAs == ESlateBrushDrawType::RoundedBox)
	{
		const FSlateBrushOutlineSettings& Outline = Brush.OutlineSettings;
		FLinearColor OutlineColor = MultiplyColors(Outline.Color.GetSpecifiedColor(), Tint);
		OutlineColor.A *= Context.Opacity;
		const float Scale = Geometry.Scale;
		// The half-height radius comes from the box in pixels and needs no scale: 200 by 40 gives
		// 20. CornerRadii is in layout units, and its X serves for the whole box.
		const float Radius = Outline.RoundingType == ESlateBrushRoundingType::HalfHeightRadius
			? static_cast<float>(FMath::Min(Size.X, Size.Y)) * 0.5f
			: SanitizeSlateLength(static_cast<float>(Outline.CornerRadii.X)) * Scale;
		Command.Type = ECanvasCommandType::RoundedBox;
		Command.CornerRadius = Radius;
		Command.OutlineColor = OutlineColor;
		Command.Thickness = SanitizeSlateLength(Outline.Width) * Scale;
		// An outline can show around a transparent fill, so the box is skipped only when both are
		// invisible.
		if (Fill.A <= 0.f && (Command.Thickness <= 0.f || OutlineColor.A <= 0.f))
		{
			return;
		}
		AddPaintCommand(Context, std::move(Command));
		return;
	}
	if (const UTexture2D* Texture = Cast<UTexture2D>(Brush.GetResourceObject()))
	{
		// A texture without a size draws nothing; it does not fall through to the solid tile.
		if (Texture->GetSizeX() <= 0 || Texture->GetSizeY() <= 0 || Fill.A <= 0.f)
		{
			return;
		}
		Command.Type = ECanvasCommandType::Image;
		Command.Texture = Texture;
		AddPaintCommand(Context, std::move(Command));
		return;
	}
	if (!bSolidWithoutResource || Fill.A <= 0.f)
	{
		return;
	}
	Command.Type = ECanvasCommandType::Tile;
	AddPaintCommand(Context, std::move(Command));
}

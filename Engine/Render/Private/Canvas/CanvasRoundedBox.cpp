#include "Canvas/CanvasGeometryBuilder.h"

#include <cmath>

// A rounded box is one quad: the box grown by a pixel on each side, so the pixels of the fringe
// that fades across its edge are all inside. Each corner carries the box's shape in pixels around
// its centre; the renderer's rounded-box program turns that into coverage per pixel.

namespace
{
	// Negative, NaN and infinite lengths count as 0.
	double Length(double Value)
	{
		return std::isfinite(Value) && Value > 0.0 ? Value : 0.0;
	}

	// Pixels the quad reaches past the edge: coverage ends half a pixel out, the rest is margin.
	constexpr double FringePixels = 1.0;
}

void BuildCanvasRoundedBox(FCanvasGeometryBuilder& Builder, const FCanvasDrawCommand& Command, const FCanvasBatch& State)
{
	const FMatrix& M = Command.Transform;
	// Pixels per unit of the command's coordinates (the mean of the axis scales).
	const double PixelsPerUnit = std::sqrt(std::fabs(M.M[0][0] * M.M[1][1] - M.M[0][1] * M.M[1][0]));
	const double SizeX = Length(Command.Size.X);
	const double SizeY = Length(Command.Size.Y);
	if (!(PixelsPerUnit > 0.0) || !std::isfinite(PixelsPerUnit) || SizeX <= 0.0 || SizeY <= 0.0 || !std::isfinite(Command.Position.X) ||
		!std::isfinite(Command.Position.Y))
	{
		return;
	}
	const double HalfX = 0.5 * SizeX * PixelsPerUnit;
	const double HalfY = 0.5 * SizeY * PixelsPerUnit;
	const double Half = FMath::Min(HalfX, HalfY);
	const double Radius = FMath::Min(Length(Command.CornerRadius) * PixelsPerUnit, Half);
	// A ring as wide as the box covers all of it.
	const double Width = FMath::Min(Length(Command.Thickness) * PixelsPerUnit, Half);

	FLinearColor Fill = CanvasColorToTarget(Command.Color);
	FLinearColor Outline = CanvasColorToTarget(Command.OutlineColor);
	const bool bFill = Fill.A > 0.f;
	const bool bRing = Outline.A > 0.f && Width > 0.0;
	if (!bFill && !bRing)
	{
		return;
	}
	const FLinearColor None(0.f, 0.f, 0.f, 0.f);
	Fill = bFill ? Fill : None;
	Outline = bRing ? Outline : None;

	const FVector2D Centre = Command.Position + FVector2D(SizeX, SizeY) * 0.5;
	const double UnitsPerPixel = 1.0 / PixelsPerUnit;
	const double ReachX = HalfX + FringePixels;
	const double ReachY = HalfY + FringePixels;
	// Top-left, top-right, bottom-right, bottom-left (+Y down).
	const FVector2D Signs[4] = {FVector2D(-1.0, -1.0), FVector2D(1.0, -1.0), FVector2D(1.0, 1.0), FVector2D(-1.0, 1.0)};
	FCanvasRoundedBoxVertex Corners[4];
	for (int32 Index = 0; Index < 4; ++Index)
	{
		const FVector2D Local(Signs[Index].X * ReachX, Signs[Index].Y * ReachY);
		const FVector2D Unit = Centre + Local * UnitsPerPixel;
		const FVector4 View = M.TransformPosition(FVector(Unit.X, Unit.Y, 0.0));
		FCanvasRoundedBoxVertex& Corner = Corners[Index];
		Corner.X = static_cast<float>(View.X);
		Corner.Y = static_cast<float>(View.Y);
		Corner.LocalX = static_cast<float>(Local.X);
		Corner.LocalY = static_cast<float>(Local.Y);
		Corner.HalfX = static_cast<float>(HalfX);
		Corner.HalfY = static_cast<float>(HalfY);
		Corner.Radius = static_cast<float>(Radius);
		Corner.OutlineWidth = bRing ? static_cast<float>(Width) : 0.f;
		Corner.FillR = Fill.R;
		Corner.FillG = Fill.G;
		Corner.FillB = Fill.B;
		Corner.FillA = Fill.A;
		Corner.OutlineR = Outline.R;
		Corner.OutlineG = Outline.G;
		Corner.OutlineB = Outline.B;
		Corner.OutlineA = Outline.A;
		// Too far out for float pixels: nothing sensible to draw.
		if (!std::isfinite(Corner.X) || !std::isfinite(Corner.Y) || !std::isfinite(Corner.LocalX) || !std::isfinite(Corner.LocalY))
		{
			return;
		}
	}

	FCanvasBatch Batch = State;
	Batch.Type = ECanvasBatchType::RoundedBoxes;
	Batch.FontCache = nullptr;
	Batch.Texture = nullptr;
	Builder.Begin(Batch);
	Builder.RoundedBox(Corners);
}

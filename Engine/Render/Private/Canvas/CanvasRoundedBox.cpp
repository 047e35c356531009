#include "Canvas/CanvasGeometryBuilder.h"

#include <cmath>

// A rounded box is built in pixels around its centre as closed outlines at given insets from its
// edge (negative: outside), each with an alpha; strips join neighbouring outlines and a fan fills
// the innermost. Every outline has the same vertex count and the same angle at each vertex, so
// the strips between them are bands of constant width. Coverage falls from full to none across
// one pixel centred on each edge, as the box filter of the edge would.

namespace
{
	// Negative, NaN and infinite lengths count as 0.
	double Length(double Value)
	{
		return std::isfinite(Value) && Value > 0.0 ? Value : 0.0;
	}

	// Segments per quarter circle so that the chord strays at most a tenth of a pixel from the arc.
	int32 ArcSegments(double RadiusPixels)
	{
		constexpr double MaxError = 0.1;
		if (RadiusPixels <= MaxError)
		{
			return 1;
		}
		const double Step = 2.0 * std::acos(1.0 - MaxError / RadiusPixels);
		return FMath::Clamp(static_cast<int32>(std::ceil(0.5 * UE_DOUBLE_PI / Step)), 1, 64);
	}

	struct FOutline
	{
		double Inset = 0.0;
		float Alpha = 0.f;
	};

	class FRoundedBoxMesh
	{
	public:
		FRoundedBoxMesh(FCanvasGeometryBuilder& InBuilder, const FMatrix& InTransform, const FVector2D& InCentre, double InUnitsPerPixel,
			double InHalfX, double InHalfY, double InRadius)
			: Builder(InBuilder), Transform(InTransform), Centre(InCentre), UnitsPerPixel(InUnitsPerPixel), HalfX(InHalfX), HalfY(InHalfY),
			  Radius(InRadius)
		{
			const int32 Segments = ArcSegments(Radius + 0.5);
			Directions.Reserve(4 * (Segments + 1));
			for (int32 Corner = 0; Corner < 4; ++Corner)
			{
				for (int32 Step = 0; Step <= Segments; ++Step)
				{
					// Clockwise on screen (+Y down) from the top of the top-right corner.
					const double Angle = (Corner - 1 + static_cast<double>(Step) / Segments) * 0.5 * UE_DOUBLE_PI;
					Directions.Add(FVector2D(std::cos(Angle), std::sin(Angle)));
					Signs.Add(FVector2D(Corner == 0 || Corner == 1 ? 1.0 : -1.0, Corner == 1 || Corner == 2 ? 1.0 : -1.0));
				}
			}
		}

		// A band from outline Outer to the one further in.
		void Strip(const FOutline& Outer, const FOutline& Inner, const FLinearColor& Color)
		{
			Points(Outer, OuterPoints);
			Points(Inner, InnerPoints);
			const FLinearColor OuterColor = WithAlpha(Color, Outer.Alpha);
			const FLinearColor InnerColor = WithAlpha(Color, Inner.Alpha);
			const int32 Count = OuterPoints.Num();
			for (int32 Index = 0; Index < Count; ++Index)
			{
				const int32 Next = (Index + 1) % Count;
				Builder.Vertex(OuterPoints[Index], 0.f, 0.f, OuterColor);
				Builder.Vertex(OuterPoints[Next], 0.f, 0.f, OuterColor);
				Builder.Vertex(InnerPoints[Next], 0.f, 0.f, InnerColor);
				Builder.Vertex(OuterPoints[Index], 0.f, 0.f, OuterColor);
				Builder.Vertex(InnerPoints[Next], 0.f, 0.f, InnerColor);
				Builder.Vertex(InnerPoints[Index], 0.f, 0.f, InnerColor);
			}
		}

		// Everything inside the outline, in its alpha (the box is convex: a fan from the centre).
		void Fill(const FOutline& Outline, const FLinearColor& Color)
		{
			Points(Outline, OuterPoints);
			const FLinearColor Solid = WithAlpha(Color, Outline.Alpha);
			const FVector2D Middle = ToView(FVector2D(0.0, 0.0));
			const int32 Count = OuterPoints.Num();
			for (int32 Index = 0; Index < Count; ++Index)
			{
				Builder.Triangle(Middle, OuterPoints[Index], OuterPoints[(Index + 1) % Count], Solid);
			}
		}

	private:
		static FLinearColor WithAlpha(const FLinearColor& Color, float Alpha)
		{
			return FLinearColor(Color.R, Color.G, Color.B, Color.A * Alpha);
		}

		FVector2D ToView(const FVector2D& Pixels) const
		{
			const FVector2D Local = Centre + Pixels * UnitsPerPixel;
			const FVector4 Out = Transform.TransformPosition(FVector(Local.X, Local.Y, 0.0));
			return FVector2D(Out.X, Out.Y);
		}

		// The outline Inset pixels inside the edge: the box shrunk by Inset, its corners of radius
		// Radius - Inset (sharp once that reaches 0; a sharp box keeps sharp, mitred outlines).
		void Points(const FOutline& Outline, TArray<FVector2D>& Out) const
		{
			const double X = FMath::Max(HalfX - Outline.Inset, 0.0);
			const double Y = FMath::Max(HalfY - Outline.Inset, 0.0);
			const double R = Radius > 0.0 ? FMath::Clamp(Radius - Outline.Inset, 0.0, FMath::Min(X, Y)) : 0.0;
			Out.Reset();
			for (int32 Index = 0; Index < Directions.Num(); ++Index)
			{
				const FVector2D Corner(Signs[Index].X * (X - R), Signs[Index].Y * (Y - R));
				Out.Add(ToView(Corner + Directions[Index] * R));
			}
		}

		FCanvasGeometryBuilder& Builder;
		const FMatrix& Transform;
		FVector2D Centre;
		double UnitsPerPixel;
		double HalfX;
		double HalfY;
		double Radius;
		TArray<FVector2D> Directions;
		TArray<FVector2D> Signs;
		TArray<FVector2D> OuterPoints;
		TArray<FVector2D> InnerPoints;
	};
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
	const double Thickness = Length(Command.Thickness) * PixelsPerUnit;

	const FLinearColor Fill = CanvasColorToTarget(Command.Color);
	const FLinearColor Outline = CanvasColorToTarget(Command.OutlineColor);
	const bool bFill = Fill.A > 0.f;
	const bool bRing = Outline.A > 0.f && Thickness > 0.0;
	if (!bFill && !bRing)
	{
		return;
	}

	FCanvasBatch Batch = State;
	Batch.FontCache = nullptr;
	Batch.Texture = nullptr;
	Builder.Begin(Batch);
	const FVector2D Centre = Command.Position + FVector2D(SizeX, SizeY) * 0.5;
	FRoundedBoxMesh Mesh(Builder, M, Centre, 1.0 / PixelsPerUnit, HalfX, HalfY, Radius);

	// The whole box: full inside, fading out over the pixel across the edge. A box thinner than a
	// pixel peaks at its width.
	const float Peak = static_cast<float>(FMath::Min(2.0 * Half, 1.0));
	const FOutline Outside{-0.5, 0.f};
	const FOutline Solid{Peak - 0.5, Peak};
	// A ring as wide as the box covers all of it.
	const bool bRingCoversBox = bRing && Thickness >= Half;
	// Under an opaque blended ring the fill only needs to reach the ring's solid band: no fill leaks
	// into the ring's outer fringe.
	const bool bOpaqueRing = bRing && Outline.A >= 1.f && Thickness >= 1.0 && State.BlendMode == SE_BLEND_Translucent;

	if (bFill && !(bOpaqueRing && bRingCoversBox))
	{
		if (bOpaqueRing)
		{
			Mesh.Fill(FOutline{Thickness - 0.5, 1.f}, Fill);
		}
		else
		{
			Mesh.Strip(Outside, Solid, Fill);
			Mesh.Fill(Solid, Fill);
		}
	}
	if (!bRing)
	{
		return;
	}
	if (bRingCoversBox)
	{
		Mesh.Strip(Outside, Solid, Outline);
		Mesh.Fill(Solid, Outline);
		return;
	}
	// The band [0, Thickness] inside the edge: its coverage rises across the outer edge, holds, and
	// falls across the inner one. A ring thinner than a pixel never reaches full and peaks at its width.
	const float RingPeak = static_cast<float>(FMath::Min(Thickness, 1.0));
	const FOutline Rise{RingPeak - 0.5, RingPeak};
	const FOutline Hold{FMath::Min(Thickness + 0.5 - RingPeak, Half), RingPeak};
	// A hole narrower than a pixel never clears fully.
	const double Hole = Half - Thickness;
	const FOutline Inner = Thickness + 0.5 <= Half ? FOutline{Thickness + 0.5, 0.f} : FOutline{Half, RingPeak * static_cast<float>(1.0 - 2.0 * Hole)};
	Mesh.Strip(Outside, Rise, Outline);
	Mesh.Strip(Rise, Hold, Outline);
	Mesh.Strip(Hold, Inner, Outline);
}

/*
 * Records 2D drawing as commands and later turns them into triangles. An item's Draw fills an
 * FCanvasDrawCommand, AddCommand stamps the current transform on it, and BuildGeometry walks the
 * commands in order, works out clip and colour, and writes vertices through FCanvasGeometryBuilder
 * into batches of equal state. Transforms therefore have to be pushed before the draw they should
 * affect. FCanvas::Reset must come before pushes and draws, because it puts the base transform on
 * the stack; UCanvas::Init calls it and then serves as the front for items and text.
 */
#include "Engine/Canvas.h"

#include "Canvas/CanvasGeometryBuilder.h"
#include "Canvas/CanvasText.h"
#include "Engine/Font.h"
#include "Engine/Texture2D.h"
#include "Text/FontCache.h"
#include "UObject/PropertyJson.h"

#include <cmath>

IMPLEMENT_CLASS(UCanvas)
{
	Class.Property(TEXT("ClipX"), &UCanvas::ClipX);
	Class.Property(TEXT("ClipY"), &UCanvas::ClipY);
}

namespace
{
	// Linear to sRGB, with the straight segment near black and the power curve above it. Input is
	// clamped first, so brighter-than-white values become 1; 0.02 gives about 0.152, or byte 39.
	float EncodeSRGB(float Linear)
	{
		const float C = FMath::Clamp(Linear, 0.f, 1.f);
		return C <= 0.0031308f ? C * 12.92f : 1.055f * std::pow(C, 1.f / 2.4f) - 0.055f;
	}

	// Takes the point at z = 0 and drops z and w without dividing, so a perspective matrix would
	// not come out as perspective.
	FVector2D Apply(const FMatrix& M, const FVector2D& P)
	{
		const FVector4 Out = M.TransformPosition(FVector(P.X, P.Y, 0.0));
		return FVector2D(Out.X, Out.Y);
	}

	// The command's clip in whole pixels into State; false when it lets no pixel through.
	bool ClipState(const FCanvasDrawCommand& Command, FCanvasBatch& State)
	{
		State.bClip = Command.bClip;
		// Zero bounds for unclipped commands, so that their states compare equal whatever bounds
		// the commands carry.
		State.ClipMin = FIntPoint(0, 0);
		State.ClipMax = FIntPoint(0, 0);
		if (!Command.bClip)
		{
			return true;
		}
		const double Edges[4] = {Command.ClipMin.X, Command.ClipMin.Y, Command.ClipMax.X, Command.ClipMax.Y};
		int32 Pixels[4] = {0, 0, 0, 0};
		for (int32 Index = 0; Index < 4; ++Index)
		{
			// Casting NaN to an integer is undefined, so such a clip counts as letting nothing
			// through.
			if (std::isnan(Edges[Index]))
			{
				return false;
			}
			// The first pixel whose centre is at or past the edge.
			Pixels[Index] = static_cast<int32>(std::ceil(FMath::Clamp(Edges[Index] - 0.5, -1.0e9, 1.0e9)));
		}
		// Pixel N has its centre at N + 0.5, and the max is exclusive. Edges 10.4 and 20.4 give
		// ceil(9.9) = 10 and ceil(19.9) = 20, so pixels 10 to 19 are drawn. The clamp to 1e9 keeps
		// huge edges inside int32.
		State.ClipMin = FIntPoint(Pixels[0], Pixels[1]);
		State.ClipMax = FIntPoint(Pixels[2], Pixels[3]);
		// An empty or inverted rectangle gives false, and BuildGeometry then skips the command.
		return State.ClipMax.X > State.ClipMin.X && State.ClipMax.Y > State.ClipMin.Y;
	}

	// State is a copy, so setting the texture on it does not reach the caller.
	void BuildImage(FCanvasGeometryBuilder& Builder, const FCanvasDrawCommand& Command, FCanvasBatch State, const FLinearColor& Tint)
	{
		const UTexture2D* Texture = Command.Texture;
		const FVector2D& P = Command.Position;
		const FVector2D& S = Command.Size;
		// A negative size passes and mirrors the image. NaN sizes pass the test against 0 and are
		// caught by isfinite; the negated alpha test also rejects a NaN alpha.
		if (!Texture || Texture->GetSizeX() <= 0 || Texture->GetSizeY() <= 0 || !(S.X != 0.0 && S.Y != 0.0) || !std::isfinite(S.X) ||
			!std::isfinite(S.Y) || !std::isfinite(P.X) || !std::isfinite(P.Y) || !(Tint.A > 0.f))
		{
			return;
		}
		const FMatrix& M = Command.Transform;
		State.Texture = Texture;
		Builder.Begin(State);
		const FVector2D P0 = Apply(M, P);
		const FVector2D P1 = Apply(M, FVector2D(P.X + S.X, P.Y));
		const FVector2D P2 = Apply(M, P + S);
		const FVector2D P3 = Apply(M, FVector2D(P.X, P.Y + S.Y));
		// Two triangles that share the diagonal P0 to P2, with the whole texture stretched over
		// them.
		Builder.Vertex(P0, 0.f, 0.f, Tint);
		Builder.Vertex(P1, 1.f, 0.f, Tint);
		Builder.Vertex(P2, 1.f, 1.f, Tint);
		Builder.Vertex(P0, 0.f, 0.f, Tint);
		Builder.Vertex(P2, 1.f, 1.f, Tint);
		Builder.Vertex(P3, 0.f, 1.f, Tint);
	}

	void BuildText(FCanvasGeometryBuilder& Builder, const FCanvasDrawCommand& Command, FCanvasBatch State, const FLinearColor& Color)
	{
		FFontCache* Cache = Command.FontCache;
		if (!Cache || Command.Glyphs.Num() == 0)
		{
			return;
		}
		// The box's corner lands on a whole pixel so glyph texels map to screen pixels.
		const FVector2D Origin = Apply(Command.Transform, Command.Position);
		// One shift for the whole text, so glyph spacing is kept: an origin at x = 10.3 rounds to
		// 10, and each corner moves by -0.3.
		const FVector2D Snap(std::round(Origin.X) - Origin.X, std::round(Origin.Y) - Origin.Y);
		// The atlas size is read when the geometry is built, not at layout, because the glyphs
		// store texel positions: texel 64 in an atlas 256 wide becomes 0.25.
		const float AtlasW = static_cast<float>(Cache->GetAtlasWidth());
		const float AtlasH = static_cast<float>(Cache->GetAtlasHeight());
		State.FontCache = Cache;
		Builder.Begin(State);
		for (const FTextQuad& Glyph : Command.Glyphs)
		{
			const float U0 = Glyph.AtlasX / AtlasW;
			const float V0 = Glyph.AtlasY / AtlasH;
			const float U1 = (Glyph.AtlasX + Glyph.AtlasW) / AtlasW;
			const float V1 = (Glyph.AtlasY + Glyph.AtlasH) / AtlasH;
			// Glyph corners are relative to the text position and are transformed first; the snap
			// is then added in screen space.
			const FVector2D P0 = Apply(Command.Transform, Command.Position + Glyph.Min) + Snap;
			const FVector2D P1 = Apply(Command.Transform, Command.Position + FVector2D(Glyph.Max.X, Glyph.Min.Y)) + Snap;
			const FVector2D P2 = Apply(Command.Transform, Command.Position + Glyph.Max) + Snap;
			const FVector2D P3 = Apply(Command.Transform, Command.Position + FVector2D(Glyph.Min.X, Glyph.Max.Y)) + Snap;
			Builder.Vertex(P0, U0, V0, Color);
			Builder.Vertex(P1, U1, V0, Color);
			Builder.Vertex(P2, U1, V1, Color);
			Builder.Vertex(P0, U0, V0, Color);
			Builder.Vertex(P2, U1, V1, Color);
			Builder.Vertex(P3, U0, V1, Color);
		}
	}
}

// Alpha is a blend weight, not a colour, so it is clamped but not encoded.
FLinearColor CanvasColorToTarget(const FLinearColor& Linear)
{
	return FLinearColor(EncodeSRGB(Linear.R), EncodeSRGB(Linear.G), EncodeSRGB(Linear.B), FMath::Clamp(Linear.A, 0.f, 1.f));
}

// --- FCanvas -------------------------------------------------------------------------------------

void FCanvas::Reset(FIntPoint InViewSize)
{
	ViewSize = InViewSize;
	Commands.Reset();
	TransformStack.Reset();
	// The base entry. PushAbsoluteTransform reads index 0 and PopTransform keeps it, so the stack
	// has a top from here on.
	TransformStack.Add(FTransformEntry(FMatrix::Identity));
}

// Stores the finished product with the parent, so a pop brings the parent back without having to
// invert anything.
void FCanvas::PushRelativeTransform(const FMatrix& Transform)
{
	TransformStack.Add(FTransformEntry(Transform * GetTopTransform()));
}

// Combines with the base entry alone and ignores what was pushed in between; a pop still returns
// to the transform that was on top before.
void FCanvas::PushAbsoluteTransform(const FMatrix& Transform)
{
	TransformStack.Add(FTransformEntry(Transform * TransformStack[0].GetMatrix()));
}

void FCanvas::PopTransform()
{
	// A pop without a matching push is ignored, which keeps the base entry in place.
	if (TransformStack.Num() > 1)
	{
		TransformStack.Pop();
	}
}

void FCanvas::AddCommand(FCanvasDrawCommand&& Command)
{
	// Replaces whatever transform the caller set. Being a copy, it is not changed by later pushes
	// and pops.
	Command.Transform = GetTopTransform();
	Commands.Add(std::move(Command));
}

// Clears Out first, so the same object can be reused. The commands are left as they are, and a
// second call builds from them again.
void FCanvas::BuildGeometry(FCanvasGeometry& Out) const
{
	Out.Vertices.Reset();
	Out.RoundedBoxVertices.Reset();
	Out.Batches.Reset();
	FCanvasGeometryBuilder Builder(Out);
	for (const FCanvasDrawCommand& Command : Commands)
	{
		FCanvasBatch State;
		State.BlendMode = Command.BlendMode;
		if (!ClipState(Command, State))
		{
			continue;
		}
		const FLinearColor Color = CanvasColorToTarget(Command.Color);
		const FMatrix& M = Command.Transform;
		switch (Command.Type)
		{
		case ECanvasCommandType::Tile:
		{
			// A tile without area is dropped before Begin; negative sizes pass.
			if (!(Command.Size.X != 0.0 && Command.Size.Y != 0.0))
			{
				break;
			}
			const FVector2D& P = Command.Position;
			const FVector2D& S = Command.Size;
			Builder.Begin(State);
			Builder.Quad(Apply(M, P), Apply(M, FVector2D(P.X + S.X, P.Y)), Apply(M, P + S), Apply(M, FVector2D(P.X, P.Y + S.Y)), Color);
			break;
		}
		case ECanvasCommandType::Line:
		{
			const FVector2D Delta = Command.End - Command.Position;
			const double Length = Delta.Size();
			// Written as a negated test so that a NaN length is dropped along with zero, before
			// the division.
			if (!(Length > 0.0))
			{
				break;
			}
			const FVector2D Dir = Delta / Length;
			// Lines thinner than 1 are drawn as 1 wide. This is before the transform, so a scaling
			// matrix scales the thickness too.
			const double Half = FMath::Max(Command.Thickness, 1.f) * 0.5;
			// The direction turned by 90 degrees. A line from (0,0) to (10,0) with thickness 2 has
			// offset (0,1) and becomes the quad (0,-1), (10,-1), (10,1), (0,1).
			const FVector2D Offset(-Dir.Y * Half, Dir.X * Half);
			Builder.Begin(State);
			Builder.Quad(Apply(M, Command.Position - Offset), Apply(M, Command.End - Offset), Apply(M, Command.End + Offset),
				Apply(M, Command.Position + Offset), Color);
			break;
		}
		case ECanvasCommandType::NGon:
		{
			const int32 Sides = Command.NumSides;
			if (Sides < 3)
			{
				break;
			}
			Builder.Begin(State);
			const FVector2D Centre = Apply(M, Command.Position);
			auto Corner = [&Command, &M, Sides](int32 K)
			{
				// The modulo makes corner number Sides the same as corner 0 to the last bit, so
				// the ring closes without a gap. With 6 sides the corners are 60 degrees apart,
				// starting on the positive X axis.
				const double Angle = (K % Sides) * (2.0 * UE_DOUBLE_PI / Sides);
				return Apply(M, FVector2D(Command.Position.X + Command.Radius.X * std::cos(Angle), Command.Position.Y + Command.Radius.Y * std::sin(Angle)));
			};
			FVector2D Previous = Corner(0);
			for (int32 K = 1; K <= Sides; ++K)
			{
				const FVector2D Next = Corner(K);
				// A fan around the centre, one triangle per side.
				Builder.Triangle(Centre, Previous, Next, Color);
				Previous = Next;
			}
			break;
		}
		case ECanvasCommandType::Text:
			BuildText(Builder, Command, State, Color);
			break;
		case ECanvasCommandType::RoundedBox:
			// Rounded boxes and images pass their blend mode through CanvasBlendedMode; the other
			// types use the command's mode unchanged.
			State.BlendMode = CanvasBlendedMode(Command.BlendMode);
			BuildCanvasRoundedBox(Builder, Command, State);
			break;
		case ECanvasCommandType::Image:
			State.BlendMode = CanvasBlendedMode(Command.BlendMode);
			BuildImage(Builder, Command, State, Color);
			break;
		}
	}
	// Drop batches that ended up empty (a later Begin with other state follows them).
	for (int32 Index = Out.Batches.Num() - 1; Index >= 0; --Index)
	{
		// Runs from the end, so a removal does not shift the entries still to be checked.
		if (Out.Batches[Index].NumVertices == 0)
		{
			Out.Batches.RemoveAt(Index);
		}
	}
}

// --- Items ---------------------------------------------------------------------------------------

void FCanvasTileItem::Draw(FCanvas* Canvas)
{
	if (!Canvas)
	{
		return;
	}
	// The values are copied into the command, so the item may go out of scope right after Draw.
	FCanvasDrawCommand Command;
	Command.Type = ECanvasCommandType::Tile;
	Command.BlendMode = BlendMode;
	Command.Color = Color;
	Command.Position = Position;
	Command.Size = Size;
	Canvas->AddCommand(std::move(Command));
}

void FCanvasNGonItem::Draw(FCanvas* Canvas)
{
	if (!Canvas)
	{
		return;
	}
	FCanvasDrawCommand Command;
	Command.Type = ECanvasCommandType::NGon;
	Command.BlendMode = BlendMode;
	Command.Color = Color;
	Command.Position = Position;
	Command.Radius = Radius;
	// Passed on unchecked; BuildGeometry draws nothing for fewer than three sides.
	Command.NumSides = NumSides;
	Canvas->AddCommand(std::move(Command));
}

void FCanvasLineItem::Draw(FCanvas* Canvas)
{
	if (!Canvas)
	{
		return;
	}
	FCanvasDrawCommand Command;
	Command.Type = ECanvasCommandType::Line;
	Command.BlendMode = BlendMode;
	Command.Color = Color;
	Command.Position = Position;
	Command.End = EndPos;
	// The raw thickness; the minimum of 1 is applied in BuildGeometry.
	Command.Thickness = LineThickness;
	Canvas->AddCommand(std::move(Command));
}

void FCanvasTextItem::Draw(FCanvas* Canvas)
{
	// Layout comes before the null check so that DrawnSize is set even without a canvas;
	// UCanvas::DrawText returns its height from there.
	FCanvasTextLayout Layout = LayoutCanvasText(Font, Text.ToString(), static_cast<float>(Scale.X), static_cast<float>(Scale.Y));
	DrawnSize = Layout.Size;
	if (!Canvas)
	{
		return;
	}
	FCanvasDrawCommand Command;
	Command.Type = ECanvasCommandType::Text;
	Command.BlendMode = BlendMode;
	Command.Color = Color;
	Command.Position = Position;
	Command.Size = Layout.Size;
	Command.Text = Text.ToString();
	Command.Font = Font;
	// Carries the X scale alone; the glyph boxes were already laid out with both scales.
	Command.Scale = static_cast<float>(Scale.X);
	Command.Glyphs = std::move(Layout.Glyphs);
	// A plain pointer, so the cache has to stay alive until BuildGeometry has run.
	Command.FontCache = Layout.Cache;
	Canvas->AddCommand(std::move(Command));
}

// --- UCanvas -------------------------------------------------------------------------------------

void UCanvas::Init(int32 InSizeX, int32 InSizeY, FCanvas* InCanvas)
{
	SizeX = InSizeX;
	SizeY = InSizeY;
	ClipX = static_cast<float>(InSizeX);
	ClipY = static_cast<float>(InSizeY);
	OrgX = 0.f;
	OrgY = 0.f;
	DrawColor = FLinearColor::White;
	// May be null. The items in this file then draw nothing, and text can still be measured.
	Canvas = InCanvas;
	if (Canvas)
	{
		// Drops the commands and transforms of earlier drawing, so Init belongs before the first
		// draw.
		Canvas->Reset(FIntPoint(InSizeX, InSizeY));
	}
}

void UCanvas::DrawItem(FCanvasItem& Item)
{
	Item.Draw(Canvas);
}

void UCanvas::DrawItem(FCanvasItem& Item, const FVector2D& InPosition)
{
	Item.Draw(Canvas, InPosition);
}

// Draws in DrawColor, with the medium engine font when none is given, and returns the text height,
// which a caller can add to Y for the next line.
float UCanvas::DrawText(const UFont* InFont, const FString& Text, float X, float Y, float XScale, float YScale)
{
	FCanvasTextItem Item(FVector2D(X, Y), FText::FromString(Text), InFont ? InFont : GetEngineFont(EEngineFont::Medium), DrawColor);
	Item.Scale = FVector2D(XScale, YScale);
	Item.Draw(Canvas);
	return static_cast<float>(Item.DrawnSize.Y);
}

void UCanvas::TextSize(const UFont* InFont, const FString& Text, float& XL, float& YL, float ScaleX, float ScaleY) const
{
	// Uses the same layout call and font fallback as DrawText, so measured and drawn sizes agree.
	// It records no command.
	const FVector2D Size = LayoutCanvasText(InFont ? InFont : GetEngineFont(EEngineFont::Medium), Text, ScaleX, ScaleY).Size;
	XL = static_cast<float>(Size.X);
	YL = static_cast<float>(Size.Y);
}

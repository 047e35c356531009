#pragma once

#include "CoreMinimal.h"
#include "Math/Matrix.h"
#include "Math/Vector2D.h"
#include "Text/TextLayout.h"

class FFontCache;
class UFont;
class UTexture2D;

// How a canvas element is combined with what is already on screen.
enum ESimpleElementBlendMode : uint8
{
	SE_BLEND_Opaque,
	SE_BLEND_Masked,
	SE_BLEND_Translucent,
	SE_BLEND_Additive,
	SE_BLEND_Modulate,
	SE_BLEND_AlphaBlend = SE_BLEND_Translucent
};

enum class ECanvasCommandType : uint8
{
	Tile,	// Position, Size
	Line,	// Position = start, End, Thickness
	NGon,	// Position = centre, Radius, NumSides
	Text,	// Position = top-left of the text box, Size = the box, Text, Font, Scale
	// Position, Size = the rectangle; Color = fill; OutlineColor and Thickness = a ring inside the
	// edge, over the fill; CornerRadius (clamped to half the smaller side). Anti-aliased: coverage
	// falls from full to none across the pixel centred on the edge, and a ring (or box) thinner than
	// a pixel fades by its width. Under an opaque ring of a pixel or more the fill stops inside the
	// ring, clear of its outer edge. Always blended: Opaque and Masked draw as Translucent.
	RoundedBox,
	// Position, Size = the rectangle (UV 0,0 top-left to 1,1 bottom-right); Texture; Color = the
	// tint, encoded like every canvas colour, times the texel (alpha too). Blended with the
	// texture's alpha: Opaque and Masked draw as Translucent.
	Image
};

// One recorded draw call. Positions are in the coordinates the caller gave; Transform is the top
// of the canvas transform stack when the call was made.
struct FCanvasDrawCommand
{
	ECanvasCommandType Type = ECanvasCommandType::Tile;
	ESimpleElementBlendMode BlendMode = SE_BLEND_Opaque;
	FLinearColor Color = FLinearColor::White;
	FVector2D Position = FVector2D(0.0, 0.0);
	FVector2D Size = FVector2D(0.0, 0.0);
	FVector2D End = FVector2D(0.0, 0.0);
	FVector2D Radius = FVector2D(0.0, 0.0);
	int32 NumSides = 0;
	float Thickness = 0.f;
	FString Text;
	const UFont* Font = nullptr;
	float Scale = 1.f;
	// Text: the glyph quads relative to Position, and the cache whose atlas they sample.
	TArray<FTextQuad> Glyphs;
	FFontCache* FontCache = nullptr;
	// RoundedBox: the ring's colour (transparent: no ring) and the corner radius. Negative or NaN
	// sizes, radii and widths count as 0.
	FLinearColor OutlineColor = FLinearColor(0, 0, 0, 0);
	float CornerRadius = 0.f;
	// Image: the texture drawn; null or empty draws nothing. Only the pointer is kept: it must stay
	// alive until the list is drawn.
	const UTexture2D* Texture = nullptr;
	// When bClip is set only the view pixels in [ClipMin, ClipMax) are drawn (not transformed; a
	// pixel counts when its centre is inside). An empty rectangle draws nothing.
	bool bClip = false;
	FVector2D ClipMin = FVector2D(0.0, 0.0);
	FVector2D ClipMax = FVector2D(0.0, 0.0);
	FMatrix Transform = FMatrix::Identity;
};

// One vertex of the built canvas geometry: pixels (origin top-left, +Y down), atlas UV, and the
// colour as it is to be written (RGB already sRGB-encoded, alpha as given).
struct FCanvasVertex
{
	float X = 0.f;
	float Y = 0.f;
	float U = 0.f;
	float V = 0.f;
	float R = 1.f;
	float G = 1.f;
	float B = 1.f;
	float A = 1.f;
};

// One corner of the quad a rounded box is drawn as. The quad is the box grown by a pixel on each
// side for the anti-aliased fringe; the shape is computed per pixel from what the corners carry.
// Lengths are in the box's own pixels (its size times the scale of the command's transform).
struct FCanvasRoundedBoxVertex
{
	// View pixels (origin top-left, +Y down).
	float X = 0.f;
	float Y = 0.f;
	// The corner relative to the box's centre.
	float LocalX = 0.f;
	float LocalY = 0.f;
	float HalfX = 0.f;
	float HalfY = 0.f;
	// The corner radius, clamped to the smaller half size.
	float Radius = 0.f;
	// The ring's width inside the edge, at most the smaller half size; 0 draws no ring.
	float OutlineWidth = 0.f;
	// Fill and ring colours as they are to be written (RGB sRGB-encoded, alpha as given).
	float FillR = 0.f;
	float FillG = 0.f;
	float FillB = 0.f;
	float FillA = 0.f;
	float OutlineR = 0.f;
	float OutlineG = 0.f;
	float OutlineB = 0.f;
	float OutlineA = 0.f;
};

// What the vertices of a batch are.
enum class ECanvasBatchType : uint8
{
	// Triangles of FCanvasGeometry::Vertices.
	Triangles,
	// Rounded boxes of FCanvasGeometry::RoundedBoxVertices: four corners each, top-left, top-right,
	// bottom-right, bottom-left, drawn as the triangles (0, 1, 2) and (0, 2, 3).
	RoundedBoxes
};

// A run of triangles or rounded boxes with one blend mode, one texture and one clip. The texture
// of triangles is the atlas of FontCache (coverage in red), else Texture (RGBA, times the vertex
// colour), else solid white; rounded boxes have none.
struct FCanvasBatch
{
	ECanvasBatchType Type = ECanvasBatchType::Triangles;
	ESimpleElementBlendMode BlendMode = SE_BLEND_Opaque;
	FFontCache* FontCache = nullptr;
	const UTexture2D* Texture = nullptr;
	// The scissor in whole view pixels, [ClipMin, ClipMax), never empty when bClip is set.
	bool bClip = false;
	FIntPoint ClipMin = FIntPoint(0, 0);
	FIntPoint ClipMax = FIntPoint(0, 0);
	// The batch's run in the array its type names.
	int32 FirstVertex = 0;
	int32 NumVertices = 0;
};

struct FCanvasGeometry
{
	TArray<FCanvasVertex> Vertices;
	TArray<FCanvasRoundedBoxVertex> RoundedBoxVertices;
	TArray<FCanvasBatch> Batches;
};

// The draw list of one frame of 2D drawing, with its transform stack. Drawing records commands;
// the renderer turns them into triangles (BuildGeometry) and draws them.
class FCanvas
{
public:
	struct FTransformEntry
	{
		explicit FTransformEntry(const FMatrix& InMatrix) : Matrix(InMatrix) {}
		const FMatrix& GetMatrix() const { return Matrix; }

	private:
		FMatrix Matrix;
	};

	FCanvas() { Reset(FIntPoint(0, 0)); }

	// Empties the draw list; the transform stack becomes one identity entry.
	void Reset(FIntPoint InViewSize);
	FIntPoint GetViewSize() const { return ViewSize; }

	// The base entry first, the current one last; never empty.
	const TArray<FTransformEntry>& GetTransformStack() const { return TransformStack; }
	// Pushes Transform applied before the current top.
	void PushRelativeTransform(const FMatrix& Transform);
	void PushAbsoluteTransform(const FMatrix& Transform);
	// Pops the top; the base entry stays.
	void PopTransform();
	const FMatrix& GetTopTransform() const { return TransformStack.Last().GetMatrix(); }

	void AddCommand(FCanvasDrawCommand&& Command);
	const TArray<FCanvasDrawCommand>& GetCommands() const { return Commands; }

	// The geometry of every command in order; consecutive commands of the same batch type, blend
	// mode, texture and clip share a batch. Lines are quads centred on the segment (no caps, at
	// least 1 pixel thick); n-gons are fans over corner k at angle k * 2pi / NumSides; text sits at
	// Position snapped to whole pixels; images are one quad. Rounded boxes go to batches of their
	// own type, one quad each, whose coverage the renderer computes per pixel. A command clipped to
	// nothing adds nothing.
	void BuildGeometry(FCanvasGeometry& Out) const;

private:
	TArray<FTransformEntry> TransformStack;
	TArray<FCanvasDrawCommand> Commands;
	FIntPoint ViewSize = FIntPoint(0, 0);
};

// A linear colour as it is written to the gamma-encoded target: RGB encoded to sRGB, alpha kept.
FLinearColor CanvasColorToTarget(const FLinearColor& Linear);

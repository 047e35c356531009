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
	// edge, over the fill; CornerRadius (clamped to half the smaller side). Anti-aliased, so always
	// blended: Opaque and Masked draw as Translucent.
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

// A run of triangles with one blend mode, one texture and one clip. The texture is the atlas of
// FontCache (coverage in red), else Texture (RGBA, times the vertex colour), else solid white.
struct FCanvasBatch
{
	ESimpleElementBlendMode BlendMode = SE_BLEND_Opaque;
	FFontCache* FontCache = nullptr;
	const UTexture2D* Texture = nullptr;
	// The scissor in whole view pixels, [ClipMin, ClipMax), never empty when bClip is set.
	bool bClip = false;
	FIntPoint ClipMin = FIntPoint(0, 0);
	FIntPoint ClipMax = FIntPoint(0, 0);
	int32 FirstVertex = 0;
	int32 NumVertices = 0;
};

struct FCanvasGeometry
{
	TArray<FCanvasVertex> Vertices;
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

	// Triangles of every command in order; consecutive commands with the same blend mode, texture
	// and clip share a batch. Lines are quads centred on the segment (no caps, at least 1 pixel
	// thick); n-gons are fans over corner k at angle k * 2pi / NumSides; text sits at Position
	// snapped to whole pixels. Rounded boxes are fans and strips with corner arcs fine enough for
	// their radius in pixels and a one-pixel fringe that fades to transparent across each edge
	// (vertex alpha), centred on the edge. Images are one quad. A command clipped to nothing adds
	// nothing.
	void BuildGeometry(FCanvasGeometry& Out) const;

private:
	TArray<FTransformEntry> TransformStack;
	TArray<FCanvasDrawCommand> Commands;
	FIntPoint ViewSize = FIntPoint(0, 0);
};

// A linear colour as it is written to the gamma-encoded target: RGB encoded to sRGB, alpha kept.
FLinearColor CanvasColorToTarget(const FLinearColor& Linear);

#pragma once

#include "SceneGLObjects.h"

#include "Rendering/SceneMaterialParams.h"
#include "Rendering/SceneView.h"

class UPrimitiveComponent;

// Pixels from Min (inclusive) to Max (exclusive), GL window coordinates (origin bottom-left).
struct FPixelRect
{
	FIntPoint Min = FIntPoint(0, 0);
	FIntPoint Max = FIntPoint(0, 0);

	bool IsEmpty() const { return Min.X >= Max.X || Min.Y >= Max.Y; }
	bool Overlaps(const FPixelRect& Other) const
	{
		return Min.X < Other.Max.X && Other.Min.X < Max.X && Min.Y < Other.Max.Y && Other.Min.Y < Max.Y;
	}
};

// A rectangle in normalised device coordinates (-1 to 1 on both axes), grown point by point.
struct FNdcRect
{
	double MinX = 1.0;
	double MinY = 1.0;
	double MaxX = -1.0;
	double MaxY = -1.0;

	bool IsEmpty() const { return MinX > MaxX || MinY > MaxY; }
	void SetWhole() { MinX = MinY = -1.0; MaxX = MaxY = 1.0; }
	// Grows to hold the eight corners of Box seen through ViewProjection. False, with the whole
	// view taken, when a corner lies behind the eye.
	bool AddBox(const FBox& Box, const FGLMatrix& ViewProjection);
	// The pixels of a target of Size it covers, grown by Border pixels each way, clamped to the target.
	FPixelRect ToPixels(FIntPoint Size, double Border) const;
};

// Corner 0 to 7 of Box: bit 0 picks Max.X, bit 1 Max.Y, bit 2 Max.Z.
FVector GetBoxCorner(const FBox& Box, int32 Corner);

// One component to draw this frame.
struct FPrimitiveDraw
{
	UPrimitiveComponent* Component = nullptr;
	GLuint VertexArray = 0;
	const TArray<FSceneMeshSection>* Sections = nullptr;
	FGLMatrix Model;
	FGLNormalMatrix ModelNormal;
	int32 InstanceCount = 0;
	bool bHasColors = false;
	bool bMirrored = false;
	FBox WorldBounds = FBox(ForceInit);
	bool bCastShadow = false;
	bool bCustomDepth = false;
	bool bMainPass = true;
	// Equal only for the same geometry at the same place (for the shadow map's cache).
	uint64 ShapeKey = 0;
};

// One mesh section of a component with what it is drawn with.
struct FSectionDraw
{
	int32 Primitive = 0;
	int32 FirstIndex = 0;
	int32 NumIndices = 0;
	FSceneMaterialParams Material;
	double SortDepth = 0.0;
	uint64 ShapeKey = 0;
	// The pixels it can cover (set by the redraw region).
	FPixelRect ScreenRect;
};

// The sun's shadow map as the lit passes read it; set by the shadow pass.
struct FSceneShadowInfo
{
	bool bEnabled = false;
	GLuint Texture = 0;
	// World space to shadow-map coordinates (0 to 1, depth in Z).
	FGLMatrix Matrix;
	float Texel = 0.f;
	// World units a lookup point moves along its normal, against acne.
	float NormalOffset = 0.f;
};

// What one frame draws, gathered from the world: the view, every visible primitive, and their
// sections split into the opaque list (by shading model, near to far) and the translucent one
// (far to near). Kept from frame to frame for the capacity of its arrays.
struct FSceneFrame
{
	// Tells frames apart (programs keep the frame whose view they hold).
	uint64 Number = 0;
	FSceneView View;
	FSceneShadowInfo Shadow;
	TArray<FPrimitiveDraw> Primitives;
	TArray<FSectionDraw> Opaque;
	TArray<FSectionDraw> Translucent;
	bool bAnyCustomDepth = false;
	// Where the main passes draw: disjoint rectangles of the scene target, which keeps the last
	// frame's pixels everywhere else. Empty: nothing to draw.
	TArray<FPixelRect> RedrawRects;
	// Where the post passes (bloom, composite) must run again: the redraw rectangles grown by as
	// far as bloom and the outline carry a change, or everything when the post settings changed.
	TArray<FPixelRect> OutputRects;
	bool IsWholeRedraw() const { return IsWhole(RedrawRects); }
	bool IsWholeOutput() const { return IsWhole(OutputRects); }
	bool IsWhole(const TArray<FPixelRect>& Rects) const
	{
		return Rects.Num() == 1 && Rects[0].Min == FIntPoint(0, 0) && Rects[0].Max == View.ViewportSize;
	}

	void Reset(uint64 InNumber, const FSceneView& InView);
};

#pragma once

#include "CoreMinimal.h"
#include "Engine/CanvasTypes.h"

// Appends triangles and rounded boxes to a canvas geometry; a change of batch state opens a new batch.
class FCanvasGeometryBuilder
{
public:
	explicit FCanvasGeometryBuilder(FCanvasGeometry& InOut) : Out(InOut) {}

	// What follows goes to a batch with the state of State (its run is ignored): vertices for a
	// batch of triangles, rounded boxes for a batch of those.
	void Begin(const FCanvasBatch& State)
	{
		if (Out.Batches.Num() == 0 || !SameState(Out.Batches.Last(), State))
		{
			FCanvasBatch Batch = State;
			Batch.FirstVertex = State.Type == ECanvasBatchType::RoundedBoxes ? Out.RoundedBoxVertices.Num() : Out.Vertices.Num();
			Batch.NumVertices = 0;
			Out.Batches.Add(Batch);
		}
	}

	void Vertex(const FVector2D& P, float U, float V, const FLinearColor& Color)
	{
		FCanvasVertex Vertex;
		Vertex.X = static_cast<float>(P.X);
		Vertex.Y = static_cast<float>(P.Y);
		Vertex.U = U;
		Vertex.V = V;
		Vertex.R = Color.R;
		Vertex.G = Color.G;
		Vertex.B = Color.B;
		Vertex.A = Color.A;
		Out.Vertices.Add(Vertex);
		++Out.Batches.Last().NumVertices;
	}

	void Triangle(const FVector2D& A, const FVector2D& B, const FVector2D& C, const FLinearColor& Color)
	{
		Vertex(A, 0.f, 0.f, Color);
		Vertex(B, 0.f, 0.f, Color);
		Vertex(C, 0.f, 0.f, Color);
	}

	// Corners in order around the quad: P0 P1 P2 P3.
	void Quad(const FVector2D& P0, const FVector2D& P1, const FVector2D& P2, const FVector2D& P3, const FLinearColor& Color)
	{
		Triangle(P0, P1, P2, Color);
		Triangle(P0, P2, P3, Color);
	}

	// One rounded box: its four corners, top-left, top-right, bottom-right, bottom-left.
	void RoundedBox(const FCanvasRoundedBoxVertex (&Corners)[4])
	{
		for (const FCanvasRoundedBoxVertex& Corner : Corners)
		{
			Out.RoundedBoxVertices.Add(Corner);
		}
		Out.Batches.Last().NumVertices += 4;
	}

	static bool SameState(const FCanvasBatch& A, const FCanvasBatch& B)
	{
		return A.Type == B.Type && A.BlendMode == B.BlendMode && A.FontCache == B.FontCache && A.Texture == B.Texture && A.bClip == B.bClip &&
			(!A.bClip || (A.ClipMin == B.ClipMin && A.ClipMax == B.ClipMax));
	}

private:
	FCanvasGeometry& Out;
};

// Shapes that need the coverage fringe blend even when asked for Opaque or Masked.
inline ESimpleElementBlendMode CanvasBlendedMode(ESimpleElementBlendMode BlendMode)
{
	return BlendMode == SE_BLEND_Opaque || BlendMode == SE_BLEND_Masked ? SE_BLEND_Translucent : BlendMode;
}

// The quad of a RoundedBox command into a rounded-box batch of State (blend mode and clip already set).
void BuildCanvasRoundedBox(FCanvasGeometryBuilder& Builder, const FCanvasDrawCommand& Command, const FCanvasBatch& State);

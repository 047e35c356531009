/*
 * Triangulates 2D polygons with holes and appends them to a mesh, laid in the plane Z = 0 and then
 * moved by Transform. Every polygon is triangulated into its own piece before the mesh is touched,
 * so an error can still end the call with the mesh unchanged. The same pass gathers one bounding
 * box over all pieces, from which the UVs are derived.
 */
#include "GeometryScript/MeshPrimitiveFunctions.h"

#include "PolygonTriangulation.h"
#include "UDynamicMesh.h"

#include <limits>

UDynamicMesh* UGeometryScriptLibrary_MeshPrimitiveFunctions::AppendPolygonListTriangulation(UDynamicMesh* TargetMesh,
	FGeometryScriptPrimitiveOptions PrimitiveOptions, FTransform Transform, FGeometryScriptGeneralPolygonList PolygonList,
	FGeometryScriptPolygonsTriangulationOptions TriangulationOptions, bool& bTriangulationError, UGeometryScriptDebug* /*Debug*/)
{
	bTriangulationError = false;
	if (TargetMesh == nullptr)
	{
		return TargetMesh;
	}

	// Each polygon alone, so that polygons touching at a point keep separate vertices.
	struct FPiece
	{
		TArray<FVector2D> Points;
		TArray<FIndex3i> Triangles;
	};
	TArray<FPiece> Pieces;
	// The box starts inverted so that the first point sets both bounds.
	FVector2D Min(std::numeric_limits<double>::max());
	FVector2D Max(-std::numeric_limits<double>::max());
	for (const FGeometryScriptGeneralPolygon& Polygon : PolygonList.Polygons)
	{
		if (Polygon.Outer.Num() < 3)
		{
			bTriangulationError = true;
			continue;
		}
		FPiece& Piece = Pieces.Emplace_GetRef();
		TArray<TArray<int32>> Loops;
		auto AddLoop = [&Piece, &Loops](const TArray<FVector2D>& Loop, bool bCounterClockwise) {
			TArray<int32>& Indices = Loops.Emplace_GetRef();
			for (const FVector2D& Point : Loop)
			{
				// Loops hold indices into the piece's single point array, outer loop first, then
				// holes.
				Indices.Add(Piece.Points.Add(Point));
			}
			// Only the indices are reversed, the points stay put: a clockwise outer loop 0,1,2,3
			// becomes 3,2,1,0.
			if ((GeometryScriptPrivate::SignedArea2(Loop) > 0.0) != bCounterClockwise)
			{
				for (int32 Low = 0, High = Indices.Num() - 1; Low < High; ++Low, --High)
				{
					Indices.Swap(Low, High);
				}
			}
		};
		AddLoop(Polygon.Outer, true);
		for (const TArray<FVector2D>& Hole : Polygon.Holes)
		{
			// Holes with fewer than three points are dropped without raising the error flag,
			// unlike outer loops.
			if (Hole.Num() >= 3)
			{
				AddLoop(Hole, false);
			}
		}
		if (!GeometryScriptPrivate::TriangulateLoops(Piece.Points, Loops, Piece.Triangles))
		{
			bTriangulationError = true;
		}
		for (const FVector2D& Point : Piece.Points)
		{
			Min = FVector2D::Min(Min, Point);
			Max = FVector2D::Max(Max, Point);
		}
	}
	if (bTriangulationError && !TriangulationOptions.bStillAppendOnTriangulationError)
	{
		return TargetMesh;
	}

	const FVector2D Extent = Max - Min;
	// One scale for both axes keeps proportions: a 4 by 2 box maps to U 0..1 and V 0..0.5, where
	// ScaleToFill stretches V to 0..1. The lower bound prevents division by zero.
	const double Fit = FMath::Max(FMath::Max(Extent.X, Extent.Y), UE_DOUBLE_SMALL_NUMBER);
	auto MakeUV = [&](const FVector2D& Point) {
		if (PrimitiveOptions.UVMode == EGeometryScriptPrimitiveUVMode::ScaleToFill)
		{
			return FVector2D((Point.X - Min.X) / FMath::Max(Extent.X, UE_DOUBLE_SMALL_NUMBER),
				(Point.Y - Min.Y) / FMath::Max(Extent.Y, UE_DOUBLE_SMALL_NUMBER));
		}
		return (Point - Min) / Fit;
	};

	TargetMesh->EditMesh([&](FDynamicMesh3& Mesh) {
		for (const FPiece& Piece : Pieces)
		{
			// Piece indices start at 0, so they are shifted by the vertices already present: index
			// 2 becomes 12 when First is 10.
			const int32 First = Mesh.VertexCount();
			for (const FVector2D& Point : Piece.Points)
			{
				Mesh.AppendVertex(Transform.TransformPosition(FVector(Point, 0.0)));
			}
			for (const FIndex3i& Triangle : Piece.Triangles)
			{
				// Swapping two corners reverses the winding; the UVs below read the same swapped
				// order and stay with their points.
				const FIndex3i Corners = PrimitiveOptions.bFlipOrientation ? FIndex3i(Triangle.A, Triangle.C, Triangle.B) : Triangle;
				const int32 TriangleID =
					Mesh.AppendTriangle(FIndex3i(First + Corners.A, First + Corners.B, First + Corners.C), PrimitiveOptions.MaterialID);
				if (TriangleID != INDEX_NONE)
				{
					for (int32 Corner = 0; Corner < 3; ++Corner)
					{
						Mesh.SetCornerUV(TriangleID, Corner, MakeUV(Piece.Points[Corners[Corner]]));
					}
				}
			}
		}
	});
	return TargetMesh;
}

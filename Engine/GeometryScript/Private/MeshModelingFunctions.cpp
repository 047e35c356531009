/*
 * Extrudes or bevels the selected triangles of a mesh. Each entry point turns the selection into
 * one byte per triangle inside EditMesh and hands it to a region function. That function reads the
 * old mesh, builds a new one in which the old vertices keep their IDs, and replaces the old mesh
 * in its last step, so an early return leaves it untouched. Region borders come from the directed
 * edge map: an edge is on the border when no selected triangle runs along it the other way.
 */
#include "GeometryScript/MeshModelingFunctions.h"

#include "MeshEditing.h"
#include "PolygonTriangulation.h"
#include "UDynamicMesh.h"

#include <cmath>
#include <limits>
#include <numbers>

using namespace GeometryScriptPrivate;

namespace
{
// Twice the area times the unit normal.
FVector AreaNormal(const FDynamicMesh3& Mesh, int32 TriangleID)
{
	const FIndex3i& Triangle = Mesh.GetTriangle(TriangleID);
	const FVector& A = Mesh.GetVertex(Triangle.A);
	// Left unnormalized, so that in a sum large triangles weigh more and degenerate ones add
	// nothing.
	return (Mesh.GetVertex(Triangle.B) - A) ^ (Mesh.GetVertex(Triangle.C) - A);
}

// Moves the selected triangles by one common offset and joins their border to the old place with
// side walls. Unselected triangles are copied with their old corners.
void ExtrudeRegion(FDynamicMesh3& Mesh, const TArray<uint8>& Selected, const FGeometryScriptMeshLinearExtrudeOptions& Options)
{
	FVector NormalSum = FVector::ZeroVector;
	bool bAny = false;
	for (int32 TriangleID = 0; TriangleID < Mesh.TriangleCount(); ++TriangleID)
	{
		if (Selected[TriangleID])
		{
			NormalSum += AreaNormal(Mesh, TriangleID);
			bAny = true;
		}
	}
	const FVector Direction = Options.DirectionMode == EGeometryScriptLinearExtrudeDirection::AverageFaceNormal
		? NormalSum.GetSafeNormal()
		: Options.Direction.GetSafeNormal();
	// Faces that cancel out, such as all sides of a closed cube, give a zero average direction,
	// and the mesh stays as it is.
	if (!bAny || Direction.IsZero())
	{
		return;
	}
	const FVector Offset = Direction * Options.Distance;

	struct FBorderEdge
	{
		int32 From;
		int32 To;
		int32 Triangle;
	};
	const std::unordered_map<uint64, int32> Edges = BuildDirectedEdgeMap(Mesh);
	TArray<FBorderEdge> Border;
	// Stays true while no border edge touches an unselected triangle, meaning the region is not
	// attached to the rest of the mesh along an edge.
	bool bAllOpen = true;
	for (int32 TriangleID = 0; TriangleID < Mesh.TriangleCount(); ++TriangleID)
	{
		if (!Selected[TriangleID])
		{
			continue;
		}
		const FIndex3i& Triangle = Mesh.GetTriangle(TriangleID);
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const int32 From = Triangle[Corner];
			const int32 To = Triangle[(Corner + 1) % 3];
			// Neighbours with matching winding run along their shared edge in opposite directions,
			// so the neighbour is stored under (To, From).
			const int32 Opposite = FindDirectedEdge(Edges, To, From);
			if (Opposite == INDEX_NONE || !Selected[Opposite])
			{
				Border.Add({From, To, TriangleID});
				bAllOpen &= Opposite == INDEX_NONE;
			}
		}
	}
	// A whole open sheet becomes a closed solid: its old place keeps a reversed copy.
	const bool bSheet = Options.bSolidsToShells && bAllOpen && !Border.IsEmpty();
	// Pushed against its normals, the solid would face inward: turn it round.
	const bool bFlip = bSheet && (Offset | NormalSum) < 0.0;

	// The old vertices come first and keep their IDs, so unselected triangles, the reversed copy
	// and the lower side corners can use IDs of Mesh directly.
	FDynamicMesh3 Out = CopyVertices(Mesh);
	TArray<int32> Moved;
	Moved.Init(INDEX_NONE, Mesh.VertexCount());
	// Makes the moved copy of a vertex on first use and returns the same one afterwards, so
	// selected neighbours stay joined and untouched vertices get no copy.
	auto MovedVertex = [&](int32 VertexID) {
		if (Moved[VertexID] == INDEX_NONE)
		{
			Moved[VertexID] = Out.AppendVertex(Mesh.GetVertex(VertexID) + Offset);
		}
		return Moved[VertexID];
	};
	auto Finish = [&](int32 TriangleID) {
		if (TriangleID != INDEX_NONE && bFlip)
		{
			Out.ReverseTriangle(TriangleID);
		}
	};

	for (int32 TriangleID = 0; TriangleID < Mesh.TriangleCount(); ++TriangleID)
	{
		const FIndex3i& Triangle = Mesh.GetTriangle(TriangleID);
		if (!Selected[TriangleID])
		{
			CopyTriangle(Mesh, TriangleID, Out, Triangle);
			continue;
		}
		Finish(CopyTriangle(Mesh, TriangleID, Out, FIndex3i(MovedVertex(Triangle.A), MovedVertex(Triangle.B), MovedVertex(Triangle.C))));
		if (bSheet)
		{
			const int32 Bottom = Out.AppendTriangle(FIndex3i(Triangle.A, Triangle.C, Triangle.B), Mesh.GetTriangleMaterialID(TriangleID));
			if (Bottom != INDEX_NONE)
			{
				// The copy has corners A, C, B, so its corner 1 takes the UV of old corner 2 and
				// the other way round.
				Out.SetCornerUV(Bottom, 0, Mesh.GetCornerUV(TriangleID, 0));
				Out.SetCornerUV(Bottom, 1, Mesh.GetCornerUV(TriangleID, 2));
				Out.SetCornerUV(Bottom, 2, Mesh.GetCornerUV(TriangleID, 1));
			}
			Finish(Bottom);
		}
	}

	// Sides: the quad from each border edge to its moved copy, with the face's material.
	const double UVPerUnit = static_cast<double>(Options.UVScale) * 0.01;
	// With UVScale 1, an edge of 200 units and an offset of 50 units give a wall of 2 by 0.5 in UV
	// space.
	const double Height = Offset.Size() * UVPerUnit;
	for (const FBorderEdge& Edge : Border)
	{
		const int32 MaterialID = Mesh.GetTriangleMaterialID(Edge.Triangle);
		// Every border edge belongs to a selected triangle copied above, so both moved vertices
		// already exist and are shared with the top.
		const int32 TopFrom = MovedVertex(Edge.From);
		const int32 TopTo = MovedVertex(Edge.To);
		const double Length = (Mesh.GetVertex(Edge.To) - Mesh.GetVertex(Edge.From)).Size() * UVPerUnit;
		// The wall is split along the diagonal from From to TopTo. It runs From to To at the
		// bottom and TopTo to TopFrom at the top, opposite to the faces it meets there, so the
		// winding stays consistent.
		const int32 First = Out.AppendTriangle(FIndex3i(Edge.From, Edge.To, TopTo), MaterialID);
		if (First != INDEX_NONE)
		{
			Out.SetCornerUV(First, 0, FVector2D(0.0, 0.0));
			Out.SetCornerUV(First, 1, FVector2D(Length, 0.0));
			Out.SetCornerUV(First, 2, FVector2D(Length, Height));
		}
		Finish(First);
		const int32 Second = Out.AppendTriangle(FIndex3i(Edge.From, TopTo, TopFrom), MaterialID);
		if (Second != INDEX_NONE)
		{
			Out.SetCornerUV(Second, 0, FVector2D(0.0, 0.0));
			Out.SetCornerUV(Second, 1, FVector2D(Length, Height));
			Out.SetCornerUV(Second, 2, FVector2D(0.0, Height));
		}
		Finish(Second);
	}
	Mesh = std::move(Out);
}

// Edges of the inset that would shrink to nothing within this fraction past the bevel distance
// collapse too: a polygonal arc of the bevel's radius then closes to its centre instead of
// leaving slivers (its end chords only vanish about 5% later).
constexpr double CollapseSlack = 0.1;

// Insets a loop (region on its left) by Distance, edge lines moving inward. Edges that would
// shrink away are dropped one by one, earliest first, their neighbours meeting instead. Gives
// each vertex its inset point and a group: vertices whose edges between them collapsed share
// a group and a point.
void InsetLoop(const TArray<FVector2D>& Points, double Distance, TArray<FVector2D>& OutPoints, TArray<int32>& OutGroups)
{
	const int32 Count = Points.Num();
	TArray<FVector2D> Left;
	TArray<FVector2D> Along;
	TArray<double> LineOffset;
	TArray<uint8> Alive;
	Left.SetNum(Count);
	Along.SetNum(Count);
	LineOffset.SetNum(Count);
	Alive.Init(1, Count);
	int32 AliveCount = 0;
	for (int32 Edge = 0; Edge < Count; ++Edge)
	{
		const FVector2D Delta = Points[(Edge + 1) % Count] - Points[Edge];
		const double Length = Delta.Size();
		// Repeated points give an edge without a direction. It is dead from the start and never
		// enters the ring.
		if (Length <= UE_DOUBLE_SMALL_NUMBER)
		{
			Alive[Edge] = 0;
			continue;
		}
		Along[Edge] = Delta / Length;
		Left[Edge] = FVector2D(-Along[Edge].Y, Along[Edge].X);
		// The edge's line is the set of points whose dot product with Left equals this number;
		// moving the line inward by T just adds T.
		LineOffset[Edge] = Points[Edge] | Left[Edge];
		++AliveCount;
	}

	// Where the lines of edges A and B meet once moved inward by T.
	auto Meet = [&](int32 A, int32 B, double T) {
		const double Det = Left[A] ^ Left[B];
		// Parallel lines have no single crossing, so the start of edge B is moved straight inward
		// instead. This covers neighbours lying on one straight line.
		if (std::fabs(Det) <= 1e-12)
		{
			return Points[B] + Left[B] * T;
		}
		// Solves the two line equations by Cramer's rule. For edges (0,0) to (4,0) and (4,0) to
		// (4,4) with T = 1, the offsets 0 and -4 become 1 and -3, Det is 1 and the lines meet at
		// (3,1).
		const double RA = LineOffset[A] + T;
		const double RB = LineOffset[B] + T;
		return FVector2D((RA * Left[B].Y - RB * Left[A].Y) / Det, (Left[A].X * RB - Left[B].X * RA) / Det);
	};

	// The alive edges as a ring.
	TArray<int32> Prev;
	TArray<int32> Next;
	Prev.Init(INDEX_NONE, Count);
	Next.Init(INDEX_NONE, Count);
	{
		int32 First = INDEX_NONE;
		int32 Last = INDEX_NONE;
		for (int32 Edge = 0; Edge < Count; ++Edge)
		{
			if (!Alive[Edge])
			{
				continue;
			}
			if (Last != INDEX_NONE)
			{
				Next[Last] = Edge;
				Prev[Edge] = Last;
			}
			else
			{
				First = Edge;
			}
			Last = Edge;
		}
		if (First != INDEX_NONE)
		{
			// Closes the ring; a lone alive edge becomes its own neighbour.
			Next[Last] = First;
			Prev[First] = Last;
		}
	}

	// The offset at which an edge's length reaches zero (the length is linear in the offset).
	const double Infinity = std::numeric_limits<double>::infinity();
	auto CollapseTime = [&](int32 Edge) {
		const int32 A = Prev[Edge];
		const int32 B = Next[Edge];
		// The length is measured along the edge's direction, so it turns negative once the end
		// points have passed each other. A side of a square of 4 units at Distance 1 goes from 4
		// to 2: the slope is -2 and it vanishes at offset 2. Edges that grow or keep their length
		// get infinity.
		const double Start = (Meet(Edge, B, 0.0) - Meet(A, Edge, 0.0)) | Along[Edge];
		const double End = (Meet(Edge, B, Distance) - Meet(A, Edge, Distance)) | Along[Edge];
		const double Slope = (End - Start) / Distance;
		return Slope < -1e-12 ? -Start / Slope : Infinity;
	};
	TArray<double> Times;
	Times.Init(Infinity, Count);
	if (AliveCount >= 3)
	{
		for (int32 Edge = 0; Edge < Count; ++Edge)
		{
			if (Alive[Edge])
			{
				Times[Edge] = CollapseTime(Edge);
			}
		}
	}
	// For Distance 1, edges vanishing at up to 1.1 are dropped; the square's side with time 2
	// stays.
	const double Limit = Distance * (1.0 + CollapseSlack);
	while (AliveCount >= 3)
	{
		int32 Best = INDEX_NONE;
		// The strict comparison gives ties to the lowest edge index, so the result does not vary
		// between runs.
		for (int32 Edge = 0; Edge < Count; ++Edge)
		{
			if (Alive[Edge] && (Best == INDEX_NONE || Times[Edge] < Times[Best]))
			{
				Best = Edge;
			}
		}
		if (Times[Best] > Limit)
		{
			break;
		}
		Alive[Best] = 0;
		--AliveCount;
		// Unlinks the edge. Its two neighbours now meet each other, so theirs are the only times
		// that change and need computing again.
		Next[Prev[Best]] = Next[Best];
		Prev[Next[Best]] = Prev[Best];
		if (AliveCount >= 3)
		{
			Times[Prev[Best]] = CollapseTime(Prev[Best]);
			Times[Next[Best]] = CollapseTime(Next[Best]);
		}
	}

	OutPoints.SetNum(Count);
	OutGroups.SetNum(Count);
	if (AliveCount < 3)
	{
		// The whole loop shrinks away: one point in its middle.
		FVector2D Centre = FVector2D::ZeroVector;
		for (const FVector2D& Point : Points)
		{
			Centre += Point;
		}
		// The lower bound of 1 avoids a division by zero for an empty loop.
		Centre /= static_cast<double>(FMath::Max(Count, 1));
		for (int32 Vertex = 0; Vertex < Count; ++Vertex)
		{
			OutPoints[Vertex] = Centre;
			OutGroups[Vertex] = 0;
		}
		return;
	}
	// Vertex V sits between edge V - 1 and edge V: it goes where the nearest alive edges on
	// either side meet, and is grouped by the alive edge after it.
	TArray<int32> NextAlive;
	NextAlive.SetNum(Count);
	int32 Following = INDEX_NONE;
	// Goes backwards round the ring twice, because dead edges at the end find their next alive
	// edge at the start. With 4 edges and only edge 3 dead, the first round leaves it at
	// INDEX_NONE and the second sets it to 0.
	for (int32 Step = 0; Step < 2 * Count; ++Step)
	{
		const int32 Edge = (2 * Count - 1 - Step) % Count;
		if (Alive[Edge])
		{
			Following = Edge;
		}
		NextAlive[Edge] = Following;
	}
	TArray<int32> GroupOfEdge;
	GroupOfEdge.Init(INDEX_NONE, Count);
	int32 Groups = 0;
	for (int32 Vertex = 0; Vertex < Count; ++Vertex)
	{
		const int32 After = NextAlive[Vertex];
		// Groups are numbered from 0 without gaps as they are met, so a group number is below
		// Count and can index an array of that size.
		if (GroupOfEdge[After] == INDEX_NONE)
		{
			GroupOfEdge[After] = Groups++;
		}
		OutGroups[Vertex] = GroupOfEdge[After];
		OutPoints[Vertex] = Meet(Prev[After], After, Distance);
	}
}

struct FBevelLoop
{
	// Border vertices in order, the region on the left; edge I runs from vertex I to I + 1.
	TArray<int32> Vertices;
	// The region triangle of each edge.
	TArray<int32> Triangles;
	// Root triangle of the connected piece the loop bounds; the outer loop and the holes of one
	// piece share it.
	int32 Component = 0;
};

// Climbs to the item that is its own parent, which stands for the whole set. On the way, items are
// linked to their grandparents, so later searches are shorter.
int32 FindRoot(TArray<int32>& Parents, int32 Item)
{
	while (Parents[Item] != Item)
	{
		Parents[Item] = Parents[Parents[Item]];
		Item = Parents[Item];
	}
	return Item;
}

// Replaces a flat region with an inset one, joined by strips of facets to a border that has slid
// down the neighbouring faces. The checks on shape and border come before any output is built, so
// an unsuitable region returns with the mesh unchanged.
void BevelRegion(FDynamicMesh3& Mesh, const TArray<uint8>& Selected, const FGeometryScriptMeshBevelSelectionOptions& Options)
{
	double Distance = Options.BevelDistance;
	// Written as a negation so that NaN is refused along with zero and negative distances.
	if (!(Distance > 0.0) || !std::isfinite(Distance))
	{
		return;
	}
	const int32 TriangleCount = Mesh.TriangleCount();
	FVector NormalSum = FVector::ZeroVector;
	TArray<uint8> InRegion;
	InRegion.Init(0, Mesh.VertexCount());
	int32 FirstSelected = INDEX_NONE;
	for (int32 TriangleID = 0; TriangleID < TriangleCount; ++TriangleID)
	{
		if (Selected[TriangleID])
		{
			NormalSum += AreaNormal(Mesh, TriangleID);
			const FIndex3i& Triangle = Mesh.GetTriangle(TriangleID);
			InRegion[Triangle.A] = InRegion[Triangle.B] = InRegion[Triangle.C] = 1;
			FirstSelected = FirstSelected == INDEX_NONE ? TriangleID : FirstSelected;
		}
	}
	const FVector Normal = NormalSum.GetSafeNormal();
	if (FirstSelected == INDEX_NONE || Normal.IsZero())
	{
		return;
	}
	// Only a flat region can be inset and triangulated anew.
	const double PlaneHeight = Mesh.GetVertex(Mesh.GetTriangle(FirstSelected).A) | Normal;
	// Grows with the mesh: a largest extent of 99 allows 0.0001.
	const double Tolerance = 1e-6 * (1.0 + Mesh.GetBounds().GetExtent().GetMax());
	for (int32 VertexID = 0; VertexID < Mesh.VertexCount(); ++VertexID)
	{
		if (InRegion[VertexID] && std::fabs((Mesh.GetVertex(VertexID) | Normal) - PlaneHeight) > Tolerance)
		{
			return;
		}
	}

	// Border edges, each with a face on the other side; at most one leaving each vertex.
	const std::unordered_map<uint64, int32> Edges = BuildDirectedEdgeMap(Mesh);
	TArray<int32> BorderNext;
	TArray<int32> BorderTriangle;
	// Both arrays are indexed by the vertex an edge starts from; INDEX_NONE means no border edge
	// leaves that vertex.
	BorderNext.Init(INDEX_NONE, Mesh.VertexCount());
	BorderTriangle.Init(INDEX_NONE, Mesh.VertexCount());
	TArray<int32> Parents;
	Parents.SetNum(TriangleCount);
	for (int32 TriangleID = 0; TriangleID < TriangleCount; ++TriangleID)
	{
		Parents[TriangleID] = TriangleID;
	}
	for (int32 TriangleID = 0; TriangleID < TriangleCount; ++TriangleID)
	{
		if (!Selected[TriangleID])
		{
			continue;
		}
		const FIndex3i& Triangle = Mesh.GetTriangle(TriangleID);
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const int32 From = Triangle[Corner];
			const int32 To = Triangle[(Corner + 1) % 3];
			const int32 Opposite = FindDirectedEdge(Edges, To, From);
			// An open edge has no face beyond it for the border to slide down, so the bevel is
			// given up.
			if (Opposite == INDEX_NONE)
			{
				return;
			}
			if (Selected[Opposite])
			{
				// Two selected triangles sharing an edge are in the same piece, so their sets are
				// merged.
				Parents[FindRoot(Parents, TriangleID)] = FindRoot(Parents, Opposite);
				continue;
			}
			// Two border edges leave one vertex where parts of the region touch only at a point.
			// There would be no single way to go on round the loop.
			if (BorderNext[From] != INDEX_NONE)
			{
				return;
			}
			BorderNext[From] = To;
			BorderTriangle[From] = TriangleID;
		}
	}
	// The region is rebuilt from its border, so nothing else may use its inner vertices.
	for (int32 TriangleID = 0; TriangleID < TriangleCount; ++TriangleID)
	{
		if (!Selected[TriangleID])
		{
			const FIndex3i& Triangle = Mesh.GetTriangle(TriangleID);
			for (int32 Corner = 0; Corner < 3; ++Corner)
			{
				if (InRegion[Triangle[Corner]] && BorderNext[Triangle[Corner]] == INDEX_NONE)
				{
					return;
				}
			}
		}
	}

	TArray<FBevelLoop> Loops;
	{
		TArray<uint8> Visited;
		Visited.Init(0, Mesh.VertexCount());
		// Each unvisited border vertex begins a new loop. A square of triangles 0, 1, 2 and 0, 2,
		// 3 gives the loop 0, 1, 2, 3, as its diagonal lies between two selected triangles.
		for (int32 Start = 0; Start < Mesh.VertexCount(); ++Start)
		{
			if (BorderNext[Start] == INDEX_NONE || Visited[Start])
			{
				continue;
			}
			FBevelLoop& Loop = Loops.Emplace_GetRef();
			for (int32 VertexID = Start; !Visited[VertexID]; VertexID = BorderNext[VertexID])
			{
				Visited[VertexID] = 1;
				Loop.Vertices.Add(VertexID);
				Loop.Triangles.Add(BorderTriangle[VertexID]);
				// A chain that ends without coming back to a visited vertex is no loop.
				if (BorderNext[VertexID] == INDEX_NONE)
				{
					return;
				}
			}
			// Read after all merges, so the root is final and can be compared between loops.
			Loop.Component = FindRoot(Parents, Loop.Triangles[0]);
		}
	}
	if (Loops.IsEmpty())
	{
		return;
	}

	// The region's plane: U x V = Normal, so counter-clockwise in (U, V) faces Normal.
	const FVector Helper = std::fabs(Normal.X) < 0.9 ? FVector(1.0, 0.0, 0.0) : FVector(0.0, 1.0, 0.0);
	// Takes the part along Normal out of the helper axis. A helper nearly parallel to Normal would
	// leave almost nothing, hence the change of axis at 0.9. For Normal (0,0,1), U is (1,0,0) and
	// V is (0,1,0).
	const FVector U = (Helper - Normal * (Helper | Normal)).GetSafeNormal();
	const FVector V = Normal ^ U;
	auto ToPlane = [&](const FVector& Position) { return FVector2D(Position | U, Position | V); };
	// Undoes ToPlane only for points on the region's plane, since ToPlane drops the height.
	auto FromPlane = [&](const FVector2D& Point) { return U * Point.X + V * Point.Y + Normal * PlaneHeight; };

	// Each border vertex slides this way down the faces beyond the border.
	TArray<TArray<FVector>> SideDirections;
	for (const FBevelLoop& Loop : Loops)
	{
		const int32 Count = Loop.Vertices.Num();
		TArray<FVector> EdgeDirections;
		EdgeDirections.SetNum(Count);
		for (int32 Edge = 0; Edge < Count; ++Edge)
		{
			const int32 From = Loop.Vertices[Edge];
			const int32 To = Loop.Vertices[(Edge + 1) % Count];
			// Always found: a border edge without an opposite triangle has already ended the
			// function.
			const int32 Side = FindDirectedEdge(Edges, To, From);
			const FVector SideNormal = Mesh.GetTriangleNormal(Side);
			// Lies in the side face, at right angles to the edge and away from the region. On top
			// of a cube, an edge along +X whose side faces -Y gives -Z, straight down.
			const FVector Direction = ((Mesh.GetVertex(To) - Mesh.GetVertex(From)) ^ SideNormal).GetSafeNormal();
			EdgeDirections[Edge] = Direction.IsZero() ? -Normal : Direction;
		}
		TArray<FVector>& Directions = SideDirections.Emplace_GetRef();
		Directions.SetNum(Count);
		for (int32 Vertex = 0; Vertex < Count; ++Vertex)
		{
			// Blends the directions of the edges before and after the vertex; if they cancel out,
			// it goes straight down from the region.
			const FVector Direction = (EdgeDirections[(Vertex + Count - 1) % Count] + EdgeDirections[Vertex]).GetSafeNormal();
			Directions[Vertex] = Direction.IsZero() ? -Normal : Direction;
		}
	}

	// The cut may not reach past the far end of any face beyond the border.
	{
		TArray<FVector> VertexDirection;
		VertexDirection.Init(FVector::ZeroVector, Mesh.VertexCount());
		for (int32 LoopIndex = 0; LoopIndex < Loops.Num(); ++LoopIndex)
		{
			for (int32 Vertex = 0; Vertex < Loops[LoopIndex].Vertices.Num(); ++Vertex)
			{
				VertexDirection[Loops[LoopIndex].Vertices[Vertex]] = SideDirections[LoopIndex][Vertex];
			}
		}
		for (int32 TriangleID = 0; TriangleID < TriangleCount; ++TriangleID)
		{
			if (Selected[TriangleID])
			{
				continue;
			}
			const FIndex3i& Triangle = Mesh.GetTriangle(TriangleID);
			for (int32 Corner = 0; Corner < 3; ++Corner)
			{
				const int32 VertexID = Triangle[Corner];
				// An unselected triangle can share only border vertices with the region, as
				// checked earlier, so a direction has been set for every vertex that gets past
				// this test.
				if (!InRegion[VertexID])
				{
					continue;
				}
				double Reach = 0.0;
				for (int32 Other = 0; Other < 3; ++Other)
				{
					Reach = FMath::Max(Reach, (Mesh.GetVertex(Triangle[Other]) - Mesh.GetVertex(VertexID)) | VertexDirection[VertexID]);
				}
				// One distance serves the whole region, so the shortest reach limits it
				// everywhere. On a cube 10 units high it ends at 9.99 at most, which keeps the
				// lowered border just short of the far corners.
				Distance = FMath::Min(Distance, Reach * 0.999);
			}
		}
		if (!(Distance > Tolerance))
		{
			return;
		}
	}

	// Zero or negative Subdivisions give a single flat facet, 1 gives two.
	const int32 Facets = FMath::Max(Options.Subdivisions, 0) + 1;
	const double RoundWeight = FMath::Clamp(static_cast<double>(Options.RoundWeight), 0.0, 1.0);
	// Row K of the profile: the point P + Inset * (Top - P) + Drop * (Side - P).
	TArray<double> Inset;
	TArray<double> Drop;
	Inset.SetNum(Facets + 1);
	Drop.SetNum(Facets + 1);
	// Row 0 is the inset top and the last row the cut side. With two facets, the middle row has
	// both weights at 0.5 for a straight bevel and about 0.293 for a fully round one, where it
	// lies nearer to the old corner.
	for (int32 Row = 0; Row <= Facets; ++Row)
	{
		const double T = static_cast<double>(Row) / static_cast<double>(Facets);
		const double Angle = T * std::numbers::pi * 0.5;
		Inset[Row] = FMath::Lerp(1.0 - T, 1.0 - std::sin(Angle), RoundWeight);
		Drop[Row] = FMath::Lerp(T, 1.0 - std::cos(Angle), RoundWeight);
	}
	// The end rows are set outright, because the cosine of a rounded quarter turn is not exactly
	// zero.
	Inset[0] = 1.0;
	Drop[0] = 0.0;
	Inset[Facets] = 0.0;
	Drop[Facets] = 1.0;

	// Pieces of the region without a border (closed on their own) stay as they are.
	TArray<uint8> HasBorder;
	HasBorder.Init(0, TriangleCount);
	for (const FBevelLoop& Loop : Loops)
	{
		HasBorder[Loop.Component] = 1;
	}
	FDynamicMesh3 Out = CopyVertices(Mesh);
	for (int32 TriangleID = 0; TriangleID < TriangleCount; ++TriangleID)
	{
		// Selected triangles of pieces with a border are left out here and made anew from their
		// loops below.
		if (!Selected[TriangleID] || !HasBorder[FindRoot(Parents, TriangleID)])
		{
			CopyTriangle(Mesh, TriangleID, Out, Mesh.GetTriangle(TriangleID));
		}
	}

	struct FTopLoop
	{
		TArray<int32> Vertices;
		int32 Component = 0;
	};
	TArray<FTopLoop> TopLoops;
	for (int32 LoopIndex = 0; LoopIndex < Loops.Num(); ++LoopIndex)
	{
		const FBevelLoop& Loop = Loops[LoopIndex];
		const int32 Count = Loop.Vertices.Num();
		TArray<FVector2D> Flat;
		Flat.SetNum(Count);
		for (int32 Vertex = 0; Vertex < Count; ++Vertex)
		{
			Flat[Vertex] = ToPlane(Mesh.GetVertex(Loop.Vertices[Vertex]));
		}
		TArray<FVector2D> InsetPoints;
		TArray<int32> Groups;
		// InsetLoop wants the region on the left, which holds for holes too: they run clockwise,
		// so their inset makes the hole larger.
		InsetLoop(Flat, Distance, InsetPoints, Groups);

		// Rows[Vertex * (Facets + 1) + Row]; row 0 is the inset top, the last the cut side.
		TArray<int32> Rows;
		Rows.SetNum(Count * (Facets + 1));
		TArray<int32> GroupVertex;
		GroupVertex.Init(INDEX_NONE, Count);
		FTopLoop& Top = TopLoops.Emplace_GetRef();
		Top.Component = Loop.Component;
		for (int32 Vertex = 0; Vertex < Count; ++Vertex)
		{
			const int32 VertexID = Loop.Vertices[Vertex];
			const FVector Position = Mesh.GetVertex(VertexID);
			const FVector TopPosition = FromPlane(InsetPoints[Vertex]);
			const FVector SidePosition = Position + SideDirections[LoopIndex][Vertex] * Distance;
			// The first vertex of a group creates the top vertex and the rest reuse it, so edges
			// that collapsed have no length in the new top.
			int32& TopVertex = GroupVertex[Groups[Vertex]];
			if (TopVertex == INDEX_NONE)
			{
				TopVertex = Out.AppendVertex(TopPosition);
			}
			// Neighbours of one group would repeat the same vertex in the top loop.
			if (Top.Vertices.IsEmpty() || Top.Vertices.Last() != TopVertex)
			{
				Top.Vertices.Add(TopVertex);
			}
			Rows[Vertex * (Facets + 1)] = TopVertex;
			for (int32 Row = 1; Row < Facets; ++Row)
			{
				Rows[Vertex * (Facets + 1) + Row] =
					Out.AppendVertex(Position + (TopPosition - Position) * Inset[Row] + (SidePosition - Position) * Drop[Row]);
			}
			// Moves the old border vertex itself, so the faces beyond the border follow the cut
			// without new corners.
			Out.SetVertex(VertexID, SidePosition);
			Rows[Vertex * (Facets + 1) + Facets] = VertexID;
		}
		// A group can span the end and the start of the loop, and then its vertex stands at both
		// ends of the list.
		if (Top.Vertices.Num() > 1 && Top.Vertices[0] == Top.Vertices.Last())
		{
			Top.Vertices.Pop();
		}

		for (int32 Edge = 0; Edge < Count; ++Edge)
		{
			const int32 Following = (Edge + 1) % Count;
			const int32 MaterialID = Options.bInferMaterialID ? Mesh.GetTriangleMaterialID(Loop.Triangles[Edge]) : Options.SetMaterialID;
			for (int32 Row = 0; Row < Facets; ++Row)
			{
				const int32 A = Rows[Edge * (Facets + 1) + Row];
				const int32 B = Rows[Following * (Facets + 1) + Row];
				const int32 C = Rows[Following * (Facets + 1) + Row + 1];
				const int32 D = Rows[Edge * (Facets + 1) + Row + 1];
				// At a collapsed edge both top corners are one vertex, so the quad shrinks to the
				// single triangle added next.
				if (A != B)
				{
					Out.AppendTriangle(FIndex3i(B, A, D), MaterialID);
				}
				Out.AppendTriangle(FIndex3i(B, D, C), MaterialID);
			}
		}
	}

	// The inset region, triangulated anew per connected piece, keeps its material.
	TArray<int32> Components;
	for (const FTopLoop& Top : TopLoops)
	{
		// A piece with holes has several loops but must be triangulated once, with all of them
		// together.
		Components.AddUnique(Top.Component);
	}
	for (const int32 Component : Components)
	{
		TArray<FVector2D> Points;
		TArray<int32> PointVertex;
		TArray<TArray<int32>> PointLoops;
		int32 MaterialID = 0;
		for (int32 LoopIndex = 0; LoopIndex < TopLoops.Num(); ++LoopIndex)
		{
			const FTopLoop& Top = TopLoops[LoopIndex];
			if (Top.Component != Component)
			{
				continue;
			}
			// Of several loops in one piece, the last one sets the material, taken from the region
			// triangle at its first edge.
			MaterialID = Mesh.GetTriangleMaterialID(Loops[LoopIndex].Triangles[0]);
			// A loop that shrank to one point leaves no area to fill; its facets already meet
			// there.
			if (Top.Vertices.Num() < 3)
			{
				continue;
			}
			TArray<int32>& PointLoop = PointLoops.Emplace_GetRef();
			for (const int32 VertexID : Top.Vertices)
			{
				// Points and PointVertex grow together, so a triangle's point index also finds its
				// mesh vertex.
				PointLoop.Add(Points.Add(ToPlane(Out.GetVertex(VertexID))));
				PointVertex.Add(VertexID);
			}
		}
		TArray<FIndex3i> Triangles;
		TriangulateLoops(Points, PointLoops, Triangles);
		// Points added during the triangulation have no vertex yet. They are put back on the
		// region's plane, in order, so the indices keep matching.
		for (int32 Point = PointVertex.Num(); Point < Points.Num(); ++Point)
		{
			PointVertex.Add(Out.AppendVertex(FromPlane(Points[Point])));
		}
		for (const FIndex3i& Triangle : Triangles)
		{
			Out.AppendTriangle(FIndex3i(PointVertex[Triangle.A], PointVertex[Triangle.B], PointVertex[Triangle.C]), MaterialID);
		}
	}
	Mesh = std::move(Out);
}
} // namespace

UDynamicMesh* UGeometryScriptLibrary_MeshModelingFunctions::ApplyMeshLinearExtrudeFaces(UDynamicMesh* TargetMesh,
	FGeometryScriptMeshLinearExtrudeOptions Options, FGeometryScriptMeshSelection Selection, UGeometryScriptDebug* /*Debug*/)
{
	if (TargetMesh == nullptr || TargetMesh->IsEmpty())
	{
		return TargetMesh;
	}
	// With true, an empty selection extrudes the whole mesh.
	TargetMesh->EditMesh([&](FDynamicMesh3& Mesh) { ExtrudeRegion(Mesh, Selection.GetTriangleFlags(Mesh, true), Options); });
	return TargetMesh;
}

UDynamicMesh* UGeometryScriptLibrary_MeshModelingFunctions::ApplyMeshBevelSelection(UDynamicMesh* TargetMesh,
	FGeometryScriptMeshSelection Selection, EGeometryScriptMeshBevelSelectionMode /*BevelMode*/,
	FGeometryScriptMeshBevelSelectionOptions BevelOptions, UGeometryScriptDebug* /*Debug*/)
{
	if (TargetMesh == nullptr || Selection.IsEmpty())
	{
		return TargetMesh;
	}
	// A selection made up only of IDs the mesh does not have gets past the check above, but flags
	// no triangle, and BevelRegion then returns without a change.
	TargetMesh->EditMesh([&](FDynamicMesh3& Mesh) { BevelRegion(Mesh, Selection.GetTriangleFlags(Mesh, false), BevelOptions); });
	return TargetMesh;
}

#pragma once

#include "GeometryScript/GeometryScriptTypes.h"
#include "UDynamicMesh.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <utility>

// Checks on meshes and polygons shared by the geometry and slab tests.
namespace GeometryTestUtils
{
inline double LoopArea(const TArray<FVector2D>& Loop)
{
	double Sum = 0.0;
	for (int32 Index = 0; Index < Loop.Num(); ++Index)
	{
		Sum += Loop[Index] ^ Loop[(Index + 1) % Loop.Num()];
	}
	return 0.5 * Sum;
}

// Outer areas less hole areas.
inline double ListArea(const FGeometryScriptGeneralPolygonList& List)
{
	double Area = 0.0;
	for (const FGeometryScriptGeneralPolygon& Polygon : List.Polygons)
	{
		Area += std::fabs(LoopArea(Polygon.Outer));
		for (const TArray<FVector2D>& Hole : Polygon.Holes)
		{
			Area -= std::fabs(LoopArea(Hole));
		}
	}
	return Area;
}

// Edges that break "closed and consistently wound": each directed edge must occur once and its
// reverse once. 0 for a good mesh.
inline int32 CountBadEdges(const FDynamicMesh3& Mesh)
{
	std::map<std::pair<int32, int32>, int32> Directed;
	for (const FIndex3i& Triangle : Mesh.GetTriangles())
	{
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			++Directed[{Triangle[Corner], Triangle[(Corner + 1) % 3]}];
		}
	}
	int32 Bad = 0;
	for (const auto& [Edge, Count] : Directed)
	{
		const auto Reverse = Directed.find({Edge.second, Edge.first});
		if (Count != 1 || Reverse == Directed.end() || Reverse->second != 1)
		{
			++Bad;
		}
	}
	return Bad;
}

// Pieces joined through shared vertices.
inline int32 CountComponents(const FDynamicMesh3& Mesh)
{
	TArray<int32> Parents;
	Parents.SetNum(Mesh.VertexCount());
	for (int32 Vertex = 0; Vertex < Parents.Num(); ++Vertex)
	{
		Parents[Vertex] = Vertex;
	}
	std::function<int32(int32)> Find = [&](int32 Item) { return Parents[Item] == Item ? Item : Parents[Item] = Find(Parents[Item]); };
	TArray<uint8> Used;
	Used.Init(0, Mesh.VertexCount());
	for (const FIndex3i& Triangle : Mesh.GetTriangles())
	{
		Used[Triangle.A] = Used[Triangle.B] = Used[Triangle.C] = 1;
		Parents[Find(Triangle.A)] = Find(Triangle.B);
		Parents[Find(Triangle.B)] = Find(Triangle.C);
	}
	int32 Components = 0;
	for (int32 Vertex = 0; Vertex < Parents.Num(); ++Vertex)
	{
		Components += Used[Vertex] && Find(Vertex) == Vertex ? 1 : 0;
	}
	return Components;
}

// Positive when the faces point out of the solid.
inline double SignedVolume(const FDynamicMesh3& Mesh)
{
	double Sum = 0.0;
	for (const FIndex3i& Triangle : Mesh.GetTriangles())
	{
		Sum += Mesh.GetVertex(Triangle.A) | (Mesh.GetVertex(Triangle.B) ^ Mesh.GetVertex(Triangle.C));
	}
	return Sum / 6.0;
}

inline int32 CountDegenerate(const FDynamicMesh3& Mesh, double MinArea = 1e-9)
{
	int32 Count = 0;
	for (int32 Triangle = 0; Triangle < Mesh.TriangleCount(); ++Triangle)
	{
		Count += Mesh.GetTriangleArea(Triangle) <= MinArea ? 1 : 0;
	}
	return Count;
}

// Summed area of the triangles for which Keep(Triangle) holds.
template <typename PredicateType>
double AreaWhere(const FDynamicMesh3& Mesh, PredicateType&& Keep)
{
	double Area = 0.0;
	for (int32 Triangle = 0; Triangle < Mesh.TriangleCount(); ++Triangle)
	{
		if (Keep(Triangle))
		{
			Area += Mesh.GetTriangleArea(Triangle);
		}
	}
	return Area;
}

// The area seen from above (+Z) of the triangles that face up, each counted with its sign.
// For a solid standing on Z = 0 this equals the footprint only when its upper surface covers
// the footprint once, with no fold or flipped face.
inline double UpperProjectedArea(const FDynamicMesh3& Mesh)
{
	double Area = 0.0;
	for (int32 Triangle = 0; Triangle < Mesh.TriangleCount(); ++Triangle)
	{
		const FVector Normal = Mesh.GetTriangleNormal(Triangle);
		if (Normal.Z > 1e-9)
		{
			Area += Mesh.GetTriangleArea(Triangle) * Normal.Z;
		}
	}
	return Area;
}

inline bool IsUp(const FDynamicMesh3& Mesh, int32 Triangle, double Tolerance = 1e-9)
{
	return Mesh.GetTriangleNormal(Triangle).Z >= 1.0 - Tolerance;
}

inline bool IsDown(const FDynamicMesh3& Mesh, int32 Triangle, double Tolerance = 1e-9)
{
	return Mesh.GetTriangleNormal(Triangle).Z <= -1.0 + Tolerance;
}

// A square cell of side Size centred on (X, Y), counter-clockwise.
inline TArray<FVector2D> Square(double X, double Y, double Size = 1.0)
{
	const double H = Size * 0.5;
	return {FVector2D(X - H, Y - H), FVector2D(X + H, Y - H), FVector2D(X + H, Y + H), FVector2D(X - H, Y + H)};
}

inline FGeometryScriptGeneralPolygonList ListOf(const TArray<TArray<FVector2D>>& Outers)
{
	FGeometryScriptGeneralPolygonList List;
	for (const TArray<FVector2D>& Outer : Outers)
	{
		List.Polygons.Emplace_GetRef().Outer = Outer;
	}
	return List;
}

// The largest turn (radians) between consecutive edges of a loop.
inline double MaxTurn(const TArray<FVector2D>& Loop)
{
	double Max = 0.0;
	for (int32 Index = 0; Index < Loop.Num(); ++Index)
	{
		const FVector2D In = (Loop[Index] - Loop[(Index + Loop.Num() - 1) % Loop.Num()]).GetSafeNormal();
		const FVector2D Out = (Loop[(Index + 1) % Loop.Num()] - Loop[Index]).GetSafeNormal();
		Max = FMath::Max(Max, std::fabs(std::atan2(In ^ Out, In | Out)));
	}
	return Max;
}
} // namespace GeometryTestUtils

#pragma once

#include "CoreMinimal.h"
#include "UDynamicMesh.h"

#include <unordered_map>

namespace GeometryScriptPrivate
{
inline uint64 DirectedEdgeKey(int32 From, int32 To)
{
	return (static_cast<uint64>(static_cast<uint32>(From)) << 32) | static_cast<uint32>(To);
}

// Directed edge (From, To) of each triangle corner to its triangle; the first wins when an edge
// is used twice in the same direction.
inline std::unordered_map<uint64, int32> BuildDirectedEdgeMap(const FDynamicMesh3& Mesh)
{
	std::unordered_map<uint64, int32> Edges;
	Edges.reserve(static_cast<size_t>(Mesh.TriangleCount()) * 3);
	for (int32 TriangleID = 0; TriangleID < Mesh.TriangleCount(); ++TriangleID)
	{
		const FIndex3i& Triangle = Mesh.GetTriangle(TriangleID);
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			Edges.emplace(DirectedEdgeKey(Triangle[Corner], Triangle[(Corner + 1) % 3]), TriangleID);
		}
	}
	return Edges;
}

inline int32 FindDirectedEdge(const std::unordered_map<uint64, int32>& Edges, int32 From, int32 To)
{
	const auto Found = Edges.find(DirectedEdgeKey(From, To));
	return Found == Edges.end() ? INDEX_NONE : Found->second;
}

// A mesh with the vertices of Mesh and no triangles.
inline FDynamicMesh3 CopyVertices(const FDynamicMesh3& Mesh)
{
	FDynamicMesh3 Copy;
	Copy.ReserveVertices(Mesh.VertexCount());
	for (const FVector& Position : Mesh.GetVertices())
	{
		Copy.AppendVertex(Position);
	}
	return Copy;
}

// Appends triangle TriangleID of From to To with new corners, keeping its material, normals and
// UVs corner by corner.
inline int32 CopyTriangle(const FDynamicMesh3& From, int32 TriangleID, FDynamicMesh3& To, const FIndex3i& Corners)
{
	const int32 NewID = To.AppendTriangle(Corners, From.GetTriangleMaterialID(TriangleID));
	if (NewID != INDEX_NONE)
	{
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			To.SetCornerNormal(NewID, Corner, From.GetCornerNormal(TriangleID, Corner));
			To.SetCornerUV(NewID, Corner, From.GetCornerUV(TriangleID, Corner));
		}
	}
	return NewID;
}
} // namespace GeometryScriptPrivate

/*
 * Keeps the selected IDs sorted and unique, and turns them into one byte per triangle.
 */
#include "GeometryScript/GeometryScriptSelectionTypes.h"

#include "UDynamicMesh.h"

#include <algorithm>

void FGeometryScriptMeshSelection::SetSelection(EGeometryScriptMeshSelectionType InType, TArray<int32> InIndices)
{
	Type = InType;
	Indices = std::move(InIndices);
	std::sort(Indices.begin(), Indices.end());
	// std::unique drops only equal neighbours, hence the sort before it: 3, 1, 3 becomes 1, 3.
	Indices.SetNum(static_cast<int32>(std::unique(Indices.begin(), Indices.end()) - Indices.begin()));
}

TArray<uint8> FGeometryScriptMeshSelection::GetTriangleFlags(const FDynamicMesh3& Mesh, bool bEmptyMeansAll) const
{
	TArray<uint8> Flags;
	Flags.Init(bEmptyMeansAll && Indices.IsEmpty() ? 1 : 0, Mesh.TriangleCount());
	if (Type == EGeometryScriptMeshSelectionType::Triangles)
	{
		for (const int32 TriangleID : Indices)
		{
			// IDs that the mesh does not have are skipped.
			if (Mesh.IsTriangle(TriangleID))
			{
				Flags[TriangleID] = 1;
			}
		}
		return Flags;
	}
	TArray<uint8> Vertices;
	Vertices.Init(0, Mesh.VertexCount());
	for (const int32 VertexID : Indices)
	{
		if (Mesh.IsVertex(VertexID))
		{
			Vertices[VertexID] = 1;
		}
	}
	if (!Indices.IsEmpty())
	{
		for (int32 TriangleID = 0; TriangleID < Mesh.TriangleCount(); ++TriangleID)
		{
			const FIndex3i& Triangle = Mesh.GetTriangle(TriangleID);
			// A vertex selection takes a triangle only when all three corners are selected.
			Flags[TriangleID] = Vertices[Triangle.A] & Vertices[Triangle.B] & Vertices[Triangle.C];
		}
	}
	return Flags;
}

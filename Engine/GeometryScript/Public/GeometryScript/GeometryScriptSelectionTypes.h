#pragma once

#include "CoreMinimal.h"

class FDynamicMesh3;

enum class EGeometryScriptMeshSelectionType : uint8
{
	Vertices,
	Triangles
};

// A set of vertex or triangle IDs of one mesh. A default selection is empty; what an empty
// selection means is up to the function it is passed to (the whole mesh for an extrude,
// nothing for a material change).
struct FGeometryScriptMeshSelection
{
	EGeometryScriptMeshSelectionType GetSelectionType() const { return Type; }
	bool IsEmpty() const { return Indices.IsEmpty(); }
	int32 GetNumSelected() const { return Indices.Num(); }
	// Sorted, without repeats.
	const TArray<int32>& GetIndices() const { return Indices; }

	void ClearSelection() { Indices.Reset(); }
	// Replaces the selection; the IDs are sorted and repeats dropped.
	void SetSelection(EGeometryScriptMeshSelectionType InType, TArray<int32> InIndices);

	// One flag (0 or 1) per triangle of Mesh: the selected triangles, or for a vertex selection the
	// triangles whose three corners are all selected. An empty selection flags every triangle
	// when bEmptyMeansAll, none otherwise. IDs that Mesh lacks are ignored.
	TArray<uint8> GetTriangleFlags(const FDynamicMesh3& Mesh, bool bEmptyMeansAll) const;

private:
	EGeometryScriptMeshSelectionType Type = EGeometryScriptMeshSelectionType::Triangles;
	TArray<int32> Indices;
};

/*
 * Selects triangles or vertices whose normal lies within an angle of a given direction, or the
 * others when inverted. Triangles are tested by face normal, vertices by the area-weighted sum of
 * the normals around them.
 */
#include "GeometryScript/MeshSelectionFunctions.h"

#include "UDynamicMesh.h"

#include <cmath>

UDynamicMesh* UGeometryScriptLibrary_MeshSelectionFunctions::SelectMeshElementsByNormalAngle(UDynamicMesh* TargetMesh,
	FGeometryScriptMeshSelection& Selection, FVector Normal, double MaxAngleDeg, EGeometryScriptMeshSelectionType SelectionType,
	bool bInvert, int32 /*MinNumTrianglePoints*/)
{
	// Cleared first, so a null target leaves an empty selection of the requested type.
	Selection.SetSelection(SelectionType, {});
	if (TargetMesh == nullptr)
	{
		return TargetMesh;
	}
	const FVector Axis = Normal.GetSafeNormal();
	// Past 180 degrees the cosine rises again, so an unclamped 270 would act like 90.
	const double MinDot = std::cos(FMath::DegreesToRadians(FMath::Clamp(MaxAngleDeg, 0.0, 180.0)));
	// A zero normal (degenerate face, or a zero axis) is within no angle.
	auto Within = [&](const FVector& Candidate) { return !Candidate.IsZero() && !Axis.IsZero() && (Candidate | Axis) >= MinDot; };

	const FDynamicMesh3& Mesh = TargetMesh->GetMeshRef();
	TArray<int32> Indices;
	if (SelectionType == EGeometryScriptMeshSelectionType::Triangles)
	{
		for (int32 TriangleID = 0; TriangleID < Mesh.TriangleCount(); ++TriangleID)
		{
			// Comparing with bInvert flips the test, so zero normals are selected only when
			// inverting.
			if (Within(Mesh.GetTriangleNormal(TriangleID)) != bInvert)
			{
				Indices.Add(TriangleID);
			}
		}
	}
	else
	{
		TArray<FVector> Sums;
		Sums.Init(FVector::ZeroVector, Mesh.VertexCount());
		TArray<uint8> Used;
		Used.Init(0, Mesh.VertexCount());
		for (int32 TriangleID = 0; TriangleID < Mesh.TriangleCount(); ++TriangleID)
		{
			const FIndex3i& Triangle = Mesh.GetTriangle(TriangleID);
			const FVector AreaNormal = Mesh.GetTriangleNormal(TriangleID) * Mesh.GetTriangleArea(TriangleID);
			for (int32 Corner = 0; Corner < 3; ++Corner)
			{
				Sums[Triangle[Corner]] += AreaNormal;
				Used[Triangle[Corner]] = 1;
			}
		}
		for (int32 VertexID = 0; VertexID < Mesh.VertexCount(); ++VertexID)
		{
			// Vertices without triangles have no normal and stay out even when inverting.
			if (Used[VertexID] && Within(Sums[VertexID].GetSafeNormal()) != bInvert)
			{
				Indices.Add(VertexID);
			}
		}
	}
	Selection.SetSelection(SelectionType, std::move(Indices));
	return TargetMesh;
}

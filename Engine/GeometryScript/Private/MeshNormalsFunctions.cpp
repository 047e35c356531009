/*
 * Rebuilds the corner normals of a mesh, smoothing across shared edges and splitting where
 * neighbouring faces turn too far from each other. Each triangle corner begins as its own set in a
 * union-find array, and faces that share an edge and pass the angle test have their corners at
 * both ends of it joined. Weighted face normals are then summed per set and read back normalized.
 * Sums are stored at set roots, so all joins must be finished before summing begins.
 */
#include "GeometryScript/MeshNormalsFunctions.h"

#include "UDynamicMesh.h"

#include <cmath>
#include <unordered_map>
#include <vector>

namespace
{
int32 FindRoot(TArray<int32>& Parents, int32 Item)
{
	while (Parents[Item] != Item)
	{
		// Pointing each visited item at its grandparent shortens the chain for later lookups; a
		// root is its own parent, so this never steps past it.
		Parents[Item] = Parents[Parents[Item]];
		Item = Parents[Item];
	}
	return Item;
}

void Join(TArray<int32>& Parents, int32 A, int32 B)
{
	Parents[FindRoot(Parents, A)] = FindRoot(Parents, B);
}

int32 CornerOf(const FIndex3i& Triangle, int32 VertexID)
{
	// Anything that is neither A nor B counts as corner 2, so VertexID must belong to the
	// triangle.
	return Triangle.A == VertexID ? 0 : (Triangle.B == VertexID ? 1 : 2);
}

void ComputeNormals(FDynamicMesh3& Mesh, const FGeometryScriptSplitNormalsOptions& SplitOptions,
	const FGeometryScriptCalculateNormalsOptions& CalculateOptions)
{
	const int32 TriangleCount = Mesh.TriangleCount();
	TArray<FVector> FaceNormals;
	FaceNormals.SetNum(TriangleCount);
	for (int32 TriangleID = 0; TriangleID < TriangleCount; ++TriangleID)
	{
		FaceNormals[TriangleID] = Mesh.GetTriangleNormal(TriangleID);
	}

	// Corners (Triangle * 3 + Corner) of one vertex that share a normal end in one set.
	TArray<int32> Parents;
	Parents.SetNum(TriangleCount * 3);
	for (int32 Corner = 0; Corner < Parents.Num(); ++Corner)
	{
		Parents[Corner] = Corner;
	}
	std::unordered_map<uint64, std::vector<int32>> EdgeTriangles;
	EdgeTriangles.reserve(static_cast<size_t>(TriangleCount) * 3);
	for (int32 TriangleID = 0; TriangleID < TriangleCount; ++TriangleID)
	{
		const FIndex3i& Triangle = Mesh.GetTriangle(TriangleID);
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const uint32 A = static_cast<uint32>(Triangle[Corner]);
			const uint32 B = static_cast<uint32>(Triangle[(Corner + 1) % 3]);
			// The smaller ID goes in the high half, so 7-3 and 3-7 give the same key whichever way
			// a triangle runs along the edge.
			EdgeTriangles[(static_cast<uint64>(FMath::Min(A, B)) << 32) | FMath::Max(A, B)].push_back(TriangleID);
		}
	}
	// Cosine falls as the angle grows, so "within the opening angle" becomes a dot product of at
	// least MinDot: 60 degrees gives 0.5.
	const double MinDot = std::cos(FMath::DegreesToRadians(static_cast<double>(SplitOptions.OpeningAngleDeg)));
	for (const auto& [Key, Triangles] : EdgeTriangles)
	{
		const int32 A = static_cast<int32>(Key >> 32);
		const int32 B = static_cast<int32>(Key & 0xffffffffu);
		for (size_t First = 0; First < Triangles.size(); ++First)
		{
			for (size_t Second = First + 1; Second < Triangles.size(); ++Second)
			{
				const int32 T1 = Triangles[First];
				const int32 T2 = Triangles[Second];
				const bool bSmooth = !SplitOptions.bSplitByOpeningAngle ||
					(!FaceNormals[T1].IsZero() && !FaceNormals[T2].IsZero() && (FaceNormals[T1] | FaceNormals[T2]) >= MinDot);
				if (bSmooth)
				{
					const FIndex3i& Triangle1 = Mesh.GetTriangle(T1);
					const FIndex3i& Triangle2 = Mesh.GetTriangle(T2);
					// Joins are transitive: two faces around a vertex can share a normal through
					// faces between them, even if their own angle exceeds the limit.
					Join(Parents, T1 * 3 + CornerOf(Triangle1, A), T2 * 3 + CornerOf(Triangle2, A));
					Join(Parents, T1 * 3 + CornerOf(Triangle1, B), T2 * 3 + CornerOf(Triangle2, B));
				}
			}
		}
	}

	TArray<FVector> Sums;
	Sums.Init(FVector::ZeroVector, TriangleCount * 3);
	for (int32 TriangleID = 0; TriangleID < TriangleCount; ++TriangleID)
	{
		const FIndex3i& Triangle = Mesh.GetTriangle(TriangleID);
		const double Area = CalculateOptions.bAreaWeighted ? Mesh.GetTriangleArea(TriangleID) : 1.0;
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			double Weight = Area;
			if (CalculateOptions.bAngleWeighted)
			{
				const FVector& At = Mesh.GetVertex(Triangle[Corner]);
				const FVector ToNext = (Mesh.GetVertex(Triangle[(Corner + 1) % 3]) - At).GetSafeNormal();
				const FVector ToPrev = (Mesh.GetVertex(Triangle[(Corner + 2) % 3]) - At).GetSafeNormal();
				// Rounding can push the dot product of unit vectors slightly past 1, outside the
				// domain of the arc cosine.
				Weight *= FMath::Acos(FMath::Clamp(ToNext | ToPrev, -1.0, 1.0));
			}
			Sums[FindRoot(Parents, TriangleID * 3 + Corner)] += FaceNormals[TriangleID] * Weight;
		}
	}
	for (int32 TriangleID = 0; TriangleID < TriangleCount; ++TriangleID)
	{
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const FVector Shared = Sums[FindRoot(Parents, TriangleID * 3 + Corner)].GetSafeNormal();
			// Opposing normals can cancel to a zero sum; the corner then takes its own face
			// normal.
			Mesh.SetCornerNormal(TriangleID, Corner, Shared.IsZero() ? FaceNormals[TriangleID] : Shared);
		}
	}
}
} // namespace

UDynamicMesh* UGeometryScriptLibrary_MeshNormalsFunctions::ComputeSplitNormals(UDynamicMesh* TargetMesh,
	FGeometryScriptSplitNormalsOptions SplitOptions, FGeometryScriptCalculateNormalsOptions CalculateOptions, UGeometryScriptDebug* /*Debug*/)
{
	if (TargetMesh == nullptr)
	{
		return TargetMesh;
	}
	TargetMesh->EditMesh([&](FDynamicMesh3& Mesh) { ComputeNormals(Mesh, SplitOptions, CalculateOptions); });
	return TargetMesh;
}

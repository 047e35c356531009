#pragma once

#include "CoreMinimal.h"
#include "Math/Box.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

// Three vertex indices of a triangle.
struct FIndex3i
{
	int32 A = 0;
	int32 B = 0;
	int32 C = 0;

	constexpr FIndex3i() = default;
	constexpr FIndex3i(int32 InA, int32 InB, int32 InC) : A(InA), B(InB), C(InC) {}

	int32& operator[](int32 Index)
	{
		check(Index >= 0 && Index < 3);
		return Index == 0 ? A : (Index == 1 ? B : C);
	}
	int32 operator[](int32 Index) const
	{
		check(Index >= 0 && Index < 3);
		return Index == 0 ? A : (Index == 1 ? B : C);
	}
	constexpr bool operator==(const FIndex3i& Other) const = default;
};

// An editable triangle mesh in engine space (StaticMesh.h conventions: the front normal of
// (A, B, C) is (B - A) ^ (C - A)). Each triangle has a material ID and, per corner, a normal and
// a UV (the overlays), so hard edges and UV seams need no split vertices. A corner normal left
// at zero means "use the face normal".
class FDynamicMesh3
{
public:
	void Reset();
	void ReserveVertices(int32 Count) { Vertices.Reserve(Count); }
	void ReserveTriangles(int32 Count);

	int32 VertexCount() const { return Vertices.Num(); }
	int32 TriangleCount() const { return Triangles.Num(); }
	bool IsVertex(int32 VertexID) const { return Vertices.IsValidIndex(VertexID); }
	bool IsTriangle(int32 TriangleID) const { return Triangles.IsValidIndex(TriangleID); }

	int32 AppendVertex(const FVector& Position) { return Vertices.Add(Position); }
	const FVector& GetVertex(int32 VertexID) const { return Vertices[VertexID]; }
	void SetVertex(int32 VertexID, const FVector& Position) { Vertices[VertexID] = Position; }

	// INDEX_NONE when a vertex does not exist or two corners are the same vertex.
	int32 AppendTriangle(const FIndex3i& Triangle, int32 MaterialID = 0);
	int32 AppendTriangle(int32 A, int32 B, int32 C, int32 MaterialID = 0) { return AppendTriangle(FIndex3i(A, B, C), MaterialID); }
	const FIndex3i& GetTriangle(int32 TriangleID) const { return Triangles[TriangleID]; }
	// Reverses the winding (swaps B and C), with the corner overlays.
	void ReverseTriangle(int32 TriangleID);
	void ReverseOrientation();
	// Keeps only the triangles for which Keep is true, in order; vertices stay.
	template <typename PredicateType>
	void FilterTriangles(PredicateType&& Keep)
	{
		int32 Kept = 0;
		for (int32 TriangleID = 0; TriangleID < Triangles.Num(); ++TriangleID)
		{
			if (Keep(TriangleID))
			{
				MoveTriangle(TriangleID, Kept++);
			}
		}
		ResizeTriangles(Kept);
	}

	int32 GetTriangleMaterialID(int32 TriangleID) const { return MaterialIDs[TriangleID]; }
	void SetTriangleMaterialID(int32 TriangleID, int32 MaterialID) { MaterialIDs[TriangleID] = MaterialID; }
	// The largest material ID in use; -1 for an empty mesh.
	int32 GetMaxMaterialID() const;

	FVector GetTriangleNormal(int32 TriangleID) const;
	double GetTriangleArea(int32 TriangleID) const;
	FVector GetTriangleCentroid(int32 TriangleID) const;

	// Corner is 0, 1 or 2: the triangle's A, B, C.
	const FVector& GetCornerNormal(int32 TriangleID, int32 Corner) const { return CornerNormals[TriangleID * 3 + Corner]; }
	void SetCornerNormal(int32 TriangleID, int32 Corner, const FVector& Normal) { CornerNormals[TriangleID * 3 + Corner] = Normal; }
	// The corner's normal, or the face normal when none was set.
	FVector GetShadingNormal(int32 TriangleID, int32 Corner) const;
	const FVector2D& GetCornerUV(int32 TriangleID, int32 Corner) const { return CornerUVs[TriangleID * 3 + Corner]; }
	void SetCornerUV(int32 TriangleID, int32 Corner, const FVector2D& UV) { CornerUVs[TriangleID * 3 + Corner] = UV; }
	// Sets every corner normal to its face normal.
	void SetFaceNormals();

	FBox GetBounds() const { return FBox(Vertices); }

	const TArray<FVector>& GetVertices() const { return Vertices; }
	const TArray<FIndex3i>& GetTriangles() const { return Triangles; }
	const TArray<int32>& GetMaterialIDs() const { return MaterialIDs; }
	// Three per triangle, in corner order.
	const TArray<FVector>& GetCornerNormals() const { return CornerNormals; }
	const TArray<FVector2D>& GetCornerUVs() const { return CornerUVs; }

private:
	void MoveTriangle(int32 From, int32 To);
	void ResizeTriangles(int32 Count);

	TArray<FVector> Vertices;
	TArray<FIndex3i> Triangles;
	TArray<int32> MaterialIDs;
	TArray<FVector> CornerNormals;
	TArray<FVector2D> CornerUVs;
};

// The object that holds an editable mesh. Every edit through it bumps the change serial, which
// the dynamic mesh component watches to rebuild its render data.
class UDynamicMesh : public UObject
{
	DECLARE_CLASS(UDynamicMesh, UObject)

public:
	// Empties the mesh (no vertices or triangles).
	void Reset();
	int32 GetTriangleCount() const { return Mesh.TriangleCount(); }
	int32 GetVertexCount() const { return Mesh.VertexCount(); }
	bool IsEmpty() const { return Mesh.TriangleCount() == 0; }

	const FDynamicMesh3& GetMeshRef() const { return Mesh; }
	// Runs Edit on the mesh, then bumps the serial once.
	template <typename FuncType>
	void EditMesh(FuncType&& Edit)
	{
		Edit(Mesh);
		++ChangeSerial;
	}
	// Reads the mesh without changing it.
	template <typename FuncType>
	void ProcessMesh(FuncType&& Process) const
	{
		Process(static_cast<const FDynamicMesh3&>(Mesh));
	}
	void SetMesh(FDynamicMesh3 NewMesh);

	int32 AppendVertex(const FVector& Position);
	void SetVertex(int32 VertexID, const FVector& Position);
	int32 AppendTriangle(int32 A, int32 B, int32 C, int32 MaterialID = 0);
	void SetTriangleMaterialID(int32 TriangleID, int32 MaterialID);
	void SetCornerNormal(int32 TriangleID, int32 Corner, const FVector& Normal);
	void SetCornerUV(int32 TriangleID, int32 Corner, const FVector2D& UV);

	// Bumped by every edit above; a component whose copy has another value rebuilds.
	uint64 GetChangeSerial() const { return ChangeSerial; }
	// For code that changed the mesh some other way.
	void NotifyMeshChanged() { ++ChangeSerial; }

private:
	FDynamicMesh3 Mesh;
	uint64 ChangeSerial = 0;
};

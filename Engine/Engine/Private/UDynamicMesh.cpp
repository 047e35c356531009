/*
 * Stores a triangle mesh as parallel arrays and wraps it in an object that counts its changes.
 * Corner c of triangle t sits at t * 3 + c in the normal and UV arrays, so code that adds, moves
 * or resizes triangles has to treat all the arrays together. UDynamicMesh forwards edits to the
 * mesh and raises ChangeSerial, which lets a reader notice that something changed.
 */
#include "UDynamicMesh.h"

#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(UDynamicMesh)
{
}

void FDynamicMesh3::Reset()
{
	Vertices.Reset();
	Triangles.Reset();
	MaterialIDs.Reset();
	CornerNormals.Reset();
	CornerUVs.Reset();
}

void FDynamicMesh3::ReserveTriangles(int32 Count)
{
	Triangles.Reserve(Count);
	MaterialIDs.Reserve(Count);
	CornerNormals.Reserve(Count * 3);
	CornerUVs.Reserve(Count * 3);
}

int32 FDynamicMesh3::AppendTriangle(const FIndex3i& Triangle, int32 MaterialID)
{
	// Refuses unknown vertices and repeated indices before touching any array, so they stay in
	// step. Three different vertices on one line still pass.
	if (!IsVertex(Triangle.A) || !IsVertex(Triangle.B) || !IsVertex(Triangle.C) || Triangle.A == Triangle.B ||
		Triangle.B == Triangle.C || Triangle.C == Triangle.A)
	{
		return INDEX_NONE;
	}
	const int32 TriangleID = Triangles.Add(Triangle);
	MaterialIDs.Add(MaterialID);
	for (int32 Corner = 0; Corner < 3; ++Corner)
	{
		// A zero normal stands for "not set" and makes GetShadingNormal use the face normal.
		CornerNormals.Add(FVector::ZeroVector);
		CornerUVs.Add(FVector2D::ZeroVector);
	}
	return TriangleID;
}

void FDynamicMesh3::ReverseTriangle(int32 TriangleID)
{
	FIndex3i& Triangle = Triangles[TriangleID];
	// Swapping two corners flips the winding and so the computed face normal. Stored normals and
	// UVs move along with their vertices, but the normals are not negated.
	std::swap(Triangle.B, Triangle.C);
	std::swap(CornerNormals[TriangleID * 3 + 1], CornerNormals[TriangleID * 3 + 2]);
	std::swap(CornerUVs[TriangleID * 3 + 1], CornerUVs[TriangleID * 3 + 2]);
}

void FDynamicMesh3::ReverseOrientation()
{
	for (int32 TriangleID = 0; TriangleID < Triangles.Num(); ++TriangleID)
	{
		ReverseTriangle(TriangleID);
	}
}

// Overwrites To and leaves From as it was, so closing a gap also needs ResizeTriangles to cut off
// the tail.
void FDynamicMesh3::MoveTriangle(int32 From, int32 To)
{
	if (From == To)
	{
		return;
	}
	Triangles[To] = Triangles[From];
	MaterialIDs[To] = MaterialIDs[From];
	for (int32 Corner = 0; Corner < 3; ++Corner)
	{
		CornerNormals[To * 3 + Corner] = CornerNormals[From * 3 + Corner];
		CornerUVs[To * 3 + Corner] = CornerUVs[From * 3 + Corner];
	}
}

void FDynamicMesh3::ResizeTriangles(int32 Count)
{
	Triangles.SetNum(Count);
	MaterialIDs.SetNum(Count);
	CornerNormals.SetNum(Count * 3);
	CornerUVs.SetNum(Count * 3);
}

int32 FDynamicMesh3::GetMaxMaterialID() const
{
	// Stays -1 for a mesh without triangles.
	int32 MaxID = -1;
	for (const int32 MaterialID : MaterialIDs)
	{
		MaxID = FMath::Max(MaxID, MaterialID);
	}
	return MaxID;
}

FVector FDynamicMesh3::GetTriangleNormal(int32 TriangleID) const
{
	const FIndex3i& Triangle = Triangles[TriangleID];
	const FVector& A = Vertices[Triangle.A];
	// The corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1). A triangle without area gives the zero
	// vector.
	return ((Vertices[Triangle.B] - A) ^ (Vertices[Triangle.C] - A)).GetSafeNormal();
}

double FDynamicMesh3::GetTriangleArea(int32 TriangleID) const
{
	const FIndex3i& Triangle = Triangles[TriangleID];
	const FVector& A = Vertices[Triangle.A];
	// The cross product's length is the parallelogram's area, hence the half: the same three
	// corners give 0.5.
	return 0.5 * ((Vertices[Triangle.B] - A) ^ (Vertices[Triangle.C] - A)).Size();
}

FVector FDynamicMesh3::GetTriangleCentroid(int32 TriangleID) const
{
	const FIndex3i& Triangle = Triangles[TriangleID];
	return (Vertices[Triangle.A] + Vertices[Triangle.B] + Vertices[Triangle.C]) / 3.0;
}

FVector FDynamicMesh3::GetShadingNormal(int32 TriangleID, int32 Corner) const
{
	const FVector& Normal = CornerNormals[TriangleID * 3 + Corner];
	return Normal.IsZero() ? GetTriangleNormal(TriangleID) : Normal;
}

// Replaces every stored corner normal, which gives flat shading. Triangles without area get zero,
// the value that means "not set".
void FDynamicMesh3::SetFaceNormals()
{
	for (int32 TriangleID = 0; TriangleID < Triangles.Num(); ++TriangleID)
	{
		const FVector Normal = GetTriangleNormal(TriangleID);
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			CornerNormals[TriangleID * 3 + Corner] = Normal;
		}
	}
}

void UDynamicMesh::Reset()
{
	Mesh.Reset();
	++ChangeSerial;
}

void UDynamicMesh::SetMesh(FDynamicMesh3 NewMesh)
{
	Mesh = std::move(NewMesh);
	++ChangeSerial;
}

int32 UDynamicMesh::AppendVertex(const FVector& Position)
{
	++ChangeSerial;
	return Mesh.AppendVertex(Position);
}

void UDynamicMesh::SetVertex(int32 VertexID, const FVector& Position)
{
	Mesh.SetVertex(VertexID, Position);
	++ChangeSerial;
}

int32 UDynamicMesh::AppendTriangle(int32 A, int32 B, int32 C, int32 MaterialID)
{
	const int32 TriangleID = Mesh.AppendTriangle(A, B, C, MaterialID);
	// A refused triangle changes nothing, so the serial stays put.
	if (TriangleID != INDEX_NONE)
	{
		++ChangeSerial;
	}
	return TriangleID;
}

void UDynamicMesh::SetTriangleMaterialID(int32 TriangleID, int32 MaterialID)
{
	Mesh.SetTriangleMaterialID(TriangleID, MaterialID);
	++ChangeSerial;
}

void UDynamicMesh::SetCornerNormal(int32 TriangleID, int32 Corner, const FVector& Normal)
{
	Mesh.SetCornerNormal(TriangleID, Corner, Normal);
	++ChangeSerial;
}

void UDynamicMesh::SetCornerUV(int32 TriangleID, int32 Corner, const FVector2D& UV)
{
	Mesh.SetCornerUV(TriangleID, Corner, UV);
	++ChangeSerial;
}

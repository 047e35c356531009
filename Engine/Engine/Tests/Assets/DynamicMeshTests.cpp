/*
 * Checks the editable mesh object: which calls move its change serial, and whether material,
 * normals and UVs stay with their triangle when triangles are reversed or dropped. Both tests
 * start from the same square of two triangles. The first watches the serial after accepted,
 * refused and read-only calls; the second keeps one reference to the mesh and reads it after each
 * edit, since edits happen in place.
 */
#include "UDynamicMesh.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
// A unit square in XY as two triangles facing +Z, material 0 and 1.
void AddSquare(UDynamicMesh& Mesh)
{
	const int32 A = Mesh.AppendVertex(FVector(0, 0, 0));
	const int32 B = Mesh.AppendVertex(FVector(1, 0, 0));
	const int32 C = Mesh.AppendVertex(FVector(1, 1, 0));
	const int32 D = Mesh.AppendVertex(FVector(0, 1, 0));
	// Counter-clockwise seen from +Z: (1,0,0) ^ (1,1,0) = (0,0,1).
	Mesh.AppendTriangle(A, B, C, 0);
	Mesh.AppendTriangle(A, C, D, 1);
}
} // namespace

TEST(DynamicMesh, EveryEditBumpsTheChangeSerial)
{
	UDynamicMesh* Mesh = NewObject<UDynamicMesh>();
	uint64 Seen = Mesh->GetChangeSerial();
	// Tells whether the serial moved since the last call, then remembers the new value. Calling it
	// twice in a row therefore gives false the second time, and a skipped call would blame the
	// next edit.
	auto Changed = [&Seen, Mesh] {
		const bool bChanged = Mesh->GetChangeSerial() != Seen;
		Seen = Mesh->GetChangeSerial();
		return bChanged;
	};

	AddSquare(*Mesh);
	EXPECT_TRUE(Changed());
	EXPECT_EQ(Mesh->GetVertexCount(), 4);
	EXPECT_EQ(Mesh->GetTriangleCount(), 2);

	EXPECT_EQ(Mesh->AppendTriangle(0, 1, 9), INDEX_NONE) << "no such vertex";
	EXPECT_EQ(Mesh->AppendTriangle(0, 1, 1), INDEX_NONE) << "a corner twice";
	EXPECT_FALSE(Changed()) << "a refused edit changes nothing";
	EXPECT_EQ(Mesh->GetTriangleCount(), 2);

	Mesh->SetTriangleMaterialID(0, 3);
	EXPECT_TRUE(Changed());
	Mesh->SetCornerNormal(1, 2, FVector(0, 0, 1));
	EXPECT_TRUE(Changed());
	Mesh->SetCornerUV(1, 2, FVector2D(0.5, 0.5));
	EXPECT_TRUE(Changed());
	Mesh->SetVertex(3, FVector(0, 2, 0));
	EXPECT_TRUE(Changed());
	Mesh->EditMesh([](FDynamicMesh3& Edit) { Edit.ReverseOrientation(); });
	EXPECT_TRUE(Changed());
	// Read access goes through a const reference and must leave the serial alone, or a component
	// would rebuild for nothing.
	Mesh->ProcessMesh([](const FDynamicMesh3& Read) { EXPECT_EQ(Read.TriangleCount(), 2); });
	EXPECT_FALSE(Changed());

	Mesh->Reset();
	EXPECT_TRUE(Changed());
	EXPECT_EQ(Mesh->GetTriangleCount(), 0);
	EXPECT_EQ(Mesh->GetVertexCount(), 0);
	EXPECT_TRUE(Mesh->IsEmpty());
}

TEST(DynamicMesh, OverlaysFollowTheirTriangles)
{
	UDynamicMesh* Mesh = NewObject<UDynamicMesh>();
	AddSquare(*Mesh);
	const FDynamicMesh3& Read = Mesh->GetMeshRef();
	EXPECT_EQ(Read.GetTriangleNormal(0), FVector(0, 0, 1)) << "(B - A) ^ (C - A)";
	EXPECT_DOUBLE_EQ(Read.GetTriangleArea(1), 0.5);
	EXPECT_EQ(Read.GetMaxMaterialID(), 1);
	// Unset corner normals shade with the face normal.
	EXPECT_TRUE(Read.GetCornerNormal(0, 1).IsZero());
	EXPECT_EQ(Read.GetShadingNormal(0, 1), FVector(0, 0, 1));

	Mesh->SetCornerNormal(1, 1, FVector(0, 1, 0));
	Mesh->SetCornerUV(1, 1, FVector2D(0.25, 0.75));
	Mesh->EditMesh([](FDynamicMesh3& Edit) { Edit.ReverseTriangle(1); });
	// Triangle 1 was (0, 2, 3). Swapping B and C gives (0, 3, 2), so what was set on corner 1 is
	// now on corner 2.
	EXPECT_EQ(Read.GetTriangle(1), FIndex3i(0, 3, 2));
	EXPECT_EQ(Read.GetCornerNormal(1, 2), FVector(0, 1, 0)) << "the corner's normal moves with its vertex";
	EXPECT_EQ(Read.GetCornerUV(1, 2), FVector2D(0.25, 0.75));
	EXPECT_EQ(Read.GetTriangleNormal(1), FVector(0, 0, -1));

	// Dropping triangle 0 keeps triangle 1's data together.
	Mesh->EditMesh([](FDynamicMesh3& Edit) { Edit.FilterTriangles([](int32 TriangleID) { return TriangleID != 0; }); });
	// Triangle 1 moves into slot 0, so its corner data moves from indices 3 to 5 down to 0 to 2,
	// and the arrays shrink to three entries.
	ASSERT_EQ(Read.TriangleCount(), 1);
	EXPECT_EQ(Read.GetTriangle(0), FIndex3i(0, 3, 2));
	EXPECT_EQ(Read.GetTriangleMaterialID(0), 1);
	EXPECT_EQ(Read.GetCornerUV(0, 2), FVector2D(0.25, 0.75));
	EXPECT_EQ(Read.GetCornerNormals().Num(), 3);
	EXPECT_EQ(Read.GetCornerUVs().Num(), 3);
	// Vertex 1 is no longer used by a triangle but stays, so vertex IDs remain valid.
	EXPECT_EQ(Read.VertexCount(), 4);

	Mesh->EditMesh([](FDynamicMesh3& Edit) { Edit.SetFaceNormals(); });
	// Down, because the remaining triangle is the reversed one; the normal set by hand earlier is
	// overwritten.
	EXPECT_EQ(Read.GetCornerNormal(0, 0), FVector(0, 0, -1));
}

/*
 * Checks the built-in cube, cone, cylinder, sphere and plane, first as generated geometry and then
 * as assets loaded by path. A table gives the closed shapes their expected box and volume, and one
 * parameterised test runs over it: the mesh must validate, then close, then face outward. Separate
 * tests cover what that table cannot express, such as the cube's split corners, the rings of the
 * cylinder, the cone's apex and the flat plane. The last test goes through the asset system and
 * checks object identity, material and bounds.
 */
#include "Engine/AssetImport.h"
#include "Engine/BasicShapes.h"
#include "Engine/StaticMesh.h"
#include "Materials/Material.h"
#include "MeshTestUtils.h"
#include "UObject/AssetLoading.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MeshTestUtils;

namespace
{
// One row of the closed-shape table. The shape must contain the origin and be convex, because the
// test uses directions from the origin to decide what is outward.
struct FShapeCase
{
	// Also used as the suffix of the generated test name, so it must be unique, not empty, and
	// made of letters, digits or underscores.
	const char* Name;
	// A plain function pointer cannot carry default arguments, so makers that have them are
	// wrapped in lambdas without captures, which convert to this type.
	FMeshGeometry (*Make)();
	FBox ExpectedBox;
	double ExpectedVolume;
	// How far the volume may be from ExpectedVolume (the round shapes are polygons).
	double VolumeTolerance;
};

constexpr int32 Segments = BasicShapes::DefaultSegments;
// The area of a regular polygon with this many sides around a circle of radius 50.
const double RingArea = 0.5 * Segments * 2500.0 * std::sin(2.0 * UE_DOUBLE_PI / Segments);

// The volumes follow from a size of 100: the cube is 100 * 100 * 100 = 1e6, the cylinder is its
// polygon base times 100, and the cone is a third of that. They use the polygon's area, not the
// circle's, so their tolerance can stay tiny. The sphere is compared with the true ball, about
// 523599, and may miss it by 3 percent, about 15708.
const FShapeCase ClosedShapes[] = {
	{"Cube", &BasicShapes::MakeCube, FBox(FVector(-50.0), FVector(50.0)), 1e6, 1e-6},
	{"Cone", [] { return BasicShapes::MakeCone(); }, FBox(FVector(-50.0), FVector(50.0)), RingArea * 100.0 / 3.0, 1e-3},
	{"Cylinder", [] { return BasicShapes::MakeCylinder(); }, FBox(FVector(-50.0), FVector(50.0)), RingArea * 100.0, 1e-3},
	// Flat rings between latitudes make the sphere a little smaller than the true one.
	{"Sphere", [] { return BasicShapes::MakeSphere(); }, FBox(FVector(-50.0), FVector(50.0)), 4.0 / 3.0 * UE_DOUBLE_PI * 125000.0, 0.03 * 523599.0},
};

class ClosedShapeTest : public testing::TestWithParam<FShapeCase>
{
};
} // namespace

TEST_P(ClosedShapeTest, IsClosedOutwardAndCentred)
{
	const FShapeCase& Case = GetParam();
	const FMeshGeometry Mesh = Case.Make();
	// These two checks stop the test on failure: the loops below index through the mesh, and with
	// no triangles they would pass without testing anything.
	ASSERT_EQ(Mesh.Validate(), FString()) << Case.Name;
	ASSERT_GT(Mesh.GetNumTriangles(), 0);

	// One section, slot 0, over every triangle.
	ASSERT_EQ(Mesh.Sections.Num(), 1);
	EXPECT_EQ(Mesh.Sections[0].MaterialIndex, 0);
	EXPECT_EQ(Mesh.Sections[0].NumTriangles, Mesh.GetNumTriangles());

	const FBox Box = Mesh.ComputeBoundingBox();
	EXPECT_TRUE(Box.Equals(Case.ExpectedBox, 1e-9)) << Case.Name << " " << Box;

	EXPECT_EQ(CountBadEdges(Mesh), 0) << Case.Name << ": open or inconsistently wound";
	// A mesh turned wholly inside out still has consistent edges, but its signed volume is
	// negative, so this check catches what the edge count cannot.
	EXPECT_NEAR(SignedVolume(Mesh), Case.ExpectedVolume, Case.VolumeTolerance) << Case.Name;

	// Convex around the pivot: every front face and every vertex normal points away from it.
	for (int32 Triangle = 0; Triangle < Mesh.GetNumTriangles(); ++Triangle)
	{
		const FVector Face = FaceNormal(Mesh, Triangle).GetSafeNormal();
		// The pivot is the origin, so the centroid also serves as the direction from the pivot to
		// the face.
		ASSERT_GT(Face | Centroid(Mesh, Triangle), 0.0) << Case.Name << " triangle " << Triangle << " faces inwards";
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const FVector& Normal = Mesh.Normals[static_cast<int32>(Mesh.Indices[Triangle * 3 + Corner])];
			ASSERT_NEAR(Normal.Size(), 1.0, 1e-9);
			// A dot product of 0.5 is 60 degrees: smooth normals may lean away from the flat face,
			// but not further than that.
			ASSERT_GT(Normal | Face, 0.5) << Case.Name << " triangle " << Triangle << " corner " << Corner;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(BasicShapes, ClosedShapeTest, testing::ValuesIn(ClosedShapes),
	[](const testing::TestParamInfo<FShapeCase>& Info) { return std::string(Info.param.Name); });

TEST(BasicShapes, CubeHasFlatFaces)
{
	const FMeshGeometry Mesh = BasicShapes::MakeCube();
	// Six faces with four vertices of their own make 24. Sharing the 8 corners would leave one
	// normal for three faces, and the exact match below would fail.
	EXPECT_EQ(Mesh.GetNumVertices(), 24);
	EXPECT_EQ(Mesh.GetNumTriangles(), 12);
	for (int32 Triangle = 0; Triangle < Mesh.GetNumTriangles(); ++Triangle)
	{
		const FVector Face = FaceNormal(Mesh, Triangle).GetSafeNormal();
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			EXPECT_TRUE(Mesh.Normals[static_cast<int32>(Mesh.Indices[Triangle * 3 + Corner])].Equals(Face, 1e-12));
		}
	}
}

TEST(BasicShapes, RoundShapesKeepTheirProfile)
{
	// The cylinder has vertices only on its two end rings (and the cap centres), so a spline
	// that scales its ends shapes it as a frustum.
	const FMeshGeometry Cylinder = BasicShapes::MakeCylinder();
	for (const FVector& P : Cylinder.Positions)
	{
		ASSERT_NEAR(std::fabs(P.Z), 50.0, 1e-12);
		const double Radius = P.Size2D();
		// A vertex is either on the rim or on the axis; anything between would be an extra ring.
		ASSERT_TRUE(std::fabs(Radius - 50.0) < 1e-9 || Radius < 1e-12);
	}

	// The cone's apex is at +Z; its base is at -50.
	const FMeshGeometry Cone = BasicShapes::MakeCone();
	int32 Apexes = 0;
	for (const FVector& P : Cone.Positions)
	{
		if (P.Z > 0.0)
		{
			EXPECT_TRUE(P.Equals(FVector(0.0, 0.0, 50.0), 1e-12));
			++Apexes;
		}
		else
		{
			EXPECT_NEAR(P.Z, -50.0, 1e-12);
		}
	}
	// The apex is repeated once per segment at the same point, which lets the side triangles carry
	// different normals there.
	EXPECT_EQ(Apexes, Segments);

	const FMeshGeometry Sphere = BasicShapes::MakeSphere();
	for (int32 Vertex = 0; Vertex < Sphere.GetNumVertices(); ++Vertex)
	{
		ASSERT_NEAR(Sphere.Positions[Vertex].Size(), 50.0, 1e-9);
		ASSERT_TRUE((Sphere.Positions[Vertex] / 50.0).Equals(Sphere.Normals[Vertex], 1e-9));
	}
}

TEST(BasicShapes, PlaneFacesUpAtZeroHeight)
{
	const FMeshGeometry Mesh = BasicShapes::MakePlane();
	ASSERT_EQ(Mesh.Validate(), FString());
	EXPECT_TRUE(Mesh.ComputeBoundingBox().Equals(FBox(FVector(-50.0, -50.0, 0.0), FVector(50.0, 50.0, 0.0)), 0.0));
	ASSERT_EQ(Mesh.GetNumTriangles(), 2);
	double Area = 0.0;
	for (int32 Triangle = 0; Triangle < 2; ++Triangle)
	{
		const FVector Face = FaceNormal(Mesh, Triangle);
		EXPECT_GT(Face.Z, 0.0);
		// The cross product is twice the triangle's area: each half of the 100 by 100 square gives
		// 10000, so 5000 is added twice.
		Area += Face.Size() / 2.0;
	}
	EXPECT_DOUBLE_EQ(Area, 10000.0);
	for (const FVector& Normal : Mesh.Normals)
	{
		EXPECT_EQ(Normal, FVector(0.0, 0.0, 1.0));
	}
}

TEST(BasicShapes, LoadByPathOnceWithTheDefaultMaterial)
{
	RegisterEngineBuiltinAssets();
	// The second call is deliberate: registering again must do no harm to the lookups below.
	RegisterEngineBuiltinAssets();
	const TCHAR* Paths[] = {TEXT("/Engine/BasicShapes/Cube.Cube"), TEXT("/Engine/BasicShapes/Cone.Cone"),
		TEXT("/Engine/BasicShapes/Cylinder.Cylinder"), TEXT("/Engine/BasicShapes/Plane.Plane"), TEXT("/Engine/BasicShapes/Sphere.Sphere")};
	for (const TCHAR* Path : Paths)
	{
		UStaticMesh* Mesh = LoadObject<UStaticMesh>(nullptr, Path);
		ASSERT_NE(Mesh, nullptr) << FString(Path);
		EXPECT_EQ(LoadObject<UStaticMesh>(nullptr, Path), Mesh) << "the same path gives the same object";
		EXPECT_EQ(Mesh->GetGeometry().Validate(), FString());
		ASSERT_EQ(Mesh->GetStaticMaterials().Num(), 1);
		EXPECT_EQ(Mesh->GetMaterial(0), UMaterial::GetDefaultMaterial());
		// The comparison above would also hold if both sides were null.
		EXPECT_NE(Mesh->GetMaterial(0), nullptr);
		// Z is left out here because the plane has no height; it is checked on its own at the end.
		EXPECT_NEAR(Mesh->GetBounds().BoxExtent.X, 50.0, 1e-9);
		EXPECT_NEAR(Mesh->GetBounds().BoxExtent.Y, 50.0, 1e-9);
	}
	const UStaticMesh* Cylinder = LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Cylinder.Cylinder"));
	EXPECT_TRUE(Cylinder->GetBoundingBox().Equals(FBox(FVector(-50.0), FVector(50.0)), 1e-9));
	// The sphere reaches the rim, sqrt(50 * 50 + 50 * 50) = 70.7, and not the corner of the box,
	// which would be 86.6.
	EXPECT_NEAR(Cylinder->GetBounds().SphereRadius, std::sqrt(2.0 * 2500.0), 1e-9);
	const UStaticMesh* Plane = LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Plane.Plane"));
	EXPECT_EQ(Plane->GetBounds().BoxExtent.Z, 0.0);
}

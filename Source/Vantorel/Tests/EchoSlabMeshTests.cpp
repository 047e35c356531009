/*
 * Builds slab meshes from lists of grid cells and checks their shape, topology, material split and
 * normals against values worked out by hand. The outline tests call the 2D step directly, while
 * the fixture tests share one path: Build fills a dynamic mesh and Read exposes it. Cells are 100
 * wide and centred on their index times 100, so cell (0, 0) spans -50 to 50. Expected areas use
 * exact arcs but the mesh has straight facets, so areas with rounded corners get a tolerance of
 * 1.0.
 */
#include "EchoSlabMesh.h"
#include "GeometryScript/PolygonFunctions.h"
#include "GeometryTestUtils.h"
#include "UDynamicMesh.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace GeometryTestUtils;

namespace
{
// Loss of one corner rounded with the board's radius of 5.
const double CornerLoss = (4.0 - std::numbers::pi) * 25.0;

const TArray<FIntPoint> RingCells = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// The expected numbers in the tests below come from these values, so changing one means working
// them out again.
FEchoSlabParams BoardParams()
{
	FEchoSlabParams Params;
	Params.CellSize = 100.0f;
	Params.Height = 56.0f;
	Params.CornerRadius = 5.0f;
	Params.EdgeRadius = 5.0f;
	Params.Steps = 6;
	return Params;
}

FEchoSlabParams With(float CornerRadius, float EdgeRadius, int32 Steps = 6)
{
	FEchoSlabParams Params = BoardParams();
	Params.CornerRadius = CornerRadius;
	Params.EdgeRadius = EdgeRadius;
	Params.Steps = Steps;
	return Params;
}

// V - E + F over the used vertices: 2 per closed piece, less 2 per hole through it.
int32 EulerCharacteristic(const FDynamicMesh3& Mesh)
{
	std::set<int32> Vertices;
	std::set<std::pair<int32, int32>> Edges;
	for (const FIndex3i& Triangle : Mesh.GetTriangles())
	{
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const int32 A = Triangle[Corner];
			const int32 B = Triangle[(Corner + 1) % 3];
			Vertices.insert(A);
			// The lower index goes first, so the two triangles that share an edge from opposite
			// directions add it once. A closed box gives 8 - 18 + 12 = 2.
			Edges.insert({FMath::Min(A, B), FMath::Max(A, B)});
		}
	}
	return static_cast<int32>(Vertices.size()) - static_cast<int32>(Edges.size()) + Mesh.TriangleCount();
}

bool HasVertexNear(const FDynamicMesh3& Mesh, const FVector& Point, double Tolerance)
{
	return Mesh.GetVertices().ContainsByPredicate([&](const FVector& Vertex) { return (Vertex - Point).Size() <= Tolerance; });
}

class EchoSlabMesh : public testing::Test
{
protected:
	UDynamicMesh* Mesh = NewObject<UDynamicMesh>();
	const FDynamicMesh3& Read() const { return Mesh->GetMeshRef(); }

	// A failed assertion in here leaves only this helper, and the calling test goes on with the
	// mesh as it is.
	void Build(const TArray<FIntPoint>& Cells, const FEchoSlabParams& Params = BoardParams())
	{
		ASSERT_TRUE(BuildSlabMesh(Mesh, Cells, Params));
	}
};
} // namespace

TEST(EchoTileOutline, SquaresInCellOrderMergeAndRound)
{
	// Sharp: one square per cell around its centre, counter-clockwise.
	const FGeometryScriptGeneralPolygonList Sharp = BuildTileOutline({{2, 3}}, With(0.0f, 0.0f));
	ASSERT_EQ(Sharp.Polygons.Num(), 1);
	EXPECT_GT(LoopArea(Sharp.Polygons[0].Outer), 0.0);
	for (const FVector2D& Corner : {FVector2D(150, 250), FVector2D(250, 250), FVector2D(250, 350), FVector2D(150, 350)})
	{
		EXPECT_TRUE(Sharp.Polygons[0].Outer.Contains(Corner)) << Corner;
	}

	const FGeometryScriptGeneralPolygonList Ring = BuildTileOutline(RingCells, BoardParams());
	ASSERT_EQ(Ring.Polygons.Num(), 1);
	ASSERT_EQ(Ring.Polygons[0].Holes.Num(), 1) << "the enclosed floor is a hole";
	// The hole adds no rounding loss: the ring covers eight cells, 80000, less about 21.5 for its
	// four outer corners together.
	EXPECT_NEAR(ListArea(Ring), 8e4 - CornerLoss, 1.0) << "outer corners rounded, hole corners sharp";
	EXPECT_EQ(Ring.Polygons[0].Holes[0].Num(), 4);

	EXPECT_EQ(BuildTileOutline({{0, 0}, {1, 1}}, BoardParams()).Polygons.Num(), 2);
	EXPECT_TRUE(BuildTileOutline({}, BoardParams()).Polygons.IsEmpty());
}

TEST_F(EchoSlabMesh, ShapesOfWallCells)
{
	struct FCase
	{
		const char* Name;
		TArray<FIntPoint> Cells;
		FEchoSlabParams Params;
		int32 Pieces;
		int32 Euler;
		double Footprint;
		double Top;
	};
	// CornerLoss covers the four corners of one rectangle: 4 * 25 - 25 * pi, about 21.46. The L
	// has five convex corners, hence 1.25 times that. Where corner and edge radius are both 5,
	// insetting the top by 5 shrinks each rounded corner to a point, so one cell's top is a plain
	// 90 by 90. Around the ring's hole the opening grows instead, from 100 to 110.
	const FCase Cases[] = {
		{"one cell", {{0, 0}}, BoardParams(), 1, 2, 1e4 - CornerLoss, 90.0 * 90.0},
		{"two side by side: one slab", {{0, 0}, {1, 0}}, BoardParams(), 1, 2, 2e4 - CornerLoss, 190.0 * 90.0},
		{"an L: the inner corner stays sharp", {{0, 0}, {1, 0}, {0, 1}}, BoardParams(), 1, 2, 3e4 - 1.25 * CornerLoss,
			190.0 * 90.0 + 90.0 * 100.0},
		{"a ring: one slab with a hole", RingCells, BoardParams(), 1, 0, 8e4 - CornerLoss, 290.0 * 290.0 - 110.0 * 110.0},
		{"corner contact: two slabs", {{0, 0}, {1, 1}}, BoardParams(), 2, 4, 2 * (1e4 - CornerLoss), 2 * 90.0 * 90.0},
		{"CornerRadius 0: square corners", {{0, 0}}, With(0.0f, 5.0f), 1, 2, 1e4, 90.0 * 90.0},
		{"EdgeRadius 0: no bevel", {{0, 0}}, With(5.0f, 0.0f), 1, 2, 1e4 - CornerLoss, 1e4 - CornerLoss},
		{"neither", {{0, 0}, {0, 1}}, With(0.0f, 0.0f), 1, 2, 2e4, 2e4},
		{"one facet of bevel", {{0, 0}}, With(5.0f, 5.0f, 0), 1, 2, 1e4 - CornerLoss, 90.0 * 90.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Build(Case.Cells, Case.Params);
		const FDynamicMesh3& Slab = Read();
		EXPECT_EQ(CountBadEdges(Slab), 0) << "closed: every edge shared by two triangles wound opposite ways";
		EXPECT_EQ(CountDegenerate(Slab), 0);
		EXPECT_GT(SignedVolume(Slab), 0.0) << "faces point outward";
		EXPECT_EQ(CountComponents(Slab), Case.Pieces);
		EXPECT_EQ(EulerCharacteristic(Slab), Case.Euler);

		const double Footprint = AreaWhere(Slab, [&](int32 Triangle) { return IsDown(Slab, Triangle); });
		EXPECT_NEAR(Footprint, Case.Footprint, 1.0);
		EXPECT_NEAR(UpperProjectedArea(Slab), Footprint, 1e-6) << "the upper surface covers the footprint once: no flipped face";
		EXPECT_EQ(Slab.GetBounds().Min.Z, 0.0);
		EXPECT_NEAR(Slab.GetBounds().Max.Z, Case.Params.Height, 1e-9);

		// Material 1 exactly on the flat top.
		double TopArea = 0.0;
		for (int32 Triangle = 0; Triangle < Slab.TriangleCount(); ++Triangle)
		{
			const bool bFlatTop = IsUp(Slab, Triangle) && std::fabs(Slab.GetTriangleCentroid(Triangle).Z - Case.Params.Height) < 1e-9;
			EXPECT_EQ(Slab.GetTriangleMaterialID(Triangle), bFlatTop ? 1 : 0) << "triangle " << Triangle;
			TopArea += bFlatTop ? Slab.GetTriangleArea(Triangle) : 0.0;
		}
		// With a bevel the flat top has straight sides and its area is exact; without one it keeps
		// the outline's corners, whose facets can miss the arc area slightly.
		EXPECT_NEAR(TopArea, Case.Top, Case.Params.EdgeRadius > 0.0f ? 1e-6 : 1.0);

		// Nothing reaches outside the cells.
		for (const FVector& Vertex : Slab.GetVertices())
		{
			// Testing cell by cell also catches a vertex in the empty quarter of the L, which a
			// check of the bounding box would let through. A vertex on a shared edge passes for
			// either cell.
			const bool bInCell = Case.Cells.ContainsByPredicate([&](const FIntPoint& Cell) {
				return std::fabs(Vertex.X - Cell.X * 100.0) <= 50.0 + 1e-6 && std::fabs(Vertex.Y - Cell.Y * 100.0) <= 50.0 + 1e-6;
			});
			EXPECT_TRUE(bInCell) << Vertex;
		}
	}
}

TEST_F(EchoSlabMesh, OneCellIsARoundedBevelledBlock)
{
	Build({{0, 0}});
	const FDynamicMesh3& Slab = Read();
	// Convex: every face looks away from the middle, so none is flipped.
	for (int32 Triangle = 0; Triangle < Slab.TriangleCount(); ++Triangle)
	{
		// The reference point is half the height of 56 above the base. The test holds only for a
		// convex shape, so it would not work on the L or the ring.
		EXPECT_GT(Slab.GetTriangleNormal(Triangle) | (Slab.GetTriangleCentroid(Triangle) - FVector(0, 0, 28)), 0.0) << Triangle;
	}
	EXPECT_NEAR(Slab.GetBounds().Min.X, -50.0, 1e-9);
	EXPECT_NEAR(Slab.GetBounds().Max.Y, 50.0, 1e-9);
	// The side's top edge is cut 5 down; the top starts 5 in.
	for (const FVector& Vertex : Slab.GetVertices())
	{
		if (std::fabs(Vertex.X) > 50.0 - 1e-6)
		{
			EXPECT_LE(Vertex.Z, 51.0 + 1e-9);
		}
		if (Vertex.Z > 56.0 - 1e-9)
		{
			EXPECT_LE(std::fabs(Vertex.X), 45.0 + 1e-6);
		}
	}
	// The arc passes 5 * (sqrt(2) - 1), about 2.07, from the square corner, so a tolerance of 1.0
	// tells round from sharp.
	EXPECT_FALSE(HasVertexNear(Slab, FVector(50, 50, 0), 1.0)) << "the corners are rounded";
	EXPECT_TRUE(HasVertexNear(Slab, FVector(45, 45, 56), 1e-6)) << "the rounded corner's bevel closes to one point";
}

TEST_F(EchoSlabMesh, NoWallBetweenNeighbours)
{
	Build({{0, 0}, {1, 0}});
	for (const FVector& Vertex : Read().GetVertices())
	{
		EXPECT_GT(std::fabs(Vertex.X - 50.0), 1.0) << "nothing along the shared edge " << Vertex;
	}
}

TEST_F(EchoSlabMesh, RingHoleKeepsSharpCorners)
{
	Build(RingCells);
	const FDynamicMesh3& Slab = Read();
	for (const double X : {-50.0, 50.0})
	{
		for (const double Y : {-50.0, 50.0})
		{
			// A hole corner at 50 moves out to 55 on the top, which is the factor 1.1 below; the
			// factor 3 gives the outer corner at 150.
			EXPECT_TRUE(HasVertexNear(Slab, FVector(X, Y, 0), 1e-6)) << "sharp hole corner " << X << ", " << Y;
			// Inset along the bisector, away from the hole.
			EXPECT_TRUE(HasVertexNear(Slab, FVector(X * 1.1, Y * 1.1, 56), 1e-6));
			EXPECT_FALSE(HasVertexNear(Slab, FVector(X * 3, Y * 3, 0), 1.0)) << "rounded outer corner";
		}
	}
}

TEST_F(EchoSlabMesh, NoRadiusKeepsSquareCorners)
{
	Build({{0, 0}}, With(0.0f, 5.0f));
	for (const double X : {-50.0, 50.0})
	{
		for (const double Y : {-50.0, 50.0})
		{
			EXPECT_TRUE(HasVertexNear(Read(), FVector(X, Y, 0), 1e-9));
			// Without rounding, the bevel's two sides meet 5 in from both edges: 50 * 0.9 = 45.
			EXPECT_TRUE(HasVertexNear(Read(), FVector(X * 0.9, Y * 0.9, 56), 1e-9)) << "mitred bevel corner";
		}
	}
}

TEST_F(EchoSlabMesh, SplitNormalsShadeTheBevelSmoothly)
{
	Build({{0, 0}});
	const FDynamicMesh3& Slab = Read();
	int32 Blended = 0;
	for (int32 Triangle = 0; Triangle < Slab.TriangleCount(); ++Triangle)
	{
		const FVector Face = Slab.GetTriangleNormal(Triangle);
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const FVector Normal = Slab.GetCornerNormal(Triangle, Corner);
			ASSERT_NEAR(Normal.Size(), 1.0, 1e-9);
			// An equal average over the side and the bottom, which meet at 90 degrees, would lean
			// 45 degrees and break this limit.
			EXPECT_LT(FMath::RadiansToDegrees(FMath::Acos(Normal | Face)), 30.0) << "no blending across a hard edge";
			if (IsDown(Slab, Triangle))
			{
				EXPECT_NEAR(Normal.Z, -1.0, 1e-12) << "the bottom edge is hard";
			}
			// Counts corners whose normal differs from the flat face. Without this count, a mesh
			// with plain face normals would pass the checks above.
			Blended += (Normal - Face).Size() > 1e-6 ? 1 : 0;
		}
	}
	EXPECT_GT(Blended, 0) << "the bevel steps and rounded sides are smooth";
}

TEST_F(EchoSlabMesh, NothingToBuildLeavesAnEmptyMesh)
{
	Build({{0, 0}});
	EXPECT_FALSE(BuildSlabMesh(Mesh, {}, BoardParams())) << "no cells";
	EXPECT_EQ(Mesh->GetTriangleCount(), 0) << "the old slab is gone";
	EXPECT_EQ(Mesh->GetVertexCount(), 0);

	Build({{0, 0}});
	FEchoSlabParams Wide = BoardParams();
	Wide.CornerRadius = 60.0f;
	EXPECT_FALSE(BuildSlabMesh(Mesh, {{0, 0}, {1, 0}}, Wide)) << "a radius wider than the strip leaves no outline";
	EXPECT_TRUE(Mesh->IsEmpty());

	EXPECT_FALSE(BuildSlabMesh(nullptr, {{0, 0}}, BoardParams()));
}

TEST_F(EchoSlabMesh, RebuildReplacesTheSlab)
{
	Build({{0, 0}, {1, 0}, {2, 0}});
	Build({{5, 5}});
	EXPECT_EQ(CountComponents(Read()), 1);
	// Cell 5 is centred at 5 * 100; a leftover of the first slab would pull the centre lower.
	EXPECT_NEAR(Read().GetBounds().GetCenter().X, 500.0, 1e-6);
}

/*
 * Builds small meshes from 2D outlines and checks the geometry functions on them by measurable
 * results: area, signed volume, edge pairing, triangle counts and normals. The helpers form a
 * chain: an outline may be merged and rounded, triangulated into a flat sheet at Z = 0, extruded
 * into a solid, and then bevelled on its upward faces. Mesh operations change the mesh they are
 * given, so the tests keep using the same pointer and record any earlier count before the call.
 * Upward faces are found anew by normal angle right before use, because triangle IDs belong to the
 * mesh as it stands at that moment.
 */
#include "GeometryScript/MeshMaterialFunctions.h"
#include "GeometryScript/MeshModelingFunctions.h"
#include "GeometryScript/MeshNormalsFunctions.h"
#include "GeometryScript/MeshPrimitiveFunctions.h"
#include "GeometryScript/MeshSelectionFunctions.h"
#include "GeometryScript/PolygonFunctions.h"
#include "GeometryTestUtils.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

using namespace GeometryTestUtils;

namespace
{
// Takes both loops counter-clockwise, as Square makes them. Hole is passed by value because it is
// reversed in place, and the caller's loop must stay as it was.
FGeometryScriptGeneralPolygonList WithHole(const TArray<FVector2D>& Outer, TArray<FVector2D> Hole)
{
	FGeometryScriptGeneralPolygonList List;
	FGeometryScriptGeneralPolygon& Polygon = List.Polygons.Emplace_GetRef();
	Polygon.Outer = Outer;
	// Holes run clockwise.
	for (int32 Low = 0, High = Hole.Num() - 1; Low < High; ++Low, --High)
	{
		// Swapping from both ends inward reverses the order: corners 0 1 2 3 become 3 2 1 0, which
		// flips the sign of the loop's area. A middle element of an odd count stays put.
		Hole.Swap(Low, High);
	}
	Polygon.Holes.Add(Hole);
	return List;
}

// The union has to come first: it merges cells that share edges into one outline, so that the
// opening rounds the corners of the whole shape and not those of each cell.
FGeometryScriptGeneralPolygonList Rounded(const FGeometryScriptGeneralPolygonList& List, double Radius)
{
	FGeometryScriptPolygonOffsetOptions Options;
	Options.JoinType = EGeometryScriptPolyOffsetJoinType::Round;
	// A quarter turn spans about 1.57 radians, so the cap allows some 9.4 steps per rounded corner
	// before the count is made whole. This keeps the vertex counts of the rounded cases small.
	Options.MaximumStepsPerRadian = 6.0;
	// Starts as false so that the check below passes only if the operation itself reports success.
	bool bSuccess = false;
	const FGeometryScriptGeneralPolygonList Result = UGeometryScriptLibrary_PolygonListFunctions::PolygonsMorphologyOpen(
		UGeometryScriptLibrary_PolygonListFunctions::PolygonsUnion(List), Options, Radius, bSuccess);
	EXPECT_TRUE(bSuccess);
	return Result;
}

// Triangulates the list in the XY plane without moving it, so the sheet lies at Z = 0 and faces +Z
// unless bFlip is set. Fails the calling test when the triangulation reports an error, so callers
// must pass valid polygons.
UDynamicMesh* Sheet(const FGeometryScriptGeneralPolygonList& List, int32 MaterialID = 0, bool bFlip = false)
{
	UDynamicMesh* Mesh = NewObject<UDynamicMesh>();
	FGeometryScriptPrimitiveOptions Options;
	Options.MaterialID = MaterialID;
	Options.bFlipOrientation = bFlip;
	// Starts as true, so a call that never wrote the flag would fail the check.
	bool bError = true;
	UGeometryScriptLibrary_MeshPrimitiveFunctions::AppendPolygonListTriangulation(
		Mesh, Options, FTransform::Identity, List, FGeometryScriptPolygonsTriangulationOptions(), bError);
	EXPECT_FALSE(bError);
	return Mesh;
}

// With the default options the push is along +Z whatever way the faces look, so a negative Height
// moves them down. The default empty selection stands for the whole mesh, which turns an open
// sheet into a closed solid.
UDynamicMesh* Extrude(UDynamicMesh* Mesh, double Height, FGeometryScriptMeshSelection Selection = {})
{
	FGeometryScriptMeshLinearExtrudeOptions Options;
	Options.Distance = Height;
	return UGeometryScriptLibrary_MeshModelingFunctions::ApplyMeshLinearExtrudeFaces(Mesh, Options, Selection);
}

// For a positive Height the solid stands on Z = 0 with its top at Height. Several expected values
// rely on this, such as the middle points used to tell outward from inward faces.
UDynamicMesh* Prism(const FGeometryScriptGeneralPolygonList& List, double Height, int32 MaterialID = 0)
{
	return Extrude(Sheet(List, MaterialID), Height);
}

// The 5 degree limit must stay below the tilt of the topmost bevel facet. With the default 6
// subdivisions of BevelOf, a quarter round has 7 facets of about 12.9 degrees, and the first one
// leans by half of that, about 6.4 degrees.
FGeometryScriptMeshSelection SelectUp(UDynamicMesh* Mesh, double MaxAngleDeg = 5.0)
{
	FGeometryScriptMeshSelection Selection;
	UGeometryScriptLibrary_MeshSelectionFunctions::SelectMeshElementsByNormalAngle(
		Mesh, Selection, FVector(0, 0, 1), MaxAngleDeg, EGeometryScriptMeshSelectionType::Triangles, false, 3);
	return Selection;
}

// What is not set here keeps its default: new faces get material 0 and nothing is inferred from
// the neighbours. Subdivisions counts the extra rows, so 6 gives 7 facets.
FGeometryScriptMeshBevelSelectionOptions BevelOf(double Distance, int32 Subdivisions = 6, float RoundWeight = 1.0f)
{
	FGeometryScriptMeshBevelSelectionOptions Options;
	Options.BevelDistance = Distance;
	Options.Subdivisions = Subdivisions;
	Options.RoundWeight = RoundWeight;
	return Options;
}

// The selection is made from the mesh as it is before the bevel. It takes in the upward faces at
// any height, which for a plain prism is just its top.
UDynamicMesh* BevelTop(UDynamicMesh* Mesh, const FGeometryScriptMeshBevelSelectionOptions& Options)
{
	return UGeometryScriptLibrary_MeshModelingFunctions::ApplyMeshBevelSelection(
		Mesh, SelectUp(Mesh), EGeometryScriptMeshBevelSelectionMode::TriangleArea, Options);
}

// Only faces that are level to within rounding count, so bevel facets are left out.
// UpperProjectedArea differs in that it also adds the leaning faces, scaled by their normal's Z.
double UpArea(const FDynamicMesh3& Mesh)
{
	return AreaWhere(Mesh, [&](int32 Triangle) { return IsUp(Mesh, Triangle); });
}

// For a prism on Z = 0 this is the footprint, which makes it the reference for the upper surface
// in ExpectSoundSolid.
double DownArea(const FDynamicMesh3& Mesh)
{
	return AreaWhere(Mesh, [&](int32 Triangle) { return IsDown(Mesh, Triangle); });
}

// Closed, wound one way, facing out, without slivers, and with an upper surface that covers
// the footprint once.
void ExpectSoundSolid(const FDynamicMesh3& Mesh)
{
	// An empty mesh has no bad edges and no degenerate triangles, so the two counts below would
	// pass on it without this check.
	EXPECT_GT(Mesh.TriangleCount(), 0);
	EXPECT_EQ(CountBadEdges(Mesh), 0) << "closed and consistently wound";
	EXPECT_EQ(CountDegenerate(Mesh), 0);
	// The sign says something about the facing only for a closed mesh with one winding, which is
	// why the edge check comes first.
	EXPECT_GT(SignedVolume(Mesh), 0.0) << "faces point outward";
	// A fold adds its upward part twice and a flipped face drops out of the sum, so either breaks
	// the equality. The tolerance grows with the footprint because the areas here run from a few
	// units to 80000.
	EXPECT_NEAR(UpperProjectedArea(Mesh), DownArea(Mesh), 1e-6 * (1.0 + DownArea(Mesh))) << "no fold or flipped face on top";
}
} // namespace

TEST(PolygonTriangulation, CoversThePolygonLessItsHoles)
{
	struct FCase
	{
		const char* Name;
		FGeometryScriptGeneralPolygonList List;
	};
	// In the rounded L the outer box runs from -50 to 150 and the concave corner is at (50, 50).
	// With radius 5, arcs end at (-50, 145) and (150, -45), whose midpoint is exactly (50, 50), so
	// a triangle over these three points would have no area.
	const FCase Cases[] = {
		{"square", ListOf({Square(0, 0, 2)})},
		{"square with a hole", WithHole(Square(0, 0, 10), Square(1, 1, 2))},
		{"concave L", ListOf({{FVector2D(0, 0), FVector2D(2, 0), FVector2D(2, 1), FVector2D(1, 1), FVector2D(1, 2), FVector2D(0, 2)}})},
		{"two polygons", ListOf({Square(0, 0), Square(3, 0, 2)})},
		// Its concave corner lies on the line between two arc ends: no flat triangle across it.
		{"rounded L", Rounded(ListOf({Square(0, 0, 100), Square(100, 0, 100), Square(0, 100, 100)}), 5.0)},
		{"rounded ring", Rounded(ListOf({Square(-100, 0, 100), Square(100, 0, 100), Square(0, -100, 100), Square(0, 100, 100),
							  Square(-100, -100, 100), Square(100, 100, 100), Square(-100, 100, 100), Square(100, -100, 100)}),
							 5.0)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Sums outer and hole points alike. It can be compared with the vertex count because the
		// polygons of a case share no points.
		int32 Points = 0;
		for (const FGeometryScriptGeneralPolygon& Polygon : Case.List.Polygons)
		{
			Points += Polygon.Outer.Num();
			for (const TArray<FVector2D>& Hole : Polygon.Holes)
			{
				Points += Hole.Num();
			}
		}
		UDynamicMesh* Mesh = Sheet(Case.List, 4);
		const FDynamicMesh3& Read = Mesh->GetMeshRef();
		EXPECT_EQ(Read.VertexCount(), Points) << "no points added";
		EXPECT_EQ(CountDegenerate(Read), 0);
		EXPECT_NEAR(UpArea(Read), ListArea(Case.List), 1e-6 * ListArea(Case.List)) << "every triangle faces +Z and none overlap";
		EXPECT_EQ(Read.GetMaxMaterialID(), 4);
		for (const FVector& Vertex : Read.GetVertices())
		{
			EXPECT_EQ(Vertex.Z, 0.0);
		}
	}
}

TEST(PolygonTriangulation, OptionsAndTransformApply)
{
	// The 2 by 2 square has area 4, and with the flip all of it must show up as downward area.
	UDynamicMesh* Flipped = Sheet(ListOf({Square(0, 0, 2)}), 0, true);
	EXPECT_NEAR(DownArea(Flipped->GetMeshRef()), 4.0, 1e-9) << "flipped faces point down";

	UDynamicMesh* Mesh = NewObject<UDynamicMesh>();
	bool bError = true;
	// The scale is applied before the translation: the square spans 0 to 2 and doubles to 0 to 4,
	// while its Z of 0 stays 0 under the scale and then moves to 7.
	UGeometryScriptLibrary_MeshPrimitiveFunctions::AppendPolygonListTriangulation(Mesh, FGeometryScriptPrimitiveOptions(),
		FTransform(FQuat::Identity, FVector(0, 0, 7), FVector(2, 2, 2)), ListOf({Square(1, 1, 2)}),
		FGeometryScriptPolygonsTriangulationOptions(), bError);
	EXPECT_FALSE(bError);
	const FBox Bounds = Mesh->GetMeshRef().GetBounds();
	EXPECT_EQ(Bounds.Min, FVector(0, 0, 7));
	EXPECT_EQ(Bounds.Max, FVector(4, 4, 7));
	// Uniform UVs fit the bounding box into the unit square.
	EXPECT_EQ(Mesh->GetMeshRef().GetCornerUV(0, 0).ComponentMax(FVector2D(1, 1)), FVector2D(1, 1));

	// A null target is handed back as the result rather than treated as a crash or an error in the
	// polygons.
	EXPECT_EQ(UGeometryScriptLibrary_MeshPrimitiveFunctions::AppendPolygonListTriangulation(nullptr, FGeometryScriptPrimitiveOptions(),
				  FTransform::Identity, ListOf({Square(0, 0)}), FGeometryScriptPolygonsTriangulationOptions(), bError),
		nullptr);
}

TEST(PolygonTriangulation, BadPolygonsAreReported)
{
	// The first polygon has only two points and cannot be triangulated; the second is a good
	// square worth two triangles. The pair shows whether one bad entry affects the rest of the
	// list.
	const FGeometryScriptGeneralPolygonList List = ListOf({{FVector2D(0, 0), FVector2D(1, 0)}, Square(5, 5)});
	FGeometryScriptPolygonsTriangulationOptions Options;
	bool bError = false;
	UDynamicMesh* Kept = NewObject<UDynamicMesh>();
	UGeometryScriptLibrary_MeshPrimitiveFunctions::AppendPolygonListTriangulation(
		Kept, FGeometryScriptPrimitiveOptions(), FTransform::Identity, List, Options, bError);
	EXPECT_TRUE(bError);
	EXPECT_EQ(Kept->GetTriangleCount(), 2) << "the good polygon is still appended";

	// Without this option an error discards the triangles of the whole list, so the good square
	// goes as well and the count is 0 instead of 2.
	Options.bStillAppendOnTriangulationError = false;
	UDynamicMesh* Dropped = NewObject<UDynamicMesh>();
	UGeometryScriptLibrary_MeshPrimitiveFunctions::AppendPolygonListTriangulation(
		Dropped, FGeometryScriptPrimitiveOptions(), FTransform::Identity, List, Options, bError);
	EXPECT_TRUE(bError);
	EXPECT_EQ(Dropped->GetTriangleCount(), 0);
}

TEST(LinearExtrude, SheetsBecomeClosedSolids)
{
	struct FCase
	{
		const char* Name;
		FGeometryScriptGeneralPolygonList List;
		double Distance;
		int32 BorderEdges;
	};
	// BorderEdges counts the sides of the holes too: a square with a square hole has 4 + 4 = 8.
	const FCase Cases[] = {
		{"square up", ListOf({Square(0, 0, 2)}), 3.0, 4},
		{"square pushed down, against its normals", ListOf({Square(0, 0, 2)}), -3.0, 4},
		{"a hole gets inner walls", WithHole(Square(0, 0, 10), Square(1, 1, 2)), 2.0, 8},
		{"two pieces", ListOf({Square(0, 0), Square(3, 0, 2)}), 1.0, 8},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UDynamicMesh* Mesh = Sheet(Case.List);
		// Must be read before Extrude, which changes this same mesh.
		const int32 SheetTriangles = Mesh->GetTriangleCount();
		Extrude(Mesh, Case.Distance);
		const FDynamicMesh3& Read = Mesh->GetMeshRef();
		// For the plain square this is 2 * 2 + 2 * 4 = 12: two triangles on each end and two for
		// each of the four walls.
		EXPECT_EQ(Read.TriangleCount(), 2 * SheetTriangles + 2 * Case.BorderEdges) << "top, bottom copy and a quad per border edge";
		EXPECT_EQ(CountBadEdges(Read), 0);
		// The distance loses its sign but the volume must not be negative. The square pushed down
		// by 3 has to give +12, which holds only if its faces were turned to point outward.
		EXPECT_NEAR(SignedVolume(Read), ListArea(Case.List) * std::fabs(Case.Distance), 1e-9) << "positive: faces point out";
		EXPECT_NEAR(Read.GetBounds().GetSize().Z, std::fabs(Case.Distance), 1e-12);
		EXPECT_EQ(Read.GetMaxMaterialID(), 0);
	}
}

TEST(LinearExtrude, ASelectedRegionOfASolidGrowsOut)
{
	UDynamicMesh* Box = Prism(ListOf({Square(0, 0, 2)}), 1.0);
	const int32 Before = Box->GetTriangleCount();
	FGeometryScriptMeshLinearExtrudeOptions Options;
	// The two top triangles both face +Z, so their average normal does as well, and the top moves
	// from Z = 1 to Z = 3. The volume becomes 4 * 3 = 12.
	Options.Distance = 2.0;
	Options.DirectionMode = EGeometryScriptLinearExtrudeDirection::AverageFaceNormal;
	UGeometryScriptLibrary_MeshModelingFunctions::ApplyMeshLinearExtrudeFaces(Box, Options, SelectUp(Box));
	const FDynamicMesh3& Read = Box->GetMeshRef();
	// The top has four border edges with two triangles each, hence 8. No copy is left behind at
	// the old height, as that would put a wall inside the solid.
	EXPECT_EQ(Read.TriangleCount(), Before + 8) << "only side walls are added";
	EXPECT_EQ(CountBadEdges(Read), 0);
	EXPECT_NEAR(SignedVolume(Read), 4.0 * 3.0, 1e-9);
	EXPECT_NEAR(Read.GetBounds().Max.Z, 3.0, 1e-12);
}

TEST(SelectByNormalAngle, TestsFaceNormals)
{
	UDynamicMesh* Box = Prism(ListOf({Square(0, 0, 2)}), 1.0);
	const FDynamicMesh3& Read = Box->GetMeshRef();
	const FGeometryScriptMeshSelection Top = SelectUp(Box);
	// Stops the test at once, since the expected size of the inverted selection below depends on
	// the top being two triangles.
	ASSERT_EQ(Top.GetNumSelected(), 2) << "top corners have tilted vertex normals; the faces are flat";
	for (const int32 Triangle : Top.GetIndices())
	{
		EXPECT_TRUE(IsUp(Read, Triangle));
	}

	FGeometryScriptMeshSelection Others;
	// The direction has length 2 on purpose: the outcome must depend on where it points and not on
	// its length. Inverted, the selection holds the 12 triangles of the box less the 2 on top.
	UGeometryScriptLibrary_MeshSelectionFunctions::SelectMeshElementsByNormalAngle(
		Box, Others, FVector(0, 0, 2), 5.0, EGeometryScriptMeshSelectionType::Triangles, true, 3);
	EXPECT_EQ(Others.GetNumSelected(), Read.TriangleCount() - 2);

	FGeometryScriptMeshSelection Sides;
	// The top, the bottom and the Y walls are at 90 degrees to +X and the opposite wall is at 180,
	// so a limit of 89 leaves just one wall of two triangles.
	UGeometryScriptLibrary_MeshSelectionFunctions::SelectMeshElementsByNormalAngle(
		Box, Sides, FVector(1, 0, 0), 89.0, EGeometryScriptMeshSelectionType::Triangles, false, 3);
	EXPECT_EQ(Sides.GetNumSelected(), 2) << "only the +X wall";

	FGeometryScriptMeshSelection Vertices;
	// A top triangle has area 2 and a wall triangle area 1, so the lean of a corner normal depends
	// on where the diagonals run. At worst the sum is (2, 2, 2), about 54.7 degrees from +Z and
	// still within 60. The bottom corners lean below the horizon.
	UGeometryScriptLibrary_MeshSelectionFunctions::SelectMeshElementsByNormalAngle(
		Box, Vertices, FVector(0, 0, 1), 60.0, EGeometryScriptMeshSelectionType::Vertices, false, 3);
	EXPECT_EQ(Vertices.GetSelectionType(), EGeometryScriptMeshSelectionType::Vertices);
	for (const int32 Vertex : Vertices.GetIndices())
	{
		EXPECT_NEAR(Read.GetVertex(Vertex).Z, 1.0, 1e-12) << "the averaged normals of the top vertices lean up";
	}
	EXPECT_EQ(Vertices.GetNumSelected(), 4);
}

TEST(SetMaterialID, ChangesOnlyTheSelection)
{
	UDynamicMesh* Box = Prism(ListOf({Square(0, 0, 2)}), 1.0);
	UGeometryScriptLibrary_MeshMaterialFunctions::SetMaterialIDForMeshSelection(Box, SelectUp(Box), 1);
	const FDynamicMesh3& Read = Box->GetMeshRef();
	for (int32 Triangle = 0; Triangle < Read.TriangleCount(); ++Triangle)
	{
		EXPECT_EQ(Read.GetTriangleMaterialID(Triangle), IsUp(Read, Triangle) ? 1 : 0);
	}
	// The ID 5 is higher than those in use, so a single changed triangle would raise the maximum
	// checked next.
	UGeometryScriptLibrary_MeshMaterialFunctions::SetMaterialIDForMeshSelection(Box, FGeometryScriptMeshSelection(), 5);
	EXPECT_EQ(Read.GetMaxMaterialID(), 1) << "an empty selection changes nothing";
	EXPECT_EQ(UGeometryScriptLibrary_MeshMaterialFunctions::SetMaterialIDForMeshSelection(nullptr, SelectUp(Box), 1), nullptr);
}

TEST(BevelSelection, RoundsTheBorderOfAFlatTop)
{
	constexpr double Side = 20.0;
	constexpr double Height = 10.0;
	constexpr double Distance = 2.0;
	constexpr int32 Subdivisions = 3;
	UDynamicMesh* Box = Prism(ListOf({Square(0, 0, Side)}), Height, 7);
	// Three subdivisions split the quarter round into 4 facets of 22.5 degrees each.
	BevelTop(Box, BevelOf(Distance, Subdivisions));
	const FDynamicMesh3& Read = Box->GetMeshRef();
	ExpectSoundSolid(Read);
	// The border moves in by 2 on both sides: (20 - 4) squared is 256.
	EXPECT_NEAR(UpArea(Read), (Side - 2 * Distance) * (Side - 2 * Distance), 1e-9) << "the top is inset";
	EXPECT_NEAR(Read.GetBounds().Max.Z, Height, 1e-12) << "the height is kept";
	EXPECT_NEAR(DownArea(Read), Side * Side, 1e-9);

	// A convex solid: every face looks away from the middle.
	const FVector Middle(0, 0, Height * 0.5);
	// Counts the triangles that lean upward, which are the bevel facets, as walls have a normal Z
	// of 0 and the top one of 1. Four sides with 4 facets of two triangles each make 32.
	int32 Bevel = 0;
	for (int32 Triangle = 0; Triangle < Read.TriangleCount(); ++Triangle)
	{
		const FVector Normal = Read.GetTriangleNormal(Triangle);
		EXPECT_GT(Normal | (Read.GetTriangleCentroid(Triangle) - Middle), 0.0) << "triangle " << Triangle;
		if (Normal.Z > 1e-9 && Normal.Z < 1.0 - 1e-9)
		{
			++Bevel;
			EXPECT_EQ(Read.GetTriangleMaterialID(Triangle), 0) << "new faces take SetMaterialID";
			// The facet next to the top leans by half a step, 11.25 degrees. The limit of 5 is the
			// default of SelectUp, so a later selection of the top does not pick up bevel facets.
			EXPECT_GT(FMath::RadiansToDegrees(FMath::Acos(Normal.Z)), 5.0) << "no bevel facet passes for the flat top";
		}
		else if (IsUp(Read, Triangle))
		{
			EXPECT_EQ(Read.GetTriangleMaterialID(Triangle), 7) << "the top keeps its material";
		}
	}
	// Per edge and facet one quad, with mitred corners.
	EXPECT_EQ(Bevel, 4 * (Subdivisions + 1) * 2);
	// Each facet's vertices lie on the quarter circle of the profile.
	for (const FVector& Vertex : Read.GetVertices())
	{
		if (Vertex.Z > Height - Distance + 1e-9 && Vertex.Z < Height - 1e-9 && std::fabs(Vertex.Y) < Side * 0.5 - Distance)
		{
			const double Across = std::fabs(Vertex.X) - (Side * 0.5 - Distance);
			EXPECT_NEAR(Across * Across + FMath::Square(Vertex.Z - (Height - Distance)), Distance * Distance, 1e-9);
		}
	}
}

TEST(BevelSelection, CornersRoundedByTheBevelDistanceCloseToPoints)
{
	constexpr double Side = 100.0;
	constexpr double Radius = 5.0;
	UDynamicMesh* Slab = Prism(Rounded(ListOf({Square(0, 0, Side)}), Radius), 56.0);
	// The bevel distance equals the corner radius, so each point of an arc moves in to the arc's
	// centre and the points meet there.
	BevelTop(Slab, BevelOf(Radius));
	const FDynamicMesh3& Read = Slab->GetMeshRef();
	ExpectSoundSolid(Read);
	// The top left over is 90 by 90, or 8100.
	EXPECT_NEAR(UpArea(Read), (Side - 2 * Radius) * (Side - 2 * Radius), 1e-6) << "a square top with sharp corners";
	int32 TopTriangles = 0;
	for (int32 Triangle = 0; Triangle < Read.TriangleCount(); ++Triangle)
	{
		TopTriangles += IsUp(Read, Triangle) ? 1 : 0;
		const FVector Normal = Read.GetTriangleNormal(Triangle);
		// The reference point is the middle of the slab, at half its height of 56. The slab is
		// convex, so a face that does not look away from there is turned the wrong way.
		EXPECT_GT(Normal | (Read.GetTriangleCentroid(Triangle) - FVector(0, 0, 28)), 0.0) << "triangle " << Triangle << " flipped";
	}
	// A square needs only two triangles; arc points that stayed apart would add more.
	EXPECT_EQ(TopTriangles, 2) << "each arc's inset collapsed to one point";
}

TEST(BevelSelection, HandlesConcaveCornersAndHoles)
{
	// A ring of eight cells around a hole, rounded: concave hole corners, convex outer arcs.
	TArray<TArray<FVector2D>> Cells;
	for (int32 X = -1; X <= 1; ++X)
	{
		for (int32 Y = -1; Y <= 1; ++Y)
		{
			// Leaving out the middle cell makes the 100 by 100 hole.
			if (X != 0 || Y != 0)
			{
				Cells.Add(Square(X * 100.0, Y * 100.0, 100.0));
			}
		}
	}
	const FGeometryScriptGeneralPolygonList Outline = Rounded(ListOf(Cells), 5.0);
	// The distances lie below, at and above the corner radius of 5: the arcs shrink, just close,
	// or would turn inside out if they were not collapsed.
	for (const double Distance : {2.0, 5.0, 8.0})
	{
		SCOPED_TRACE(testing::Message() << "bevel distance " << Distance);
		// Each distance needs a new solid, since the bevel alters the mesh.
		UDynamicMesh* Ring = Prism(Outline, 56.0);
		BevelTop(Ring, BevelOf(Distance));
		const FDynamicMesh3& Read = Ring->GetMeshRef();
		ExpectSoundSolid(Read);
		EXPECT_EQ(CountComponents(Read), 1);
		// The inset top: the outer square with its corners rounded by what is left of the radius,
		// less the hole, both moved in by the distance.
		const double Outer = 300.0 - 2.0 * Distance;
		// The hole grows as the outer side shrinks, because the top is cut back from both borders.
		const double Hole = 100.0 + 2.0 * Distance;
		// For the distances 2, 5 and 8 the radius left is 3, 0 and 0; it must not go negative, as
		// squaring would hide the sign.
		const double Left = FMath::Max(5.0 - Distance, 0.0);
		// (4 - pi) * Left * Left is what four rounded corners take from a square. At distance 5
		// the area is 290 * 290 - 110 * 110 = 72000. The wider tolerance applies while arcs
		// remain, because they are made of chords and enclose slightly less than a true circle.
		EXPECT_NEAR(UpArea(Read), Outer * Outer - (4.0 - std::numbers::pi) * Left * Left - Hole * Hole, Left > 0.0 ? 0.5 : 1e-6);
		// The hole corner is inset along its bisector.
		const FVector InsetCorner(50.0 + Distance, 50.0 + Distance, 56.0);
		EXPECT_TRUE(Read.GetVertices().ContainsByPredicate([&](const FVector& Vertex) { return (Vertex - InsetCorner).Size() < 1e-6; }));
	}
}

TEST(BevelSelection, ProfilesAndMaterials)
{
	// RoundWeight 0: a flat chamfer, all facets along a side in one plane.
	UDynamicMesh* Chamfered = Prism(ListOf({Square(0, 0, 20)}), 10.0);
	// Three facets share one slope. The chamfer goes 2 in and 2 down, hence 45 degrees and a
	// normal Z of sqrt(0.5).
	BevelTop(Chamfered, BevelOf(2.0, 2, 0.0f));
	const FDynamicMesh3& Read = Chamfered->GetMeshRef();
	ExpectSoundSolid(Read);
	for (int32 Triangle = 0; Triangle < Read.TriangleCount(); ++Triangle)
	{
		const FVector Normal = Read.GetTriangleNormal(Triangle);
		if (Normal.Z > 1e-9 && Normal.Z < 1.0 - 1e-9)
		{
			EXPECT_NEAR(Normal.Z, std::sqrt(0.5), 1e-9) << "every facet at 45 degrees";
		}
	}

	FGeometryScriptMeshBevelSelectionOptions Infer = BevelOf(2.0, 1);
	Infer.bInferMaterialID = true;
	// Higher than the material 3 of the prism, so using it for even one new face would show in the
	// maximum.
	Infer.SetMaterialID = 9;
	UDynamicMesh* Inferred = Prism(ListOf({Square(0, 0, 20)}), 10.0, 3);
	BevelTop(Inferred, Infer);
	EXPECT_EQ(Inferred->GetMeshRef().GetMaxMaterialID(), 3) << "new faces took the top's material";
}

TEST(BevelSelection, LimitsAndRefusals)
{
	// A slab thinner than the bevel: the cut stops short of the bottom.
	UDynamicMesh* Thin = Prism(ListOf({Square(0, 0, 20)}), 1.0);
	// A bevel of 3 on a slab 1 thick asks for more than the walls can give, so the distance has to
	// be limited for the solid to stay sound.
	BevelTop(Thin, BevelOf(3.0));
	ExpectSoundSolid(Thin->GetMeshRef());
	EXPECT_GT(Thin->GetMeshRef().GetBounds().Min.Z, -1e-12);

	// A top narrower than twice the bevel shrinks to a ridge or point, still closed.
	UDynamicMesh* Narrow = Prism(ListOf({Square(0, 0, 4)}), 10.0);
	// Half the width is 2 and the bevel is 3, so opposite borders would pass each other. The
	// checks here ask for a closed mesh without degenerate triangles and not for a certain shape.
	BevelTop(Narrow, BevelOf(3.0));
	EXPECT_EQ(CountBadEdges(Narrow->GetMeshRef()), 0);
	EXPECT_EQ(CountDegenerate(Narrow->GetMeshRef()), 0);

	UDynamicMesh* Box = Prism(ListOf({Square(0, 0, 20)}), 10.0);
	const int32 Before = Box->GetTriangleCount();
	// The calls below all work on the same box, so each comparison with Before also relies on the
	// earlier refusals having left it untouched.
	auto Bevel = [&](const FGeometryScriptMeshSelection& Selection, double Distance) {
		UGeometryScriptLibrary_MeshModelingFunctions::ApplyMeshBevelSelection(
			Box, Selection, EGeometryScriptMeshBevelSelectionMode::TriangleArea, BevelOf(Distance));
	};
	Bevel(FGeometryScriptMeshSelection(), 2.0);
	EXPECT_EQ(Box->GetTriangleCount(), Before) << "an empty selection bevels nothing";
	Bevel(SelectUp(Box), 0.0);
	EXPECT_EQ(Box->GetTriangleCount(), Before) << "no distance, no bevel";
	FGeometryScriptMeshSelection All;
	// A limit of 180 degrees takes in faces of any direction, the bottom included, which gives a
	// region that is not flat.
	UGeometryScriptLibrary_MeshSelectionFunctions::SelectMeshElementsByNormalAngle(
		Box, All, FVector(0, 0, 1), 180.0, EGeometryScriptMeshSelectionType::Triangles, false, 3);
	Bevel(All, 2.0);
	EXPECT_EQ(Box->GetTriangleCount(), Before) << "a region that is not flat is left alone";
	EXPECT_EQ(UGeometryScriptLibrary_MeshModelingFunctions::ApplyMeshBevelSelection(
				  nullptr, All, EGeometryScriptMeshBevelSelectionMode::TriangleArea, BevelOf(1.0)),
		nullptr);
}

TEST(SplitNormals, SplitAtSharpEdgesAndBlendAcrossSoftOnes)
{
	// Splits where faces meet at more than 30 degrees: the 90 degree edges of a box stay hard,
	// while the bevel steps used further down are blended.
	const FGeometryScriptSplitNormalsOptions Split{true, 30.0f, false, {}};
	const FGeometryScriptCalculateNormalsOptions Weights{true, true};

	UDynamicMesh* Box = Prism(ListOf({Square(0, 0, 2)}), 2.0);
	UGeometryScriptLibrary_MeshNormalsFunctions::ComputeSplitNormals(Box, Split, Weights);
	const FDynamicMesh3& BoxRead = Box->GetMeshRef();
	for (int32 Triangle = 0; Triangle < BoxRead.TriangleCount(); ++Triangle)
	{
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			EXPECT_NEAR((BoxRead.GetCornerNormal(Triangle, Corner) - BoxRead.GetTriangleNormal(Triangle)).Size(), 0.0, 1e-12)
				<< "every box edge is 90 degrees: flat shading";
		}
	}

	// With no split, angle weights make each box corner the even diagonal, whatever the
	// triangulation of its faces.
	UGeometryScriptLibrary_MeshNormalsFunctions::ComputeSplitNormals(Box, {false, 30.0f, false, {}}, {true, false});
	// BoxRead was taken before the second call and must show its new normals. Area weights are off
	// there because a face gives a corner one or two triangles depending on its diagonal; the
	// angles add up to 90 degrees either way, so the three faces pull equally.
	for (int32 Triangle = 0; Triangle < BoxRead.TriangleCount(); ++Triangle)
	{
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			// Measured from the centre of the box at Z = 1, so the corner (1, 1, 2) gives (1, 1,
			// 1), and its unit vector is the expected normal.
			const FVector Position = BoxRead.GetVertex(BoxRead.GetTriangle(Triangle)[Corner]) - FVector(0, 0, 1);
			EXPECT_NEAR((BoxRead.GetCornerNormal(Triangle, Corner) - Position.GetSafeNormal()).Size(), 0.0, 1e-9);
		}
	}

	// A round bevel: its facets turn 15 degrees each, so it shades smoothly into the top, while
	// the bottom edge stays hard.
	UDynamicMesh* Soft = Prism(ListOf({Square(0, 0, 20)}), 10.0);
	// Five subdivisions make 6 facets of 15 degrees. The first leans 7.5 degrees from the top and
	// the last is 7.5 degrees from the wall, all well under the limit of 30.
	BevelTop(Soft, BevelOf(2.0, 5));
	UGeometryScriptLibrary_MeshNormalsFunctions::ComputeSplitNormals(Soft, Split, Weights);
	const FDynamicMesh3& Read = Soft->GetMeshRef();
	int32 BlendedTopCorners = 0;
	for (int32 Triangle = 0; Triangle < Read.TriangleCount(); ++Triangle)
	{
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const FVector Normal = Read.GetCornerNormal(Triangle, Corner);
			EXPECT_NEAR(Normal.Size(), 1.0, 1e-9);
			if (IsDown(Read, Triangle))
			{
				EXPECT_NEAR(Normal.Z, -1.0, 1e-12) << "hard bottom edge";
			}
			// A top corner whose normal is no longer vertical has taken in a bevel facet. With
			// hard edges around the top this would not happen and the count would stay 0.
			if (IsUp(Read, Triangle) && Normal.Z < 1.0 - 1e-6)
			{
				++BlendedTopCorners;
			}
		}
	}
	EXPECT_GT(BlendedTopCorners, 0) << "the top's rim blends into the bevel";
	// Corners that share a vertex across a soft edge share the normal.
	for (int32 Triangle = 0; Triangle < Read.TriangleCount(); ++Triangle)
	{
		const FVector Normal = Read.GetTriangleNormal(Triangle);
		if (Normal.Z > 1e-9 && Normal.Z < 1.0 - 1e-9)
		{
			for (int32 Corner = 0; Corner < 3; ++Corner)
			{
				EXPECT_LT(FMath::RadiansToDegrees(FMath::Acos(Read.GetCornerNormal(Triangle, Corner) | Normal)), 30.0);
			}
		}
	}
}

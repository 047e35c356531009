/*
 * Checks polygon-list union and morphological opening on small layouts whose exact results can be
 * worked out by hand. Grid cells become squares, the squares go through the union or the opening,
 * and the resulting loops are judged by count, signed area and vertex position. Opening removes
 * what a disc of the given radius cannot reach from inside, so convex corners turn into arcs,
 * concave ones stay sharp and narrow parts vanish. The tests share no mutable state and can run in
 * any order.
 */
#include "GeometryScript/PolygonFunctions.h"
#include "GeometryTestUtils.h"

#include <gtest/gtest.h>

#include <limits>

using namespace GeometryTestUtils;

namespace
{
using FPolygonLists = UGeometryScriptLibrary_PolygonListFunctions;

// Squares are centred on Point * Size and Size is also their side, so neighbouring cells share a
// full edge. At the default size, cell (1, 0) covers X 50 to 150 and Y -50 to 50. Duplicates are
// kept, which lets a test feed the same cell twice.
FGeometryScriptGeneralPolygonList Cells(const TArray<FIntPoint>& Points, double Size = 100.0)
{
	TArray<TArray<FVector2D>> Squares;
	for (const FIntPoint& Point : Points)
	{
		Squares.Add(Square(Point.X * Size, Point.Y * Size, Size));
	}
	return ListOf(Squares);
}

FGeometryScriptPolygonOffsetOptions RoundJoins()
{
	FGeometryScriptPolygonOffsetOptions Options;
	Options.JoinType = EGeometryScriptPolyOffsetJoinType::Round;
	Options.MaximumStepsPerRadian = 6.0;
	return Options;
}

// The success check is an EXPECT because a fatal ASSERT cannot be used in a function that returns
// a value; after a failure the caller still receives Result.
FGeometryScriptGeneralPolygonList Open(const FGeometryScriptGeneralPolygonList& List, double Radius)
{
	bool bSuccess = false;
	FGeometryScriptGeneralPolygonList Result = FPolygonLists::PolygonsMorphologyOpen(List, RoundJoins(), Radius, bSuccess);
	EXPECT_TRUE(bSuccess);
	return Result;
}

bool HasVertexNear(const TArray<FVector2D>& Loop, const FVector2D& Point, double Tolerance = 1e-3)
{
	return Loop.ContainsByPredicate([&](const FVector2D& Vertex) { return FVector2D::Distance(Vertex, Point) <= Tolerance; });
}

// A 3 x 3 ring of cells around an empty middle.
const TArray<FIntPoint> RingCells = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
} // namespace

TEST(PolygonList, SimplePolygonsBecomeOnePolygonEachInOrder)
{
	TArray<FGeometryScriptSimplePolygon> Simple;
	Simple.Add(UGeometryScriptLibrary_SimplePolygonFunctions::Conv_ArrayOfVector2DToGeometryScriptSimplePolygon(Square(0, 0)));
	Simple.Add(UGeometryScriptLibrary_SimplePolygonFunctions::Conv_ArrayOfVector2DToGeometryScriptSimplePolygon(Square(5, 0)));
	const FGeometryScriptGeneralPolygonList List = FPolygonLists::CreatePolygonListFromSimplePolygons(Simple);
	ASSERT_EQ(FPolygonLists::GetPolygonCount(List), 2);
	EXPECT_EQ(List.Polygons[0].Outer, Square(0, 0));
	EXPECT_EQ(List.Polygons[1].Outer, Square(5, 0));
	EXPECT_TRUE(List.Polygons[0].Holes.IsEmpty());
	EXPECT_EQ(UGeometryScriptLibrary_SimplePolygonFunctions::Conv_GeometryScriptSimplePolygonToArrayOfVector2D(Simple[1]), Square(5, 0));
}

TEST(PolygonList, UnionMergesCellsIntoRegionsWithHoles)
{
	// Holes is the total over the whole result, while OuterVertices must hold for every outer loop
	// in it.
	struct FCase
	{
		const char* Name;
		TArray<FIntPoint> Cells;
		int32 Polygons;
		int32 Holes;
		double Area;
		int32 OuterVertices;
	};
	// Areas are net of holes: the ring's outline spans 300 x 300, and taking out the empty middle
	// cell leaves 8e4.
	const FCase Cases[] = {
		{"one cell", {{0, 0}}, 1, 0, 1e4, 4},
		{"side by side: the shared edge and its end points go", {{0, 0}, {1, 0}}, 1, 0, 2e4, 4},
		{"an L keeps its concave corner", {{0, 0}, {1, 0}, {0, 1}}, 1, 0, 3e4, 6},
		{"a ring encloses a hole", RingCells, 1, 1, 8e4, 4},
		{"corner contact gives two loops", {{0, 0}, {1, 1}}, 2, 0, 2e4, 4},
		{"the same cell twice counts once", {{0, 0}, {0, 0}}, 1, 0, 1e4, 4},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FGeometryScriptGeneralPolygonList Union = FPolygonLists::PolygonsUnion(Cells(Case.Cells));
		// A wrong count ends the whole test here, so later cases do not run.
		ASSERT_EQ(FPolygonLists::GetPolygonCount(Union), Case.Polygons);
		int32 Holes = 0;
		for (const FGeometryScriptGeneralPolygon& Polygon : Union.Polygons)
		{
			EXPECT_GT(LoopArea(Polygon.Outer), 0.0) << "outer loops run counter-clockwise";
			EXPECT_EQ(Polygon.Outer.Num(), Case.OuterVertices);
			for (const TArray<FVector2D>& Hole : Polygon.Holes)
			{
				EXPECT_LT(LoopArea(Hole), 0.0) << "holes run clockwise";
				++Holes;
			}
		}
		EXPECT_EQ(Holes, Case.Holes);
		EXPECT_NEAR(ListArea(Union), Case.Area, 1e-6);
	}
}

TEST(PolygonList, UnionOfOverlappingAndClockwiseLoops)
{
	TArray<FVector2D> Clockwise = Square(1.5, 0.0, 2.0);
	// Swapping 0 with 3 and 1 with 2 reverses the four vertices, which flips the winding without
	// moving the square.
	for (int32 Low = 0, High = 3; Low < High; ++Low, --High)
	{
		Clockwise.Swap(Low, High);
	}
	// The squares span X -1 to 1 and 0.5 to 2.5 at the same height, so they overlap in a 0.5 x 2
	// strip of area 1.
	const FGeometryScriptGeneralPolygonList Union = FPolygonLists::PolygonsUnion(ListOf({Square(0.0, 0.0, 2.0), Clockwise}));
	ASSERT_EQ(Union.Polygons.Num(), 1);
	EXPECT_NEAR(ListArea(Union), 4.0 + 4.0 - 1.0, 1e-6) << "overlap counted once, either winding fills";
}

TEST(PolygonList, UnionFailureKeepsOrDropsTheInput)
{
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	// One NaN coordinate fails the whole list: the valid second square is not returned alone. The
	// flag then picks between the two input polygons and an empty list.
	const FGeometryScriptGeneralPolygonList Bad = ListOf({{FVector2D(0, 0), FVector2D(NaN, 0), FVector2D(1, 1)}, Square(5, 5)});
	EXPECT_EQ(FPolygonLists::PolygonsUnion(Bad, true).Polygons.Num(), 2);
	EXPECT_EQ(FPolygonLists::PolygonsUnion(Bad, false).Polygons.Num(), 0);
	EXPECT_EQ(FPolygonLists::PolygonsUnion(ListOf({Square(1e14, 0)}), false).Polygons.Num(), 0) << "out of the integer range";

	bool bSuccess = true;
	EXPECT_EQ(FPolygonLists::PolygonsMorphologyOpen(Bad, RoundJoins(), 1.0, bSuccess, true).Polygons.Num(), 2);
	EXPECT_FALSE(bSuccess);
	EXPECT_EQ(FPolygonLists::PolygonsMorphologyOpen(Bad, RoundJoins(), 1.0, bSuccess, false).Polygons.Num(), 0);
	EXPECT_FALSE(bSuccess);
	FPolygonLists::PolygonsMorphologyOpen(Cells({{0, 0}}), RoundJoins(), std::numeric_limits<double>::infinity(), bSuccess);
	EXPECT_FALSE(bSuccess);
}

TEST(PolygonList, OpeningRoundsConvexCornersWithQuarterCircles)
{
	constexpr double Radius = 5.0;
	const FGeometryScriptGeneralPolygonList Opened = Open(Cells({{0, 0}}), Radius);
	ASSERT_EQ(Opened.Polygons.Num(), 1);
	// Four rounded corners together lose a square of side 2r less its circle, (4 - pi) * 25 or
	// about 21.5, so the area should be near 9978.5.
	const TArray<FVector2D>& Loop = Opened.Polygons[0].Outer;
	EXPECT_GT(LoopArea(Loop), 0.0);
	// A polygonal arc lies a little inside the true one.
	EXPECT_NEAR(ListArea(Opened), 1e4 - (4.0 - std::numbers::pi) * Radius * Radius, 4 * 0.15);

	// Arc centres lie one radius in from both sides: 50 - 5 = 45.
	const FVector2D Centres[] = {FVector2D(45, 45), FVector2D(-45, 45), FVector2D(-45, -45), FVector2D(45, -45)};
	for (const FVector2D& Centre : Centres)
	{
		SCOPED_TRACE(testing::Message() << "corner around " << Centre);
		int32 ArcPoints = 0;
		for (const FVector2D& Point : Loop)
		{
			// Mirrors every corner into the first quadrant, so one test serves all four. For
			// centre (-45, 45), the point (-50, 45) becomes (5, 0).
			const FVector2D Local = (Point - Centre) * FVector2D(Centre.X > 0 ? 1 : -1, Centre.Y > 0 ? 1 : -1);
			// The small negative margin keeps the tangent points, where one coordinate is zero
			// apart from rounding.
			if (Local.X >= -1e-3 && Local.Y >= -1e-3)
			{
				EXPECT_NEAR(FVector2D::Distance(Point, Centre), Radius, 2e-3) << "on the circle of the corner";
				++ArcPoints;
			}
		}
		// Tangent points included; each quarter needs more than 3 segments to shade smoothly.
		EXPECT_GE(ArcPoints - 1, 4);
		// A quarter turn at 6 steps per radian is 6 * 1.571 = 9.4 steps; points outnumber segments
		// by one.
		EXPECT_LE(ArcPoints - 1, 10) << "at most about 6 steps per radian";
		EXPECT_TRUE(HasVertexNear(Loop, Centre + FVector2D(Centre.X > 0 ? Radius : -Radius, 0))) << "tangent to the side";
	}
	EXPECT_LT(MaxTurn(Loop), FMath::DegreesToRadians(30.0)) << "no joint as sharp as the 30 degree normal split";
}

TEST(PolygonList, OpeningKeepsConcaveCornersSharp)
{
	constexpr double Radius = 5.0;
	const FGeometryScriptGeneralPolygonList L = Open(Cells({{0, 0}, {1, 0}, {0, 1}}), Radius);
	ASSERT_EQ(L.Polygons.Num(), 1);
	const TArray<FVector2D>& Loop = L.Polygons[0].Outer;
	EXPECT_TRUE(HasVertexNear(Loop, FVector2D(50, 50), 1e-9)) << "the concave corner, exactly";
	for (const FVector2D& Point : Loop)
	{
		// The L is the union of a 200 x 100 and a 100 x 200 rectangle sharing the corner (-50,
		// -50). Opening may never add area outside its input.
		const bool bInside = Point.X >= -50 - 1e-9 && Point.Y >= -50 - 1e-9 &&
			((Point.X <= 150 + 1e-9 && Point.Y <= 50 + 1e-9) || (Point.X <= 50 + 1e-9 && Point.Y <= 150 + 1e-9));
		EXPECT_TRUE(bInside) << Point << " lies outside the L";
	}
	// Five convex corners lose (4 - pi) r^2 / 4 each.
	EXPECT_NEAR(ListArea(L), 3e4 - 5.0 * (4.0 - std::numbers::pi) * Radius * Radius / 4.0, 5 * 0.15);

	const FGeometryScriptGeneralPolygonList Ring = Open(Cells(RingCells), Radius);
	ASSERT_EQ(Ring.Polygons.Num(), 1);
	ASSERT_EQ(Ring.Polygons[0].Holes.Num(), 1);
	// Corners of the hole are concave seen from the filled region, so no arcs appear there.
	const TArray<FVector2D>& Hole = Ring.Polygons[0].Holes[0];
	EXPECT_EQ(Hole.Num(), 4) << "the hole keeps its four sharp corners and nothing else";
	for (const FVector2D& Corner : {FVector2D(50, 50), FVector2D(-50, 50), FVector2D(-50, -50), FVector2D(50, -50)})
	{
		EXPECT_TRUE(HasVertexNear(Hole, Corner, 1e-9)) << Corner;
	}
	// The arc passes 5 * (sqrt(2) - 1), about 2.07, from the old corner, well beyond the tolerance
	// of 1.
	EXPECT_FALSE(HasVertexNear(Ring.Polygons[0].Outer, FVector2D(150, 150), 1.0)) << "outer corners are rounded";
}

TEST(PolygonList, OpeningRemovesPartsNarrowerThanTwiceTheRadius)
{
	// A 3 x 3 block with a one-cell arm of three cells.
	const TArray<FIntPoint> Block = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 1}, {4, 1}, {5, 1}};
	// A disc 120 wide does not fit the arm, which is 100 wide, but does fit the 300 wide block.
	constexpr double Radius = 60.0;
	const FGeometryScriptGeneralPolygonList Opened = Open(Cells(Block), Radius);
	ASSERT_EQ(Opened.Polygons.Num(), 1);
	// The corners lose about 3090 and the bump at the arm's mouth gives back about 1890, so the
	// total stays below the block's own 9e4.
	EXPECT_LT(ListArea(Opened), 9e4) << "the rounded block is left";
	EXPECT_GT(ListArea(Opened), 9e4 - (4.0 - std::numbers::pi) * Radius * Radius - 15.0);
	// The block ends at X = 250 and the arm reached 550. A disc resting on both mouth corners has
	// its centre sqrt(60^2 - 50^2) = 33.2 before the mouth, so it reaches about X = 277.
	for (const FVector2D& Point : Opened.Polygons[0].Outer)
	{
		// Discs that fit where the arm joins make a small bump into it, no more.
		EXPECT_LE(Point.X, 250.0 + Radius) << "the arm is gone";
	}

	bool bSuccess = false;
	const FGeometryScriptGeneralPolygonList Gone =
		FPolygonLists::PolygonsMorphologyOpen(Cells({{0, 0}, {1, 0}, {2, 0}}), RoundJoins(), Radius, bSuccess);
	EXPECT_TRUE(bSuccess) << "vanishing is a result, not a failure";
	EXPECT_EQ(FPolygonLists::GetPolygonCount(Gone), 0);
}

TEST(PolygonList, OpeningSeparatesCornerContactsAndRoundsBothSides)
{
	constexpr double Radius = 5.0;
	// The cells meet at the single point (50, 50), which no disc inside either cell can reach.
	const FGeometryScriptGeneralPolygonList Opened = Open(Cells({{0, 0}, {1, 1}}), Radius);
	ASSERT_EQ(Opened.Polygons.Num(), 2);
	for (const FGeometryScriptGeneralPolygon& Polygon : Opened.Polygons)
	{
		EXPECT_NEAR(std::fabs(LoopArea(Polygon.Outer)), 1e4 - (4.0 - std::numbers::pi) * Radius * Radius, 4 * 0.15);
		EXPECT_FALSE(HasVertexNear(Polygon.Outer, FVector2D(50, 50), 1.0)) << "the touching corners are rounded too";
	}
}

TEST(PolygonList, OpeningByNothingReturnsTheRegion)
{
	bool bSuccess = false;
	// Even at radius zero the cells are merged: the shared edge goes and a 200 x 100 rectangle
	// with four vertices remains.
	const FGeometryScriptGeneralPolygonList Opened = FPolygonLists::PolygonsMorphologyOpen(Cells({{0, 0}, {1, 0}}), RoundJoins(), 0.0, bSuccess);
	EXPECT_TRUE(bSuccess);
	ASSERT_EQ(Opened.Polygons.Num(), 1);
	EXPECT_EQ(Opened.Polygons[0].Outer.Num(), 4);
	EXPECT_NEAR(ListArea(Opened), 2e4, 1e-6);
}

TEST(PolygonList, RoundJoinStepsFollowTheOptions)
{
	constexpr double Radius = 50.0;
	auto ArcSegments = [&](const FGeometryScriptPolygonOffsetOptions& Options) {
		bool bSuccess = false;
		// Sides of 200 leave 100 straight between arcs of radius 50, so neighbouring arcs share no
		// point and the vertex count divides evenly: 40 points give 40 / 4 - 1 = 9 segments.
		const FGeometryScriptGeneralPolygonList Opened = FPolygonLists::PolygonsMorphologyOpen(Cells({{0, 0}}, 200.0), Options, Radius, bSuccess);
		EXPECT_TRUE(bSuccess);
		// Four corners of segments + 1 points each.
		return Opened.Polygons.IsEmpty() ? 0 : Opened.Polygons[0].Outer.Num() / 4 - 1;
	};
	FGeometryScriptPolygonOffsetOptions Capped = RoundJoins();
	EXPECT_EQ(ArcSegments(Capped), 9) << "6 per radian over a quarter turn";
	// 2 * 1.571 = 3.14 steps, which comes out as 3 segments.
	Capped.MaximumStepsPerRadian = 2.0;
	EXPECT_EQ(ArcSegments(Capped), 3);
	FGeometryScriptPolygonOffsetOptions Free = RoundJoins();
	// A negative maximum lifts the cap, leaving the step count to the radius and
	// StepsPerRadianScale.
	Free.MaximumStepsPerRadian = -1.0;
	EXPECT_GT(ArcSegments(Free), 9) << "a large radius needs more steps when uncapped";
	Free.StepsPerRadianScale = 0.5;
	const int32 Half = ArcSegments(Free);
	Free.StepsPerRadianScale = 1.0;
	EXPECT_LT(Half, ArcSegments(Free));

	FGeometryScriptPolygonOffsetOptions Miter = RoundJoins();
	Miter.JoinType = EGeometryScriptPolyOffsetJoinType::Miter;
	// A plain square has four points, and 4 / 4 - 1 = 0. An empty result would also give 0, but
	// the lambda checks success separately.
	EXPECT_EQ(ArcSegments(Miter), 0) << "miter joins keep square corners";
}

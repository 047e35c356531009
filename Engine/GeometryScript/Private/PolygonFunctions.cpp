#include "GeometryScript/PolygonFunctions.h"

#include "PolygonTriangulation.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstddef>
#include <numbers>

namespace
{
// Clipper works on integers: coordinates are scaled to a grid of 0.001 units.
constexpr double ClipperScale = 1000.0;
// Larger scaled coordinates are refused (Clipper's own range is far wider).
constexpr double MaxScaledCoordinate = 1e15;

bool ToClipperPath(const TArray<FVector2D>& Loop, ClipperLib::Path& OutPath)
{
	OutPath.clear();
	OutPath.reserve(static_cast<size_t>(Loop.Num()));
	for (const FVector2D& Point : Loop)
	{
		const double X = Point.X * ClipperScale;
		const double Y = Point.Y * ClipperScale;
		if (!std::isfinite(X) || !std::isfinite(Y) || std::fabs(X) > MaxScaledCoordinate || std::fabs(Y) > MaxScaledCoordinate)
		{
			return false;
		}
		OutPath.emplace_back(static_cast<ClipperLib::cInt>(std::llround(X)), static_cast<ClipperLib::cInt>(std::llround(Y)));
	}
	return true;
}

// Every loop of the list, outer loops turned counter-clockwise and holes clockwise so that each
// polygon adds to the winding; false when a coordinate is out of range.
bool ToClipperPaths(const FGeometryScriptGeneralPolygonList& List, ClipperLib::Paths& OutPaths)
{
	OutPaths.clear();
	auto Add = [&OutPaths](const TArray<FVector2D>& Loop, bool bCounterClockwise) {
		ClipperLib::Path Path;
		if (!ToClipperPath(Loop, Path))
		{
			return false;
		}
		if (ClipperLib::Orientation(Path) != bCounterClockwise)
		{
			ClipperLib::ReversePath(Path);
		}
		OutPaths.push_back(std::move(Path));
		return true;
	};
	for (const FGeometryScriptGeneralPolygon& Polygon : List.Polygons)
	{
		if (!Add(Polygon.Outer, true))
		{
			return false;
		}
		for (const TArray<FVector2D>& Hole : Polygon.Holes)
		{
			if (!Add(Hole, false))
			{
				return false;
			}
		}
	}
	return true;
}

// Drops repeated points and points on a straight line between their neighbours (Clipper keeps
// some where input edges met).
ClipperLib::Path WithoutCollinear(const ClipperLib::Path& Path)
{
	ClipperLib::Path Result = Path;
	bool bChanged = true;
	while (bChanged && Result.size() >= 3)
	{
		bChanged = false;
		for (size_t Index = 0; Index < Result.size() && Result.size() >= 3; ++Index)
		{
			const ClipperLib::IntPoint& Before = Result[(Index + Result.size() - 1) % Result.size()];
			const ClipperLib::IntPoint& At = Result[Index];
			const ClipperLib::IntPoint& After = Result[(Index + 1) % Result.size()];
			const double InX = static_cast<double>(At.X - Before.X);
			const double InY = static_cast<double>(At.Y - Before.Y);
			const double OutX = static_cast<double>(After.X - At.X);
			const double OutY = static_cast<double>(After.Y - At.Y);
			if (InX * OutY - InY * OutX == 0.0)
			{
				Result.erase(Result.begin() + static_cast<std::ptrdiff_t>(Index));
				bChanged = true;
				--Index;
			}
		}
	}
	return Result;
}

TArray<FVector2D> ToLoop(const ClipperLib::Path& RawPath, bool bCounterClockwise)
{
	const ClipperLib::Path Path = WithoutCollinear(RawPath);
	TArray<FVector2D> Loop;
	Loop.Reserve(static_cast<int32>(Path.size()));
	for (const ClipperLib::IntPoint& Point : Path)
	{
		Loop.Add(FVector2D(static_cast<double>(Point.X) / ClipperScale, static_cast<double>(Point.Y) / ClipperScale));
	}
	if ((GeometryScriptPrivate::SignedArea2(Loop) > 0.0) != bCounterClockwise)
	{
		for (int32 Low = 0, High = Loop.Num() - 1; Low < High; ++Low, --High)
		{
			Loop.Swap(Low, High);
		}
	}
	return Loop;
}

// The outer children of Node, each with its holes; islands inside holes follow as polygons.
void AddOuters(const ClipperLib::PolyNode& Node, FGeometryScriptGeneralPolygonList& Out)
{
	for (const ClipperLib::PolyNode* Outer : Node.Childs)
	{
		if (Outer->IsOpen() || Outer->Contour.size() < 3)
		{
			continue;
		}
		FGeometryScriptGeneralPolygon Polygon;
		Polygon.Outer = ToLoop(Outer->Contour, true);
		for (const ClipperLib::PolyNode* Hole : Outer->Childs)
		{
			TArray<FVector2D> Loop = ToLoop(Hole->Contour, false);
			if (Loop.Num() >= 3)
			{
				Polygon.Holes.Add(std::move(Loop));
			}
		}
		if (Polygon.Outer.Num() >= 3)
		{
			Out.Polygons.Add(std::move(Polygon));
		}
		for (const ClipperLib::PolyNode* Hole : Outer->Childs)
		{
			AddOuters(*Hole, Out);
		}
	}
}

// Union (non-zero fill) of Subject, intersected with Clip when Clip is given.
bool RunClipper(const ClipperLib::Paths& Subject, const ClipperLib::Paths* Clip, FGeometryScriptGeneralPolygonList& Out)
{
	ClipperLib::Clipper Clipper;
	// Regions that meet at a single point come out as separate loops.
	Clipper.StrictlySimple(true);
	Clipper.AddPaths(Subject, ClipperLib::ptSubject, true);
	if (Clip != nullptr)
	{
		Clipper.AddPaths(*Clip, ClipperLib::ptClip, true);
	}
	ClipperLib::PolyTree Tree;
	const ClipperLib::ClipType Type = Clip != nullptr ? ClipperLib::ctIntersection : ClipperLib::ctUnion;
	if (!Clipper.Execute(Type, Tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
	{
		return false;
	}
	Out.Reset();
	AddOuters(Tree, Out);
	return true;
}

bool UnionPaths(const ClipperLib::Paths& Paths, ClipperLib::Paths& OutPaths)
{
	ClipperLib::Clipper Clipper;
	Clipper.AddPaths(Paths, ClipperLib::ptSubject, true);
	return Clipper.Execute(ClipperLib::ctUnion, OutPaths, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
}

// Round joins: chords that sag at most 0.01 units from the arc, scaled and capped as asked.
double StepsPerRadian(const FGeometryScriptPolygonOffsetOptions& Options, double Radius)
{
	const double RelativeSag = FMath::Min(0.01 / Radius, 1.0);
	double Steps = 1.0 / (2.0 * std::acos(1.0 - RelativeSag));
	if (Options.StepsPerRadianScale > 0.0)
	{
		Steps *= Options.StepsPerRadianScale;
	}
	if (Options.MaximumStepsPerRadian > 0.0)
	{
		Steps = FMath::Min(Steps, Options.MaximumStepsPerRadian);
	}
	// A quarter turn in a whole number of equal steps: Clipper makes the last step of an arc
	// whatever is left over, and right-angle corners would end in an odd-sized segment.
	constexpr double QuarterTurn = std::numbers::pi * 0.5;
	double Quarter = std::round(Steps * QuarterTurn);
	if (Options.MaximumStepsPerRadian > 0.0 && Quarter > Options.MaximumStepsPerRadian * QuarterTurn)
	{
		Quarter -= 1.0;
	}
	// Clipper takes no fewer than about 0.7 steps per radian (above one per quarter turn).
	return FMath::Max(Quarter, 2.0) / QuarterTurn;
}

ClipperLib::JoinType ToClipperJoin(EGeometryScriptPolyOffsetJoinType JoinType)
{
	switch (JoinType)
	{
	case EGeometryScriptPolyOffsetJoinType::Miter:
		return ClipperLib::jtMiter;
	case EGeometryScriptPolyOffsetJoinType::Round:
		return ClipperLib::jtRound;
	case EGeometryScriptPolyOffsetJoinType::Square:
		break;
	}
	return ClipperLib::jtSquare;
}

bool OffsetPaths(const ClipperLib::Paths& Paths, const FGeometryScriptPolygonOffsetOptions& Options, double Delta,
	ClipperLib::Paths& OutPaths)
{
	// Clipper's arc tolerance is the chord sag that gives the wanted steps per radian.
	const double ScaledDelta = std::fabs(Delta) * ClipperScale;
	const double ArcTolerance = ScaledDelta * (1.0 - std::cos(0.5 / StepsPerRadian(Options, std::fabs(Delta))));
	ClipperLib::ClipperOffset Offset(Options.MiterLimit, ArcTolerance);
	Offset.AddPaths(Paths, ToClipperJoin(Options.JoinType), ClipperLib::etClosedPolygon);
	Offset.Execute(OutPaths, Delta * ClipperScale);
	return true;
}
} // namespace

FGeometryScriptSimplePolygon UGeometryScriptLibrary_SimplePolygonFunctions::Conv_ArrayOfVector2DToGeometryScriptSimplePolygon(
	const TArray<FVector2D>& PathVertices)
{
	FGeometryScriptSimplePolygon Polygon;
	Polygon.Vertices = PathVertices;
	return Polygon;
}

TArray<FVector2D> UGeometryScriptLibrary_SimplePolygonFunctions::Conv_GeometryScriptSimplePolygonToArrayOfVector2D(
	const FGeometryScriptSimplePolygon& Polygon)
{
	return Polygon.Vertices;
}

FGeometryScriptGeneralPolygonList UGeometryScriptLibrary_PolygonListFunctions::CreatePolygonListFromSimplePolygons(
	const TArray<FGeometryScriptSimplePolygon>& PolygonsList)
{
	FGeometryScriptGeneralPolygonList List;
	List.Polygons.Reserve(PolygonsList.Num());
	for (const FGeometryScriptSimplePolygon& Simple : PolygonsList)
	{
		FGeometryScriptGeneralPolygon& Polygon = List.Polygons.Emplace_GetRef();
		Polygon.Outer = Simple.Vertices;
	}
	return List;
}

int32 UGeometryScriptLibrary_PolygonListFunctions::GetPolygonCount(const FGeometryScriptGeneralPolygonList& PolygonList)
{
	return PolygonList.Polygons.Num();
}

FGeometryScriptGeneralPolygonList UGeometryScriptLibrary_PolygonListFunctions::PolygonsUnion(
	const FGeometryScriptGeneralPolygonList& PolygonList, bool bCopyInputOnFailure)
{
	FGeometryScriptGeneralPolygonList Result;
	ClipperLib::Paths Paths;
	bool bSuccess = false;
	try
	{
		bSuccess = ToClipperPaths(PolygonList, Paths) && RunClipper(Paths, nullptr, Result);
	}
	catch (const ClipperLib::clipperException&)
	{
		bSuccess = false;
	}
	if (!bSuccess)
	{
		return bCopyInputOnFailure ? PolygonList : FGeometryScriptGeneralPolygonList();
	}
	return Result;
}

FGeometryScriptGeneralPolygonList UGeometryScriptLibrary_PolygonListFunctions::PolygonsMorphologyOpen(
	const FGeometryScriptGeneralPolygonList& PolygonList, FGeometryScriptPolygonOffsetOptions OffsetOptions, double Offset,
	bool& bOperationSuccess, bool bCopyInputOnFailure)
{
	bOperationSuccess = false;
	FGeometryScriptGeneralPolygonList Result;
	try
	{
		ClipperLib::Paths Input;
		ClipperLib::Paths Region;
		if (ToClipperPaths(PolygonList, Input) && UnionPaths(Input, Region))
		{
			if (!std::isfinite(Offset))
			{
				bOperationSuccess = false;
			}
			else if (Offset <= 0.0)
			{
				bOperationSuccess = RunClipper(Region, nullptr, Result);
			}
			else
			{
				ClipperLib::Paths Eroded;
				ClipperLib::Paths Dilated;
				// The arcs grown back from polygonal arcs bulge a little past concave corners;
				// clipping by the region puts those corners back exactly.
				bOperationSuccess = OffsetPaths(Region, OffsetOptions, -Offset, Eroded) &&
					OffsetPaths(Eroded, OffsetOptions, Offset, Dilated) && RunClipper(Dilated, &Region, Result);
			}
		}
	}
	catch (const ClipperLib::clipperException&)
	{
		bOperationSuccess = false;
	}
	if (!bOperationSuccess)
	{
		return bCopyInputOnFailure ? PolygonList : FGeometryScriptGeneralPolygonList();
	}
	return Result;
}

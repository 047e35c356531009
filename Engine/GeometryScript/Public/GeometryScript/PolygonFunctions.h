#pragma once

#include "GeometryScript/GeometryScriptTypes.h"

class UGeometryScriptLibrary_SimplePolygonFunctions
{
public:
	static FGeometryScriptSimplePolygon Conv_ArrayOfVector2DToGeometryScriptSimplePolygon(const TArray<FVector2D>& PathVertices);
	static TArray<FVector2D> Conv_GeometryScriptSimplePolygonToArrayOfVector2D(const FGeometryScriptSimplePolygon& Polygon);
};

// Boolean and offset operations work on a grid of 0.001 units (coordinates are rounded to it)
// and return outer loops counter-clockwise and holes clockwise. Regions that touch only at a
// point come out as separate polygons.
class UGeometryScriptLibrary_PolygonListFunctions
{
public:
	// One polygon per loop, in order, each without holes.
	static FGeometryScriptGeneralPolygonList CreatePolygonListFromSimplePolygons(const TArray<FGeometryScriptSimplePolygon>& PolygonsList);

	static int32 GetPolygonCount(const FGeometryScriptGeneralPolygonList& PolygonList);

	// The union of every polygon of the list (non-zero fill). On failure (coordinates that are
	// not finite or too large) the result is a copy of the input, or empty.
	static FGeometryScriptGeneralPolygonList PolygonsUnion(const FGeometryScriptGeneralPolygonList& PolygonList, bool bCopyInputOnFailure = true);

	// Shrinks by Offset and grows back by it: with round joins every convex corner becomes an
	// arc of radius Offset, concave corners stay sharp, and parts narrower than 2 * Offset go.
	// The result never reaches outside the input. Offset 0 or less returns the input.
	static FGeometryScriptGeneralPolygonList PolygonsMorphologyOpen(const FGeometryScriptGeneralPolygonList& PolygonList,
		FGeometryScriptPolygonOffsetOptions OffsetOptions, double Offset, bool& bOperationSuccess, bool bCopyInputOnFailure = true);
};

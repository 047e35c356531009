#pragma once

#include "GeometryScript/GeometryScriptTypes.h"

class UDynamicMesh;

class UGeometryScriptLibrary_MeshPrimitiveFunctions
{
public:
	// Appends a flat triangulation of every polygon of the list (holes cut out) in the XY plane
	// of Transform, facing +Z for counter-clockwise outer loops. Loops are used as they are: no
	// points are added inside. bTriangulationError is set when a polygon could not be
	// triangulated cleanly (too few points, or the tessellator reported a fault).
	static UDynamicMesh* AppendPolygonListTriangulation(UDynamicMesh* TargetMesh, FGeometryScriptPrimitiveOptions PrimitiveOptions,
		FTransform Transform, FGeometryScriptGeneralPolygonList PolygonList, FGeometryScriptPolygonsTriangulationOptions TriangulationOptions,
		bool& bTriangulationError, UGeometryScriptDebug* Debug = nullptr);
};

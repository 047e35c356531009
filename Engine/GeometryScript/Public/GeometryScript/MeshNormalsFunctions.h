#pragma once

#include "GeometryScript/GeometryScriptTypes.h"

class UDynamicMesh;

class UGeometryScriptLibrary_MeshNormalsFunctions
{
public:
	// Sets every corner normal: the corners of a vertex share one normal across each edge whose
	// faces meet within OpeningAngleDeg (every edge when bSplitByOpeningAngle is false), and
	// split across the others. A shared normal is the average of the face normals, weighted by
	// the corner angle and/or the face area.
	static UDynamicMesh* ComputeSplitNormals(UDynamicMesh* TargetMesh, FGeometryScriptSplitNormalsOptions SplitOptions,
		FGeometryScriptCalculateNormalsOptions CalculateOptions, UGeometryScriptDebug* Debug = nullptr);
};

#pragma once

#include "GeometryScript/GeometryScriptSelectionTypes.h"
#include "GeometryScript/GeometryScriptTypes.h"

class UDynamicMesh;

class UGeometryScriptLibrary_MeshSelectionFunctions
{
public:
	// Replaces Selection by the elements whose normal is within MaxAngleDeg of Normal (or, with
	// bInvert, the others). Triangles are tested by their face normal; vertices by the
	// area-weighted average of the face normals around them. MinNumTrianglePoints is accepted
	// for compatibility (a face normal test has nothing to count).
	static UDynamicMesh* SelectMeshElementsByNormalAngle(UDynamicMesh* TargetMesh, FGeometryScriptMeshSelection& Selection,
		FVector Normal = FVector(0.0, 0.0, 1.0), double MaxAngleDeg = 1.0,
		EGeometryScriptMeshSelectionType SelectionType = EGeometryScriptMeshSelectionType::Triangles, bool bInvert = false,
		int32 MinNumTrianglePoints = 3);
};

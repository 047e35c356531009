#pragma once

#include "GeometryScript/GeometryScriptSelectionTypes.h"
#include "GeometryScript/GeometryScriptTypes.h"

class UDynamicMesh;

class UGeometryScriptLibrary_MeshModelingFunctions
{
public:
	// Moves the selected triangles (all of them for an empty selection) by Distance along the
	// direction and joins the old and new border loops with quads. An open sheet extruded as a
	// whole with bSolidsToShells becomes a closed solid: a reversed copy stays in place and the
	// sides face outward whichever way the sheet was pushed.
	static UDynamicMesh* ApplyMeshLinearExtrudeFaces(UDynamicMesh* TargetMesh, FGeometryScriptMeshLinearExtrudeOptions Options,
		FGeometryScriptMeshSelection Selection, UGeometryScriptDebug* Debug = nullptr);

	// Bevels the border of the selected triangle region: the region is inset by BevelDistance,
	// the faces beyond its border are cut back by the same distance, and a strip of
	// Subdivisions + 1 facets with the RoundWeight profile fills the gap. Edges of the inset that
	// would shrink away collapse to points, so a corner rounded with the bevel distance closes
	// to a single point. Works on a flat region (it is triangulated anew) whose border edges
	// all have a face on the other side; anything else is left unchanged. The distance is
	// limited to what the neighbouring faces can give.
	static UDynamicMesh* ApplyMeshBevelSelection(UDynamicMesh* TargetMesh, FGeometryScriptMeshSelection Selection,
		EGeometryScriptMeshBevelSelectionMode BevelMode, FGeometryScriptMeshBevelSelectionOptions BevelOptions,
		UGeometryScriptDebug* Debug = nullptr);
};

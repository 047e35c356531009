#pragma once

#include "CoreMinimal.h"
#include "GeometryScript/GeometryScriptTypes.h"

class UDynamicMesh;

// The shape of the wall slab.
struct FEchoSlabParams
{
	// Side of one cell's square, and the spacing of cell centres.
	float CellSize = 100.0f;
	// Extrusion height; the slab stands on Z = 0.
	float Height = 56.0f;
	// Radius of the outline's convex corners; 0 or less: sharp corners.
	float CornerRadius = 5.0f;
	// Round bevel of the top edges; 0 or less: no bevel.
	float EdgeRadius = 5.0f;
	// Subdivisions of the bevel.
	int32 Steps = 6;
};

// The outline of the cells (X column, Y row; cell (X, Y) centred on (X, Y) * CellSize): outer
// boundaries and holes, convex corners rounded.
FGeometryScriptGeneralPolygonList BuildTileOutline(const TArray<FIntPoint>& Cells, const FEchoSlabParams& Params);

// Replaces the content of Mesh by the slab of the cells: material 1 on the flat top, 0 on the
// sides and bevels. False (with Mesh left empty) when there was nothing to build.
bool BuildSlabMesh(UDynamicMesh* Mesh, const TArray<FIntPoint>& Cells, const FEchoSlabParams& Params);

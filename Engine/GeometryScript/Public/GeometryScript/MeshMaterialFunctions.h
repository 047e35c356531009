#pragma once

#include "GeometryScript/GeometryScriptSelectionTypes.h"

class UDynamicMesh;

class UGeometryScriptLibrary_MeshMaterialFunctions
{
public:
	// Sets the material ID of the selected triangles; an empty selection changes nothing.
	// bDeferChangeNotifications is accepted for compatibility (the mesh notifies once per call).
	static UDynamicMesh* SetMaterialIDForMeshSelection(UDynamicMesh* TargetMesh, FGeometryScriptMeshSelection Selection,
		int32 MaterialID, bool bDeferChangeNotifications = false);
};

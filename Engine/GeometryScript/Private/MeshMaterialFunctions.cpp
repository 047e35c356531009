/*
 * Gives the selected triangles of a mesh one material ID, in a single EditMesh call.
 */
#include "GeometryScript/MeshMaterialFunctions.h"

#include "UDynamicMesh.h"

UDynamicMesh* UGeometryScriptLibrary_MeshMaterialFunctions::SetMaterialIDForMeshSelection(UDynamicMesh* TargetMesh,
	FGeometryScriptMeshSelection Selection, int32 MaterialID, bool /*bDeferChangeNotifications*/)
{
	if (TargetMesh == nullptr || Selection.IsEmpty())
	{
		return TargetMesh;
	}
	TargetMesh->EditMesh([&](FDynamicMesh3& Mesh) {
		// With false, an empty selection flags nothing; the early return above already covers that
		// case.
		const TArray<uint8> Flags = Selection.GetTriangleFlags(Mesh, false);
		for (int32 TriangleID = 0; TriangleID < Mesh.TriangleCount(); ++TriangleID)
		{
			if (Flags[TriangleID])
			{
				Mesh.SetTriangleMaterialID(TriangleID, MaterialID);
			}
		}
	});
	return TargetMesh;
}

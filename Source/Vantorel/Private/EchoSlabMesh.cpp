/*
 * Turns a set of grid cells into one raised slab mesh with Geometry Script. The cells become
 * squares that are merged into outlines and, if wanted, given round corners; the outlines are
 * triangulated flat, raised along Z, bevelled around the top and given normals. The mesh stages
 * edit the same mesh in place, so their order matters. Material 1 marks the flat top and 0 the
 * rest. A false result means there is no slab, and a mesh that was passed in is then left without
 * triangles.
 */
#include "EchoSlabMesh.h"

#include "GeometryScript/MeshMaterialFunctions.h"
#include "GeometryScript/MeshModelingFunctions.h"
#include "GeometryScript/MeshNormalsFunctions.h"
#include "GeometryScript/MeshPrimitiveFunctions.h"
#include "GeometryScript/MeshSelectionFunctions.h"
#include "GeometryScript/PolygonFunctions.h"
#include "UDynamicMesh.h"

namespace
{
// Selects triangles facing within 5 degrees of straight up, which leaves out the walls, the
// underside and steeper bevel faces. The result names triangles of the mesh as it is now, so it
// has to be taken again after an edit.
FGeometryScriptMeshSelection SelectFlatTop(UDynamicMesh* Mesh)
{
	FGeometryScriptMeshSelection Selection;
	UGeometryScriptLibrary_MeshSelectionFunctions::SelectMeshElementsByNormalAngle(
		Mesh, Selection, FVector(0.0, 0.0, 1.0), 5.0, EGeometryScriptMeshSelectionType::Triangles, false, 3);
	return Selection;
}
} // namespace

FGeometryScriptGeneralPolygonList BuildTileOutline(const TArray<FIntPoint>& Cells, const FEchoSlabParams& Params)
{
	const double H = Params.CellSize * 0.5;
	TArray<FGeometryScriptSimplePolygon> Squares;
	Squares.Reserve(Cells.Num());
	for (const FIntPoint& Cell : Cells)
	{
		// A cell's coordinates give its center, not its corner. With a size of 100, cell (2, 1) is
		// centered on (200, 100) and covers 150 to 250 by 50 to 150.
		const float CX = Cell.X * Params.CellSize;
		const float CY = Cell.Y * Params.CellSize;
		const TArray<FVector2D> Corners = {
			FVector2D(CX - H, CY - H),
			FVector2D(CX + H, CY - H),
			FVector2D(CX + H, CY + H),
			FVector2D(CX - H, CY + H),
		};
		Squares.Add(UGeometryScriptLibrary_SimplePolygonFunctions::Conv_ArrayOfVector2DToGeometryScriptSimplePolygon(Corners));
	}
	const FGeometryScriptGeneralPolygonList List = UGeometryScriptLibrary_PolygonListFunctions::CreatePolygonListFromSimplePolygons(Squares);
	// Touching squares merge; floor enclosed by walls becomes a hole.
	FGeometryScriptGeneralPolygonList Union = UGeometryScriptLibrary_PolygonListFunctions::PolygonsUnion(List, true);
	if (Params.CornerRadius > 0.0f)
	{
		FGeometryScriptPolygonOffsetOptions OffsetOptions;
		OffsetOptions.JoinType = EGeometryScriptPolyOffsetJoinType::Round;
		OffsetOptions.MiterLimit = 2.0;
		OffsetOptions.bOffsetBothSides = false;
		OffsetOptions.StepsPerRadianScale = 1.0;
		OffsetOptions.MaximumStepsPerRadian = 6.0;
		bool bSuccess = false;
		// Opening shrinks the outline by the radius and grows it back, which rounds outward
		// corners and keeps inward ones sharp. Parts narrower than twice the radius vanish, so the
		// radius has to stay below half a cell to keep single cells.
		FGeometryScriptGeneralPolygonList Rounded =
			UGeometryScriptLibrary_PolygonListFunctions::PolygonsMorphologyOpen(Union, OffsetOptions, Params.CornerRadius, bSuccess, true);
		// If rounding fails, the slab keeps its square corners.
		return bSuccess ? Rounded : Union;
	}
	return Union;
}

bool BuildSlabMesh(UDynamicMesh* Mesh, const TArray<FIntPoint>& Cells, const FEchoSlabParams& Params)
{
	if (Mesh == nullptr)
	{
		return false;
	}
	// An old slab never survives, whatever happens next.
	Mesh->Reset();
	if (Cells.IsEmpty())
	{
		return false;
	}
	const FGeometryScriptGeneralPolygonList Outline = BuildTileOutline(Cells, Params);
	if (UGeometryScriptLibrary_PolygonListFunctions::GetPolygonCount(Outline) == 0)
	{
		return false;
	}

	FGeometryScriptPrimitiveOptions PrimitiveOptions;
	PrimitiveOptions.PolygroupMode = EGeometryScriptPrimitivePolygroupMode::PerFace;
	PrimitiveOptions.bFlipOrientation = false;
	PrimitiveOptions.UVMode = EGeometryScriptPrimitiveUVMode::Uniform;
	PrimitiveOptions.MaterialID = 0;
	FGeometryScriptPolygonsTriangulationOptions TriangulationOptions;
	TriangulationOptions.bStillAppendOnTriangulationError = true;
	bool bTriangulationError = false;
	UGeometryScriptLibrary_MeshPrimitiveFunctions::AppendPolygonListTriangulation(
		Mesh, PrimitiveOptions, FTransform::Identity, Outline, TriangulationOptions, bTriangulationError, nullptr);
	// Triangulation errors are tolerated above, so the triangle count, not the error flag, decides
	// whether there is something to raise.
	if (Mesh->GetTriangleCount() == 0)
	{
		return false;
	}

	FGeometryScriptMeshLinearExtrudeOptions ExtrudeOptions;
	ExtrudeOptions.Distance = Params.Height;
	ExtrudeOptions.DirectionMode = EGeometryScriptLinearExtrudeDirection::FixedDirection;
	ExtrudeOptions.Direction = FVector(0.0, 0.0, 1.0);
	ExtrudeOptions.AreaMode = EGeometryScriptPolyOperationArea::EntireSelection;
	ExtrudeOptions.GroupOptions.GroupMode = EGeometryScriptMeshEditPolygroupMode::PreserveExisting;
	ExtrudeOptions.GroupOptions.ConstantGroup = 0;
	ExtrudeOptions.UVScale = 1.0f;
	ExtrudeOptions.bSolidsToShells = true;
	// An empty selection: the whole flat outline rises into a closed slab.
	UGeometryScriptLibrary_MeshModelingFunctions::ApplyMeshLinearExtrudeFaces(Mesh, ExtrudeOptions, FGeometryScriptMeshSelection(), nullptr);

	if (Params.EdgeRadius > 0.0f)
	{
		const FGeometryScriptMeshSelection Top = SelectFlatTop(Mesh);
		FGeometryScriptMeshBevelSelectionOptions BevelOptions;
		BevelOptions.BevelDistance = Params.EdgeRadius;
		BevelOptions.bInferMaterialID = false;
		BevelOptions.SetMaterialID = 0;
		BevelOptions.Subdivisions = Params.Steps;
		BevelOptions.RoundWeight = 1.0f;
		// TriangleArea bevels the border of the selected area, so the top rim is rounded, also
		// around holes, while the bottom edge stays sharp.
		UGeometryScriptLibrary_MeshModelingFunctions::ApplyMeshBevelSelection(
			Mesh, Top, EGeometryScriptMeshBevelSelectionMode::TriangleArea, BevelOptions, nullptr);
	}

	// The flat top after any bevel.
	const FGeometryScriptMeshSelection FlatTop = SelectFlatTop(Mesh);
	UGeometryScriptLibrary_MeshMaterialFunctions::SetMaterialIDForMeshSelection(Mesh, FlatTop, 1, false);

	FGeometryScriptSplitNormalsOptions SplitOptions;
	SplitOptions.bSplitByOpeningAngle = true;
	// Edges that bend by more than 30 degrees get separate normals and look sharp, such as a wall
	// meeting an unbevelled top at 90. Flatter joints along rounded corners shade smoothly.
	SplitOptions.OpeningAngleDeg = 30.0f;
	SplitOptions.bSplitByFaceGroup = false;
	SplitOptions.GroupLayer = FGeometryScriptGroupLayer();
	FGeometryScriptCalculateNormalsOptions CalculateOptions;
	CalculateOptions.bAngleWeighted = true;
	CalculateOptions.bAreaWeighted = true;
	UGeometryScriptLibrary_MeshNormalsFunctions::ComputeSplitNormals(Mesh, SplitOptions, CalculateOptions, nullptr);
	return true;
}

/*
 * Fills one frame's draw lists from the world. A component that should render gets a primitive
 * entry built from the mesh cache's record, then a draw for each mesh section that refers to that
 * entry by its index in Frame.Primitives. Sections go to the opaque or the translucent list, and
 * both are sorted after the last actor. Entries point at section arrays owned by the cache, so its
 * entries must outlive the frame's use of them.
 */
#include "SceneGatherPass.h"

#include "SceneFrame.h"
#include "SceneMeshCache.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Materials/MaterialInterface.h"

#include <cstring>

namespace
{
double MatrixDeterminant3(const FMatrix& M)
{
	return M.M[0][0] * (M.M[1][1] * M.M[2][2] - M.M[1][2] * M.M[2][1]) - M.M[0][1] * (M.M[1][0] * M.M[2][2] - M.M[1][2] * M.M[2][0])
		+ M.M[0][2] * (M.M[1][0] * M.M[2][1] - M.M[1][1] * M.M[2][0]);
}

bool GatherPrimitive(UPrimitiveComponent& Component, FSceneMeshCache& Meshes, FSceneFrame& Frame)
{
	FSceneMeshRecord Record;
	if (!Meshes.GetRecord(Component, Record))
	{
		return false;
	}
	FPrimitiveDraw Draw;
	Draw.Component = &Component;
	Draw.VertexArray = Record.VertexArray;
	Draw.Sections = Record.Sections;
	Draw.InstanceCount = Record.InstanceCount;
	Draw.bHasColors = Record.bHasColors;

	const FMatrix ModelMatrix = Component.GetComponentTransform().ToMatrixWithScale();
	Draw.Model = FGLMatrix::FromMatrix(ModelMatrix);
	Draw.ModelNormal = FGLNormalMatrix::FromMatrix(ModelMatrix);
	// A negative determinant means the transform reverses triangle winding: scale (-1, 1, 1) gives
	// -1, while (-1, -1, 1) gives 1 and counts as unmirrored.
	Draw.bMirrored = MatrixDeterminant3(ModelMatrix) < 0.0;
	Draw.WorldBounds = Record.LocalBounds.IsValid ? Record.LocalBounds.TransformBy(ModelMatrix) : FBox(ForceInit);
	Draw.bCastShadow = Component.CastShadow;
	Draw.bCustomDepth = Component.bRenderCustomDepth;
	Draw.bMainPass = Component.bRenderInMainPass;
	// The upload key covers the geometry and the loop below adds the placement, so new data or a
	// move alters the key's inputs.
	Draw.ShapeKey = CombineSceneKey(CombineSceneKey(Record.UploadKey, Draw.VertexArray), static_cast<uint64>(Draw.InstanceCount));
	for (const float Value : Draw.Model.M)
	{
		uint32 Bits = 0;
		std::memcpy(&Bits, &Value, sizeof(Bits));
		Draw.ShapeKey = CombineSceneKey(Draw.ShapeKey, Bits);
	}

	const int32 PrimitiveIndex = Frame.Primitives.Add(Draw);
	Frame.bAnyCustomDepth = Frame.bAnyCustomDepth || Draw.bCustomDepth;
	// Sections of one component share the depth of its bounds centre; without valid bounds they
	// sort at 0.
	const double Depth = Draw.WorldBounds.IsValid ? Frame.View.GetViewDepth(Draw.WorldBounds.GetCenter()) : 0.0;
	for (const FSceneMeshSection& Section : *Draw.Sections)
	{
		FSectionDraw SectionDraw;
		SectionDraw.Primitive = PrimitiveIndex;
		SectionDraw.FirstIndex = Section.FirstIndex;
		SectionDraw.NumIndices = Section.NumIndices;
		SectionDraw.Material = FSceneMaterialParams::FromMaterial(Component.GetMaterial(Section.MaterialIndex));
		SectionDraw.SortDepth = Depth;
		// The index range tells apart sections that share the primitive's key.
		SectionDraw.ShapeKey = CombineSceneKey(CombineSceneKey(Draw.ShapeKey, static_cast<uint64>(Section.FirstIndex)), static_cast<uint64>(Section.NumIndices));
		(SectionDraw.Material.IsTranslucent() ? Frame.Translucent : Frame.Opaque).Add(SectionDraw);
	}
	return true;
}
} // namespace

int32 GatherScene(UWorld* World, FSceneMeshCache& Meshes, FSceneFrame& Frame)
{
	int32 Gathered = 0;
	if (World)
	{
		TArray<UPrimitiveComponent*> Components;
		for (AActor* Actor : World->GetActors())
		{
			if (!Actor || Actor->IsHidden())
			{
				continue;
			}
			Actor->GetComponents(Components);
			for (UPrimitiveComponent* Component : Components)
			{
				if (Component->ShouldRender() && GatherPrimitive(*Component, Meshes, Frame))
				{
					++Gathered;
				}
			}
		}
	}
	// Opaque sections grouped by model (fewer program changes), near to far within a model so
	// the depth test rejects hidden pixels before they are shaded; translucent ones back to front.
	Frame.Opaque.StableSort([](const FSectionDraw& A, const FSectionDraw& B)
	{
		return A.Material.ShadingModel != B.Material.ShadingModel ? A.Material.ShadingModel < B.Material.ShadingModel : A.SortDepth < B.SortDepth;
	});
	// The stable sort keeps equal depths, such as sections of one component, in gathering order.
	Frame.Translucent.StableSort([](const FSectionDraw& A, const FSectionDraw& B) { return A.SortDepth > B.SortDepth; });
	return Gathered;
}

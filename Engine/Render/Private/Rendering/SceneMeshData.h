#pragma once

#include "CoreMinimal.h"
#include "Engine/StaticMesh.h"
#include "Math/Box.h"
#include "Math/Transform.h"

class FDynamicMesh3;
class USkeletalMesh;
class USplineMeshComponent;

// The vertex layout every scene mesh is drawn with.
struct FSceneVertex
{
	float Position[3];
	float Normal[3];
	float UV[2];
	uint8 Color[4];
};
static_assert(sizeof(FSceneVertex) == 36, "tightly packed");

// A run of indices drawn with one material slot.
struct FSceneMeshSection
{
	int32 MaterialIndex = 0;
	int32 FirstIndex = 0;
	int32 NumIndices = 0;
};

// Mesh data ready for upload, in the space of its component.
struct FSceneMeshData
{
	TArray<FSceneVertex> Vertices;
	TArray<uint32> Indices;
	TArray<FSceneMeshSection> Sections;
	FBox Bounds = FBox(ForceInit);
	bool bHasColors = false;

	void Reset();
};

namespace SceneMeshData
{
// Vertices and sections of a static or skinned mesh as authored (sections with no triangles
// are dropped).
void FromGeometry(const FMeshGeometry& Geometry, FSceneMeshData& Out);
// Positions and normals bent along the component's curve; indices and sections as authored.
void BendAlongSpline(const FMeshGeometry& Geometry, const USplineMeshComponent& Spline, FSceneMeshData& Out);
// Positions and normals moved by linear-blend skinning from a component-space pose (one
// transform per bone; the reference pose is used when the count does not match).
void SkinToPose(const USkeletalMesh& Mesh, const TArray<FTransform>& ComponentSpacePose, FSceneMeshData& Out);
// One section per material ID, in ID order, with a vertex per triangle corner (corner normals
// and UVs; a corner without a normal takes its face normal).
void FromDynamicMesh(const FDynamicMesh3& Mesh, FSceneMeshData& Out);
} // namespace SceneMeshData

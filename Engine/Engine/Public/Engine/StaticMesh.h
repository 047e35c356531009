#pragma once

#include "CoreMinimal.h"
#include "Engine/BoxSphereBounds.h"
#include "Math/Box.h"
#include "Math/Color.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectPtr.h"

class UMaterialInterface;

// Conventions of every mesh the engine holds (static, skinned and built-in):
// - Engine space: left-handed, X forward, Y right, Z up, centimetres.
// - Winding: the outward (front) normal of triangle (A, B, C) is (B - A) ^ (C - A). Seen from
//   outside, in the left-handed engine space, the corners run clockwise. The GL renderer's
//   basis change keeps them clockwise on screen, so it sets GL_CW as the front face.
// - UV (0, 0) is the top-left of an image; V grows downwards.

// A run of triangles drawn with one material slot.
struct FStaticMeshSection
{
	int32 MaterialIndex = 0;
	// First entry in the index list (a multiple of 3).
	int32 FirstIndex = 0;
	int32 NumTriangles = 0;
};

// Vertex and index data, ready for upload. The vertex arrays run in parallel; Colors is empty
// (no vertex colours) or as long as Positions. Sections cover the index list in order.
struct FMeshGeometry
{
	TArray<FVector> Positions;
	TArray<FVector> Normals;
	TArray<FVector2D> UV0;
	TArray<FColor> Colors;
	TArray<uint32> Indices;
	TArray<FStaticMeshSection> Sections;

	int32 GetNumVertices() const { return Positions.Num(); }
	int32 GetNumTriangles() const { return Indices.Num() / 3; }
	bool HasVertexColors() const { return !Colors.IsEmpty(); }
	FBox ComputeBoundingBox() const { return FBox(Positions); }
	// Empty when the data is consistent, else what is wrong with it.
	FString Validate() const;
};

// A material slot of a mesh: its name and the material drawn when the component sets none.
struct FStaticMaterial
{
	FName MaterialSlotName;
	TObjectPtr<UMaterialInterface> MaterialInterface;
};

// A mesh asset: geometry in engine space, its bounds and its material slots.
class UStaticMesh : public UObject
{
	DECLARE_CLASS(UStaticMesh, UObject)

public:
	// Replaces the geometry and recomputes the bounds. Sections refer to material slots by index.
	void SetGeometry(FMeshGeometry InGeometry);
	const FMeshGeometry& GetGeometry() const { return Geometry; }
	// Changes with every SetGeometry, so a renderer can tell its upload is stale.
	uint32 GetGeometrySerial() const { return GeometrySerial; }

	FBoxSphereBounds GetBounds() const { return Bounds; }
	FBox GetBoundingBox() const { return Bounds.GetBox(); }
	int32 GetNumSections() const { return Geometry.Sections.Num(); }
	int32 GetNumVertices() const { return Geometry.GetNumVertices(); }
	int32 GetNumTriangles() const { return Geometry.GetNumTriangles(); }

	const TArray<FStaticMaterial>& GetStaticMaterials() const { return StaticMaterials; }
	TArray<FStaticMaterial>& GetStaticMaterials() { return StaticMaterials; }
	int32 AddMaterialSlot(FName SlotName, UMaterialInterface* Material = nullptr);
	// The slot's default material; null for a slot without one or out of range.
	UMaterialInterface* GetMaterial(int32 MaterialIndex) const;
	void SetMaterial(int32 MaterialIndex, UMaterialInterface* Material);
	// INDEX_NONE when no slot has that name.
	int32 GetMaterialIndex(FName SlotName) const;

private:
	FMeshGeometry Geometry;
	FBoxSphereBounds Bounds;
	TArray<FStaticMaterial> StaticMaterials;
	uint32 GeometrySerial = 0;
};

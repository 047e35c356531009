/*
 * Checks mesh geometry for consistency, stores it with its bounds, and manages the material slots
 * of static and skeletal meshes. Validate returns an empty string for good geometry and otherwise
 * describes the first problem found. SetGeometry does not call it, so callers must validate
 * separately. Slots are addressed by the index returned when they are added.
 */
#include "Engine/StaticMesh.h"

#include "Engine/SkeletalMesh.h"
#include "Materials/MaterialInterface.h"
#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(UStaticMesh)
{
}

FString FMeshGeometry::Validate() const
{
	const int32 NumVertices = Positions.Num();
	if (Normals.Num() != NumVertices || UV0.Num() != NumVertices)
	{
		return FString::Printf(TEXT("%d positions but %d normals and %d UVs"), NumVertices, Normals.Num(), UV0.Num());
	}
	// Colours are optional, but if there are any, each vertex needs one.
	if (!Colors.IsEmpty() && Colors.Num() != NumVertices)
	{
		return FString::Printf(TEXT("%d positions but %d colours"), NumVertices, Colors.Num());
	}
	if (Indices.Num() % 3 != 0)
	{
		return FString::Printf(TEXT("%d indices is not a whole number of triangles"), Indices.Num());
	}
	for (int32 Index = 0; Index < Indices.Num(); ++Index)
	{
		// The count is cast to unsigned to match the index type; with 4 vertices, indices 0 to 3
		// pass.
		if (Indices[Index] >= static_cast<uint32>(NumVertices))
		{
			return FString::Printf(TEXT("index %d names vertex %d of %d"), Index, static_cast<int64>(Indices[Index]), NumVertices);
		}
	}
	int32 Covered = 0;
	for (int32 SectionIndex = 0; SectionIndex < Sections.Num(); ++SectionIndex)
	{
		const FStaticMeshSection& Section = Sections[SectionIndex];
		// Sections must tile the index list in order, without gaps or overlaps. If section 0
		// starts at 0 with 2 triangles, Covered becomes 6 and section 1 must start at index 6.
		if (Section.FirstIndex != Covered || Section.NumTriangles < 0 || Section.MaterialIndex < 0)
		{
			return FString::Printf(TEXT("section %d does not follow the one before it"), SectionIndex);
		}
		Covered += Section.NumTriangles * 3;
	}
	// Catches indices left over after the last section, or sections running past the end. A mesh
	// with indices therefore needs at least one section.
	if (Covered != Indices.Num())
	{
		return FString::Printf(TEXT("the sections cover %d of %d indices"), Covered, Indices.Num());
	}
	return FString();
}

void UStaticMesh::SetGeometry(FMeshGeometry InGeometry)
{
	Geometry = std::move(InGeometry);
	Bounds = FBoxSphereBounds(Geometry.Positions.GetData(), Geometry.Positions.Num());
	// The serial goes up with each replacement, so geometry taken earlier can be told from the
	// current one.
	++GeometrySerial;
}

int32 UStaticMesh::AddMaterialSlot(FName SlotName, UMaterialInterface* Material)
{
	// Names are not checked for duplicates; a repeated name gets a slot of its own, and lookup by
	// name finds the first.
	FStaticMaterial& Slot = StaticMaterials.Emplace_GetRef();
	Slot.MaterialSlotName = SlotName;
	Slot.MaterialInterface = Material;
	return StaticMaterials.Num() - 1;
}

UMaterialInterface* UStaticMesh::GetMaterial(int32 MaterialIndex) const
{
	return StaticMaterials.IsValidIndex(MaterialIndex) ? StaticMaterials[MaterialIndex].MaterialInterface.Get() : nullptr;
}

void UStaticMesh::SetMaterial(int32 MaterialIndex, UMaterialInterface* Material)
{
	// An index without a slot is ignored; this never creates one.
	if (StaticMaterials.IsValidIndex(MaterialIndex))
	{
		StaticMaterials[MaterialIndex].MaterialInterface = Material;
	}
}

int32 UStaticMesh::GetMaterialIndex(FName SlotName) const
{
	return StaticMaterials.IndexOfByPredicate([SlotName](const FStaticMaterial& Slot) { return Slot.MaterialSlotName == SlotName; });
}

int32 USkeletalMesh::AddMaterialSlot(FName SlotName, UMaterialInterface* Material)
{
	FStaticMaterial& Slot = Materials.Emplace_GetRef();
	Slot.MaterialSlotName = SlotName;
	Slot.MaterialInterface = Material;
	return Materials.Num() - 1;
}

UMaterialInterface* USkeletalMesh::GetMaterial(int32 MaterialIndex) const
{
	// An invalid index and a slot without a material both give null, so callers cannot tell them
	// apart.
	return Materials.IsValidIndex(MaterialIndex) ? Materials[MaterialIndex].MaterialInterface.Get() : nullptr;
}

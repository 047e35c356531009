/*
 * Holds the render settings of primitive components and the material lookup of mesh components.
 * The primitive setters and SetStaticMesh mark the render state dirty only when the value really
 * changes, while SetMaterial does so on each accepted call. Materials resolve in two layers:
 * UMeshComponent looks at its own overrides first, then asks GetMeshMaterial, which
 * UStaticMeshComponent answers from its mesh.
 */
#include "Components/PrimitiveComponent.h"

#include "Components/MeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "GameFramework/Actor.h"
#include "Materials/MaterialInterface.h"
#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(UPrimitiveComponent)
{
}

IMPLEMENT_CLASS(UMeshComponent)
{
}

IMPLEMENT_CLASS(UStaticMeshComponent)
{
}

// --- UPrimitiveComponent -----------------------------------------------------------------------

UPrimitiveComponent::UPrimitiveComponent() = default;

void UPrimitiveComponent::SetCastShadow(bool NewCastShadow)
{
	if (CastShadow != NewCastShadow)
	{
		CastShadow = NewCastShadow;
		MarkRenderStateDirty();
	}
}

void UPrimitiveComponent::SetRenderCustomDepth(bool bValue)
{
	if (bRenderCustomDepth != bValue)
	{
		bRenderCustomDepth = bValue;
		MarkRenderStateDirty();
	}
}

void UPrimitiveComponent::SetCustomDepthStencilValue(int32 Value)
{
	if (CustomDepthStencilValue != Value)
	{
		CustomDepthStencilValue = Value;
		MarkRenderStateDirty();
	}
}

void UPrimitiveComponent::SetRenderInMainPass(bool bValue)
{
	if (bRenderInMainPass != bValue)
	{
		bRenderInMainPass = bValue;
		MarkRenderStateDirty();
	}
}

bool UPrimitiveComponent::ShouldRender() const
{
	if (!IsRegistered() || IsBeingDestroyed() || !IsVisible() || !IsValid(this))
	{
		return false;
	}
	const AActor* Owner = GetOwner();
	// Without an owner the component's own state decides alone; a hidden owner hides it whatever
	// its own visibility.
	return !Owner || (!Owner->IsHidden() && !Owner->IsActorBeingDestroyed());
}

// --- UMeshComponent ----------------------------------------------------------------------------

void UMeshComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
	if (ElementIndex < 0)
	{
		return;
	}
	if (ElementIndex >= OverrideMaterials.Num())
	{
		// Setting slot 3 on an empty list makes four entries; the unset ones before it fall
		// through to the mesh's materials in GetMaterial.
		OverrideMaterials.SetNum(ElementIndex + 1);
	}
	// A null material clears the override, so the mesh's own material is found again.
	OverrideMaterials[ElementIndex] = Material;
	MarkRenderStateDirty();
}

UMaterialInterface* UMeshComponent::GetMaterial(int32 ElementIndex) const
{
	if (OverrideMaterials.IsValidIndex(ElementIndex))
	{
		if (UMaterialInterface* Override = OverrideMaterials[ElementIndex].Get())
		{
			return Override;
		}
	}
	return ElementIndex >= 0 ? GetMeshMaterial(ElementIndex) : nullptr;
}

int32 UMeshComponent::GetNumMaterials() const
{
	const int32 MeshCount = GetNumMeshMaterials();
	// Overrides can reach past the mesh: two mesh slots and four overrides give 4.
	return OverrideMaterials.Num() > MeshCount ? OverrideMaterials.Num() : MeshCount;
}

TArray<UMaterialInterface*> UMeshComponent::GetMaterials() const
{
	TArray<UMaterialInterface*> Result;
	const int32 Count = GetNumMaterials();
	Result.Reserve(Count);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		// Null entries are kept, so an index in the result is also the material slot.
		Result.Add(GetMaterial(Index));
	}
	return Result;
}

void UMeshComponent::EmptyOverrideMaterials()
{
	if (!OverrideMaterials.IsEmpty())
	{
		OverrideMaterials.Reset();
		MarkRenderStateDirty();
	}
}

// --- UStaticMeshComponent ----------------------------------------------------------------------

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh)
{
	if (StaticMesh.Get() == NewMesh)
	{
		return false;
	}
	StaticMesh = NewMesh;
	MarkRenderStateDirty();
	return true;
}

int32 UStaticMeshComponent::GetNumMeshMaterials() const
{
	const UStaticMesh* Mesh = StaticMesh.Get();
	return Mesh ? Mesh->GetStaticMaterials().Num() : 0;
}

UMaterialInterface* UStaticMeshComponent::GetMeshMaterial(int32 ElementIndex) const
{
	const UStaticMesh* Mesh = StaticMesh.Get();
	return Mesh ? Mesh->GetMaterial(ElementIndex) : nullptr;
}

// Board parts: static mesh components with shared coloured materials, and the pre-built
// rounded boxes that replace scaled cubes.

#include "Components/SceneComponent.h"
#include "Components/StaticMeshComponent.h"
#include "EchoBoard.h"
#include "Engine/StaticMesh.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Materials/MaterialInterface.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectGlobals.h"

namespace
{
const TCHAR* const BasicShapeMaterialPath = TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial");
}

// Turns a box scale into the asset path of the pre-built mesh of that size in whole units. A scale
// of (0.94, 0.94, 0.1) gives SM_RB_94x94x10. Rounding matters because 0.94f * 100 is just under 94
// and truncation would give 93.
FString GetRoundedBoxPath(const FVector& Scale)
{
	const int32 NX = FMath::RoundToInt(static_cast<double>(Scale.X) * 100.0);
	const int32 NY = FMath::RoundToInt(static_cast<double>(Scale.Y) * 100.0);
	const int32 NZ = FMath::RoundToInt(static_cast<double>(Scale.Z) * 100.0);
	const FString Name = FString::Printf(TEXT("SM_RB_%dx%dx%d"), NX, NY, NZ);
	return FString::Printf(TEXT("/Game/Vantorel/Graybox/Rounded/%s.%s"), *Name, *Name);
}

// Changes both arguments or neither. The rounded mesh already has its final size, so the scale
// must become one or the box would be scaled twice. If no mesh of that size exists, the caller
// keeps its scaled cube.
void LoadRoundedBoxMesh(UStaticMesh*& Mesh, FVector& Scale)
{
	const FString Path = GetRoundedBoxPath(Scale);
	if (UStaticMesh* Rounded = Cast<UStaticMesh>(StaticLoadObject(UStaticMesh::StaticClass(), nullptr, *Path, nullptr, LOAD_NoWarn | LOAD_Quiet)))
	{
		Mesh = Rounded;
		Scale = FVector::OneVector;
	}
}

// Call this before registering the component. Parts tagged this way are removed by the engine when
// the construction script runs again.
void AEchoBoard::ApplyCreationMethod(UActorComponent* Component) const
{
	if (bInConstruction)
	{
		Component->CreationMethod = EComponentCreationMethod::UserConstructionScript;
	}
}

UStaticMeshComponent* AEchoBoard::AddPart(USceneComponent* Parent, UStaticMesh* Mesh, const FVector& Location, const FVector& Scale,
	const FLinearColor& Color, float Emissive)
{
	UStaticMesh* PartMesh = Mesh;
	FVector PartScale = Scale;
	// Only the plain cube has rounded replacements; cones and cylinders keep their scale.
	if (PartMesh == CubeMesh.Get())
	{
		LoadRoundedBoxMesh(PartMesh, PartScale);
	}
	UMaterialInstanceDynamic* Material = GetCachedMID(Color, Emissive);
	return AddMeshPart(Parent, PartMesh, FTransform(FQuat::Identity, Location, PartScale), Material);
}

// Common end of all static part building: the part is set up fully before it is registered, then
// recorded in SpawnedParts.
UStaticMeshComponent* AEchoBoard::AddMeshPart(USceneComponent* Parent, UStaticMesh* Mesh, const FTransform& Transform, UMaterialInterface* Material)
{
	UStaticMeshComponent* Part = NewObject<UStaticMeshComponent>(this, NAME_None, RF_Transient);
	ApplyCreationMethod(Part);
	Part->SetStaticMesh(Mesh);
	Part->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Part->SetupAttachment(Parent);
	Part->SetRelativeTransform(Transform, false, nullptr, ETeleportType::None);
	Part->SetMaterial(0, Material);
	Part->RegisterComponent();
	SpawnedParts.Add(Part);
	return Part;
}

// Emissive is rounded to three decimals, so values that agree to that point share one material.
FString AEchoBoard::MakeMIDCacheKey(const FLinearColor& Color, float Emissive)
{
	return Color.ToString() + FString::Printf(TEXT("|%.3f"), Emissive);
}

// Parts with equal colour and emissive get the same material object, so changing a parameter on
// the result recolours all of them.
UMaterialInstanceDynamic* AEchoBoard::GetCachedMID(const FLinearColor& Color, float Emissive)
{
	const FString Key = MakeMIDCacheKey(Color, Emissive);
	if (const TObjectPtr<UMaterialInstanceDynamic>* Found = MIDCache.Find(Key))
	{
		// A null or destroyed entry is not returned; a new material is made and replaces it under
		// the same key.
		if (UMaterialInstanceDynamic* Cached = Found->Get(); Cached && IsValid(Cached))
		{
			return Cached;
		}
	}
	UMaterialInterface* Parent = TileMaterial.LoadSynchronous();
	if (!Parent)
	{
		Parent = Cast<UMaterialInterface>(StaticLoadObject(UMaterialInterface::StaticClass(), nullptr, BasicShapeMaterialPath));
	}
	UMaterialInstanceDynamic* Material = UMaterialInstanceDynamic::Create(Parent, this, NAME_None);
	if (Material)
	{
		Material->SetVectorParameterValue(TEXT("Color"), Color);
		Material->SetScalarParameterValue(TEXT("Emissive"), Emissive);
	}
	MIDCache.Add(Key, Material);
	return Material;
}

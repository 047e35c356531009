/*
 * Registers the built-in shape meshes under their /Engine/BasicShapes paths, the importers by file
 * extension, and the default material. Each shape's path is paired with a maker function, and
 * MakeShapeMesh turns that maker's geometry into a UStaticMesh when the registered callback is
 * invoked.
 */
#include "Engine/AssetImport.h"
#include "Engine/BasicShapes.h"
#include "Engine/StaticMesh.h"
#include "Materials/Material.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
using FShapeMaker = FMeshGeometry (*)();

// FShapeMaker takes no arguments, and default arguments are lost through a function pointer, so
// makers with parameters need a wrapper.
FMeshGeometry MakeCone()
{
	return BasicShapes::MakeCone();
}
FMeshGeometry MakeCylinder()
{
	return BasicShapes::MakeCylinder();
}
FMeshGeometry MakeSphere()
{
	return BasicShapes::MakeSphere();
}

struct FBuiltinShape
{
	const TCHAR* Path;
	FShapeMaker Make;
};

const FBuiltinShape Shapes[] = {
	{TEXT("/Engine/BasicShapes/Cube.Cube"), &BasicShapes::MakeCube},
	{TEXT("/Engine/BasicShapes/Cone.Cone"), &MakeCone},
	{TEXT("/Engine/BasicShapes/Cylinder.Cylinder"), &MakeCylinder},
	{TEXT("/Engine/BasicShapes/Plane.Plane"), &BasicShapes::MakePlane},
	{TEXT("/Engine/BasicShapes/Sphere.Sphere"), &MakeSphere},
};

UStaticMesh* MakeShapeMesh(UPackage* Package, FName ObjectName, FShapeMaker Make)
{
	UStaticMesh* Mesh = NewObject<UStaticMesh>(Package, UStaticMesh::StaticClass(), ObjectName, RF_Public | RF_Standalone);
	UMaterialInterface* Material = Cast<UMaterialInterface>(
		StaticLoadObject(UMaterialInterface::StaticClass(), nullptr, UMaterial::DefaultMaterialPath, nullptr, LOAD_NoWarn | LOAD_Quiet));
	// The shapes' single section refers to slot 0, so this must be the first slot added.
	Mesh->AddMaterialSlot(FName(TEXT("Material")), Material);
	Mesh->SetGeometry(Make());
	return Mesh;
}
} // namespace

void RegisterEngineBuiltinAssets()
{
	// A second call returns at once, so nothing is registered twice.
	static bool bRegistered = false;
	if (bRegistered)
	{
		return;
	}
	bRegistered = true;
	for (const FBuiltinShape& Shape : Shapes)
	{
		const FShapeMaker Make = Shape.Make;
		RegisterBuiltinAsset(Shape.Path, [Make](UPackage* Package, FName ObjectName) -> UObject* { return MakeShapeMesh(Package, ObjectName, Make); });
	}
	RegisterAssetLoader(TEXT(".gltf"), &ImportMeshAsset);
	RegisterAssetLoader(TEXT(".glb"), &ImportMeshAsset);
	RegisterAssetLoader(TEXT(".png"), &ImportTextureAsset);
	RegisterAssetLoader(TEXT(".wav"), &ImportSoundAsset);
	RegisterDefaultMaterialAsset();
}

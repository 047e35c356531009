#pragma once

#include "CoreMinimal.h"
#include "Math/Quat.h"
#include "Math/Vector.h"
#include "UObject/AssetLoading.h"

class UClass;
class UObject;
class USoundWave;
class UTexture2D;

// Registers the basic shapes ("/Engine/BasicShapes/<Name>.<Name>") and the file loaders for
// meshes (".gltf", ".glb"), textures (".png") and sounds (".wav"). The launcher calls it at
// start-up; later calls do nothing.
void RegisterEngineBuiltinAssets();

// The file loaders, as RegisterAssetLoader takes them. A missing, truncated or malformed file
// gives null and the reason (the asset system's report adds which file).
// A glTF file gives a USkeletalMesh when the request asks for one (the file must have a skinned
// mesh), else a UStaticMesh of every mesh in its scene. A normal, UV or weight given as NaN or
// infinity is made from the faces or taken as 0; a bone pose or bind matrix that is not finite
// refuses the file.
UObject* ImportMeshAsset(const FAssetLoadRequest& Request, FString& OutError);
UObject* ImportTextureAsset(const FAssetLoadRequest& Request, FString& OutError);
UObject* ImportSoundAsset(const FAssetLoadRequest& Request, FString& OutError);

// The same from bytes in memory. BaseDir is where a .gltf file's
// external buffers are looked up.
UObject* ImportGltfFromMemory(const uint8* Data, int64 Size, const FString& BaseDir, UClass* RequestedClass, UObject* Outer,
	FName Name, FString& OutError);
// An image over UTexture2D::MaxImportPixels, or whose data inflates to more than its size calls
// for, is refused before it is decoded.
UTexture2D* ImportPngFromMemory(const uint8* Data, int64 Size, UObject* Outer, FName Name, FString& OutError);
// 16-bit PCM only, mono or stereo.
USoundWave* ImportWavFromMemory(const uint8* Data, int64 Size, UObject* Outer, FName Name, FString& OutError);

// The whole file; false with a reason when it cannot be read or is larger than MaxBytes.
bool ReadAssetFile(const FString& FilePath, TArray<uint8>& OutBytes, FString& OutError, int64 MaxBytes = 256ll << 20);

// glTF is right-handed, Y up, in metres, with an asset's front facing +Z and its right -X. The
// engine is left-handed, Z up, in centimetres. Import maps glTF (x, y, z) to engine
// 100 * (x, z, y): glTF's up becomes +Z, an asset's front +Y and its right -X, so a model is the
// same shape, not mirrored (a figure authored facing glTF +Z faces +Y, as skinned meshes are
// expected to; a yaw of -90 degrees turns it to face +X). The swap of two axes reverses
// winding, so import swaps the last two corners of every triangle to keep the engine's winding
// (StaticMesh.h).
namespace GltfToEngine
{
constexpr double UnitScale = 100.0;
inline FVector Position(double X, double Y, double Z)
{
	return FVector(X * UnitScale, Z * UnitScale, Y * UnitScale);
}
inline FVector Direction(double X, double Y, double Z)
{
	return FVector(X, Z, Y);
}
inline FVector Scale(double X, double Y, double Z)
{
	return FVector(X, Z, Y);
}
// The same turn expressed in engine axes: Direction(R * v) == Rotation(R) * Direction(v).
inline FQuat Rotation(double X, double Y, double Z, double W)
{
	return FQuat(-X, -Z, -Y, W);
}
} // namespace GltfToEngine

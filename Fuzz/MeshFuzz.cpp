// The glTF mesh reader: the input is a .glb or .gltf file (external buffers are looked up beside
// it, where a small one lies), imported both as a static and as a skeletal mesh.
//
// Every input gives a mesh whose data the renderer can take as it is (see StaticMesh.h and
// SkeletalMesh.h), or null and a reason.
//
// Run: MeshFuzz -max_total_time=60 <scratch dir> Fuzz/Seeds/MeshFuzz
#include "FuzzSupport.h"

#include "Engine/AssetImport.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "UObject/Package.h"

#include <cmath>

namespace
{
namespace fs = std::filesystem;

FString BaseDir;

bool Finite(const FVector& V)
{
	return !V.ContainsNaN();
}

void CheckGeometry(const FMeshGeometry& Geometry, int32 NumSlots)
{
	FUZZ_CHECK(Geometry.Validate().IsEmpty());
	FUZZ_CHECK(Geometry.GetNumVertices() > 0 && Geometry.GetNumTriangles() > 0);
	for (int32 Vertex = 0; Vertex < Geometry.GetNumVertices(); ++Vertex)
	{
		FUZZ_CHECK(Finite(Geometry.Positions[Vertex]));
		FUZZ_CHECK(Finite(Geometry.Normals[Vertex]));
		FUZZ_CHECK(std::isfinite(Geometry.UV0[Vertex].X) && std::isfinite(Geometry.UV0[Vertex].Y));
	}
	for (const FStaticMeshSection& Section : Geometry.Sections)
	{
		FUZZ_CHECK(Section.MaterialIndex < NumSlots);
		FUZZ_CHECK(Section.NumTriangles > 0);
	}
}

void CheckMatrix(const FMatrix& Matrix)
{
	for (const auto& Row : Matrix.M)
	{
		for (const double Value : Row)
		{
			FUZZ_CHECK(std::isfinite(Value));
		}
	}
}

void CheckStatic(const UStaticMesh* Mesh)
{
	CheckGeometry(Mesh->GetGeometry(), Mesh->GetStaticMaterials().Num());
	FUZZ_CHECK(Finite(Mesh->GetBounds().Origin) && std::isfinite(Mesh->GetBounds().SphereRadius));
}

void CheckSkeletal(const USkeletalMesh* Mesh)
{
	const FMeshGeometry& Geometry = Mesh->GetGeometry();
	CheckGeometry(Geometry, Mesh->GetMaterials().Num());
	FUZZ_CHECK(Mesh->Validate().IsEmpty());
	const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
	const int32 NumBones = Skeleton.GetNum();
	FUZZ_CHECK(NumBones > 0);
	FUZZ_CHECK(Skeleton.GetRefBonePose().Num() == NumBones);
	FUZZ_CHECK(Mesh->GetRefBasesInvMatrix().Num() == NumBones);
	for (int32 Bone = 0; Bone < NumBones; ++Bone)
	{
		// Parents first, so a pass in order builds every bone's pose.
		FUZZ_CHECK(Skeleton.GetParentIndex(Bone) < Bone);
		const FTransform& Pose = Skeleton.GetRefBonePose()[Bone];
		FUZZ_CHECK(Finite(Pose.Translation) && Finite(Pose.Scale3D));
		FUZZ_CHECK(std::isfinite(Pose.Rotation.X) && std::isfinite(Pose.Rotation.Y) && std::isfinite(Pose.Rotation.Z) && std::isfinite(Pose.Rotation.W));
		CheckMatrix(Mesh->GetRefBasesInvMatrix()[Bone]);
	}
	FUZZ_CHECK(Mesh->GetSkinWeights().Num() == Geometry.GetNumVertices());
	for (const FSkinWeightInfo& Info : Mesh->GetSkinWeights())
	{
		float Sum = 0.f;
		for (int32 Influence = 0; Influence < FSkinWeightInfo::MaxInfluences; ++Influence)
		{
			FUZZ_CHECK(Info.InfluenceBones[Influence] < NumBones);
			FUZZ_CHECK(std::isfinite(Info.InfluenceWeights[Influence]) && Info.InfluenceWeights[Influence] >= 0.f);
			Sum += Info.InfluenceWeights[Influence];
		}
		FUZZ_CHECK(std::fabs(Sum - 1.f) < 1e-3f);
	}
	const TArray<FTransform> ComponentPose = Skeleton.ComputeComponentSpacePose();
	FUZZ_CHECK(ComponentPose.Num() == NumBones);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	const fs::path Meshes = FuzzSupport::MakeContentFolder({}) / "Meshes";
	fs::create_directories(Meshes);
	// An external buffer for .gltf seeds: one triangle's positions, then its indices.
	const float Positions[9] = {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f};
	const uint16 Indices[3] = {0, 1, 2};
	std::string Buffer(reinterpret_cast<const char*>(Positions), sizeof(Positions));
	Buffer.append(reinterpret_cast<const char*>(Indices), sizeof(Indices));
	FuzzSupport::WriteFile(Meshes / "buffer.bin", reinterpret_cast<const uint8_t*>(Buffer.data()), Buffer.size());
	BaseDir = FString::FromUTF8(Meshes.string());
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	for (UClass* Class : {UStaticMesh::StaticClass(), USkeletalMesh::StaticClass()})
	{
		FString Error;
		UObject* Mesh = ImportGltfFromMemory(Data, static_cast<int64>(Size), BaseDir, Class, GetTransientPackage(), NAME_None, Error);
		FUZZ_CHECK(Mesh ? Error.IsEmpty() : !Error.IsEmpty());
	FuzzSupport::SayWhy(Error);
		if (const UStaticMesh* Static = Cast<UStaticMesh>(Mesh))
		{
			FUZZ_CHECK(Class == UStaticMesh::StaticClass());
			CheckStatic(Static);
		}
		else if (const USkeletalMesh* Skeletal = Cast<USkeletalMesh>(Mesh))
		{
			FUZZ_CHECK(Class == USkeletalMesh::StaticClass());
			CheckSkeletal(Skeletal);
		}
		else
		{
			FUZZ_CHECK(Mesh == nullptr);
		}
	}
	FuzzSupport::ForgetEverything();
	return 0;
}

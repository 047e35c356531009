#pragma once

#include "Components/SplineMeshComponent.h"
#include "SceneGLObjects.h"
#include "UObject/ObjectPtr.h"

#include <memory>
#include <unordered_map>

class UDynamicMeshComponent;
class UInstancedStaticMeshComponent;
class UPrimitiveComponent;
class USkinnedMeshComponent;
class UStaticMesh;
class UStaticMeshComponent;

// What one component draws with this frame: GL data of its mesh (shared or its own copy), ready to bind.
struct FSceneMeshRecord
{
	GLuint VertexArray = 0;
	const TArray<FSceneMeshSection>* Sections = nullptr;
	bool bHasColors = false;
	// Component space; every instance for an instanced component.
	FBox LocalBounds = FBox(ForceInit);
	// 0 unless instanced.
	int32 InstanceCount = 0;
	// Equal only for the same uploads of vertex (and instance) data.
	uint64 UploadKey = 0;
};

// GL copies of the meshes the scene draws: one per static mesh, shared by its components, and one
// per component for instanced, bent, skinned and dynamic meshes. Each is uploaded once and sent
// again only when its source changes; the copies of objects that no longer exist go on the next
// CollectStale. Vertex data is not kept on the CPU side after upload.
class FSceneMeshCache
{
public:
	FSceneMeshCache() = default;
	FSceneMeshCache(const FSceneMeshCache&) = delete;
	FSceneMeshCache& operator=(const FSceneMeshCache&) = delete;

	void CollectStale();
	// Frees every GL object (the next frame uploads anew).
	void Release();

	// The record of a component's mesh, brought up to date; false when it has nothing to draw.
	bool GetRecord(UPrimitiveComponent& Component, FSceneMeshRecord& OutRecord);

	int32 GetNumMeshes() const { return static_cast<int32>(StaticMeshes.size()); }
	int32 GetNumComponents() const { return static_cast<int32>(Components.size()); }
	// Vertex and instance data sent to GL since the last ResetUploadCount.
	int32 GetUploadCount() const { return Uploads; }
	void ResetUploadCount() { Uploads = 0; }

private:
	struct FStaticMeshEntry
	{
		TWeakObjectPtr<UStaticMesh> Mesh;
		uint32 GeometrySerial = 0;
		FGpuMesh Gpu;
	};

	// GL data that belongs to one component: its own mesh copy (bent, skinned or dynamic), or the
	// instance buffer and vertex array of an instanced component.
	struct FComponentEntry
	{
		TWeakObjectPtr<UPrimitiveComponent> Component;
		FGpuMesh Gpu;
		// What Gpu was built from.
		const UObject* Source = nullptr;
		uint64 SourceSerial = ~0ull;
		FSplineMeshParams Spline;
		ESplineMeshAxis::Type SplineAxis = ESplineMeshAxis::X;
		FVector SplineUp = FVector::UpVector;
		bool bSplineSmooth = false;

		// Instanced components.
		GLuint InstanceArray = 0;
		GLuint InstanceBuffer = 0;
		GLuint InstanceArrayMeshBuffer = 0;
		bool bInstanceArrayColors = false;
		uint32 InstanceSerial = ~0u;
		uint64 InstanceStamp = 0;
		int32 InstanceCount = 0;
		FBox InstanceBounds = FBox(ForceInit);
		FBox InstanceBoundsForMesh = FBox(ForceInit);

		FComponentEntry() = default;
		FComponentEntry(const FComponentEntry&) = delete;
		FComponentEntry& operator=(const FComponentEntry&) = delete;
		~FComponentEntry();
	};

	FStaticMeshEntry* GetStaticMesh(UStaticMesh* Mesh);
	FComponentEntry& GetComponentEntry(UPrimitiveComponent* Component);
	void Upload(FGpuMesh& Gpu);
	void PrepareInstances(FComponentEntry& Entry, UInstancedStaticMeshComponent& Instanced, FStaticMeshEntry& Mesh);

	bool GetInstancedRecord(UInstancedStaticMeshComponent& Instanced, FSceneMeshRecord& OutRecord);
	bool GetSplineRecord(USplineMeshComponent& Spline, FSceneMeshRecord& OutRecord);
	bool GetStaticRecord(UStaticMeshComponent& Static, FSceneMeshRecord& OutRecord);
	bool GetSkinnedRecord(USkinnedMeshComponent& Skinned, FSceneMeshRecord& OutRecord);
	bool GetDynamicRecord(UDynamicMeshComponent& Dynamic, FSceneMeshRecord& OutRecord);

	std::unordered_map<const UObject*, std::unique_ptr<FStaticMeshEntry>> StaticMeshes;
	std::unordered_map<const UObject*, std::unique_ptr<FComponentEntry>> Components;
	int32 Uploads = 0;
	// Kept for their capacity.
	FSceneMeshData MeshScratch;
	TArray<float> InstanceScratch;
};

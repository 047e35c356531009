/*
 * Keeps GL buffers in step with the meshes that components draw. GetRecord picks a path by
 * component type; that path finds or makes a cache entry, compares stored serials and source
 * pointers with the current ones, and rebuilds through the shared scratch mesh only on a
 * difference. Plain static components use the shared entry directly, instanced ones add their own
 * vertex array and instance buffer to it, and the rest hold a mesh of their own. Uploading,
 * releasing and destroying entries call GL, so the context must be current.
 */
#include "SceneMeshCache.h"

#include "Components/DynamicMeshComponent.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Components/SkinnedMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Rendering/SceneView.h"
#include "UDynamicMesh.h"

#include <algorithm>
#include <cstddef>

namespace
{
// Compares exactly, without tolerance, against the values stored at the last bend, so the smallest
// edit bends the mesh again. A spline input that affects the shape must be compared here and
// stored in GetSplineRecord.
bool SameSplineShape(const USplineMeshComponent& Spline, const FSplineMeshParams& P, ESplineMeshAxis::Type Axis, const FVector& Up, bool bSmooth)
{
	const FSplineMeshParams& C = Spline.GetSplineParams();
	return C.StartPos == P.StartPos && C.StartTangent == P.StartTangent && C.StartScale == P.StartScale && C.StartRoll == P.StartRoll
		&& C.StartOffset == P.StartOffset && C.EndPos == P.EndPos && C.EndTangent == P.EndTangent && C.EndScale == P.EndScale
		&& C.EndRoll == P.EndRoll && C.EndOffset == P.EndOffset && Spline.GetForwardAxis() == Axis && Spline.GetSplineUpDir() == Up
		&& Spline.bSmoothInterpRollScale == bSmooth;
}

// The record of a component drawn from one mesh of its own or a shared one.
bool ToRecord(const FGpuMesh& Gpu, FSceneMeshRecord& OutRecord)
{
	if (!Gpu.IsDrawable())
	{
		return false;
	}
	// The record borrows the section array from Gpu, so it is valid only while the cache entry
	// lives.
	OutRecord.VertexArray = Gpu.VertexArray;
	OutRecord.Sections = &Gpu.Sections;
	OutRecord.bHasColors = Gpu.bHasColors;
	OutRecord.LocalBounds = Gpu.Bounds;
	OutRecord.InstanceCount = 0;
	OutRecord.UploadKey = Gpu.Stamp;
	return true;
}
} // namespace

// Only the instance objects need deleting here; the Gpu member releases itself in its own
// destructor.
FSceneMeshCache::FComponentEntry::~FComponentEntry()
{
	if (InstanceArray)
	{
		glDeleteVertexArrays(1, &InstanceArray);
	}
	if (InstanceBuffer)
	{
		glDeleteBuffers(1, &InstanceBuffer);
	}
}

void FSceneMeshCache::CollectStale()
{
	// The weak pointer reads null once the object is gone. Erasing the entry frees its GL objects
	// through the destructors, and erase returns the next iterator to go on from.
	for (auto It = StaticMeshes.begin(); It != StaticMeshes.end();)
	{
		It = It->second->Mesh.Get() ? std::next(It) : StaticMeshes.erase(It);
	}
	for (auto It = Components.begin(); It != Components.end();)
	{
		It = It->second->Component.Get() ? std::next(It) : Components.erase(It);
	}
}

// Records handed out earlier point into the entries destroyed here and must not be used
// afterwards.
void FSceneMeshCache::Release()
{
	StaticMeshes.clear();
	Components.clear();
}

// MeshScratch must hold the finished mesh before this call; the builders in SceneMeshData reset it
// first, so nothing carries over from the previous mesh.
void FSceneMeshCache::Upload(FGpuMesh& Gpu)
{
	Gpu.Upload(MeshScratch);
	++Uploads;
}

FSceneMeshCache::FStaticMeshEntry* FSceneMeshCache::GetStaticMesh(UStaticMesh* Mesh)
{
	if (!Mesh)
	{
		return nullptr;
	}
	// Lookup inserts an empty slot for an unknown mesh. Entries live on the heap, so the returned
	// pointer survives later insertions into the map.
	std::unique_ptr<FStaticMeshEntry>& Slot = StaticMeshes[Mesh];
	// A new object at the address of a collected one is a new mesh.
	if (Slot && Slot->Mesh.Get() != Mesh)
	{
		Slot.reset();
	}
	if (!Slot)
	{
		Slot = std::make_unique<FStaticMeshEntry>();
		Slot->Mesh = Mesh;
		// One past the current serial can't match it, which forces the first upload below.
		Slot->GeometrySerial = Mesh->GetGeometrySerial() + 1;
	}
	if (Slot->GeometrySerial != Mesh->GetGeometrySerial())
	{
		SceneMeshData::FromGeometry(Mesh->GetGeometry(), MeshScratch);
		Upload(Slot->Gpu);
		Slot->GeometrySerial = Mesh->GetGeometrySerial();
	}
	return Slot.get();
}

// Guards against reused addresses as GetStaticMesh does. A new entry has a null Source, so the
// caller's first comparison fails and builds the data.
FSceneMeshCache::FComponentEntry& FSceneMeshCache::GetComponentEntry(UPrimitiveComponent* Component)
{
	std::unique_ptr<FComponentEntry>& Slot = Components[Component];
	if (Slot && Slot->Component.Get() != Component)
	{
		Slot.reset();
	}
	if (!Slot)
	{
		Slot = std::make_unique<FComponentEntry>();
		Slot->Component = Component;
	}
	return *Slot;
}

void FSceneMeshCache::PrepareInstances(FComponentEntry& Entry, UInstancedStaticMeshComponent& Instanced, FStaticMeshEntry& Mesh)
{
	using namespace SceneAttributes;
	if (!Entry.InstanceArray)
	{
		glGenVertexArrays(1, &Entry.InstanceArray);
		glGenBuffers(1, &Entry.InstanceBuffer);
	}
	// The vertex array records buffer names and attribute layout, so it is set up again when the
	// mesh's buffer or colour use changes. A new mesh or geometry serial also counts, and forces
	// the instance data to be rebuilt below.
	const bool bMeshChanged = Entry.Source != Mesh.Mesh.Get() || Entry.InstanceArrayMeshBuffer != Mesh.Gpu.VertexBuffer
		|| Entry.bInstanceArrayColors != Mesh.Gpu.bHasColors || Entry.SourceSerial != Mesh.GeometrySerial;
	if (bMeshChanged)
	{
		glBindVertexArray(Entry.InstanceArray);
		Mesh.Gpu.BindVertexAttributes(Mesh.Gpu.bHasColors);
		// The index buffer binding is part of the vertex array's state, so it has to be made while
		// InstanceArray is bound.
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Mesh.Gpu.IndexBuffer);
		// glVertexAttribPointer captures the buffer bound at that moment. The instance buffer must
		// therefore be bound after the mesh's attributes and before the pointers below.
		glBindBuffer(GL_ARRAY_BUFFER, Entry.InstanceBuffer);
		// 25 floats make 100 bytes per instance: the matrix columns start at bytes 0, 16, 32 and
		// 48, the normal columns at 64, 76 and 88.
		const GLsizei Stride = InstanceFloats * sizeof(float);
		for (GLuint Column = 0; Column < 4; ++Column)
		{
			glEnableVertexAttribArray(Instance + Column);
			glVertexAttribPointer(Instance + Column, 4, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(static_cast<std::size_t>(Column * 4 * sizeof(float))));
			// Divisor 1 advances the attribute once per instance instead of once per vertex.
			glVertexAttribDivisor(Instance + Column, 1);
		}
		for (GLuint Column = 0; Column < 3; ++Column)
		{
			glEnableVertexAttribArray(InstanceNormal + Column);
			glVertexAttribPointer(InstanceNormal + Column, 3, GL_FLOAT, GL_FALSE, Stride,
				reinterpret_cast<const void*>(static_cast<std::size_t>((16 + Column * 3) * sizeof(float))));
			glVertexAttribDivisor(InstanceNormal + Column, 1);
		}
		glBindVertexArray(0);
		Entry.Source = Mesh.Mesh.Get();
		Entry.SourceSerial = Mesh.GeometrySerial;
		Entry.InstanceArrayMeshBuffer = Mesh.Gpu.VertexBuffer;
		Entry.bInstanceArrayColors = Mesh.Gpu.bHasColors;
	}
	// InstanceBounds is derived from the mesh's bounds, so it goes stale when they change even if
	// no instance moved.
	const bool bBoundsStale = !(Entry.InstanceBoundsForMesh.Min == Mesh.Gpu.Bounds.Min && Entry.InstanceBoundsForMesh.Max == Mesh.Gpu.Bounds.Max);
	if (Entry.InstanceSerial == Instanced.GetInstanceRenderSerial() && !bMeshChanged && !bBoundsStale)
	{
		return;
	}
	const TArray<FTransform>& Transforms = Instanced.GetInstanceTransforms();
	InstanceScratch.SetNum(Transforms.Num() * InstanceFloats);
	Entry.InstanceBounds = FBox(ForceInit);
	for (int32 Index = 0; Index < Transforms.Num(); ++Index)
	{
		const FMatrix Matrix = Transforms[Index].ToMatrixWithScale();
		const FGLMatrix Model = FGLMatrix::FromMatrix(Matrix);
		const FGLNormalMatrix Normal = FGLNormalMatrix::FromMatrix(Matrix);
		// Instances are packed one after another: instance 2 starts at float 50, with its normal
		// matrix at float 66.
		float* Out = InstanceScratch.GetData() + Index * InstanceFloats;
		std::copy(Model.M, Model.M + 16, Out);
		std::copy(Normal.M, Normal.M + 9, Out + 16);
		if (Mesh.Gpu.Bounds.IsValid)
		{
			Entry.InstanceBounds += Mesh.Gpu.Bounds.TransformBy(Matrix);
		}
	}
	// The data is replaced under the same buffer name, so the pointers recorded in the vertex
	// array stay valid.
	glBindBuffer(GL_ARRAY_BUFFER, Entry.InstanceBuffer);
	glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(InstanceScratch.Num() * sizeof(float)), InstanceScratch.GetData(), GL_DYNAMIC_DRAW);
	Entry.InstanceCount = Transforms.Num();
	Entry.InstanceSerial = Instanced.GetInstanceRenderSerial();
	// A new stamp changes the record's UploadKey even when only the instances moved and the mesh
	// stayed the same.
	Entry.InstanceStamp = NextSceneUploadStamp();
	Entry.InstanceBoundsForMesh = Mesh.Gpu.Bounds;
	++Uploads;
}

bool FSceneMeshCache::GetRecord(UPrimitiveComponent& Component, FSceneMeshRecord& OutRecord)
{
	// The specialised types are tested first: an instanced or spline component that also casts to
	// UStaticMeshComponent would otherwise be drawn as the plain, unbent mesh.
	if (UInstancedStaticMeshComponent* Instanced = Cast<UInstancedStaticMeshComponent>(&Component))
	{
		return GetInstancedRecord(*Instanced, OutRecord);
	}
	if (USplineMeshComponent* Spline = Cast<USplineMeshComponent>(&Component))
	{
		return GetSplineRecord(*Spline, OutRecord);
	}
	if (UStaticMeshComponent* Static = Cast<UStaticMeshComponent>(&Component))
	{
		return GetStaticRecord(*Static, OutRecord);
	}
	if (USkinnedMeshComponent* Skinned = Cast<USkinnedMeshComponent>(&Component))
	{
		return GetSkinnedRecord(*Skinned, OutRecord);
	}
	if (UDynamicMeshComponent* Dynamic = Cast<UDynamicMeshComponent>(&Component))
	{
		return GetDynamicRecord(*Dynamic, OutRecord);
	}
	return false;
}

bool FSceneMeshCache::GetInstancedRecord(UInstancedStaticMeshComponent& Instanced, FSceneMeshRecord& OutRecord)
{
	FStaticMeshEntry* Mesh = GetStaticMesh(Instanced.GetStaticMesh());
	// An instance count of 0 in a record means "not instanced", so an empty set has to fail here.
	// Failing before the entry is made also creates no GL objects for it.
	if (!Mesh || !Mesh->Gpu.IsDrawable() || Instanced.GetInstanceCount() == 0)
	{
		return false;
	}
	FComponentEntry& Entry = GetComponentEntry(&Instanced);
	PrepareInstances(Entry, Instanced, *Mesh);
	if (Entry.InstanceCount == 0 || !ToRecord(Mesh->Gpu, OutRecord))
	{
		return false;
	}
	// These override what ToRecord took from the shared mesh, so they must follow it; it sets
	// InstanceCount to 0 and gives the bounds of a single copy.
	OutRecord.VertexArray = Entry.InstanceArray;
	OutRecord.InstanceCount = Entry.InstanceCount;
	OutRecord.LocalBounds = Entry.InstanceBounds;
	OutRecord.UploadKey = CombineSceneKey(Mesh->Gpu.Stamp, Entry.InstanceStamp);
	return true;
}

bool FSceneMeshCache::GetSplineRecord(USplineMeshComponent& Spline, FSceneMeshRecord& OutRecord)
{
	UStaticMesh* StaticMesh = Spline.GetStaticMesh();
	if (!StaticMesh)
	{
		return false;
	}
	FComponentEntry& Entry = GetComponentEntry(&Spline);
	// The component's transform is not compared: the bend is made in component space, so moving
	// the component needs no upload.
	if (Entry.Source != StaticMesh || Entry.SourceSerial != StaticMesh->GetGeometrySerial()
		|| !SameSplineShape(Spline, Entry.Spline, Entry.SplineAxis, Entry.SplineUp, Entry.bSplineSmooth))
	{
		SceneMeshData::BendAlongSpline(StaticMesh->GetGeometry(), Spline, MeshScratch);
		Upload(Entry.Gpu);
		Entry.Source = StaticMesh;
		Entry.SourceSerial = StaticMesh->GetGeometrySerial();
		Entry.Spline = Spline.GetSplineParams();
		Entry.SplineAxis = Spline.GetForwardAxis();
		Entry.SplineUp = Spline.GetSplineUpDir();
		Entry.bSplineSmooth = Spline.bSmoothInterpRollScale;
	}
	return ToRecord(Entry.Gpu, OutRecord);
}

bool FSceneMeshCache::GetStaticRecord(UStaticMeshComponent& Static, FSceneMeshRecord& OutRecord)
{
	FStaticMeshEntry* Mesh = GetStaticMesh(Static.GetStaticMesh());
	// No component entry is made; components with the same mesh share one vertex array and one
	// upload.
	return Mesh && ToRecord(Mesh->Gpu, OutRecord);
}

bool FSceneMeshCache::GetSkinnedRecord(USkinnedMeshComponent& Skinned, FSceneMeshRecord& OutRecord)
{
	USkeletalMesh* Mesh = Skinned.GetSkinnedAsset();
	if (!Mesh)
	{
		return false;
	}
	FComponentEntry& Entry = GetComponentEntry(&Skinned);
	// The pose serial and the mesh's geometry serial together tell when to skin again.
	const uint64 Serial = (static_cast<uint64>(Mesh->GetGeometrySerial()) << 32) | Skinned.GetPoseSerial();
	// With geometry serial 2 and pose serial 5 the key is 0x0000000200000005. This keeps the two
	// apart as long as the pose serial fits in 32 bits.
	if (Entry.Source != Mesh || Entry.SourceSerial != Serial)
	{
		SceneMeshData::SkinToPose(*Mesh, Skinned.GetComponentSpaceTransforms(), MeshScratch);
		Upload(Entry.Gpu);
		Entry.Source = Mesh;
		Entry.SourceSerial = Serial;
	}
	return ToRecord(Entry.Gpu, OutRecord);
}

bool FSceneMeshCache::GetDynamicRecord(UDynamicMeshComponent& Dynamic, FSceneMeshRecord& OutRecord)
{
	UDynamicMesh* Mesh = Dynamic.GetDynamicMesh();
	if (!Mesh)
	{
		return false;
	}
	FComponentEntry& Entry = GetComponentEntry(&Dynamic);
	if (Entry.Source != Mesh || Entry.SourceSerial != Mesh->GetChangeSerial())
	{
		SceneMeshData::FromDynamicMesh(Mesh->GetMeshRef(), MeshScratch);
		Upload(Entry.Gpu);
		// Stored even if the result has no sections, so an empty mesh isn't converted again until
		// it changes.
		Entry.Source = Mesh;
		Entry.SourceSerial = Mesh->GetChangeSerial();
	}
	if (!ToRecord(Entry.Gpu, OutRecord))
	{
		return false;
	}
	// A dynamic mesh has no vertex colours.
	OutRecord.bHasColors = false;
	return true;
}

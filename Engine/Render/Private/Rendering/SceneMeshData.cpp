/*
 * Builds the vertex, index and section arrays that are uploaded for drawing. FromGeometry copies
 * and checks a static mesh, and both the spline bend and the skinning start from its result and
 * then move the vertices. Dynamic meshes take their own path, which groups triangles by material
 * and gives each corner its own vertex. The builders reset Out first, so a caller can reuse one
 * object; input that can't be drawn leaves it without sections.
 */
#include "SceneMeshData.h"

#include "Components/SplineMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "UDynamicMesh.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace
{
void WriteVector(float (&Out)[3], const FVector& V)
{
	Out[0] = static_cast<float>(V.X);
	Out[1] = static_cast<float>(V.Y);
	Out[2] = static_cast<float>(V.Z);
}

FVector ReadVector(const float (&In)[3])
{
	return FVector(In[0], In[1], In[2]);
}

// A vector too short to give a direction returns Fallback, which avoids dividing by zero.
FVector SafeNormal(const FVector& V, const FVector& Fallback)
{
	const double Length = V.Size();
	return Length > 1e-12 ? V / Length : Fallback;
}

FSceneVertex LerpVertex(const FSceneVertex& A, const FSceneVertex& B, float T)
{
	FSceneVertex Out;
	for (int32 K = 0; K < 3; ++K)
	{
		Out.Position[K] = A.Position[K] + (B.Position[K] - A.Position[K]) * T;
		// The blend of two unit normals can be shorter than one; BendAlongSpline normalises it
		// after bending.
		Out.Normal[K] = A.Normal[K] + (B.Normal[K] - A.Normal[K]) * T;
	}
	for (int32 K = 0; K < 2; ++K)
	{
		Out.UV[K] = A.UV[K] + (B.UV[K] - A.UV[K]) * T;
	}
	for (int32 K = 0; K < 4; ++K)
	{
		// Rounds rather than truncates: halfway between 0 and 255 is 127.5, stored as 128. With T
		// between 0 and 1 the result stays within a byte.
		Out.Color[K] = static_cast<uint8>(std::lround(A.Color[K] + (B.Color[K] - A.Color[K]) * T));
	}
	return Out;
}

float AxisOf(const FSceneVertex& Vertex, ESplineMeshAxis::Type Axis)
{
	return Vertex.Position[Axis == ESplineMeshAxis::X ? 0 : (Axis == ESplineMeshAxis::Y ? 1 : 2)];
}

// Cuts every triangle that crosses one of the planes "forward coordinate = Cut" in two convex
// pieces, fanned back into triangles with the same winding. An edge is cut at the same new
// vertex for both triangles that share it, so the bent surface stays closed.
void SliceAlongAxis(FSceneMeshData& Data, ESplineMeshAxis::Type Axis, const TArray<float>& Cuts)
{
	// Cuts are applied one after another, each to the triangles left by the one before.
	for (const float Cut : Cuts)
	{
		// Belongs to a single cut, because the key names only the edge and not the plane it was
		// cut by.
		std::unordered_map<uint64, uint32> EdgeVertices;
		const auto EdgeVertex = [&](uint32 A, uint32 B) -> uint32
		{
			// Ordering the ends gives both directions of an edge the same key and the same
			// interpolation, since neighbouring triangles usually walk it in opposite directions.
			const uint32 Low = std::min(A, B);
			const uint32 High = std::max(A, B);
			const uint64 Key = (static_cast<uint64>(Low) << 32) | High;
			if (const auto Found = EdgeVertices.find(Key); Found != EdgeVertices.end())
			{
				return Found->second;
			}
			const float DLow = AxisOf(Data.Vertices[Low], Axis) - Cut;
			const float DHigh = AxisOf(Data.Vertices[High], Axis) - Cut;
			// Distances -1 and 3 give T = -1 / -4 = 0.25, the point where the distance is 0.
			// Callers pass only edges whose ends lie strictly on opposite sides, so the divisor is
			// never 0.
			const FSceneVertex Split = LerpVertex(Data.Vertices[Low], Data.Vertices[High], DLow / (DLow - DHigh));
			const uint32 Index = static_cast<uint32>(Data.Vertices.Add(Split));
			EdgeVertices.emplace(Key, Index);
			return Index;
		};
		TArray<uint32> NewIndices;
		NewIndices.Reserve(Data.Indices.Num());
		for (FSceneMeshSection& Section : Data.Sections)
		{
			const int32 First = NewIndices.Num();
			// Reads the old index list through the section's old range, which is overwritten only
			// after this loop. One or two leftover indices at the end are dropped.
			for (int32 Corner = Section.FirstIndex; Corner + 2 < Section.FirstIndex + Section.NumIndices; Corner += 3)
			{
				const uint32 Tri[3] = {Data.Indices[Corner], Data.Indices[Corner + 1], Data.Indices[Corner + 2]};
				float D[3];
				bool bBelow = false;
				bool bAbove = false;
				for (int32 K = 0; K < 3; ++K)
				{
					D[K] = AxisOf(Data.Vertices[Tri[K]], Axis) - Cut;
					bBelow = bBelow || D[K] < 0.f;
					bAbove = bAbove || D[K] > 0.f;
				}
				// A triangle that lies on one side, or merely touches the plane, is kept whole.
				if (!bBelow || !bAbove)
				{
					NewIndices.Add(Tri[0]);
					NewIndices.Add(Tri[1]);
					NewIndices.Add(Tri[2]);
					continue;
				}
				// The two sides of the plane, each a convex polygon in the triangle's order.
				uint32 Below[4];
				uint32 Above[4];
				int32 NumBelow = 0;
				int32 NumAbove = 0;
				// With distances -1, 1, 1 the walk gives Below = T0, S1, S2 and Above = S1, T1,
				// T2, S2, so one triangle becomes three. A corner exactly on the plane joins both
				// sides and needs no split vertex. Neither side can exceed four corners.
				for (int32 K = 0; K < 3; ++K)
				{
					const int32 Next = (K + 1) % 3;
					if (D[K] <= 0.f)
					{
						Below[NumBelow++] = Tri[K];
					}
					if (D[K] >= 0.f)
					{
						Above[NumAbove++] = Tri[K];
					}
					if ((D[K] < 0.f && D[Next] > 0.f) || (D[K] > 0.f && D[Next] < 0.f))
					{
						const uint32 Split = EdgeVertex(Tri[K], Tri[Next]);
						Below[NumBelow++] = Split;
						Above[NumAbove++] = Split;
					}
				}
				// A fan from the first corner is enough because both pieces are convex, and it
				// keeps the winding.
				for (int32 K = 1; K + 1 < NumBelow; ++K)
				{
					NewIndices.Add(Below[0]);
					NewIndices.Add(Below[K]);
					NewIndices.Add(Below[K + 1]);
				}
				for (int32 K = 1; K + 1 < NumAbove; ++K)
				{
					NewIndices.Add(Above[0]);
					NewIndices.Add(Above[K]);
					NewIndices.Add(Above[K + 1]);
				}
			}
			Section.FirstIndex = First;
			Section.NumIndices = NewIndices.Num() - First;
		}
		// Replaced only after the last section, since the loop above still reads the old list.
		Data.Indices = std::move(NewIndices);
	}
}

// Slices a straight piece of mesh needs so that it follows the curve within about half a unit:
// a polyline of N pieces misses a curve of deviation D by about D / N^2.
int32 SlicesForCurve(const USplineMeshComponent& Spline)
{
	const FVector Start = Spline.GetStartPosition();
	const FVector End = Spline.GetEndPosition();
	double Deviation = 0.0;
	// Three samples are taken because an S-shaped curve can cross its chord in the middle and look
	// straight there.
	for (const double Alpha : {0.25, 0.5, 0.75})
	{
		const FVector OnCurve = Spline.GetPositionAtAlpha(Alpha);
		const FVector OnChord = Start + (End - Start) * Alpha;
		Deviation = std::max(Deviation, (OnCurve - OnChord).Size());
	}
	// A deviation of 8 gives sqrt(16) = 4 slices, and a straight spline gives 0, raised to 1. The
	// cap of 16 is reached at a deviation of 128.
	return std::clamp(static_cast<int32>(std::ceil(std::sqrt(Deviation / 0.5))), 1, 16);
}

// Has to run again whenever positions change; with no vertices the box stays invalid.
void ComputeBounds(FSceneMeshData& Out)
{
	Out.Bounds = FBox(ForceInit);
	for (const FSceneVertex& Vertex : Out.Vertices)
	{
		Out.Bounds += ReadVector(Vertex.Position);
	}
}
} // namespace

void FSceneMeshData::Reset()
{
	Vertices.Reset();
	Indices.Reset();
	Sections.Reset();
	Bounds = FBox(ForceInit);
	bHasColors = false;
}

void SceneMeshData::FromGeometry(const FMeshGeometry& Geometry, FSceneMeshData& Out)
{
	Out.Reset();
	const int32 NumVertices = Geometry.GetNumVertices();
	// Colours count only when there is one per vertex; otherwise the vertices are white and the
	// flag stays false.
	Out.bHasColors = Geometry.HasVertexColors() && Geometry.Colors.Num() == NumVertices;
	Out.Vertices.SetNum(NumVertices);
	for (int32 Index = 0; Index < NumVertices; ++Index)
	{
		FSceneVertex& Vertex = Out.Vertices[Index];
		WriteVector(Vertex.Position, Geometry.Positions[Index]);
		WriteVector(Vertex.Normal, Geometry.Normals.IsValidIndex(Index) ? Geometry.Normals[Index] : FVector::UpVector);
		const FVector2D UV = Geometry.UV0.IsValidIndex(Index) ? Geometry.UV0[Index] : FVector2D(0.0, 0.0);
		Vertex.UV[0] = static_cast<float>(UV.X);
		Vertex.UV[1] = static_cast<float>(UV.Y);
		const FColor Color = Out.bHasColors ? Geometry.Colors[Index] : FColor(255, 255, 255, 255);
		Vertex.Color[0] = Color.R;
		Vertex.Color[1] = Color.G;
		Vertex.Color[2] = Color.B;
		Vertex.Color[3] = Color.A;
	}
	Out.Indices = Geometry.Indices;
	// Indices past the vertex list would read outside the buffer; such a mesh is drawn empty.
	for (uint32 Index : Out.Indices)
	{
		if (Index >= static_cast<uint32>(NumVertices))
		{
			Out.Reset();
			return;
		}
	}
	for (const FStaticMeshSection& Section : Geometry.Sections)
	{
		const int32 First = Section.FirstIndex;
		const int32 Count = Section.NumTriangles * 3;
		// A section of 2 triangles starting at index 6 needs at least 12 indices. One that doesn't
		// fit is skipped and the others are still drawn.
		if (Count <= 0 || First < 0 || First + Count > Out.Indices.Num())
		{
			continue;
		}
		Out.Sections.Add(FSceneMeshSection{Section.MaterialIndex, First, Count});
	}
	if (Geometry.Sections.IsEmpty() && !Out.Indices.IsEmpty())
	{
		// Geometry without sections is drawn whole with material 0, cut to full triangles: 10
		// indices give 9.
		Out.Sections.Add(FSceneMeshSection{0, 0, Out.Indices.Num() - Out.Indices.Num() % 3});
	}
	ComputeBounds(Out);
}

void SceneMeshData::BendAlongSpline(const FMeshGeometry& Geometry, const USplineMeshComponent& Spline, FSceneMeshData& Out)
{
	FromGeometry(Geometry, Out);
	// Also true when FromGeometry rejected the mesh for a bad index.
	if (Out.Vertices.IsEmpty())
	{
		return;
	}
	const ESplineMeshAxis::Type Axis = Spline.GetForwardAxis();
	double MinAlong = 0.0;
	double MaxAlong = 0.0;
	bool bFirst = true;
	for (const FVector& Position : Geometry.Positions)
	{
		const double Along = USplineMeshComponent::GetAxisValue(Position, Axis);
		// The first position seeds both ends. Starting from 0 would stretch the range of a mesh
		// lying between 10 and 30 to 0 to 30.
		MinAlong = bFirst ? Along : std::min(MinAlong, Along);
		MaxAlong = bFirst ? Along : std::max(MaxAlong, Along);
		bFirst = false;
	}
	const double Length = MaxAlong - MinAlong;
	// A mesh with no extent along the axis has nothing to cut.
	const int32 Slices = Length > 0.0 ? SlicesForCurve(Spline) : 1;
	if (Slices > 1)
	{
		TArray<float> Cuts;
		for (int32 Slice = 1; Slice < Slices; ++Slice)
		{
			// Interior planes only: a length of 100 from 0 in 4 slices is cut at 25, 50 and 75.
			Cuts.Add(static_cast<float>(MinAlong + Length * Slice / Slices));
		}
		SliceAlongAxis(Out, Axis, Cuts);
	}
	for (int32 Index = 0; Index < Out.Vertices.Num(); ++Index)
	{
		FSceneVertex& Vertex = Out.Vertices[Index];
		// Point and normal are read before the position is overwritten, because Alpha below
		// depends on the unbent point.
		const FVector MeshPoint = ReadVector(Vertex.Position);
		const FVector MeshNormal = ReadVector(Vertex.Normal);
		WriteVector(Vertex.Position, Spline.DeformPoint(MeshPoint, MinAlong, MaxAlong));

		// The normal follows the inverse of the local stretch: cross-section components are
		// divided by the section scale, the forward one by how much the curve stretches the mesh.
		const double Alpha = Length != 0.0 ? (USplineMeshComponent::GetAxisValue(MeshPoint, Axis) - MinAlong) / Length : 0.0;
		const FSplineMeshSlice Slice = Spline.CalcSlice(Alpha);
		// The cross-section axes follow the forward axis in cyclic order: Y and Z for X, Z and X
		// for Y, X and Y for Z. They must pair with the slice's XAxis and YAxis.
		double CrossX = MeshNormal.Y;
		double CrossY = MeshNormal.Z;
		if (Axis == ESplineMeshAxis::Y)
		{
			CrossX = MeshNormal.Z;
			CrossY = MeshNormal.X;
		}
		else if (Axis == ESplineMeshAxis::Z)
		{
			CrossX = MeshNormal.X;
			CrossY = MeshNormal.Y;
		}
		const double Forward = USplineMeshComponent::GetAxisValue(MeshNormal, Axis);
		// A tangent of size 200 over a mesh 100 long is a stretch of 2, which halves the forward
		// part of the normal.
		const double Stretch = Length != 0.0 ? Spline.GetTangentAtAlpha(Alpha).Size() / Length : 1.0;
		// Keeps the sign and limits the size: -2 gives -0.5, and 0 gives 1e6 instead of infinity.
		const auto Inverse = [](double Scale) { return 1.0 / std::max(std::fabs(Scale), 1e-6) * (Scale < 0.0 ? -1.0 : 1.0); };
		const FVector Bent = Slice.XAxis * (CrossX * Inverse(Slice.Scale.X)) + Slice.YAxis * (CrossY * Inverse(Slice.Scale.Y))
			+ Slice.Direction * (Forward * Inverse(Stretch));
		WriteVector(Vertex.Normal, SafeNormal(Bent, Slice.Direction));
	}
	ComputeBounds(Out);
}

void SceneMeshData::SkinToPose(const USkeletalMesh& Mesh, const TArray<FTransform>& ComponentSpacePose, FSceneMeshData& Out)
{
	const FMeshGeometry& Geometry = Mesh.GetGeometry();
	FromGeometry(Geometry, Out);
	const TArray<FSkinWeightInfo>& Weights = Mesh.GetSkinWeights();
	const TArray<FMatrix>& InverseBind = Mesh.GetRefBasesInvMatrix();
	const int32 NumBones = Mesh.GetRefSkeleton().GetNum();
	// Without a usable skeleton or one weight entry per vertex, the unskinned mesh from
	// FromGeometry is left as the result.
	if (Out.Vertices.IsEmpty() || NumBones == 0 || InverseBind.Num() != NumBones || Weights.Num() != Out.Vertices.Num())
	{
		return;
	}
	// A pose with the wrong number of bones is replaced by the reference pose. Reference is a
	// named local because Pose may refer to it for the rest of the function.
	const TArray<FTransform> Reference = ComponentSpacePose.Num() == NumBones ? TArray<FTransform>() : Mesh.GetRefSkeleton().ComputeComponentSpacePose();
	const TArray<FTransform>& Pose = ComponentSpacePose.Num() == NumBones ? ComponentSpacePose : Reference;
	TArray<FMatrix> Skin;
	Skin.SetNum(NumBones);
	for (int32 Bone = 0; Bone < NumBones; ++Bone)
	{
		// The inverse bind comes first and takes a vertex into the bone's space; the pose then
		// brings it back to component space.
		Skin[Bone] = InverseBind[Bone] * Pose[Bone].ToMatrixWithScale();
	}
	for (int32 Index = 0; Index < Out.Vertices.Num(); ++Index)
	{
		const FSkinWeightInfo& Influence = Weights[Index];
		const FVector Position = Geometry.Positions[Index];
		const FVector Normal = ReadVector(Out.Vertices[Index].Normal);
		FVector SkinnedPosition = FVector::ZeroVector;
		FVector SkinnedNormal = FVector::ZeroVector;
		double TotalWeight = 0.0;
		for (int32 Slot = 0; Slot < FSkinWeightInfo::MaxInfluences; ++Slot)
		{
			const float Weight = Influence.InfluenceWeights[Slot];
			const int32 Bone = Influence.InfluenceBones[Slot];
			// Skips unused slots and bones outside the skeleton, which would read past Skin.
			if (Weight <= 0.f || Bone >= NumBones)
			{
				continue;
			}
			SkinnedPosition += FVector(Skin[Bone].TransformPosition(Position)) * Weight;
			SkinnedNormal += FVector(Skin[Bone].TransformVector(Normal)) * Weight;
			TotalWeight += Weight;
		}
		// A vertex with no usable influence keeps its unskinned position and normal.
		if (TotalWeight <= 0.0)
		{
			continue;
		}
		// Dividing by the weight actually used means the weights needn't sum to 1: 0.5 and 0.25
		// are divided by 0.75, so skipped slots don't pull the vertex towards the origin.
		WriteVector(Out.Vertices[Index].Position, SkinnedPosition / TotalWeight);
		WriteVector(Out.Vertices[Index].Normal, SafeNormal(SkinnedNormal, Normal));
	}
	ComputeBounds(Out);
}

void SceneMeshData::FromDynamicMesh(const FDynamicMesh3& Mesh, FSceneMeshData& Out)
{
	Out.Reset();
	const int32 NumTriangles = Mesh.TriangleCount();
	const int32 MaxID = Mesh.GetMaxMaterialID();
	if (NumTriangles == 0 || MaxID < 0)
	{
		return;
	}
	// Count per material ID, then place each triangle in its ID's run.
	TArray<int32> Counts;
	// Counting relies on SetNum starting the new elements at zero.
	Counts.SetNum(MaxID + 1);
	for (int32 Triangle = 0; Triangle < NumTriangles; ++Triangle)
	{
		const int32 ID = Mesh.GetTriangleMaterialID(Triangle);
		if (ID >= 0)
		{
			++Counts[ID];
		}
	}
	TArray<int32> Next;
	Next.SetNum(MaxID + 1);
	int32 Running = 0;
	for (int32 ID = 0; ID <= MaxID; ++ID)
	{
		// Material IDs 1, 0, 1 give counts 1 and 2, so the runs start at triangles 0 and 1, and
		// the three triangles land in slots 1, 0 and 2. IDs without triangles get no section.
		Next[ID] = Running;
		if (Counts[ID] > 0)
		{
			Out.Sections.Add(FSceneMeshSection{ID, Running * 3, Counts[ID] * 3});
		}
		Running += Counts[ID];
	}
	// Running is now the number of triangles with an ID of 0 or more; those with a negative ID
	// take no space and aren't drawn.
	Out.Vertices.SetNum(Running * 3);
	Out.Indices.SetNum(Running * 3);
	for (int32 Triangle = 0; Triangle < NumTriangles; ++Triangle)
	{
		const int32 ID = Mesh.GetTriangleMaterialID(Triangle);
		if (ID < 0)
		{
			continue;
		}
		// Taking the slot advances the run, so triangles of one material keep their mesh order.
		const int32 Slot = Next[ID]++;
		const FIndex3i& Corners = Mesh.GetTriangle(Triangle);
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			FSceneVertex& Vertex = Out.Vertices[Slot * 3 + Corner];
			WriteVector(Vertex.Position, Mesh.GetVertex(Corners[Corner]));
			// Normals and UVs are read per corner, so triangles that meet at a vertex may differ
			// there; this is why vertices aren't shared.
			WriteVector(Vertex.Normal, SafeNormal(Mesh.GetShadingNormal(Triangle, Corner), FVector::UpVector));
			const FVector2D UV = Mesh.GetCornerUV(Triangle, Corner);
			Vertex.UV[0] = static_cast<float>(UV.X);
			Vertex.UV[1] = static_cast<float>(UV.Y);
			Vertex.Color[0] = Vertex.Color[1] = Vertex.Color[2] = Vertex.Color[3] = 255;
			// With unshared vertices each index is simply its own position.
			Out.Indices[Slot * 3 + Corner] = static_cast<uint32>(Slot * 3 + Corner);
		}
	}
	ComputeBounds(Out);
}

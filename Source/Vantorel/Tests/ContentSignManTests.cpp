// The figure mesh Content/Vantorel/Characters/SignMan/SK_SignMan (made by Tools/generate_meshes.py):
// it loads without a report, its limb bones sit on the figure's limb pivots, it stands on the
// floor facing the way the figure's Model pivot looks once the mesh is turned by -90 degrees of
// yaw, every part is a closed smooth surface bound to one bone, and turning a limb bone the way
// the figure does moves that limb and nothing else.

#include "Components/PoseableMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "ShippedContent.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
const TCHAR* const FigurePath = TEXT("/Game/Vantorel/Characters/SignMan/SK_SignMan.SK_SignMan");

constexpr double PivotTolerance = 0.01;

// The figure holds the mesh at yaw -90 under its Model pivot (X forward, Y right, Z up).
FQuat MeshToModel()
{
	return FRotator(0.0, -90.0, 0.0).Quaternion();
}

FVector ToModel(const FVector& MeshPoint)
{
	return MeshToModel().RotateVector(MeshPoint);
}

struct FLimb
{
	const TCHAR* Bone;
	// Where the figure puts the limb's pivot and its end point, in Model's frame.
	FVector Pivot;
	double Length;
	// +1 for a limb the figure drives from ArmL or LegL (the +Y side), -1 for the other side.
	double Side;
};

const FLimb Limbs[] = {
	{TEXT("arm_l"), FVector(0.0, 12.96, 62.0), 26.1, 1.0},
	{TEXT("arm_r"), FVector(0.0, -12.96, 62.0), 26.1, -1.0},
	{TEXT("leg_l"), FVector(0.0, 4.64, 38.0), 38.0, 1.0},
	{TEXT("leg_r"), FVector(0.0, -4.64, 38.0), 38.0, -1.0},
};

double Degrees(double Radians)
{
	return Radians * 180.0 / DOUBLE_PI;
}

FQuat AxisAngle(const FVector& Axis, double AngleDegrees)
{
	return FQuat(Axis, AngleDegrees * DOUBLE_PI / 180.0);
}

// Linear-blend skinning as the mesh defines it: each influence takes the point through its
// bone's inverse bind matrix and then the bone's current component-space transform.
TArray<FVector> SkinnedPositions(const USkeletalMesh& Mesh, const UPoseableMeshComponent& Body)
{
	const TArray<FTransform>& Pose = Body.GetComponentSpaceTransforms();
	TArray<FMatrix> BoneMatrices;
	for (int32 Bone = 0; Bone < Pose.Num(); ++Bone)
	{
		BoneMatrices.Add(Mesh.GetRefBasesInvMatrix()[Bone] * Pose[Bone].ToMatrixWithScale());
	}
	const FMeshGeometry& Geometry = Mesh.GetGeometry();
	TArray<FVector> Out;
	for (int32 Vertex = 0; Vertex < Geometry.GetNumVertices(); ++Vertex)
	{
		const FSkinWeightInfo& Info = Mesh.GetSkinWeights()[Vertex];
		FVector Sum = FVector::ZeroVector;
		for (int32 Influence = 0; Influence < FSkinWeightInfo::MaxInfluences; ++Influence)
		{
			const double Weight = Info.InfluenceWeights[Influence];
			if (Weight > 0.0)
			{
				Sum += FVector(BoneMatrices[Info.InfluenceBones[Influence]].TransformPosition(Geometry.Positions[Vertex])) * Weight;
			}
		}
		Out.Add(Sum);
	}
	return Out;
}

// The bone of a vertex bound wholly to one bone, else INDEX_NONE.
int32 SoleBone(const FSkinWeightInfo& Info)
{
	int32 Bone = INDEX_NONE;
	for (int32 Influence = 0; Influence < FSkinWeightInfo::MaxInfluences; ++Influence)
	{
		if (Info.InfluenceWeights[Influence] > 0.0f)
		{
			if (Bone != INDEX_NONE || Info.InfluenceWeights[Influence] < 1.0f - 1e-6f)
			{
				return INDEX_NONE;
			}
			Bone = Info.InfluenceBones[Influence];
		}
	}
	return Bone;
}

// Corners that coincide get one id, so that seams with their own vertices count as shared edges.
TArray<int32> WeldedIds(const FMeshGeometry& Geometry)
{
	std::map<std::tuple<long long, long long, long long>, int32> Ids;
	TArray<int32> Out;
	for (const FVector& Position : Geometry.Positions)
	{
		const auto Key = std::make_tuple(std::llround(Position.X * 1e4), std::llround(Position.Y * 1e4), std::llround(Position.Z * 1e4));
		Out.Add(Ids.try_emplace(Key, static_cast<int32>(Ids.size())).first->second);
	}
	return Out;
}

// One closed piece of the mesh: the triangles (first index of each) joined through shared edges.
struct FPart
{
	std::vector<int32> Triangles;
	std::set<int32> Vertices;
};

std::vector<FPart> SplitIntoParts(const FMeshGeometry& Geometry, const TArray<int32>& Ids)
{
	std::vector<int32> Parent(static_cast<size_t>(Geometry.GetNumTriangles()));
	for (size_t Index = 0; Index < Parent.size(); ++Index)
	{
		Parent[Index] = static_cast<int32>(Index);
	}
	auto Find = [&Parent](int32 Triangle)
	{
		while (Parent[static_cast<size_t>(Triangle)] != Triangle)
		{
			Triangle = Parent[static_cast<size_t>(Triangle)] = Parent[static_cast<size_t>(Parent[static_cast<size_t>(Triangle)])];
		}
		return Triangle;
	};
	std::map<int32, int32> TriangleOfCorner;
	for (int32 Triangle = 0; Triangle < Geometry.GetNumTriangles(); ++Triangle)
	{
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const int32 Id = Ids[static_cast<int32>(Geometry.Indices[Triangle * 3 + Corner])];
			const auto [Found, bNew] = TriangleOfCorner.try_emplace(Id, Triangle);
			if (!bNew)
			{
				Parent[static_cast<size_t>(Find(Triangle))] = Find(Found->second);
			}
		}
	}
	std::map<int32, size_t> PartOfRoot;
	std::vector<FPart> Parts;
	for (int32 Triangle = 0; Triangle < Geometry.GetNumTriangles(); ++Triangle)
	{
		const auto [Found, bNew] = PartOfRoot.try_emplace(Find(Triangle), Parts.size());
		if (bNew)
		{
			Parts.emplace_back();
		}
		FPart& Part = Parts[Found->second];
		Part.Triangles.push_back(Triangle * 3);
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			Part.Vertices.insert(static_cast<int32>(Geometry.Indices[Triangle * 3 + Corner]));
		}
	}
	return Parts;
}

// Directed edges that break "closed and consistently wound": each must occur once, and its
// reverse once.
int32 CountBadEdges(const FMeshGeometry& Geometry, const TArray<int32>& Ids, const FPart& Part)
{
	std::map<std::pair<int32, int32>, int32> Directed;
	for (const int32 First : Part.Triangles)
	{
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			++Directed[{Ids[static_cast<int32>(Geometry.Indices[First + Corner])], Ids[static_cast<int32>(Geometry.Indices[First + (Corner + 1) % 3])]}];
		}
	}
	int32 Bad = 0;
	for (const auto& [Edge, Count] : Directed)
	{
		const auto Reverse = Directed.find({Edge.second, Edge.first});
		Bad += (Edge.first == Edge.second || Count != 1 || Reverse == Directed.end() || Reverse->second != 1) ? 1 : 0;
	}
	return Bad;
}

FVector FaceNormal(const FMeshGeometry& Geometry, int32 First)
{
	const FVector& A = Geometry.Positions[static_cast<int32>(Geometry.Indices[First])];
	const FVector& B = Geometry.Positions[static_cast<int32>(Geometry.Indices[First + 1])];
	const FVector& C = Geometry.Positions[static_cast<int32>(Geometry.Indices[First + 2])];
	return (B - A) ^ (C - A);
}

class ContentSignManTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Content.emplace();
		Mesh = Cast<USkeletalMesh>(LoadShippedAsset(USkeletalMesh::StaticClass(), FString(FigurePath)));
		ASSERT_NE(Mesh, nullptr);
	}
	void TearDown() override { Content.reset(); }

	std::optional<FShippedContentScope> Content;
	USkeletalMesh* Mesh = nullptr;
};

TEST_F(ContentSignManTest, LoadsAsOneSkinnedMeshWithOneMaterialSlot)
{
	EXPECT_EQ(Mesh->Validate(), FString());
	EXPECT_EQ(Mesh->GetMaterials().Num(), 1) << "the figure sets slot 0 only";
	EXPECT_EQ(Mesh->GetGeometry().Sections.Num(), 1);

	// A root that holds the head and body, with the four limbs under it.
	const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
	ASSERT_EQ(Skeleton.GetNum(), 5);
	EXPECT_EQ(Skeleton.GetParentIndex(0), INDEX_NONE);
	const TArray<FTransform> Pose = Skeleton.ComputeComponentSpacePose();
	EXPECT_TRUE(Pose[0].Equals(FTransform::Identity, 1e-9)) << Pose[0];
	for (int32 Bone = 0; Bone < Skeleton.GetNum(); ++Bone)
	{
		const FMatrix Product = Mesh->GetRefBasesInvMatrix()[Bone] * Pose[Bone].ToMatrixWithScale();
		EXPECT_TRUE(Product.Equals(FMatrix(), 1e-4)) << "bone " << Skeleton.GetBoneName(Bone) << ": bind pose and reference pose differ";
	}
}

TEST_F(ContentSignManTest, LimbBonesSitOnTheFigurePivots)
{
	const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
	const TArray<FTransform> Pose = Skeleton.ComputeComponentSpacePose();
	for (const FLimb& Limb : Limbs)
	{
		SCOPED_TRACE(FString(Limb.Bone).ToUTF8());
		const int32 Bone = Skeleton.FindBoneIndex(FName(Limb.Bone));
		ASSERT_NE(Bone, INDEX_NONE);
		EXPECT_EQ(Skeleton.GetBoneName(Bone), FName(Limb.Bone)) << "the exact name";
		EXPECT_EQ(Skeleton.GetParentIndex(Bone), 0) << "a limb hangs from the root only";

		// In the mesh's own frame, and seen from Model once turned.
		const FVector InMesh = MeshToModel().Inverse().RotateVector(Limb.Pivot);
		EXPECT_TRUE(Pose[Bone].GetLocation().Equals(InMesh, PivotTolerance)) << Pose[Bone].GetLocation() << " expected " << InMesh;
		EXPECT_TRUE(ToModel(Pose[Bone].GetLocation()).Equals(Limb.Pivot, PivotTolerance)) << ToModel(Pose[Bone].GetLocation());
		// The figure picks the driving pivot by the side the bone lies on.
		EXPECT_EQ(ToModel(Pose[Bone].GetLocation()).Y > 0.0, Limb.Side > 0.0);
		EXPECT_TRUE(Pose[Bone].GetRotation().IsIdentity(1e-9)) << "limbs rest unrotated";
	}
}

TEST_F(ContentSignManTest, StandsAbout80TallOnTheFloorFacingModelForward)
{
	const FMeshGeometry& Geometry = Mesh->GetGeometry();
	FBox InModel(ForceInit);
	FBox Soles(ForceInit);
	for (const FVector& Position : Geometry.Positions)
	{
		const FVector Point = ToModel(Position);
		InModel += Point;
		if (Point.Z < 2.0)
		{
			Soles += Point;
		}
	}
	EXPECT_NEAR(InModel.Min.Z, 0.0, PivotTolerance) << "on the floor";
	EXPECT_NEAR(InModel.Max.Z, 80.0, 1.0);
	EXPECT_NEAR(InModel.Min.Y, -InModel.Max.Y, PivotTolerance) << "mirror symmetric";
	// Arms at the sides, not wider than the tile's share of a figure.
	EXPECT_GT(InModel.Max.Y, 14.0);
	EXPECT_LT(InModel.Max.Y, 20.0);
	// The feet point forward: far ahead of the legs, hardly behind them.
	EXPECT_GT(Soles.Max.X, 6.0);
	EXPECT_GT(Soles.Min.X, -4.0);
	EXPECT_GT(Soles.Max.X, -Soles.Min.X + 3.0);

	const FBox Bounds = Mesh->GetBoundingBox();
	EXPECT_NEAR(Bounds.Min.Z, 0.0, PivotTolerance);
	EXPECT_NEAR(Bounds.Max.Z, InModel.Max.Z, PivotTolerance);
}

TEST_F(ContentSignManTest, EveryPartIsClosedSmoothAndBoundToOneBone)
{
	const FMeshGeometry& Geometry = Mesh->GetGeometry();
	const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
	const TArray<int32> Ids = WeldedIds(Geometry);
	const std::vector<FPart> Parts = SplitIntoParts(Geometry, Ids);
	ASSERT_EQ(Parts.size(), 6u) << "head, body, two arms, two legs";

	std::map<int32, int32> PartsOfBone;
	for (const FPart& Part : Parts)
	{
		const int32 Bone = SoleBone(Mesh->GetSkinWeights()[*Part.Vertices.begin()]);
		ASSERT_NE(Bone, INDEX_NONE);
		SCOPED_TRACE(Skeleton.GetBoneName(Bone).ToString().ToUTF8());
		++PartsOfBone[Bone];
		for (const int32 Vertex : Part.Vertices)
		{
			ASSERT_EQ(SoleBone(Mesh->GetSkinWeights()[Vertex]), Bone) << "a part moves as one";
		}
		EXPECT_EQ(CountBadEdges(Geometry, Ids, Part), 0);
		EXPECT_GE(Part.Triangles.size(), 600u) << "enough segments to look round";

		double Volume = 0.0;
		for (const int32 First : Part.Triangles)
		{
			const FVector Face = FaceNormal(Geometry, First);
			Volume += Geometry.Positions[static_cast<int32>(Geometry.Indices[First])] | Face;
			for (int32 Corner = 0; Corner < 3; ++Corner)
			{
				const FVector& Normal = Geometry.Normals[static_cast<int32>(Geometry.Indices[First + Corner])];
				ASSERT_NEAR(Normal.Size(), 1.0, 1e-4);
				ASSERT_GT(Normal | Face.GetSafeNormal(), 0.7) << "normals lean the way the faces look";
				// Neighbouring normals stay close: round, with no crease.
				const FVector& Next = Geometry.Normals[static_cast<int32>(Geometry.Indices[First + (Corner + 1) % 3])];
				ASSERT_LT(Degrees(std::acos(FMath::Clamp(Normal | Next, -1.0, 1.0))), 20.0)
					<< "at " << Geometry.Positions[static_cast<int32>(Geometry.Indices[First + Corner])];
			}
		}
		EXPECT_GT(Volume, 0.0) << "wound outward";
	}
	EXPECT_EQ(PartsOfBone[0], 2) << "head and body on the root";
	for (const FLimb& Limb : Limbs)
	{
		EXPECT_EQ(PartsOfBone[Skeleton.FindBoneIndex(FName(Limb.Bone))], 1) << FString(Limb.Bone);
	}
}

// Each limb reaches from its round upper end, centred on the pivot, to the figure's end point.
TEST_F(ContentSignManTest, LimbsHangFromThePivotToTheEndPoint)
{
	const FMeshGeometry& Geometry = Mesh->GetGeometry();
	const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
	for (const FLimb& Limb : Limbs)
	{
		SCOPED_TRACE(FString(Limb.Bone).ToUTF8());
		const int32 Bone = Skeleton.FindBoneIndex(FName(Limb.Bone));
		ASSERT_NE(Bone, INDEX_NONE);
		double Lowest = 1e9;
		double UpperRadius = 0.0;
		double LowerRadius = 1e9;
		for (int32 Vertex = 0; Vertex < Geometry.GetNumVertices(); ++Vertex)
		{
			if (SoleBone(Mesh->GetSkinWeights()[Vertex]) != Bone)
			{
				continue;
			}
			const FVector Point = ToModel(Geometry.Positions[Vertex]);
			Lowest = FMath::Min(Lowest, Point.Z);
			if (Point.Z >= Limb.Pivot.Z)
			{
				const double Distance = FVector::Dist(Point, Limb.Pivot);
				UpperRadius = FMath::Max(UpperRadius, Distance);
				LowerRadius = FMath::Min(LowerRadius, Distance);
			}
		}
		EXPECT_NEAR(Lowest, Limb.Pivot.Z - Limb.Length, 0.05);
		EXPECT_NEAR(UpperRadius, LowerRadius, 1e-3) << "the upper end is a ball around the pivot";
		EXPECT_GT(UpperRadius, 2.0);
	}
}

// The figure turns a limb by a rotation in Model's frame, carried into the mesh's frame and set
// on the bone in component space.
TEST_F(ContentSignManTest, TurningALimbBoneMovesThatLimbOnly)
{
	struct FTurn
	{
		const char* Name;
		// Model's frame, for a limb on the +Y side; the other side mirrors Y.
		FVector Axis;
		double Angle;
		// Where the limb's lower end ends up, seen from the pivot.
		FVector TipDirection;
	};
	// A raise is about +X by Side times the angle (outward), a forward swing about +Y by minus it.
	const FTurn Turns[] = {
		{"raised outward", FVector(1.0, 0.0, 0.0), 90.0, FVector(0.0, 1.0, 0.0)},
		{"swung forward", FVector(0.0, 1.0, 0.0), -60.0, FVector(std::sin(DOUBLE_PI / 3.0), 0.0, -0.5)},
	};
	const FMeshGeometry& Geometry = Mesh->GetGeometry();
	const FQuat B = MeshToModel();
	for (const FLimb& Limb : Limbs)
	{
		for (const FTurn& Turn : Turns)
		{
			SCOPED_TRACE(FString(Limb.Bone).ToUTF8() + " " + Turn.Name);
			UPoseableMeshComponent* Body = NewObject<UPoseableMeshComponent>();
			Body->SetSkinnedAssetAndUpdate(Mesh);
			const int32 Bone = Body->GetBoneIndex(FName(Limb.Bone));
			ASSERT_NE(Bone, INDEX_NONE);
			const TArray<FVector> Rest = SkinnedPositions(*Mesh, *Body);
			for (int32 Vertex = 0; Vertex < Geometry.GetNumVertices(); ++Vertex)
			{
				ASSERT_TRUE(Rest[Vertex].Equals(Geometry.Positions[Vertex], 1e-4)) << "the reference pose draws the mesh as it is";
			}

			const FQuat InModel = AxisAngle(Turn.Axis, Turn.Axis.X > 0.0 ? Limb.Side * Turn.Angle : Turn.Angle);
			const FQuat RefRotation = Mesh->GetRefSkeleton().ComputeComponentSpacePose()[Bone].GetRotation();
			Body->SetBoneRotationByName(FName(Limb.Bone), (B.Inverse() * InModel * B * RefRotation).Rotator(), EBoneSpaces::ComponentSpace);
			const TArray<FVector> Posed = SkinnedPositions(*Mesh, *Body);

			int32 Moved = 0;
			int32 Tip = INDEX_NONE;
			for (int32 Vertex = 0; Vertex < Geometry.GetNumVertices(); ++Vertex)
			{
				if (SoleBone(Mesh->GetSkinWeights()[Vertex]) != Bone)
				{
					ASSERT_TRUE(Posed[Vertex].Equals(Rest[Vertex], 1e-6)) << "vertex " << Vertex << " is not on the limb but moved";
					continue;
				}
				const FVector Before = ToModel(Rest[Vertex]);
				const FVector After = ToModel(Posed[Vertex]);
				const FVector Expected = Limb.Pivot + InModel.RotateVector(Before - Limb.Pivot);
				ASSERT_TRUE(After.Equals(Expected, 1e-3)) << "vertex " << Vertex << " at " << After << ", turned about the pivot " << Expected;
				Moved += After.Equals(Before, 1e-3) ? 0 : 1;
				if (Tip == INDEX_NONE || Before.Z < ToModel(Rest[Tip]).Z)
				{
					Tip = Vertex;
				}
			}
			EXPECT_GT(Moved, 300);
			ASSERT_NE(Tip, INDEX_NONE);
			const FVector Direction = (ToModel(Posed[Tip]) - Limb.Pivot).GetSafeNormal();
			const FVector Wanted(Turn.TipDirection.X, Turn.TipDirection.Y * Limb.Side, Turn.TipDirection.Z);
			EXPECT_GT(Direction | Wanted, 0.98) << "the lower end points along " << Direction;
		}
	}
}
} // namespace

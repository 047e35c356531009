/*
 * Checks the mesh and camera components by numbers that can be worked out by hand: material slots,
 * instance transforms, spline deformation, bone poses and the camera's view. Tests that need an
 * actor spawn it in the fixture's world, while the spline and poseable mesh tests use components
 * with no actor at all. Much of the work is conversion between spaces, so parents are given
 * rotations, offsets or scales that would expose a skipped or reversed step. Serial numbers stand
 * in for the renderer: a changed serial means that a refresh was requested.
 */
#include "WorldTestTypes.h"

#include "Camera/CameraComponent.h"
#include "Components/DynamicMeshComponent.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/PoseableMeshComponent.h"
#include "Components/SplineMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Materials/Material.h"
#include "UDynamicMesh.h"

namespace
{
::testing::AssertionResult Near(const FVector& Actual, const FVector& Expected, double Tolerance = 1e-9)
{
	// The tolerance absorbs rounding in chained transforms. An AssertionResult is returned so that
	// a failing EXPECT_TRUE prints both vectors and not just "false".
	if (Actual.Equals(Expected, Tolerance))
	{
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << Actual << " expected " << Expected;
}
} // namespace

TEST_F(FWorldTest, MaterialSlotsGrowAndFallBackToTheMesh)
{
	AWorldTestActor* Actor = Spawn(TEXT("A"));
	UMaterial* MeshMaterial = NewObject<UMaterial>();
	UMaterial* Override = NewObject<UMaterial>();
	UStaticMesh* Mesh = NewObject<UStaticMesh>();
	Mesh->AddMaterialSlot(FName(TEXT("Sides")), MeshMaterial);
	Mesh->AddMaterialSlot(FName(TEXT("Tops")), MeshMaterial);

	UStaticMeshComponent* Part = NewObject<UStaticMeshComponent>(Actor);
	EXPECT_EQ(Part->GetNumMaterials(), 0);
	// Setting slot 2 grows the override list to three entries and leaves 0 and 1 null.
	Part->SetMaterial(2, Override);
	EXPECT_EQ(Part->OverrideMaterials.Num(), 3);
	EXPECT_EQ(Part->GetMaterial(0), nullptr);
	EXPECT_EQ(Part->GetMaterial(2), Override);
	// A negative index is ignored when setting and gives null when reading, as does an index past
	// the end.
	Part->SetMaterial(-1, Override);
	EXPECT_EQ(Part->GetMaterial(-1), nullptr);
	EXPECT_EQ(Part->GetMaterial(7), nullptr);

	ASSERT_TRUE(Part->SetStaticMesh(Mesh));
	EXPECT_EQ(Part->GetStaticMesh(), Mesh);
	// The count is the larger of the mesh's two slots and the three overrides. The null overrides
	// 0 and 1 fall back to the mesh, and slot 2 exists only as an override.
	EXPECT_EQ(Part->GetMaterials(), (TArray<UMaterialInterface*>{MeshMaterial, MeshMaterial, Override}));
	Part->SetMaterial(0, nullptr);
	EXPECT_EQ(Part->GetMaterial(0), MeshMaterial) << "a cleared override shows the mesh's material";

	// These three were made without an outer, so destroying the actor would not take them along.
	MeshMaterial->MarkAsGarbage();
	Override->MarkAsGarbage();
	Mesh->MarkAsGarbage();
}

TEST_F(FWorldTest, InstancesAreStoredInComponentSpace)
{
	AWorldTestActor* Burst = Spawn(TEXT("Burst"), FVector(100.0, 0.0, 0.0));
	Burst->SetActorRotation(FRotator(0.0, 90.0, 0.0));
	Burst->SetActorScale3D(FVector(2.0));
	UInstancedStaticMeshComponent* Shards = NewObject<UInstancedStaticMeshComponent>(Burst);
	Shards->SetupAttachment(Burst->Root);
	Shards->RegisterComponent();

	const FTransform WorldShard(FRotator(0.0, 90.0, 0.0), FVector(100.0, 50.0, 0.0), FVector(2.0));
	// Passing true says the transform is in world space. The shard lies (0, 50, 0) from the
	// component; undoing the 90 degree yaw gives (50, 0, 0), and dividing by the scale of 2 gives
	// (25, 0, 0). Rotation and scale match the component's own, so both become identity.
	EXPECT_EQ(Shards->AddInstance(WorldShard, true), 0);
	EXPECT_EQ(Shards->AddInstance(FTransform(FVector(1.0, 0.0, 0.0))), 1);
	EXPECT_EQ(Shards->AddInstance(FTransform::Identity), 2);
	EXPECT_EQ(Shards->GetInstanceCount(), 3);

	FTransform Local;
	ASSERT_TRUE(Shards->GetInstanceTransform(0, Local));
	EXPECT_TRUE(Near(Local.GetLocation(), FVector(25.0, 0.0, 0.0)));
	EXPECT_TRUE(Near(Local.GetScale3D(), FVector::OneVector));
	EXPECT_TRUE(Local.GetRotation().Equals(FQuat::Identity, 1e-9));
	FTransform World;
	ASSERT_TRUE(Shards->GetInstanceTransform(0, World, true));
	EXPECT_TRUE(World.Equals(WorldShard, 1e-9));

	// Converted at the time of the call: moving the component later moves the instance.
	Burst->SetActorLocation(FVector::ZeroVector);
	Shards->GetInstanceTransform(0, World, true);
	// The stored (25, 0, 0) is scaled to 50 and turned onto Y, now from a component at the origin.
	EXPECT_TRUE(Near(World.GetLocation(), FVector(0.0, 50.0, 0.0)));

	// Updates are stored at once; the render copy refreshes only when asked.
	const uint32 Serial = Shards->GetInstanceRenderSerial();
	// The fourth argument asks for the render refresh. It is false here and true in the call for
	// instance 2, so only that one may change the serial; the teleport flag at the end has no
	// effect on it.
	EXPECT_TRUE(Shards->UpdateInstanceTransform(1, FTransform(FVector(0.0, 0.0, 5.0)), false, false, true));
	Shards->GetInstanceTransform(1, Local);
	EXPECT_EQ(Local.GetLocation(), FVector(0.0, 0.0, 5.0));
	EXPECT_EQ(Shards->GetInstanceRenderSerial(), Serial);
	EXPECT_TRUE(Shards->UpdateInstanceTransform(2, FTransform(FVector(0.0, 0.0, 6.0)), false, true));
	EXPECT_NE(Shards->GetInstanceRenderSerial(), Serial);
	// Three instances make 2 the last valid index.
	EXPECT_FALSE(Shards->UpdateInstanceTransform(3, FTransform::Identity));
	EXPECT_FALSE(Shards->GetInstanceTransform(-1, Local));

	// Removal shifts the indices, so one kept from before may now name another instance.
	EXPECT_TRUE(Shards->RemoveInstance(0));
	Shards->GetInstanceTransform(0, Local);
	EXPECT_EQ(Local.GetLocation(), FVector(0.0, 0.0, 5.0)) << "later instances move down";
	Shards->ClearInstances();
	EXPECT_EQ(Shards->GetInstanceCount(), 0);
	EXPECT_EQ(Shards->AddInstance(FTransform::Identity), 0);
}

TEST(SplineMesh, HermiteWithTangentsAsGiven)
{
	USplineMeshComponent* Segment = NewObject<USplineMeshComponent>();
	const FVector P0(0.0, 0.0, 0.0);
	const FVector T0(300.0, 0.0, 0.0);
	const FVector P1(100.0, 100.0, 0.0);
	const FVector T1(0.0, 300.0, 0.0);
	// The tangents are used at full length, neither normalized nor scaled. At alpha 0.5 a Hermite
	// curve is half of each end point plus an eighth of T0 minus an eighth of T1: X = 50 + 37.5 =
	// 87.5 and Y = 50 - 37.5 = 12.5.
	Segment->SetStartAndEnd(P0, T0, P1, T1);
	EXPECT_EQ(Segment->GetStartPosition(), P0);
	EXPECT_EQ(Segment->GetStartTangent(), T0);
	EXPECT_EQ(Segment->GetEndPosition(), P1);
	EXPECT_EQ(Segment->GetEndTangent(), T1);
	EXPECT_TRUE(Near(Segment->GetPositionAtAlpha(0.0), P0));
	EXPECT_TRUE(Near(Segment->GetPositionAtAlpha(1.0), P1));
	EXPECT_TRUE(Near(Segment->GetTangentAtAlpha(0.0), T0));
	EXPECT_TRUE(Near(Segment->GetTangentAtAlpha(1.0), T1));
	EXPECT_TRUE(Near(Segment->GetPositionAtAlpha(0.5), FVector(87.5, 12.5, 0.0)));

	// Tangents of 3 x the Bezier handles reproduce the Bezier piece exactly.
	const FVector B0(0.0, 0.0, 10.0), B1(30.0, 0.0, 40.0), B2(70.0, 20.0, 40.0), B3(100.0, 20.0, 10.0);
	// A cubic Bezier leaves its first point with a derivative of 3 x (B1 - B0), here (90, 0, 90),
	// and reaches its last with 3 x (B3 - B2), here (90, 0, -90).
	Segment->SetStartAndEnd(B0, (B1 - B0) * 3.0, B3, (B3 - B2) * 3.0);
	for (int32 Step = 0; Step <= 10; ++Step)
	{
		const double A = Step / 10.0;
		const double U = 1.0 - A;
		const FVector Bezier = B0 * (U * U * U) + B1 * (3.0 * U * U * A) + B2 * (3.0 * U * A * A) + B3 * (A * A * A);
		EXPECT_TRUE(Near(Segment->GetPositionAtAlpha(A), Bezier, 1e-9)) << "alpha " << A;
	}
	Segment->MarkAsGarbage();
}

TEST(SplineMesh, SliceFramesScalesAndDirtyShape)
{
	USplineMeshComponent* Segment = NewObject<USplineMeshComponent>();
	// The false at the end of each setter puts off the rebuild, so several changes cost a single
	// UpdateMesh.
	Segment->SetForwardAxis(ESplineMeshAxis::Z, false);
	Segment->SetStartScale(FVector2D(1.0, 1.0), false);
	Segment->SetEndScale(FVector2D(3.0, 5.0), false);
	Segment->SetStartAndEnd(FVector::ZeroVector, FVector(100.0, 0.0, 0.0), FVector(100.0, 0.0, 0.0), FVector(100.0, 0.0, 0.0), false);
	EXPECT_EQ(Segment->GetForwardAxis(), ESplineMeshAxis::Z);
	EXPECT_EQ(Segment->GetEndScale(), FVector2D(3.0, 5.0));
	EXPECT_TRUE(Segment->IsMeshDirty());
	const uint32 Serial = Segment->GetRenderStateSerial();
	// Rebuilds only when dirty, then clears the flag; the second call below therefore leaves the
	// serial as it is.
	Segment->UpdateMesh();
	EXPECT_FALSE(Segment->IsMeshDirty());
	EXPECT_NE(Segment->GetRenderStateSerial(), Serial);
	const uint32 Rebuilt = Segment->GetRenderStateSerial();
	Segment->UpdateMesh();
	EXPECT_EQ(Segment->GetRenderStateSerial(), Rebuilt) << "nothing to rebuild";

	// Both tangents equal the chord (100, 0, 0), so the segment is straight and evenly spaced,
	// with alpha 0.5 at X = 50.
	const FSplineMeshSlice Mid = Segment->CalcSlice(0.5);
	EXPECT_TRUE(Near(Mid.Position, FVector(50.0, 0.0, 0.0)));
	EXPECT_TRUE(Near(Mid.Direction, FVector(1.0, 0.0, 0.0)));
	EXPECT_TRUE(Near(Mid.XAxis, FVector(0.0, 1.0, 0.0))) << "up x direction";
	EXPECT_TRUE(Near(Mid.YAxis, FVector(0.0, 0.0, 1.0)));
	// X goes from 1 to 3 and Y from 1 to 5, so halfway they are 2 and 3.
	EXPECT_EQ(Mid.Scale, FVector2D(2.0, 3.0)) << "linear between start and end scale";
	// The cylinder's -50..50 along Z maps to the curve; X and Y make the cross-section.
	EXPECT_TRUE(Near(Segment->DeformPoint(FVector(10.0, 0.0, 50.0), -50.0, 50.0), FVector(100.0, 30.0, 0.0)));
	// Z picks the slice and its scale. In the check above, Z = 50 is alpha 1, where the X scale of
	// 3 turns 10 into 30 along the slice's X axis, world Y. Here Z = -50 is alpha 0 with scale 1,
	// so 10 stays 10 along the slice's Y axis, world Z.
	EXPECT_TRUE(Near(Segment->DeformPoint(FVector(0.0, 10.0, -50.0), -50.0, 50.0), FVector(0.0, 0.0, 10.0)));

	// Vertical tangents with the default up: a finite orthonormal frame all the same.
	Segment->SetStartAndEnd(FVector::ZeroVector, FVector(0.0, 0.0, 1.0), FVector(0.0, 0.0, 1.0), FVector(0.0, 0.0, 1.0), true);
	// Up and direction are parallel here, so their cross product is zero and cannot be normalized.
	// The checks ask only for unit length and right angles, leaving the choice of side axis open;
	// the | operator is the dot product.
	for (const double Alpha : {0.0, 1.0})
	{
		const FSplineMeshSlice End = Segment->CalcSlice(Alpha);
		EXPECT_TRUE(Near(End.Direction, FVector(0.0, 0.0, 1.0)));
		EXPECT_NEAR(End.XAxis.Size(), 1.0, 1e-9);
		EXPECT_NEAR(End.YAxis.Size(), 1.0, 1e-9);
		EXPECT_NEAR(End.XAxis | End.Direction, 0.0, 1e-9);
		EXPECT_NEAR(End.YAxis | End.XAxis, 0.0, 1e-9);
	}
	Segment->MarkAsGarbage();
}

TEST(PoseableMesh, ComponentSpaceRotationKeepsTheParentAndMovesTheChildren)
{
	USkeletalMesh* Mesh = NewObject<USkeletalMesh>();
	FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
	// AddBone returns the new bone's index and a child names its parent by index, so parents have
	// to be added first. The root's roll of 30 degrees makes local and component space differ for
	// the arm.
	ASSERT_EQ(Skeleton.AddBone(FName(TEXT("root")), INDEX_NONE, FTransform(FRotator(0.0, 0.0, 30.0), FVector(0.0, 0.0, 10.0))), 0);
	ASSERT_EQ(Skeleton.AddBone(FName(TEXT("arm_l")), 0, FTransform(FRotator(0.0, 90.0, 0.0), FVector(10.0, 0.0, 0.0))), 1);
	ASSERT_EQ(Skeleton.AddBone(FName(TEXT("hand")), 1, FTransform(FVector(5.0, 0.0, 0.0))), 2);

	UPoseableMeshComponent* Body = NewObject<UPoseableMeshComponent>();
	EXPECT_EQ(Body->GetSkinnedAsset(), nullptr);
	Body->SetSkinnedAssetAndUpdate(Mesh);
	ASSERT_EQ(Body->GetSkinnedAsset(), Mesh);
	ASSERT_EQ(Body->GetNumBones(), 3);
	// Copied by value, because the pose is changed below and this copy is the baseline for it.
	const TArray<FTransform> RefPose = Body->GetComponentSpaceTransforms();
	const TArray<FTransform> Expected = Skeleton.ComputeComponentSpacePose();
	for (int32 Bone = 0; Bone < 3; ++Bone)
	{
		EXPECT_TRUE(RefPose[Bone].Equals(Expected[Bone], 1e-9)) << "bone " << Bone;
	}

	const FRotator Given(20.0, -35.0, 10.0);
	Body->SetBoneRotationByName(FName(TEXT("arm_l")), Given, EBoneSpaces::ComponentSpace);
	const TArray<FTransform>& Pose = Body->GetComponentSpaceTransforms();
	EXPECT_TRUE(Pose[1].GetRotation().Equals(Given.Quaternion(), 1e-9)) << "the bone takes the given component-space rotation";
	EXPECT_TRUE(Body->GetBoneRotationByName(FName(TEXT("arm_l")), EBoneSpaces::ComponentSpace).Equals(Given, 1e-9));
	EXPECT_TRUE(Pose[0].Equals(RefPose[0], 1e-12)) << "the parent stays";
	EXPECT_TRUE(Near(Pose[1].GetLocation(), RefPose[1].GetLocation())) << "translation unchanged";
	const FQuat Local = Body->GetBoneSpaceTransforms()[1].GetRotation();
	// The stored rotation is local, so the parent's roll has to be taken out first; storing the
	// given rotation as it is would add that roll a second time.
	EXPECT_TRUE(Local.Equals(RefPose[0].GetRotation().Inverse() * Given.Quaternion(), 1e-9)) << "local = inverse(parent) x given";
	// The hand sits 5 along the arm's X axis, so only its component-space place changes when the
	// arm turns.
	EXPECT_TRUE(Near(Pose[2].GetLocation(), Pose[1].GetLocation() + Given.Quaternion().RotateVector(FVector(5.0, 0.0, 0.0)))) << "the child follows";
	EXPECT_TRUE(Body->GetBoneSpaceTransforms()[2].Equals(Skeleton.GetRefBonePose()[2], 1e-12)) << "the child keeps its local transform";

	// World space goes through the component's own rotation; unknown bones do nothing.
	Body->SetRelativeRotation(FRotator(0.0, 90.0, 0.0));
	const FRotator InWorld(0.0, 45.0, 0.0);
	Body->SetBoneRotationByName(FName(TEXT("hand")), InWorld, EBoneSpaces::WorldSpace);
	EXPECT_TRUE(Body->GetBoneRotationByName(FName(TEXT("hand")), EBoneSpaces::WorldSpace).Equals(InWorld, 1e-9));
	// World yaw 45 seen from a component turned by 90 is 45 - 90 = -45.
	EXPECT_TRUE(Body->GetBoneRotationByName(FName(TEXT("hand")), EBoneSpaces::ComponentSpace).Equals(FRotator(0.0, -45.0, 0.0), 1e-9));
	const uint32 PoseSerial = Body->GetPoseSerial();
	Body->SetBoneRotationByName(FName(TEXT("tail")), InWorld, EBoneSpaces::ComponentSpace);
	// An unchanged serial shows that the unknown name did not even mark the pose as changed.
	EXPECT_EQ(Body->GetPoseSerial(), PoseSerial);
	EXPECT_EQ(Body->GetBoneIndex(FName(TEXT("tail"))), INDEX_NONE);

	// The mesh is the same as before, so it is the true that forces the pose back to the
	// reference.
	Body->SetSkinnedAssetAndUpdate(Mesh, true);
	EXPECT_TRUE(Body->GetComponentSpaceTransforms()[1].Equals(RefPose[1], 1e-12)) << "reinit resets the pose";
	Body->MarkAsGarbage();
	Mesh->MarkAsGarbage();
	CollectGarbage();
}

TEST_F(FWorldTest, DynamicMeshComponentOwnsItsMesh)
{
	AWorldTestActor* Board = Spawn(TEXT("Board"));
	UDynamicMeshComponent* Wall = NewObject<UDynamicMeshComponent>(Board, FName(TEXT("WallMesh")));
	// The mesh object is there from the start, with nothing set on the component first.
	UDynamicMesh* Mesh = Wall->GetDynamicMesh();
	ASSERT_NE(Mesh, nullptr);
	EXPECT_EQ(Mesh->GetOuter(), Wall);
	EXPECT_EQ(Board->GetComponents().Num(), 2) << "the mesh object is not a component";
	UMaterial* Tops = NewObject<UMaterial>(Board);
	Wall->SetMaterial(1, Tops);
	// Setting slot 1 on an empty list makes two slots, the first of them empty.
	EXPECT_EQ(Wall->GetNumMaterials(), 2);
	EXPECT_EQ(Wall->GetMaterial(1), Tops);

	// Held weakly so that the test itself does not count as a user of the mesh. Only the component
	// is destroyed, yet the mesh must go with it.
	TWeakObjectPtr<UDynamicMesh> WeakMesh = Mesh;
	Wall->DestroyComponent();
	CollectGarbage();
	EXPECT_EQ(WeakMesh.Get(true), nullptr) << "collected with its component";
}

TEST_F(FWorldTest, CameraViewComesFromTheComponent)
{
	AWorldTestActor* Rig = Spawn(TEXT("Rig"), FVector(300.0, 1207.0, 1062.0));
	Rig->SetActorRotation(FRotator(-45.0, -90.0, 0.0));
	UCameraComponent* Camera = NewObject<UCameraComponent>(Rig);
	Camera->SetupAttachment(Rig->Root);
	Camera->RegisterComponent();
	Camera->SetFieldOfView(35.f);
	// In Unreal a post-process value takes effect only when its bOverride_ flag is set, so the two
	// are set together.
	Camera->PostProcessSettings.bOverride_BloomIntensity = true;
	Camera->PostProcessSettings.BloomIntensity = 0.35f;
	Camera->PostProcessSettings.bOverride_AutoExposureMethod = true;
	Camera->PostProcessSettings.AutoExposureMethod = AEM_Manual;
	UMaterial* Outline = NewObject<UMaterial>(Rig);
	Camera->PostProcessSettings.AddBlendable(Outline, 1.f);
	// Adding the same object again must not create a second entry, which would apply the material
	// twice.
	Camera->PostProcessSettings.AddBlendable(Outline, 1.f);
	EXPECT_EQ(Camera->PostProcessSettings.WeightedBlendables.Array.Num(), 1);
	EXPECT_TRUE(Camera->PostProcessSettings.WeightedBlendables.Array[0].Object == Outline);

	FMinimalViewInfo View;
	// The camera has no offset of its own, so the view must be exactly the rig's location and
	// rotation, with the lens and post-process settings copied through unchanged.
	Camera->GetCameraView(0.f, View);
	EXPECT_TRUE(Near(View.Location, FVector(300.0, 1207.0, 1062.0)));
	EXPECT_TRUE(View.Rotation.Equals(FRotator(-45.0, -90.0, 0.0), 1e-9));
	EXPECT_EQ(View.FOV, 35.f);
	EXPECT_EQ(View.ProjectionMode, ECameraProjectionMode::Perspective);
	EXPECT_EQ(View.PostProcessBlendWeight, 1.f);
	EXPECT_EQ(View.PostProcessSettings.AutoExposureMethod, AEM_Manual);
	EXPECT_EQ(View.PostProcessSettings.BloomIntensity, 0.35f);
}

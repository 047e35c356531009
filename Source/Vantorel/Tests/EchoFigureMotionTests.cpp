// Figure motion: tweens, facing, lunge, fall, win pose, stride, and the bones following the limb
// pivots.

#include "Components/PoseableMeshComponent.h"
#include "Components/SceneComponent.h"
#include "EchoFigure.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/World.h"
#include "GameWorldTest.h"
#include "ShippedContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
FQuat AxisAngle(const FVector& Axis, double Degrees)
{
	return FQuat(Axis, FMath::DegreesToRadians(Degrees));
}

const FVector UnitX(1.0, 0.0, 0.0);
const FVector UnitY(0.0, 1.0, 0.0);
const FVector UnitZ(0.0, 0.0, 1.0);

class FFigureMotionTest : public FGameWorldTest
{
protected:

	AEchoFigure* Spawn(bool bIsPlayer = true)
	{
		AEchoFigure* Figure = SpawnFigure(World, bIsPlayer);
		EXPECT_NE(Figure, nullptr);
		return Figure;
	}

	// Frames of Step seconds until Seconds have passed.
	static void Run(AEchoFigure* Figure, float Seconds, float Step)
	{
		const int32 Frames = static_cast<int32>(std::lround(Seconds / Step));
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			Figure->Tick(Step);
		}
	}

	static USceneComponent* FindPart(const AEchoFigure* Figure, const TCHAR* Name)
	{
		TArray<USceneComponent*> Parts;
		Figure->GetComponents(Parts);
		for (USceneComponent* Part : Parts)
		{
			if (Part->GetName() == FString(Name))
			{
				return Part;
			}
		}
		ADD_FAILURE() << "no component " << FString(Name);
		return nullptr;
	}

	// World direction from a limb pivot to its end point.
	static FVector LimbDirection(const AEchoFigure* Figure, const TCHAR* Limb)
	{
		const USceneComponent* Pivot = FindPart(Figure, Limb);
		const USceneComponent* End = FindPart(Figure, *(FString(Limb) + TEXT("_End")));
		return Pivot && End ? (End->GetComponentLocation() - Pivot->GetComponentLocation()).GetSafeNormal() : FVector::ZeroVector;
	}

};
} // namespace

// --- Tweens ---------------------------------------------------------------------------------------

TEST_F(FFigureMotionTest, JumpLandsAtOnceAndCancelsLungeAndWinPose)
{
	AEchoFigure* Figure = Spawn();
	ASSERT_NE(Figure, nullptr);
	Figure->MoveTo(FVector(100.0, 0.0, 0.0), 0.11f);
	Figure->PlayBump(FIntPoint(0, 1));
	Figure->SetWon(true);
	const float Stride = Figure->GetStrideSide();
	const float TargetYaw = Figure->GetTargetYaw();

	const FVector Target(300.0, 400.0, 0.0);
	Figure->MoveTo(Target, 0.f);
	EXPECT_TRUE(VectorNear(Figure->GetActorLocation(), Target));
	EXPECT_FALSE(Figure->IsMoving());
	EXPECT_TRUE(VectorNear(Figure->GetMoveFrom(), Target));
	EXPECT_TRUE(VectorNear(Figure->GetMoveTarget(), Target));
	EXPECT_FALSE(Figure->IsWon());
	EXPECT_FLOAT_EQ(Figure->GetBumpTime(), 10.f);
	EXPECT_FLOAT_EQ(Figure->GetTimeSinceTurn(), 10.f);
	EXPECT_FLOAT_EQ(Figure->GetStrideSide(), Stride);
	EXPECT_FLOAT_EQ(Figure->GetTargetYaw(), TargetYaw);

	// A negative length is a jump too.
	Figure->MoveTo(FVector(0.0, 0.0, 0.0), -1.f);
	EXPECT_TRUE(VectorNear(Figure->GetActorLocation(), FVector::ZeroVector));
	EXPECT_FALSE(Figure->IsMoving());
}

TEST_F(FFigureMotionTest, TweenEasesOutAndEndsExactlyOnTheTarget)
{
	AEchoFigure* Figure = Spawn();
	ASSERT_NE(Figure, nullptr);
	const FVector From(100.0, 200.0, 0.0);
	const FVector To(200.0, 200.0, 0.0);
	Figure->MoveTo(From, 0.f);
	Figure->MoveTo(To, 0.11f);
	EXPECT_TRUE(VectorNear(Figure->GetActorLocation(), From)) << "a tween starts where the figure stands";

	// Half the time covers three quarters of the way (1 - 0.5^2).
	Figure->Tick(0.055f);
	EXPECT_TRUE(VectorNear(Figure->GetActorLocation(), From + (To - From) * 0.75, 1e-4));
	EXPECT_TRUE(Figure->IsMoving());
	Figure->Tick(0.055f);
	EXPECT_TRUE(VectorNear(Figure->GetActorLocation(), To, 0.0));
	EXPECT_FALSE(Figure->IsMoving());

	// Frames past the end do not overshoot.
	Figure->MoveTo(From, 0.11f);
	Run(Figure, 0.2f, 0.05f);
	EXPECT_TRUE(VectorNear(Figure->GetActorLocation(), From, 0.0));
}

TEST_F(FFigureMotionTest, RetargetingMidTweenStartsFromWhereTheFigureIs)
{
	AEchoFigure* Figure = Spawn();
	ASSERT_NE(Figure, nullptr);
	Figure->MoveTo(FVector(0.0, 0.0, 0.0), 0.f);
	Figure->MoveTo(FVector(100.0, 0.0, 0.0), 0.11f);
	Figure->Tick(0.055f);
	const FVector Midway = Figure->GetActorLocation();
	Figure->MoveTo(FVector(100.0, 100.0, 0.0), 0.11f);
	EXPECT_TRUE(VectorNear(Figure->GetMoveFrom(), Midway));
	// Measured from the last target, this is a move down the grid.
	EXPECT_FLOAT_EQ(Figure->GetTargetYaw(), 90.f);
}

TEST_F(FFigureMotionTest, StepInPlaceNeitherTurnsNorRecords)
{
	AEchoFigure* Echo = Spawn(false);
	ASSERT_NE(Echo, nullptr);
	Echo->MoveTo(FVector(100.0, 100.0, 0.0), 0.f);
	Echo->Tick(0.01f);
	Echo->MoveTo(FVector(100.9, 99.1, 0.9), 0.11f);
	EXPECT_FLOAT_EQ(Echo->GetStrideSide(), 1.f);
	EXPECT_FLOAT_EQ(Echo->GetTargetYaw(), 90.f);
	EXPECT_TRUE(Echo->GetTrailPoints().IsEmpty());
	EXPECT_TRUE(Echo->IsMoving()) << "waiting figures still stride for the turn";

	// A frame's pose uses the tween time before the frame advances it: no lift yet.
	Echo->Tick(0.055f);
	EXPECT_NEAR(Echo->Model->GetRelativeLocation().Z, 0.8f * FMath::Sin(2.4f * Echo->GetAnimTime()), 1e-4);
	// Mid-stride the figure is lifted by the stride (up to 5) on top of its breathing.
	Echo->Tick(0.f);
	EXPECT_NEAR(Echo->Model->GetRelativeLocation().Z, 5.0 + 0.8f * FMath::Sin(2.4f * Echo->GetAnimTime()), 1e-3);
}

// --- Facing and lunge -------------------------------------------------------------------------

TEST_F(FFigureMotionTest, FacingTurnsTheShortWayAndReturnsHomeAfterAHold)
{
	AEchoFigure* Figure = Spawn();
	ASSERT_NE(Figure, nullptr);
	Figure->MoveTo(FVector(0.0, 0.0, 0.0), 0.f);
	EXPECT_FLOAT_EQ(Figure->GetFacingYaw(), 90.f);
	// Up the grid is world -Y.
	Figure->MoveTo(FVector(0.0, -100.0, 0.0), 0.11f);
	EXPECT_FLOAT_EQ(Figure->GetTargetYaw(), -90.f);

	// 900 degrees per second, from 90 down through 0 to 270.
	const float Expected[] = {45.f, 0.f, 315.f, 270.f};
	for (float Yaw : Expected)
	{
		Figure->Tick(0.05f);
		EXPECT_NEAR(Figure->GetFacingYaw(), Yaw, 1e-3f);
	}
	Run(Figure, 0.45f, 0.05f);
	EXPECT_NEAR(Figure->GetFacingYaw(), 270.f, 1e-3f) << "held for 0.7 s after the move";

	// Then home, the other way round: 270 up through 360 to 90.
	bool bPassedUpperQuarter = false;
	bool bPassedLowerQuarter = false;
	for (int32 Frame = 0; Frame < 6; ++Frame)
	{
		Figure->Tick(0.05f);
		const float Yaw = Figure->GetFacingYaw();
		EXPECT_GE(Yaw, 0.f);
		EXPECT_LT(Yaw, 360.f);
		bPassedUpperQuarter = bPassedUpperQuarter || (Yaw > 270.f && Yaw < 360.f);
		bPassedLowerQuarter = bPassedLowerQuarter || (Yaw > 0.f && Yaw < 90.f && bPassedUpperQuarter);
	}
	EXPECT_TRUE(bPassedUpperQuarter);
	EXPECT_TRUE(bPassedLowerQuarter);
	EXPECT_NEAR(Figure->GetFacingYaw(), 90.f, 1e-3f);
	// Model carries the facing.
	EXPECT_TRUE(VectorNear(Figure->Model->GetComponentQuat().GetAxisX(), UnitY, 1e-3));
}

TEST_F(FFigureMotionTest, BumpLungesTowardTheBlockedCell)
{
	AEchoFigure* Figure = Spawn();
	ASSERT_NE(Figure, nullptr);
	Figure->PlayBump(FIntPoint(0, 0));
	EXPECT_FLOAT_EQ(Figure->GetBumpTime(), 10.f);
	EXPECT_FLOAT_EQ(Figure->GetTargetYaw(), 90.f);

	Figure->PlayBump(FIntPoint(1, 0));
	EXPECT_FLOAT_EQ(Figure->GetTargetYaw(), 0.f);
	// The lunge's peak.
	Figure->Tick(0.125f);
	EXPECT_NEAR(Figure->GetFacingYaw(), 0.f, 1e-4f);
	const float Sway = FMath::Sin(2.4f * Figure->GetAnimTime());
	// Both arms reach forward to 70; the left leg is 12 back, the right 12 forward.
	EXPECT_TRUE(QuatNear(Figure->ArmL->GetRelativeRotationQuat(), LimbRotation(1.f, 4.f, 70.f)));
	EXPECT_TRUE(QuatNear(Figure->ArmR->GetRelativeRotationQuat(), LimbRotation(-1.f, 4.f, 70.f)));
	EXPECT_TRUE(QuatNear(Figure->LegL->GetRelativeRotationQuat(), LimbRotation(1.f, 0.f, -12.f)));
	EXPECT_TRUE(QuatNear(Figure->LegR->GetRelativeRotationQuat(), LimbRotation(-1.f, 0.f, 12.f)));
	// Leaning 14 degrees into the bump: the figure's top tips toward +X.
	EXPECT_TRUE(QuatNear(Figure->Model->GetRelativeRotationQuat(), AxisAngle(UnitY, 14.0)));
	EXPECT_GT(Figure->Model->GetComponentQuat().GetAxisZ().X, 0.2);
	EXPECT_NEAR(Figure->Model->GetRelativeLocation().Z, 0.8 * Sway, 1e-4);
	// Both arms' hands are ahead of the shoulders.
	EXPECT_GT(LimbDirection(Figure, TEXT("ArmL")).X, 0.75);
	EXPECT_GT(LimbDirection(Figure, TEXT("ArmR")).X, 0.75);

	// Over after a quarter second.
	Figure->Tick(0.13f);
	EXPECT_TRUE(QuatNear(Figure->Model->GetRelativeRotationQuat(), FQuat::Identity));
	EXPECT_LT(LimbDirection(Figure, TEXT("ArmL")).Z, -0.99);
}

// --- Fall and win ---------------------------------------------------------------------------------

TEST_F(FFigureMotionTest, DeathTipsTheFigureBackwardsAndKeepsItsFacing)
{
	AEchoFigure* Figure = Spawn(false);
	ASSERT_NE(Figure, nullptr);
	Figure->PlayBump(FIntPoint(0, -1));
	Figure->Tick(0.3f);
	ASSERT_NEAR(Figure->GetFacingYaw(), 270.f, 1e-4f);

	Figure->SetDead(true);
	Run(Figure, 0.25f, 0.05f);
	EXPECT_FLOAT_EQ(Figure->GetDeadBlend(), 1.f);
	const float Sway = FMath::Sin(2.4f * Figure->GetAnimTime());
	// Tilted back 85 degrees, arms raised 75, legs spread 22.
	EXPECT_TRUE(QuatNear(Figure->Model->GetRelativeRotationQuat(), AxisAngle(UnitZ, 270.0) * AxisAngle(UnitY, -85.0), 1e-4));
	EXPECT_TRUE(QuatNear(Figure->ArmL->GetRelativeRotationQuat(), LimbRotation(1.f, 75.f, -2.f * Sway), 1e-4));
	EXPECT_TRUE(QuatNear(Figure->ArmR->GetRelativeRotationQuat(), LimbRotation(-1.f, 75.f, 2.f * Sway), 1e-4));
	EXPECT_TRUE(QuatNear(Figure->LegL->GetRelativeRotationQuat(), LimbRotation(1.f, 22.f, 0.f)));
	EXPECT_TRUE(QuatNear(Figure->LegR->GetRelativeRotationQuat(), LimbRotation(-1.f, 22.f, 0.f)));
	EXPECT_NEAR(Figure->Model->GetRelativeLocation().Z, 0.0, 1e-6) << "no breathing when dead";
	// Facing -Y and fallen backwards: the head points toward +Y and only a little up.
	const FVector Up = Figure->Model->GetComponentQuat().GetAxisZ();
	EXPECT_GT(Up.Y, 0.99);

	// A dead figure does not turn home.
	Run(Figure, 1.f, 0.05f);
	EXPECT_NEAR(Figure->GetFacingYaw(), 270.f, 1e-4f);

	// Getting up takes as long.
	Figure->SetDead(false);
	Figure->Tick(0.125f);
	EXPECT_NEAR(Figure->GetDeadBlend(), 0.5f, 1e-5f);
	Figure->Tick(0.125f);
	EXPECT_FLOAT_EQ(Figure->GetDeadBlend(), 0.f);
}

TEST_F(FFigureMotionTest, WinTurnsHomeThrowsTheArmsUpAndHops)
{
	AEchoFigure* Figure = Spawn();
	ASSERT_NE(Figure, nullptr);
	Figure->MoveTo(FVector(0.0, 0.0, 0.0), 0.f);
	Figure->MoveTo(FVector(100.0, 0.0, 0.0), 0.11f);
	Run(Figure, 0.2f, 0.05f);
	ASSERT_NEAR(Figure->GetFacingYaw(), 0.f, 1e-4f);

	Figure->SetWon(true);
	EXPECT_TRUE(Figure->IsWon());
	Run(Figure, 0.1f, 0.05f);
	EXPECT_NEAR(Figure->GetFacingYaw(), 90.f, 1e-3f) << "home at once, not after the hold";
	Run(Figure, 0.1f, 0.05f);
	EXPECT_FLOAT_EQ(Figure->GetCelebrateBlend(), 1.f);
	EXPECT_TRUE(QuatNear(Figure->ArmL->GetRelativeRotationQuat(), LimbRotation(1.f, 150.f, 0.f)));
	EXPECT_TRUE(QuatNear(Figure->ArmR->GetRelativeRotationQuat(), LimbRotation(-1.f, 150.f, 0.f)));
	EXPECT_GT(LimbDirection(Figure, TEXT("ArmL")).Z, 0.8) << "arms up";

	// Hops 10 high at 6 radians per second of animation time.
	float Highest = 0.f;
	for (int32 Frame = 0; Frame < 40; ++Frame)
	{
		Figure->Tick(1.f / 60.f);
		const float T = Figure->GetAnimTime();
		const float Expected = 10.f * FMath::Abs(FMath::Sin(6.f * T)) + 0.8f * FMath::Sin(2.4f * T);
		EXPECT_NEAR(Figure->Model->GetRelativeLocation().Z, Expected, 1e-3);
		Highest = FMath::Max(Highest, static_cast<float>(Figure->Model->GetRelativeLocation().Z));
	}
	EXPECT_GT(Highest, 9.5f);

	// A jump (the next level, an undo) ends it.
	Figure->MoveTo(FVector(0.0, 0.0, 0.0), 0.f);
	EXPECT_FALSE(Figure->IsWon());
	Run(Figure, 0.2f, 0.05f);
	EXPECT_FLOAT_EQ(Figure->GetCelebrateBlend(), 0.f);
}

// --- Stride ---------------------------------------------------------------------------------------

TEST_F(FFigureMotionTest, StepsLeadWithAlternateLimbs)
{
	AEchoFigure* Figure = Spawn();
	ASSERT_NE(Figure, nullptr);
	Figure->MoveTo(FVector(0.0, 0.0, 0.0), 0.f);
	EXPECT_FLOAT_EQ(Figure->GetStrideSide(), 1.f);

	// Down the grid: +Y, the rest facing, so the figure does not turn.
	struct FStep
	{
		FVector Target;
		float Side;
	};
	const FStep Steps[] = {{FVector(0.0, 100.0, 0.0), -1.f}, {FVector(0.0, 200.0, 0.0), 1.f}};
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(testing::Message() << "step to " << Step.Target);
		Figure->MoveTo(Step.Target, 0.11f);
		EXPECT_FLOAT_EQ(Figure->GetStrideSide(), Step.Side);
		// The pose of a frame uses the tween time of the frame before: mid-stride on the second.
		Figure->Tick(0.055f);
		Figure->Tick(0.f);
		const double Forward = Step.Side; // the leading right leg swings toward +Y for side -1
		EXPECT_GT(LimbDirection(Figure, TEXT("LegR")).Y * -Forward, 0.4);
		EXPECT_LT(LimbDirection(Figure, TEXT("LegL")).Y * -Forward, -0.4);
		EXPECT_GT(LimbDirection(Figure, TEXT("ArmL")).Y * -Forward, 0.3);
		EXPECT_LT(LimbDirection(Figure, TEXT("ArmR")).Y * -Forward, -0.3);
		Figure->Tick(0.1f);
	}
}

// --- Bones ----------------------------------------------------------------------------------------

namespace
{
struct FBoneSpec
{
	const TCHAR* Name;
	int32 Parent;
	// In component space.
	FTransform Pose;
};

// A skeleton from component-space bone transforms (parents first).
USkeletalMesh* MakeSkeleton(const TArray<FBoneSpec>& Bones)
{
	USkeletalMesh* Mesh = NewObject<USkeletalMesh>();
	TArray<FTransform> ComponentSpace;
	for (const FBoneSpec& Bone : Bones)
	{
		const FTransform Local = Bone.Parent == INDEX_NONE ? Bone.Pose : Bone.Pose * ComponentSpace[Bone.Parent].Inverse();
		EXPECT_NE(Mesh->GetRefSkeleton().AddBone(FName(Bone.Name), Bone.Parent, Local), INDEX_NONE);
		ComponentSpace.Add(Bone.Pose);
	}
	Mesh->CalculateInvRefMatrices();
	return Mesh;
}

// The world direction a bone's hanging axis points in now: the mesh-space direction that points
// down Model's -Z in the reference pose, carried by the bone's change since then.
FVector BoneDirection(const UPoseableMeshComponent* Body, FName BoneName)
{
	const USkeletalMesh* Mesh = Body->GetSkinnedAsset();
	const int32 Bone = Mesh->GetRefSkeleton().FindBoneIndex(BoneName);
	const FQuat Reference = Mesh->GetRefSkeleton().ComputeComponentSpacePose()[Bone].GetRotation();
	const FQuat Now = Body->GetComponentSpaceTransforms()[Bone].GetRotation();
	const FVector DownInMesh = Body->GetRelativeRotationQuat().Inverse().RotateVector(FVector(0.0, 0.0, -1.0));
	const FVector Posed = (Now * Reference.Inverse()).RotateVector(DownInMesh);
	return Body->GetComponentQuat().RotateVector(Posed).GetSafeNormal();
}
} // namespace

TEST_F(FFigureMotionTest, ShippedFigureBonesFollowTheirLimbPivots)
{
	AEchoFigure* Figure = Spawn();
	ASSERT_NE(Figure, nullptr);
	ASSERT_NE(Figure->Body->GetSkinnedAsset(), nullptr) << "the figure mesh ships with the game";
	EXPECT_TRUE(Figure->GetBoneLinks().IsEmpty()) << "built on the first frame";

	Figure->PlayBump(FIntPoint(-1, 0));
	Figure->Tick(0.1f);
	const TArray<FFigureBoneLink>& Links = Figure->GetBoneLinks();
	ASSERT_EQ(Links.Num(), 4);
	const TCHAR* const Names[] = {TEXT("arm_l"), TEXT("arm_r"), TEXT("leg_l"), TEXT("leg_r")};
	const TCHAR* const Limbs[] = {TEXT("ArmL"), TEXT("ArmR"), TEXT("LegL"), TEXT("LegR")};
	for (int32 Index = 0; Index < 4; ++Index)
	{
		SCOPED_TRACE(FString(Names[Index]).ToUTF8());
		EXPECT_EQ(Links[Index].BoneName, FName(Names[Index]));
		EXPECT_EQ(Links[Index].LimbSlot, Index);
		EXPECT_TRUE(VectorNear(BoneDirection(Figure->Body, Links[Index].BoneName), LimbDirection(Figure, Limbs[Index]), 1e-5));
	}
}

TEST_F(FFigureMotionTest, BoneSideFollowsWhereTheBoneLiesAndMissingBonesAreSkipped)
{
	AEchoFigure* Figure = Spawn();
	ASSERT_NE(Figure, nullptr);
	// In the mesh's frame Model's -Y is +X (the body is turned by yaw -90). "arm_l" is
	// misplaced on the right; a turned spine and turned bones test the reference rotations.
	const FTransform Spine(AxisAngle(UnitZ, 30.0) * AxisAngle(UnitX, 10.0), FVector(0.0, 0.0, 50.0));
	USkeletalMesh* Mesh = MakeSkeleton({
		FBoneSpec{TEXT("root"), INDEX_NONE, FTransform::Identity},
		FBoneSpec{TEXT("spine"), 0, Spine},
		FBoneSpec{TEXT("arm_l"), 1, FTransform(AxisAngle(UnitY, 40.0) * AxisAngle(UnitZ, -20.0), FVector(12.96, 0.0, 62.0))},
		FBoneSpec{TEXT("leg_r"), 0, FTransform(AxisAngle(UnitX, 25.0), FVector(4.64, 0.0, 38.0))},
	});
	Figure->Body->SetSkinnedAssetAndUpdate(Mesh, true);

	Figure->MoveTo(FVector(0.0, 0.0, 0.0), 0.f);
	Figure->MoveTo(FVector(0.0, 100.0, 0.0), 0.11f);
	Figure->Tick(0.05f);
	Figure->Tick(0.02f);
	const TArray<FFigureBoneLink>& Links = Figure->GetBoneLinks();
	ASSERT_EQ(Links.Num(), 2);
	EXPECT_EQ(Links[0].BoneName, FName(TEXT("arm_l")));
	EXPECT_EQ(Links[0].LimbSlot, 1) << "on the right side, so driven by ArmR";
	EXPECT_EQ(Links[1].BoneName, FName(TEXT("leg_r")));
	EXPECT_EQ(Links[1].LimbSlot, 3);
	EXPECT_TRUE(VectorNear(BoneDirection(Figure->Body, FName(TEXT("arm_l"))), LimbDirection(Figure, TEXT("ArmR")), 1e-5));
	EXPECT_TRUE(VectorNear(BoneDirection(Figure->Body, FName(TEXT("leg_r"))), LimbDirection(Figure, TEXT("LegR")), 1e-5));
	// Bones keep their places; the undriven spine keeps its reference pose.
	const int32 ArmBone = Mesh->GetRefSkeleton().FindBoneIndex(FName(TEXT("arm_l")));
	EXPECT_TRUE(VectorNear(Figure->Body->GetComponentSpaceTransforms()[ArmBone].GetLocation(), FVector(12.96, 0.0, 62.0), 1e-6));
	EXPECT_TRUE(Figure->Body->GetComponentSpaceTransforms()[1].Equals(Spine, 1e-9));
}

TEST_F(FFigureMotionTest, MeshWithoutLimbBonesIsRetriedAndNoMeshStillAnimates)
{
	AEchoFigure* Figure = Spawn();
	ASSERT_NE(Figure, nullptr);
	USkeletalMesh* Boneless = MakeSkeleton({FBoneSpec{TEXT("root"), INDEX_NONE, FTransform::Identity}});
	Figure->Body->SetSkinnedAssetAndUpdate(Boneless, true);
	Run(Figure, 0.1f, 0.05f);
	EXPECT_TRUE(Figure->GetBoneLinks().IsEmpty());

	USkeletalMesh* Legs = MakeSkeleton({
		FBoneSpec{TEXT("root"), INDEX_NONE, FTransform::Identity},
		FBoneSpec{TEXT("leg_l"), 0, FTransform(FVector(-4.64, 0.0, 38.0))},
	});
	Figure->Body->SetSkinnedAssetAndUpdate(Legs, true);
	Figure->Tick(0.05f);
	ASSERT_EQ(Figure->GetBoneLinks().Num(), 1);
	EXPECT_EQ(Figure->GetBoneLinks()[0].LimbSlot, 2);

	// Without a mesh nothing is posed, but pivots and Model still move.
	AEchoFigure* Bare = Spawn();
	ASSERT_NE(Bare, nullptr);
	Bare->Body->SetSkinnedAssetAndUpdate(nullptr, true);
	Bare->PlayBump(FIntPoint(1, 0));
	Bare->Tick(0.125f);
	EXPECT_TRUE(Bare->GetBoneLinks().IsEmpty());
	EXPECT_TRUE(QuatNear(Bare->ArmL->GetRelativeRotationQuat(), LimbRotation(1.f, 4.f, 70.f)));
	EXPECT_TRUE(QuatNear(Bare->Model->GetRelativeRotationQuat(), AxisAngle(UnitY, 14.0)));
}

TEST(EchoLimbRotationTest, RaiseMovesOutwardAndSwingMovesForward)
{
	const FVector Down(0.0, 0.0, -1.0);
	// A left limb raised 90 points to +Y, a right one to -Y.
	EXPECT_TRUE(VectorNear(LimbRotation(1.f, 90.f, 0.f).RotateVector(Down), UnitY, 1e-6));
	EXPECT_TRUE(VectorNear(LimbRotation(-1.f, 90.f, 0.f).RotateVector(Down), -UnitY, 1e-6));
	// A swing of 90 brings the end forward for either side.
	EXPECT_TRUE(VectorNear(LimbRotation(1.f, 0.f, 90.f).RotateVector(Down), UnitX, 1e-6));
	EXPECT_TRUE(VectorNear(LimbRotation(-1.f, 0.f, 90.f).RotateVector(Down), UnitX, 1e-6));
	// The swing applies first, then the raise.
	EXPECT_TRUE(QuatNear(LimbRotation(1.f, 30.f, 50.f), AxisAngle(UnitX, 30.0) * AxisAngle(UnitY, -50.0), 1e-12));
}

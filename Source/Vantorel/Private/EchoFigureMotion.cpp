// Figure motion: move tweens, facing, lunge, and the procedural pose of limbs and bones.

#include "EchoFigure.h"

#include "Components/PoseableMeshComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Math/MathUtility.h"

namespace
{
// A target change above this on some axis counts as a real move.
constexpr double MoveThreshold = 1.0;
constexpr float TurnRate = 900.f;
constexpr float FacingHoldSeconds = 0.7f;
constexpr float RestYaw = 90.f;
constexpr float DeadRate = 4.f;
constexpr float CelebrateRate = 5.f;
constexpr float LungeSeconds = 0.25f;
// "Long ago": no lunge, facing free to return.
constexpr float LongAgo = 10.f;

const FVector AxisX(1.0, 0.0, 0.0);
const FVector AxisY(0.0, 1.0, 0.0);
const FVector AxisZ(0.0, 0.0, 1.0);

FQuat AxisAngleDegrees(const FVector& Axis, double Degrees)
{
	return FQuat(Axis, FMath::DegreesToRadians(Degrees));
}

// Moves Value toward Target by at most Rate * dt; snaps when within 1e-4.
float BlendToward(float Value, float Target, float Rate, float DeltaSeconds)
{
	const float Diff = Target - Value;
	if (Diff * Diff < 1e-8f)
	{
		return Target;
	}
	return Value + FMath::Clamp(Diff, -Rate * DeltaSeconds, Rate * DeltaSeconds);
}

// Quadratic ease-in-out.
float EaseInOut(float D)
{
	return D < 0.5f ? 2.f * D * D : 1.f - 2.f * (1.f - D) * (1.f - D);
}

const TCHAR* const DrivenBones[] = {TEXT("arm_l"), TEXT("arm_r"), TEXT("leg_l"), TEXT("leg_r")};
} // namespace

FQuat LimbRotation(float Side, float Raise, float Swing)
{
	return AxisAngleDegrees(AxisX, Side * Raise) * AxisAngleDegrees(AxisY, -Swing);
}

void AEchoFigure::MoveTo(const FVector& Target, float Seconds)
{
	if (!(Seconds > 0.f))
	{
		MoveTarget = Target;
		MoveSeconds = 0.f;
		MoveFrom = Target;
		SetActorLocation(Target);
		TrailPoints.Reset();
		UpdateTrail();
		bWon = false;
		BumpTime = LongAgo;
		TimeSinceTurn = LongAgo;
		return;
	}

	const FVector Delta = Target - MoveTarget;
	const bool bRealMove = FMath::Abs(Delta.X) > MoveThreshold || FMath::Abs(Delta.Y) > MoveThreshold || FMath::Abs(Delta.Z) > MoveThreshold;
	if (bRealMove)
	{
		TargetYaw = static_cast<float>(Delta.ToOrientationRotator().Yaw);
		TimeSinceTurn = 0.f;
		StrideSide = -StrideSide;
		if (!bIsPlayer)
		{
			TrailPoints.Add(MoveTarget);
			while (TrailPoints.Num() > MaxTrailPoints)
			{
				TrailPoints.RemoveAt(0);
			}
		}
	}

	MoveFrom = GetActorLocation();
	MoveTarget = Target;
	MoveSeconds = Seconds;
	MoveElapsed = 0.f;
	UpdateTrail();
}

void AEchoFigure::PlayBump(FIntPoint Delta)
{
	if (Delta.X == 0 && Delta.Y == 0)
	{
		return;
	}
	TargetYaw = static_cast<float>(FMath::RadiansToDegrees(std::atan2(static_cast<double>(Delta.Y), static_cast<double>(Delta.X))));
	BumpTime = 0.f;
	TimeSinceTurn = 0.f;
}

void AEchoFigure::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// The stride phase of this frame comes from the previous frame's tween time.
	Animate(DeltaSeconds);

	if (MoveSeconds > 0.f)
	{
		MoveElapsed += DeltaSeconds;
		const float Alpha = FMath::Clamp(MoveElapsed / MoveSeconds, 0.f, 1.f);
		const float Eased = 1.f - (1.f - Alpha) * (1.f - Alpha);
		SetActorLocation(MoveFrom + (MoveTarget - MoveFrom) * static_cast<double>(Eased));
		if (Alpha >= 1.f)
		{
			MoveSeconds = 0.f;
		}
	}
}

void AEchoFigure::Animate(float DeltaSeconds)
{
	AnimTime += DeltaSeconds;
	TimeSinceTurn += DeltaSeconds;
	BumpTime += DeltaSeconds;

	DeadBlend = BlendToward(DeadBlend, bDead ? 1.f : 0.f, DeadRate, DeltaSeconds);
	CelebrateBlend = BlendToward(CelebrateBlend, bWon ? 1.f : 0.f, CelebrateRate, DeltaSeconds);
	const float D = DeadBlend;
	const float C = CelebrateBlend;

	// A dead figure keeps facing the way it faced.
	if (TimeSinceTurn > FacingHoldSeconds && !bDead)
	{
		TargetYaw = RestYaw;
	}
	FacingYaw = FMath::FixedTurn(FacingYaw, TargetYaw, TurnRate * DeltaSeconds);

	// Stride wave: up and down once per tween, signed by the step.
	float V = 0.f;
	float U = 0.f;
	if (MoveSeconds > 0.f)
	{
		const float M = FMath::Clamp(MoveElapsed / MoveSeconds, 0.f, 1.f);
		V = FMath::Sin(UE_PI * M);
		U = V * StrideSide;
	}

	// Lunge: one half sine over the bump.
	const float A = BumpTime < LungeSeconds ? FMath::Sin(4.f * UE_PI * BumpTime) : 0.f;
	// Idle sway.
	const float B = FMath::Sin(2.4f * AnimTime);

	// Arms: 4 standing, 150 celebrating, 75 dead.
	const float Raise = (71.f - 146.f * C) * D + 146.f * C + 4.f;
	const float S = 2.f * B + 28.f * U;
	const FQuat ArmLRot = LimbRotation(+1.f, Raise, ((S + 70.f) * A - S) * (1.f - C));
	const FQuat ArmRRot = LimbRotation(-1.f, Raise, ((70.f - S) * A + S) * (1.f - C));

	// Legs, spread when dead.
	const float Spread = 22.f * D;
	const FQuat LegLRot = LimbRotation(+1.f, Spread, 32.f * U - (32.f * U + 12.f) * A);
	const FQuat LegRRot = LimbRotation(-1.f, Spread, (32.f * U + 12.f) * A - 32.f * U);

	const FQuat LimbRotations[] = {ArmLRot, ArmRRot, LegLRot, LegRRot};
	for (int32 Slot = 0; Slot < 4; ++Slot)
	{
		if (USceneComponent* Limb = GetLimb(Slot))
		{
			Limb->SetRelativeLocationAndRotation(Limb->GetRelativeLocation(), LimbRotations[Slot]);
		}
	}

	// Bob: celebration hops, stride lift, breathing while alive.
	const float Z = 10.f * C * FMath::Abs(FMath::Sin(6.f * AnimTime)) + 5.f * V + 0.8f * (1.f - D) * B;
	// Tilt about the right axis: lean into the lunge, fall back when dead.
	const float Tilt = 14.f * A - 85.f * EaseInOut(D);
	if (Model)
	{
		const FQuat ModelRot = AxisAngleDegrees(AxisZ, FacingYaw) * AxisAngleDegrees(AxisY, Tilt);
		Model->SetRelativeLocationAndRotation(FVector(0.0, 0.0, Z), ModelRot);
	}

	ApplyBonePose();
}

USceneComponent* AEchoFigure::GetLimb(int32 LimbSlot) const
{
	switch (LimbSlot)
	{
	case 0:
		return ArmL.Get();
	case 1:
		return ArmR.Get();
	case 2:
		return LegL.Get();
	case 3:
		return LegR.Get();
	default:
		return nullptr;
	}
}

void AEchoFigure::ApplyBonePose()
{
	if (!Body)
	{
		return;
	}
	USkeletalMesh* Mesh = Body->GetSkinnedAsset();
	if (!Mesh)
	{
		return;
	}
	const FQuat BodyRot = Body->GetRelativeRotationQuat();

	if (BoneLinks.IsEmpty())
	{
		const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
		bool bAnyBone = false;
		for (const TCHAR* Name : DrivenBones)
		{
			bAnyBone = bAnyBone || Skeleton.FindBoneIndex(FName(Name)) != INDEX_NONE;
		}
		if (!bAnyBone)
		{
			// Tried again next frame.
			return;
		}

		// Reference pose in component space, parents first.
		const TArray<FTransform>& LocalPose = Skeleton.GetRefBonePose();
		TArray<FTransform> ComponentPose;
		ComponentPose.Reserve(LocalPose.Num());
		for (int32 Bone = 0; Bone < LocalPose.Num(); ++Bone)
		{
			const int32 Parent = Skeleton.GetParentIndex(Bone);
			ComponentPose.Add(Parent != INDEX_NONE && Parent < Bone ? LocalPose[Bone] * ComponentPose[Parent] : LocalPose[Bone]);
		}

		for (const TCHAR* Name : DrivenBones)
		{
			const int32 Bone = Skeleton.FindBoneIndex(FName(Name));
			if (Bone == INDEX_NONE || !ComponentPose.IsValidIndex(Bone))
			{
				continue;
			}
			// The side follows where the bone lies in Model's frame, not its name.
			const double Side = BodyRot.RotateVector(ComponentPose[Bone].GetTranslation()).Y;
			FFigureBoneLink Link;
			Link.BoneName = FName(Name);
			Link.LimbSlot = (FString(Name).StartsWith(TEXT("arm"), ESearchCase::IgnoreCase) ? 0 : 2) + (Side < 0.0 ? 1 : 0);
			Link.RefRotation = ComponentPose[Bone].GetRotation();
			BoneLinks.Add(Link);
		}
	}

	const FQuat BodyRotInv = BodyRot.Inverse();
	for (const FFigureBoneLink& Link : BoneLinks)
	{
		const USceneComponent* Limb = GetLimb(Link.LimbSlot);
		if (!Limb)
		{
			continue;
		}
		// The pivot's turn, carried from Model's frame into the mesh's, on top of the reference.
		const FQuat Rotation = BodyRotInv * Limb->GetRelativeRotationQuat() * BodyRot * Link.RefRotation;
		Body->SetBoneRotationByName(Link.BoneName, Rotation.Rotator(), EBoneSpaces::ComponentSpace);
	}
}

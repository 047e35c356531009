#pragma once

#include "CoreMinimal.h"
#include "EchoLoop.h"
#include "GameFramework/Actor.h"
#include "Math/Color.h"
#include "Math/IntPoint.h"
#include "Math/Quat.h"
#include "Math/Vector.h"
#include "UObject/ObjectPtr.h"

class UMaterialInstanceDynamic;
class UMaterialInterface;
class UPoseableMeshComponent;
class USceneComponent;
class USplineMeshComponent;
class UStaticMeshComponent;
class UWorld;

// The echo colours, sRGB hex, by echo number modulo 6.
inline constexpr const TCHAR* EchoPalette[6] = {
	TEXT("ff9f43"), // orange
	TEXT("c56cf0"), // violet
	TEXT("18dcff"), // cyan
	TEXT("7bed9f"), // green
	TEXT("ff6b81"), // pink
	TEXT("eccc68"), // yellow
};

// "rgb", "rrggbb" or "rrggbbaa" (one leading '#' allowed) as a linear colour: RGB through the
// sRGB decode, alpha as is. Any other length gives transparent black; a non-hex digit reads as 0.
FLinearColor HexToLinearColor(const TCHAR* Hex);

// The colour of echo number Index; every integer maps to a palette entry (-1 gives the last).
FLinearColor GetEchoColor(int32 Index);

class AEchoFigure;

// A new player or echo figure at the origin, already showing its kind; null without a world or
// when the spawn is refused.
AEchoFigure* SpawnFigure(UWorld* World, bool bIsPlayer);

// Rotation of a limb pivot: Q(+X, Side * Raise) * Q(+Y, -Swing), degrees. Side +1 for a left
// limb, -1 for a right one; positive Raise moves the limb outward, positive Swing its end forward.
FQuat LimbRotation(float Side, float Raise, float Swing);

// A mesh bone driven by one of the four limb pivots.
struct FFigureBoneLink
{
	FName BoneName;
	// 0 ArmL, 1 ArmR, 2 LegL, 3 LegR.
	int32 LimbSlot = 0;
	// The bone's component-space rotation in the reference pose.
	FQuat RefRotation = FQuat::Identity;
};

// The player figure or the figure of one echo: a skinned mesh posed from code that tweens from
// tile to tile, turns, strides, lunges, falls and celebrates. An echo also shows its next move
// (arrow, and a cross when blocked) and a trail over its last steps. Presentation only.
UCLASS()
class AEchoFigure : public AActor
{
	DECLARE_CLASS(AEchoFigure, AActor)

public:
	AEchoFigure();

	void Tick(float DeltaSeconds) override;

	// --- Look ----------------------------------------------------------------------------------

	// Materials, colours, shadow and glow for the kind, the dead flag and the echo number.
	void ApplyLook();
	// Re-applies the look when the flag changes; the fall follows in the animation.
	void SetDead(bool bInDead);
	// Echo figures only: re-applies the look when the number changes.
	void SetIndex(int32 InIndex);
	// The win pose; true also sends the facing home at once.
	void SetWon(bool bInWon);

	// --- Motion --------------------------------------------------------------------------------

	// Tweens to the world location Target over Seconds; 0 or less jumps there (and clears the
	// trail, a lunge and the win pose).
	void MoveTo(const FVector& Target, float Seconds);
	// Lunges toward the grid direction Delta; (0, 0) does nothing.
	void PlayBump(FIntPoint Delta);

	// --- Echo marks ----------------------------------------------------------------------------

	// Shows, places or hides the intent arrow and the bump cross for the echo's next turn.
	void SetPreview(const FEchoPreview& Preview);
	// Rebuilds the trail from the recorded targets and the current target.
	void UpdateTrail();

	// --- State, read-only ----------------------------------------------------------------------

	bool IsPlayer() const { return bIsPlayer; }
	bool IsDead() const { return bDead; }
	bool IsWon() const { return bWon; }
	int32 GetEchoIndex() const { return EchoIndex; }
	// The body colour as last applied.
	const FLinearColor& GetBodyColor() const { return EchoColor; }
	const FVector& GetMoveFrom() const { return MoveFrom; }
	const FVector& GetMoveTarget() const { return MoveTarget; }
	float GetMoveElapsed() const { return MoveElapsed; }
	float GetMoveSeconds() const { return MoveSeconds; }
	bool IsMoving() const { return MoveSeconds > 0.f; }
	const TArray<FVector>& GetTrailPoints() const { return TrailPoints; }
	float GetFacingYaw() const { return FacingYaw; }
	float GetTargetYaw() const { return TargetYaw; }
	float GetTimeSinceTurn() const { return TimeSinceTurn; }
	float GetAnimTime() const { return AnimTime; }
	float GetStrideSide() const { return StrideSide; }
	float GetBumpTime() const { return BumpTime; }
	float GetDeadBlend() const { return DeadBlend; }
	float GetCelebrateBlend() const { return CelebrateBlend; }
	const TArray<FFigureBoneLink>& GetBoneLinks() const { return BoneLinks; }

	// --- Components and settings ---------------------------------------------------------------

	// Pivot of the visible figure: facing, bob and tilt.
	UPROPERTY(VisibleAnywhere)
	TObjectPtr<USceneComponent> Model;
	UPROPERTY(VisibleAnywhere)
	TObjectPtr<UPoseableMeshComponent> Body;
	UPROPERTY(VisibleAnywhere)
	TObjectPtr<USceneComponent> Head;
	UPROPERTY(VisibleAnywhere)
	TObjectPtr<USceneComponent> ArmL;
	UPROPERTY(VisibleAnywhere)
	TObjectPtr<USceneComponent> ArmR;
	UPROPERTY(VisibleAnywhere)
	TObjectPtr<USceneComponent> LegL;
	UPROPERTY(VisibleAnywhere)
	TObjectPtr<USceneComponent> LegR;
	UPROPERTY(VisibleAnywhere)
	TObjectPtr<UStaticMeshComponent> Arrow;
	UPROPERTY(VisibleAnywhere)
	TObjectPtr<UStaticMeshComponent> Glow;
	// Glow disc size: the plane is scaled by GlowDiameter / 100 on X and Y.
	UPROPERTY(EditAnywhere)
	float GlowDiameter = 170.f;
	UPROPERTY(EditAnywhere)
	float GlowIntensity = 0.55f;
	UPROPERTY(VisibleAnywhere)
	TObjectPtr<UStaticMeshComponent> BumpX1;
	UPROPERTY(VisibleAnywhere)
	TObjectPtr<UStaticMeshComponent> BumpX2;
	// The 18 trail pieces, three spans of six, oldest first.
	UPROPERTY(VisibleAnywhere)
	TArray<TObjectPtr<USplineMeshComponent>> TrailSegments;

	static constexpr int32 NumTrailSegments = 18;
	static constexpr int32 SegmentsPerSpan = 6;
	// Earlier targets an echo keeps for its trail.
	static constexpr int32 MaxTrailPoints = 3;

private:
	// The per-frame pose of the pivots, then of the bones.
	void Animate(float DeltaSeconds);
	// Copies the limb pivots' rotations onto the driven bones.
	void ApplyBonePose();
	// The material at Path, else the engine's basic shape material.
	static UMaterialInterface* LoadMaterialOrDefault(const TCHAR* Path);
	// Constructor only: a scene component under Model at Offset.
	USceneComponent* AddLimbPoint(const TCHAR* Name, const FVector& Offset);
	USceneComponent* GetLimb(int32 LimbSlot) const;

	UPROPERTY(Transient)
	TObjectPtr<UMaterialInstanceDynamic> BodyMID;
	UPROPERTY(Transient)
	TObjectPtr<UMaterialInstanceDynamic> GlowMID;
	UPROPERTY(Transient)
	TObjectPtr<UMaterialInstanceDynamic> ArrowMID;
	UPROPERTY(Transient)
	TObjectPtr<UMaterialInstanceDynamic> BumpMID;
	UPROPERTY(Transient)
	TArray<TObjectPtr<UMaterialInstanceDynamic>> TrailMIDs;

	// Up to three earlier move targets of an echo, oldest first.
	TArray<FVector> TrailPoints;
	FVector MoveFrom = FVector::ZeroVector;
	FVector MoveTarget = FVector::ZeroVector;
	float MoveElapsed = 0.f;
	// 0: no tween runs.
	float MoveSeconds = 0.f;
	bool bIsPlayer = true;
	bool bDead = false;
	int32 EchoIndex = -1;
	FLinearColor EchoColor = FLinearColor(1.f, 1.f, 1.f, 1.f);
	float FacingYaw = 90.f;
	float TargetYaw = 90.f;
	float TimeSinceTurn = 0.f;
	float AnimTime = 0.f;
	// Flips on every real move, so steps lead with alternate limbs.
	float StrideSide = 1.f;
	float BumpTime = 10.f;
	float DeadBlend = 0.f;
	float CelebrateBlend = 0.f;
	bool bWon = false;
	TArray<FFigureBoneLink> BoneLinks;

	friend AEchoFigure* SpawnFigure(UWorld* World, bool bIsPlayer);
};

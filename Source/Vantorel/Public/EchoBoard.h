#pragma once

#include "Components/SceneComponent.h"
#include "Components/SplineMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "CoreMinimal.h"
#include "EchoLevel.h"
#include "EchoLevelAsset.h"
#include "EchoRun.h"
#include "GameFramework/Actor.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Math/Box.h"
#include "UObject/AssetLoading.h"
#include "UObject/ObjectPtr.h"

class AEchoIsoCamera;
class UActorComponent;
class UDynamicMeshComponent;
class UInstancedStaticMeshComponent;
class UMeshComponent;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class USceneComponent;
class USplineMeshComponent;
class UStaticMesh;
class UStaticMeshComponent;

// One arched beam from a plate cell to a door cell it drives, with its two looks and its pulses.
struct FEchoBeam
{
	TCHAR PlateLetter = 0;
	// The door character the beam ends at: a linked door or the plate's inverse door.
	TCHAR DoorChar = 0;
	FIntPoint PlateCell = FIntPoint(0, 0);
	FIntPoint DoorCell = FIntPoint(0, 0);
	// The link to the plate's inverse door ('1' for 'a' ...).
	bool bInverse = false;
	// Board-local ends of the arc.
	FVector PlatePoint = FVector::ZeroVector;
	FVector DoorPoint = FVector::ZeroVector;
	// Board-local height of the arc's midpoint.
	float ArcHeight = 0.0f;
	// Measured arc length.
	float Length = 1.0f;
	// Pulse phase in [0, 1).
	float Phase = 0.0f;
	// Index in Pulses of the first of the beam's six pulse parts.
	int32 FirstPulse = 0;
	// Solid segments, shown while idle.
	TArray<TObjectPtr<USplineMeshComponent>> IdleSegments;
	// Dashed segments, shown while active.
	TArray<TObjectPtr<USplineMeshComponent>> ActiveSegments;
	// Look last applied: 0 idle, 1 active, 255 none yet.
	uint8 ShownState = 255;
};

// The arc of a beam: a cubic Bezier from From to To whose two inner control points stand above
// the ends at ControlHeight, so that its midpoint reaches the peak height it was made for.
struct FEchoBeamArc
{
	FVector From = FVector::ZeroVector;
	FVector To = FVector::ZeroVector;
	float ControlHeight = 0.0f;

	static FEchoBeamArc Make(const FVector& InFrom, const FVector& InTo, float PeakHeight);
	FVector Eval(double T) const;
	FVector Derivative(double T) const;
	// Sum of 32 chord lengths.
	float MeasureLength() const;
};

// The actor that shows a level: builds floor, walls and parts from the level's record and
// animates doors, plates, beams and the exit shaft from the run state it is given.
UCLASS()
class AEchoBoard : public AActor
{
	DECLARE_CLASS(AEchoBoard, AActor)
	GENERATED_BODY()

public:
	AEchoBoard();

	// --- Settings and built state (reflected) ----------------------------------------------

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	TObjectPtr<UEchoLevelAsset> Level;

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	TObjectPtr<AEchoIsoCamera> Camera;

	// Parent of the board's coloured materials.
	UPROPERTY(EditAnywhere)
	TSoftObjectPtr<UMaterialInterface> TileMaterial;

	UPROPERTY(EditAnywhere)
	float TileSize = 100.0f;

	UPROPERTY(EditAnywhere)
	float WallHeight = 50.0f;

	UPROPERTY(EditAnywhere)
	float DoorHeight = 120.0f;

	UPROPERTY(EditAnywhere)
	float WallCornerRadius = 5.0f;

	UPROPERTY(EditAnywhere)
	float WallEdgeRadius = 5.0f;

	UPROPERTY(VisibleAnywhere)
	TObjectPtr<UInstancedStaticMeshComponent> FloorA;

	UPROPERTY(VisibleAnywhere)
	TObjectPtr<UInstancedStaticMeshComponent> FloorB;

	UPROPERTY(VisibleAnywhere)
	TObjectPtr<UDynamicMeshComponent> WallMesh;

	// Wall cells of the built level, row by row, left to right.
	UPROPERTY(VisibleInstanceOnly, Transient)
	TArray<FIntPoint> WallCells;

	// One root per special cell (door, plate, exit, spikes).
	UPROPERTY(VisibleInstanceOnly, Transient)
	TMap<FIntPoint, TObjectPtr<USceneComponent>> TileRoots;

	UPROPERTY(EditAnywhere)
	float ExitShaftNearWidth = 0.85f;

	UPROPERTY(EditAnywhere)
	float ExitShaftFarWidth = 0.2f;

	UPROPERTY(EditAnywhere)
	float ExitShaftFarTiles = 8.0f;

	UPROPERTY(Transient)
	TObjectPtr<UStaticMeshComponent> ExitShaft;

	UPROPERTY(EditAnywhere)
	float PulseSpeedIdle = 70.0f;

	UPROPERTY(EditAnywhere)
	float PulseSpeedPressed = 280.0f;

	// Six spline-mesh pulse parts per beam, contiguous from the beam's FirstPulse.
	UPROPERTY(Transient)
	TArray<TObjectPtr<UStaticMeshComponent>> Pulses;

	UPROPERTY(EditAnywhere)
	float BeamHeight = 135.0f;

	UPROPERTY(EditAnywhere)
	float BeamThickness = 5.0f;

private:
	// Every component a build created; destroyed by the next build.
	UPROPERTY(Transient)
	TArray<TObjectPtr<USceneComponent>> SpawnedParts;

	UPROPERTY(Transient)
	TMap<FString, TObjectPtr<UMaterialInstanceDynamic>> MIDCache;

	UPROPERTY()
	TObjectPtr<UStaticMesh> CubeMesh;

	UPROPERTY()
	TObjectPtr<UStaticMesh> ConeMesh;

	UPROPERTY()
	TObjectPtr<UStaticMesh> CylinderMesh;

	UPROPERTY(VisibleAnywhere)
	TObjectPtr<UStaticMeshComponent> Backdrop;

public:
	// --- Plain state ---------------------------------------------------------------------------

	// Per plate letter; they hold no strong reference (BeamMIDPool keeps them alive).
	TMap<TCHAR, TObjectPtr<UMaterialInstanceDynamic>> IdleBeamMIDs;
	TMap<TCHAR, TObjectPtr<UMaterialInstanceDynamic>> ActivePulseMIDs;
	TMap<TCHAR, TObjectPtr<UMaterialInstanceDynamic>> ActiveBeamMIDs;
	TMap<TCHAR, TObjectPtr<UMaterialInstanceDynamic>> IdlePulseMIDs;

private:
	UPROPERTY(Transient)
	TArray<TObjectPtr<UMaterialInstanceDynamic>> BeamMIDPool;

public:
	TArray<FEchoBeam> Beams;
	// Plate letters with an occupied cell in the last applied run.
	TSet<TCHAR> PressedPlates;
	FIntPoint ExitCell = FIntPoint(0, 0);
	FIntPoint PlayerCell = FIntPoint(0, 0);
	bool bHasPlayer = false;
	// Shaft width in tiles; -1 until the first update after the exit was built.
	float ExitShaftWidth = -1.0f;
	// Seconds ticked since the board was made.
	float BoardTime = 0.0f;
	// Target relative Z of each special cell's root.
	TMap<FIntPoint, float> DoorTargets;
	// The level as compiled by the last build.
	FEchoLevel Parsed;
	// The last build compiled its level.
	bool bBuilt = false;
	// True only while OnConstruction runs a build.
	bool bInConstruction = false;

	// --- Engine overrides ----------------------------------------------------------------------

	void BeginPlay() override;
	void OnConstruction(const FTransform& Transform) override;
	void Tick(float DeltaSeconds) override;

	// --- Building and level stepping ---------------------------------------------------------

	// Removes the previous build and builds the parts of Level.
	UFUNCTION(BlueprintCallable)
	void Build();

	// Next level by number, wrapping to level 1.
	UFUNCTION(BlueprintCallable)
	void NextLevel();

	// Previous level by number, wrapping to the last one.
	UFUNCTION(BlueprintCallable)
	void PrevLevel();

	// World position of a cell's centre at floor level.
	FVector TileToWorld(FIntPoint Cell) const;

	// World box of the built grid (invalid when nothing is built).
	FBox GetBounds() const;

	// --- Animation -----------------------------------------------------------------------------

	// Takes the run's occupied cells and open doors as the targets of plates, doors and beams.
	void ApplyState(const FEchoRun& Run);

	void UpdateBeams();
	void AnimatePulses(float DeltaSeconds);
	void UpdateExitShaft(float DeltaSeconds);

	// --- Parts and materials -----------------------------------------------------------------

	// A coloured static mesh part relative to Parent; the box mesh tries a rounded box first.
	UStaticMeshComponent* AddPart(USceneComponent* Parent, UStaticMesh* Mesh, const FVector& Location, const FVector& Scale,
		const FLinearColor& Color, float Emissive);
	UStaticMeshComponent* AddMeshPart(USceneComponent* Parent, UStaticMesh* Mesh, const FTransform& Transform, UMaterialInterface* Material);
	// The shared material of this colour and glow.
	UMaterialInstanceDynamic* GetCachedMID(const FLinearColor& Color, float Emissive);
	// The key of that material in the cache.
	static FString MakeMIDCacheKey(const FLinearColor& Color, float Emissive);

	// --- Links and beams -----------------------------------------------------------------------

	void BuildLinks();
	// Makes the segments of one arc into OutSegments; returns its measured length.
	float BuildBeamMesh(UMaterialInterface* Material, const FVector& From, const FVector& To, bool bDashed,
		TArray<TObjectPtr<USplineMeshComponent>>& OutSegments);
	USplineMeshComponent* NewSplineSegment();
	UMaterialInstanceDynamic* MakeLightMID(const FLinearColor& Color, float Value);
	UMaterialInstanceDynamic* MakeGhostMID(const FLinearColor& Color, float Value);
	void ResetBeams(int32 NewSize);
	// The beam is shown active: its plate's state holds its door open.
	bool IsBeamActive(const FEchoBeam& Beam) const { return PressedPlates.Contains(Beam.PlateLetter) != Beam.bInverse; }

	// --- Read access to private state (tests, tools) ----------------------------------------

	const TArray<TObjectPtr<USceneComponent>>& GetSpawnedParts() const { return SpawnedParts; }
	const TMap<FString, TObjectPtr<UMaterialInstanceDynamic>>& GetMIDCache() const { return MIDCache; }
	const TArray<TObjectPtr<UMaterialInstanceDynamic>>& GetBeamMIDPool() const { return BeamMIDPool; }
	UStaticMesh* GetCubeMesh() const { return CubeMesh.Get(); }
	UStaticMesh* GetConeMesh() const { return ConeMesh.Get(); }
	UStaticMesh* GetCylinderMesh() const { return CylinderMesh.Get(); }
	UStaticMeshComponent* GetBackdrop() const { return Backdrop.Get(); }

private:
	// Tags a component made during OnConstruction as made by the construction script.
	void ApplyCreationMethod(UActorComponent* Component) const;
	void BuildVisuals();
	void BuildExit(USceneComponent* Root, int32 X, int32 Y);
	// Flags a part's material for collection when no other part can use it.
	void ReleaseOwnMaterial(UMeshComponent* Part) const;
};

// The colour of a plate letter ('a'..'d'), shared by its plate, its doors and its beams; white
// for any other character.
FLinearColor GetPlateLetterColor(TCHAR PlateLetter);

// Swaps a box mesh and its scale for the pre-built rounded box of that size, when one exists.
void LoadRoundedBoxMesh(UStaticMesh*& Mesh, FVector& Scale);

// The asset path of the rounded box of that scale ("/Game/Vantorel/Graybox/Rounded/SM_RB_94x94x10...").
FString GetRoundedBoxPath(const FVector& Scale);

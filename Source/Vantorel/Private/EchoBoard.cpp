// The board actor: construction, building from the level asset, level stepping and the grid's
// world placement.

#include "EchoBoard.h"

#include "Components/DynamicMeshComponent.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/SceneComponent.h"
#include "Components/StaticMeshComponent.h"
#include "EchoIsoCamera.h"
#include "EchoSubsystem.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Materials/MaterialInterface.h"
#include "UDynamicMesh.h"
#include "UObject/PropertyJson.h"


// Builds the board from its level asset and maps grid cells to the world. OnConstruction,
// BeginPlay and the two level switches all go through Build, which tears down the old parts,
// parses the level into Parsed, makes the new parts and then frames the camera. bBuilt says
// whether Parsed can be used: it is false from the teardown until a parse succeeds, and GetBounds
// relies on it.
IMPLEMENT_CLASS(AEchoBoard)
{
	constexpr EPropertyFlags Edit = CPF_Edit | CPF_BlueprintVisible;
	Class.Property(TEXT("Level"), &AEchoBoard::Level, Edit);
	Class.Property(TEXT("Camera"), &AEchoBoard::Camera, Edit);
	Class.Property(TEXT("TileSize"), &AEchoBoard::TileSize, CPF_Edit);
	Class.Property(TEXT("WallHeight"), &AEchoBoard::WallHeight, CPF_Edit);
	Class.Property(TEXT("DoorHeight"), &AEchoBoard::DoorHeight, CPF_Edit);
	Class.Property(TEXT("WallCornerRadius"), &AEchoBoard::WallCornerRadius, CPF_Edit);
	Class.Property(TEXT("WallEdgeRadius"), &AEchoBoard::WallEdgeRadius, CPF_Edit);
	Class.Property(TEXT("WallCells"), &AEchoBoard::WallCells, CPF_Transient);
	Class.Property(TEXT("ExitShaftNearWidth"), &AEchoBoard::ExitShaftNearWidth, CPF_Edit);
	Class.Property(TEXT("ExitShaftFarWidth"), &AEchoBoard::ExitShaftFarWidth, CPF_Edit);
	Class.Property(TEXT("ExitShaftFarTiles"), &AEchoBoard::ExitShaftFarTiles, CPF_Edit);
	Class.Property(TEXT("ExitShaft"), &AEchoBoard::ExitShaft, CPF_Transient);
	Class.Property(TEXT("PulseSpeedIdle"), &AEchoBoard::PulseSpeedIdle, CPF_Edit);
	Class.Property(TEXT("PulseSpeedPressed"), &AEchoBoard::PulseSpeedPressed, CPF_Edit);
	Class.Property(TEXT("Pulses"), &AEchoBoard::Pulses, CPF_Transient);
	Class.Property(TEXT("BeamHeight"), &AEchoBoard::BeamHeight, CPF_Edit);
	Class.Property(TEXT("BeamThickness"), &AEchoBoard::BeamThickness, CPF_Edit);
	Class.Property(TEXT("SpawnedParts"), &AEchoBoard::SpawnedParts, CPF_Transient);
	Class.Property(TEXT("BeamMIDPool"), &AEchoBoard::BeamMIDPool, CPF_Transient);
}

namespace
{
// The meshes every board uses, looked up once per process.
struct FBoardMeshes
{
	ConstructorHelpers::FObjectFinder<UStaticMesh> Cube{TEXT("/Engine/BasicShapes/Cube.Cube")};
	ConstructorHelpers::FObjectFinder<UStaticMesh> Cone{TEXT("/Engine/BasicShapes/Cone.Cone")};
	ConstructorHelpers::FObjectFinder<UStaticMesh> Cylinder{TEXT("/Engine/BasicShapes/Cylinder.Cylinder")};
	ConstructorHelpers::FObjectFinder<UStaticMesh> BevelCube{TEXT("/Game/Vantorel/Graybox/SM_BevelCube.SM_BevelCube")};
};

const TCHAR* const DefaultTileMaterialPath = TEXT("/Game/Vantorel/Graybox/M_Graybox.M_Graybox");
} // namespace

AEchoBoard::AEchoBoard()
{
	PrimaryActorTick.bCanEverTick = true;

	USceneComponent* Root = CreateDefaultSubobject<USceneComponent>(TEXT("Root"));
	SetRootComponent(Root);

	// Function-local, so the lookups wait for the first board's constructor instead of running at
	// program start.
	static const FBoardMeshes Meshes;
	// Floors fall back to the plain engine cube when the bevelled one is not found.
	CubeMesh = Meshes.BevelCube.Object ? Meshes.BevelCube.Object : Meshes.Cube.Object;
	ConeMesh = Meshes.Cone.Object;
	CylinderMesh = Meshes.Cylinder.Object;

	Backdrop = CreateDefaultSubobject<UStaticMeshComponent>(TEXT("Backdrop"));
	Backdrop->SetupAttachment(Root);
	Backdrop->SetStaticMesh(Meshes.Cube.Object);
	Backdrop->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Backdrop->SetCastShadow(false);
	Backdrop->SetRelativeLocation(FVector(0.0, 0.0, -60.0));
	// The engine cube is 100 units wide, so this is a slab 40000 units across and 10 thick, with
	// its top at -55, below the floor.
	Backdrop->SetRelativeScale3D(FVector(400.0, 400.0, 0.1));

	FloorA = CreateDefaultSubobject<UInstancedStaticMeshComponent>(TEXT("FloorA"));
	FloorA->SetupAttachment(Root);
	FloorA->SetStaticMesh(CubeMesh);
	FloorA->SetCollisionEnabled(ECollisionEnabled::NoCollision);

	FloorB = CreateDefaultSubobject<UInstancedStaticMeshComponent>(TEXT("FloorB"));
	FloorB->SetupAttachment(Root);
	FloorB->SetStaticMesh(CubeMesh);
	FloorB->SetCollisionEnabled(ECollisionEnabled::NoCollision);

	WallMesh = CreateDefaultSubobject<UDynamicMeshComponent>(TEXT("WallMesh"));
	WallMesh->SetupAttachment(Root);
	WallMesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	WallMesh->SetCastShadow(true);

	// Only the path is kept here; the material is not loaded until something resolves it.
	TileMaterial = TSoftObjectPtr<UMaterialInterface>(FSoftObjectPath(DefaultTileMaterialPath));
}

void AEchoBoard::BeginPlay()
{
	Super::BeginPlay();
	Build();
	if (UWorld* World = GetWorld())
	{
		if (UEchoSubsystem* Subsystem = World->GetSubsystem<UEchoSubsystem>())
		{
			// Comes after Build so the subsystem meets a board whose level is already parsed. It
			// is also called when Build gave up, so bBuilt may be false here.
			Subsystem->ResetFromBoard(this);
		}
	}
}

void AEchoBoard::OnConstruction(const FTransform& /*Transform*/)
{
	// True only while this Build runs, which lets the code it calls tell a construction build from
	// one in play.
	bInConstruction = true;
	Build();
	bInConstruction = false;
}

void AEchoBoard::ReleaseOwnMaterial(UMeshComponent* Part) const
{
	// Materials made for one part only (the exit shaft's) go with it; shared ones stay.
	UMaterialInstanceDynamic* Material = Cast<UMaterialInstanceDynamic>(Part->GetMaterial(0));
	// Leaves alone a material that another object owns, one already marked as garbage, and the
	// pooled beam materials.
	if (!Material || Material->GetOuter() != this || !IsValid(Material) || BeamMIDPool.Contains(Material))
	{
		return;
	}
	for (const auto& Entry : MIDCache)
	{
		// A cached material can be on several parts, so a match here must outlive this one.
		if (Entry.Value.Get() == Material)
		{
			return;
		}
	}
	Material->MarkAsGarbage();
}

void AEchoBoard::Build()
{
	for (const TObjectPtr<USceneComponent>& Part : SpawnedParts)
	{
		if (USceneComponent* Live = Part.Get(); Live && IsValid(Live))
		{
			// Spline meshes are left out because pulses, for one, wear materials shared by plate
			// letter.
			if (UMeshComponent* Mesh = Cast<UMeshComponent>(Live); Mesh && !Cast<USplineMeshComponent>(Mesh))
			{
				// Has to come before DestroyComponent, since the material is read off the part.
				ReleaseOwnMaterial(Mesh);
			}
			Live->DestroyComponent(false);
		}
	}
	SpawnedParts.Reset();

	// These describe the parts just destroyed. Left in place, old door targets and beams would
	// carry over into the next level's animation.
	TileRoots.Reset();
	DoorTargets.Reset();
	Beams.Reset();
	PressedPlates.Reset();
	if (FloorA)
	{
		FloorA->ClearInstances();
	}
	if (FloorB)
	{
		FloorB->ClearInstances();
	}
	WallCells.Reset();
	if (WallMesh && WallMesh->GetDynamicMesh())
	{
		WallMesh->GetDynamicMesh()->Reset();
	}

	// Cleared before the early returns, so a missing or unreadable level leaves an empty board
	// rather than one that claims the old layout.
	bBuilt = false;
	if (!Level)
	{
		return;
	}
	FString Error;
	if (!ParseLevel(Level->Def, Parsed, &Error))
	{
		return;
	}
	bBuilt = true;

	BuildVisuals();
	BuildLinks();

	if (Camera)
	{
		// Last, because GetBounds gives only an empty box until bBuilt is set.
		Camera->FrameBoard(this);
	}
}

void AEchoBoard::NextLevel()
{
	// With no level set, starts at 1.
	const int32 Next = Level ? Level->LevelNumber + 1 : 1;
	UEchoLevelAsset* Asset = LoadLevelAsset(Next);
	if (!Asset)
	{
		// Past the last level it wraps round: with levels 1 to 3, level 4 fails to load and 1 is
		// taken. If that fails too, the current level stays.
		Asset = LoadLevelAsset(1);
	}
	if (!Asset)
	{
		return;
	}
	Level = Asset;
	Build();
}

void AEchoBoard::PrevLevel()
{
	UEchoLevelAsset* Asset = nullptr;
	if (Level && Level->LevelNumber > 1)
	{
		Asset = LoadLevelAsset(Level->LevelNumber - 1);
	}
	else
	{
		// From level 1, or with none set, wraps to the last level by loading upwards until one is
		// missing. With levels 1 to 3, 2 and 3 load, 4 does not, and Probe - 1 gives 3. A gap in
		// the numbering ends the search early.
		int32 Probe = 2;
		while (LoadLevelAsset(Probe))
		{
			++Probe;
		}
		Asset = LoadLevelAsset(Probe - 1);
	}
	if (Asset)
	{
		Level = Asset;
		Build();
	}
}

// Gives the centre of the cell at floor height: with TileSize 100, cell (2, 3) is local (200, 300,
// 0), then moved by the root's transform.
FVector AEchoBoard::TileToWorld(FIntPoint Cell) const
{
	const float LocalX = static_cast<float>(Cell.X) * TileSize;
	const float LocalY = static_cast<float>(Cell.Y) * TileSize;
	const FVector Local(LocalX, LocalY, 0.0);
	const USceneComponent* Root = GetRootComponent();
	return Root ? Root->GetComponentTransform().TransformPosition(Local) : Local;
}

FBox AEchoBoard::GetBounds() const
{
	if (!bBuilt)
	{
		return FBox(ForceInit);
	}
	// Cells are centred on their coordinates, hence the half tile on each side. A board of 8 by 5
	// with TileSize 100 spans -50 to 750 in X and -50 to 450 in Y.
	const FBox Local(FVector(-0.5f * TileSize, -0.5f * TileSize, -0.1f * TileSize),
		FVector((static_cast<float>(Parsed.Width) - 0.5f) * TileSize, (static_cast<float>(Parsed.Height) - 0.5f) * TileSize, DoorHeight));
	const USceneComponent* Root = GetRootComponent();
	return Root ? Local.TransformBy(Root->GetComponentTransform()) : Local;
}

// Figure actor: components, spawning, looks and the colour helpers.

#include "EchoFigure.h"

#include "Components/PoseableMeshComponent.h"
#include "Components/SceneComponent.h"
#include "Components/SplineMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Materials/MaterialInterface.h"
#include "UObject/AssetLoading.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

IMPLEMENT_CLASS(AEchoFigure)
{
	Class.Property(TEXT("Model"), &AEchoFigure::Model, CPF_None)
		.Property(TEXT("Body"), &AEchoFigure::Body, CPF_None)
		.Property(TEXT("Head"), &AEchoFigure::Head, CPF_None)
		.Property(TEXT("ArmL"), &AEchoFigure::ArmL, CPF_None)
		.Property(TEXT("ArmR"), &AEchoFigure::ArmR, CPF_None)
		.Property(TEXT("LegL"), &AEchoFigure::LegL, CPF_None)
		.Property(TEXT("LegR"), &AEchoFigure::LegR, CPF_None)
		.Property(TEXT("Arrow"), &AEchoFigure::Arrow, CPF_None)
		.Property(TEXT("Glow"), &AEchoFigure::Glow, CPF_None)
		.Property(TEXT("GlowDiameter"), &AEchoFigure::GlowDiameter, CPF_Edit)
		.Property(TEXT("GlowIntensity"), &AEchoFigure::GlowIntensity, CPF_Edit)
		.Property(TEXT("BumpX1"), &AEchoFigure::BumpX1, CPF_None)
		.Property(TEXT("BumpX2"), &AEchoFigure::BumpX2, CPF_None)
		.Property(TEXT("TrailSegments"), &AEchoFigure::TrailSegments, CPF_None)
		.Property(TEXT("BodyMID"), &AEchoFigure::BodyMID, CPF_Transient)
		.Property(TEXT("GlowMID"), &AEchoFigure::GlowMID, CPF_Transient)
		.Property(TEXT("ArrowMID"), &AEchoFigure::ArrowMID, CPF_Transient)
		.Property(TEXT("BumpMID"), &AEchoFigure::BumpMID, CPF_Transient)
		.Property(TEXT("TrailMIDs"), &AEchoFigure::TrailMIDs, CPF_Transient);
}

namespace
{
const TCHAR* const GrayboxPath = TEXT("/Game/Vantorel/Graybox/M_Graybox.M_Graybox");
const TCHAR* const GhostPath = TEXT("/Game/Vantorel/Graybox/M_Ghost.M_Ghost");
const TCHAR* const GlowPath = TEXT("/Game/Vantorel/Graybox/M_Glow.M_Glow");
const TCHAR* const BasicMaterialPath = TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial");

const TCHAR* const DeadHex = TEXT("ff5370");
const TCHAR* const PlayerBodyHex = TEXT("f5f6fa");
const TCHAR* const PlayerGlowHex = TEXT("7fe3ff");

// Indexed like TrailMIDs, from the oldest span to the newest.
constexpr float TrailOpacities[] = {0.04f, 0.07f, 0.10f};

// Creates a hidden, shadowless mark. It uses CreateDefaultSubobject, so it may only be called
// while the figure is being constructed.
UStaticMeshComponent* MakeMark(AEchoFigure* Figure, USceneComponent* Parent, const TCHAR* Name, UStaticMesh* Mesh)
{
	UStaticMeshComponent* Mark = Figure->CreateDefaultSubobject<UStaticMeshComponent>(Name);
	Mark->SetupAttachment(Parent);
	Mark->SetStaticMesh(Mesh);
	Mark->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Mark->SetCastShadow(false);
	Mark->SetVisibility(false);
	return Mark;
}
} // namespace

// Reads the digits as sRGB and returns linear colour.
FLinearColor HexToLinearColor(const TCHAR* Hex)
{
	return FLinearColor(FColor::FromHex(FString(Hex)));
}

// Wraps any index into the six palette entries. The extra + 6 is needed because % keeps the sign
// in C++: -1 becomes 5, and 7 becomes 1.
FLinearColor GetEchoColor(int32 Index)
{
	return HexToLinearColor(EchoPalette[((Index % 6) + 6) % 6]);
}

// Builds the component tree. Body and limb points hang under Model, while the arrow, glow, bump
// bars and trail hang under Root, so turning Model turns the figure without turning its marks.
// Materials come later, from ApplyLook.
AEchoFigure::AEchoFigure()
{
	PrimaryActorTick.bCanEverTick = true;

	USceneComponent* Root = CreateDefaultSubobject<USceneComponent>(TEXT("Root"));
	SetRootComponent(Root);

	// Found once per process, on the first construction.
	static ConstructorHelpers::FObjectFinder<UStaticMesh> ConeFinder(TEXT("/Engine/BasicShapes/Cone.Cone"));
	static ConstructorHelpers::FObjectFinder<UStaticMesh> PlaneFinder(TEXT("/Engine/BasicShapes/Plane.Plane"));
	static ConstructorHelpers::FObjectFinder<UStaticMesh> CylinderFinder(TEXT("/Engine/BasicShapes/Cylinder.Cylinder"));
	static ConstructorHelpers::FObjectFinder<USkeletalMesh> FigureFinder(TEXT("/Game/Vantorel/Characters/SignMan/SK_SignMan.SK_SignMan"));
	static ConstructorHelpers::FObjectFinder<UStaticMesh> CubeFinder(TEXT("/Engine/BasicShapes/Cube.Cube"));
	static ConstructorHelpers::FObjectFinder<UStaticMesh> BevelCubeFinder(TEXT("/Game/Vantorel/Graybox/SM_BevelCube.SM_BevelCube"));

	Model = CreateDefaultSubobject<USceneComponent>(TEXT("Model"));
	Model->SetupAttachment(Root);

	Body = CreateDefaultSubobject<UPoseableMeshComponent>(TEXT("Body"));
	Body->SetupAttachment(Model);
	// Without the mesh asset the figure still gets its Body component, just with nothing to show.
	if (FigureFinder.Object)
	{
		Body->SetSkinnedAssetAndUpdate(FigureFinder.Object, true);
	}
	// The mesh faces +Y; this turns it to face Model's +X.
	Body->SetRelativeRotation(FRotator(0.0, -90.0, 0.0));
	Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);

	// Joint positions in Model's space; left and right mirror each other across Y.
	Head = AddLimbPoint(TEXT("Head"), FVector(0.0, 0.0, 78.4));
	ArmL = AddLimbPoint(TEXT("ArmL"), FVector(0.0, 12.96, 62.0));
	ArmR = AddLimbPoint(TEXT("ArmR"), FVector(0.0, -12.96, 62.0));
	LegL = AddLimbPoint(TEXT("LegL"), FVector(0.0, 4.64, 38.0));
	LegR = AddLimbPoint(TEXT("LegR"), FVector(0.0, -4.64, 38.0));

	USceneComponent* const Limbs[] = {ArmL.Get(), ArmR.Get(), LegL.Get(), LegR.Get()};
	for (int32 Slot = 0; Slot < 4; ++Slot)
	{
		// Each limb gets an end point named after it, such as ArmL_End, which keeps the subobject
		// names unique.
		USceneComponent* End = CreateDefaultSubobject<USceneComponent>(FName(Limbs[Slot]->GetName() + TEXT("_End")));
		End->SetupAttachment(Limbs[Slot]);
		// Slots 0 and 1 are arms, 2 and 3 are legs. A leg starts at height 38 and its end is 38
		// lower, on the ground; an arm's end hangs at 62 - 26.1 = 35.9.
		End->SetRelativeLocation(FVector(0.0, 0.0, Slot < 2 ? -26.1 : -38.0));
	}

	Model->SetRelativeRotation(FRotator(0.0, FacingYaw, 0.0));

	Arrow = MakeMark(this, Root, TEXT("Arrow"), ConeFinder.Object);
	Glow = MakeMark(this, Root, TEXT("Glow"), PlaneFinder.Object);
	// Lifted slightly so that the flat glow does not flicker against the floor.
	Glow->SetRelativeLocation(FVector(0.0, 0.0, 1.5));
	// The bump bars use the bevelled cube if it exists, otherwise the plain one.
	UStaticMesh* BarMesh = BevelCubeFinder.Object ? BevelCubeFinder.Object : CubeFinder.Object;
	BumpX1 = MakeMark(this, Root, TEXT("BumpX1"), BarMesh);
	BumpX2 = MakeMark(this, Root, TEXT("BumpX2"), BarMesh);

	TrailSegments.Reserve(NumTrailSegments);
	for (int32 Index = 0; Index < NumTrailSegments; ++Index)
	{
		USplineMeshComponent* Segment = CreateDefaultSubobject<USplineMeshComponent>(FName(FString::Printf(TEXT("Trail%d"), Index)));
		Segment->SetupAttachment(Root);
		Segment->SetMobility(EComponentMobility::Movable);
		Segment->SetStaticMesh(CylinderFinder.Object);
		// The cylinder's length runs along Z, so the bend has to follow that axis.
		Segment->SetForwardAxis(ESplineMeshAxis::Z, false);
		Segment->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Segment->SetCastShadow(false);
		// World points: the trail stays where it was drawn while the figure moves.
		Segment->SetAbsolute(true, true, true);
		Segment->SetStartScale(FVector2D(0.05, 0.05), false);
		Segment->SetEndScale(FVector2D(0.05, 0.05), false);
		Segment->SetVisibility(false);
		TrailSegments.Add(Segment);
	}
}

// Attaches to Model, so Model must already exist when this is called.
USceneComponent* AEchoFigure::AddLimbPoint(const TCHAR* Name, const FVector& Offset)
{
	USceneComponent* Point = CreateDefaultSubobject<USceneComponent>(Name);
	Point->SetupAttachment(Model);
	Point->SetRelativeLocation(Offset);
	return Point;
}

// The first load is silent because a missing project material is acceptable; the engine material
// then takes its place.
UMaterialInterface* AEchoFigure::LoadMaterialOrDefault(const TCHAR* Path)
{
	if (UMaterialInterface* Material = LoadObject<UMaterialInterface>(nullptr, Path, nullptr, LOAD_Quiet | LOAD_NoWarn))
	{
		return Material;
	}
	return LoadObject<UMaterialInterface>(nullptr, BasicMaterialPath);
}

// Returns null without a world or if spawning fails. Otherwise the figure is at the origin with
// its look applied, and the caller places it.
AEchoFigure* SpawnFigure(UWorld* World, bool bIsPlayer)
{
	if (!World)
	{
		return nullptr;
	}
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AEchoFigure* Figure = World->SpawnActor<AEchoFigure>(FVector::ZeroVector, FRotator::ZeroRotator, Params);
	if (!Figure)
	{
		return nullptr;
	}
	// Has to be set before ApplyLook, which picks materials, shadow and glow from it.
	Figure->bIsPlayer = bIsPlayer;
	// Echoes are smaller; everything under the root shrinks with them except the trail.
	const double Scale = bIsPlayer ? 1.0 : 0.85;
	Figure->SetActorScale3D(FVector(Scale, Scale, Scale));
	// Forces ApplyLook to create the body material again, so that its parent fits the bIsPlayer
	// value just set and not one used during spawning.
	Figure->BodyMID = nullptr;
	Figure->ApplyLook();
	return Figure;
}

// Brings materials and visibility in line with the figure's state. Materials are created on first
// need and their parameters rewritten on each call, so it can be called after any change of state.
// The exception is bIsPlayer: the body's parent material is chosen only while BodyMID is null.
void AEchoFigure::ApplyLook()
{
	if (!BodyMID)
	{
		BodyMID = UMaterialInstanceDynamic::Create(LoadMaterialOrDefault(bIsPlayer ? GrayboxPath : GhostPath), this);
		if (Body)
		{
			Body->SetMaterial(0, BodyMID);
			Body->SetCastShadow(bIsPlayer);
			// Echoes feed the outline pass.
			Body->SetRenderCustomDepth(!bIsPlayer);
		}
	}

	if (Glow)
	{
		Glow->SetVisibility(bIsPlayer);
	}

	if (bIsPlayer)
	{
		if (!GlowMID)
		{
			GlowMID = UMaterialInstanceDynamic::Create(LoadMaterialOrDefault(GlowPath), this);
			if (Glow)
			{
				Glow->SetMaterial(0, GlowMID);
			}
		}
		if (Glow)
		{
			// The engine plane is 100 units wide, so a GlowDiameter of 150 becomes a scale of 1.5.
			Glow->SetRelativeScale3D(FVector(GlowDiameter * 0.01, GlowDiameter * 0.01, 1.0));
		}
		GlowMID->SetVectorParameterValue(TEXT("Color"), HexToLinearColor(bDead ? DeadHex : PlayerGlowHex));
		GlowMID->SetScalarParameterValue(TEXT("Intensity"), GlowIntensity);

		// EchoColor holds the current body colour for the player as well, including the dead
		// colour.
		EchoColor = HexToLinearColor(bDead ? DeadHex : PlayerBodyHex);
		BodyMID->SetVectorParameterValue(TEXT("Color"), EchoColor);
		BodyMID->SetScalarParameterValue(TEXT("Emissive"), bDead ? 1.5f : 0.35f);
		BodyMID->SetScalarParameterValue(TEXT("SoftSpec"), 0.35f);
		BodyMID->SetScalarParameterValue(TEXT("RimSheen"), 0.3f);
		// What follows is for echoes, so a player never creates arrow, bump or trail materials
		// here.
		return;
	}

	// An echo looks the same dead or alive; only its pose changes.
	EchoColor = GetEchoColor(FMath::Max(EchoIndex, 0));
	BodyMID->SetVectorParameterValue(TEXT("Color"), EchoColor);
	BodyMID->SetScalarParameterValue(TEXT("Emissive"), 0.6f);
	BodyMID->SetScalarParameterValue(TEXT("Opacity"), 0.55f);
	BodyMID->SetScalarParameterValue(TEXT("FresnelStrength"), 2.5f);

	// ArrowMID stands for the whole set of echo materials made in this block. The block must run
	// only once per figure, because TrailMIDs is appended to and a second pass would leave extra
	// entries.
	if (!ArrowMID)
	{
		UMaterialInterface* Graybox = LoadMaterialOrDefault(GrayboxPath);
		ArrowMID = UMaterialInstanceDynamic::Create(Graybox, this);
		if (Arrow)
		{
			Arrow->SetMaterial(0, ArrowMID);
		}
		// The bump material never changes after this, so its parameters are set here and not on
		// every call.
		BumpMID = UMaterialInstanceDynamic::Create(Graybox, this);
		BumpMID->SetVectorParameterValue(TEXT("Color"), HexToLinearColor(DeadHex));
		BumpMID->SetScalarParameterValue(TEXT("Emissive"), 3.0f);
		for (UStaticMeshComponent* Bar : {BumpX1.Get(), BumpX2.Get()})
		{
			if (Bar)
			{
				Bar->SetMaterial(0, BumpMID);
			}
		}
		UMaterialInterface* Ghost = LoadMaterialOrDefault(GhostPath);
		for (int32 Span = 0; Span < 3; ++Span)
		{
			TrailMIDs.Add(UMaterialInstanceDynamic::Create(Ghost, this));
		}
		for (int32 Index = 0; Index < TrailSegments.Num(); ++Index)
		{
			if (USplineMeshComponent* Segment = TrailSegments[Index].Get())
			{
				// Consecutive groups of SegmentsPerSpan segments share one material. The clamp
				// gives any segments beyond the third group the last material instead of reading
				// past the array.
				Segment->SetMaterial(0, TrailMIDs[FMath::Min(Index / SegmentsPerSpan, TrailMIDs.Num() - 1)]);
			}
		}
	}

	ArrowMID->SetVectorParameterValue(TEXT("Color"), EchoColor);
	ArrowMID->SetScalarParameterValue(TEXT("Emissive"), 1.5f);

	// The older part of the trail is the fainter one.
	for (int32 Index = 0; Index < TrailMIDs.Num(); ++Index)
	{
		UMaterialInstanceDynamic* Trail = TrailMIDs[Index].Get();
		Trail->SetVectorParameterValue(TEXT("Color"), EchoColor);
		Trail->SetScalarParameterValue(TEXT("Emissive"), 1.0f);
		Trail->SetScalarParameterValue(TEXT("Intensity"), 1.0f);
		Trail->SetScalarParameterValue(TEXT("FresnelStrength"), 1.5f);
		// The clamp keeps the index inside the three opacities.
		Trail->SetScalarParameterValue(TEXT("Opacity"), TrailOpacities[FMath::Min(Index, 2)]);
	}
}

// Nothing happens unless the state changes. Echoes also pass through ApplyLook, but it ignores
// bDead for them.
void AEchoFigure::SetDead(bool bInDead)
{
	if (bInDead == bDead)
	{
		return;
	}
	bDead = bInDead;
	ApplyLook();
}

// Ignored for the player, whose colour does not come from the palette. For an echo a new index
// recolours body, arrow and trail together.
void AEchoFigure::SetIndex(int32 InIndex)
{
	if (bIsPlayer || InIndex == EchoIndex)
	{
		return;
	}
	EchoIndex = InIndex;
	ApplyLook();
}

// Needs no ApplyLook, since no material depends on bWon. Passing true again resets the turn timer
// again, while passing false leaves the timer alone.
void AEchoFigure::SetWon(bool bInWon)
{
	bWon = bInWon;
	if (bInWon)
	{
		// Face home at once and celebrate from there.
		TimeSinceTurn = 10.f;
	}
}

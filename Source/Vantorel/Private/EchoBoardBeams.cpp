// Plate-door beams: one arched beam per plate cell and door cell it drives, each with a solid
// idle look, a dashed active look and six pulse parts, and the four shared materials per letter.

#include "Components/SplineMeshComponent.h"
#include "EchoBoard.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Materials/MaterialInterface.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectGlobals.h"

namespace
{
// Number of chords MeasureLength adds up along an arc.
constexpr int32 ArcSamples = 32;

// A missing asset gives null with no log warning, so callers can try a path and fall back to
// another material.
UMaterialInterface* LoadMaterialQuietly(const TCHAR* Path)
{
	return Cast<UMaterialInterface>(StaticLoadObject(UMaterialInterface::StaticClass(), nullptr, Path, nullptr, LOAD_NoWarn | LOAD_Quiet));
}

// The beam's peak: higher for longer beams, and never below the top of a door.
float BeamPeak(const FVector& From, const FVector& To, float DoorHeight, float BeamHeight)
{
	// Only the ground distance adds height. With 500 units between the ends, DoorHeight 100 and
	// BeamHeight 120, the peak is 0.12 * 500 + max(125, 120) = 185.
	const double Horizontal = (To - From).Size2D();
	return static_cast<float>(0.12 * Horizontal + FMath::Max(DoorHeight + 25.0f, BeamHeight));
}
} // namespace

// Solves for the shared height H of the two inner Bezier control points. At T = 0.5 the curve's
// height is (From.Z + To.Z) / 8 + 0.75 * H, so setting that equal to PeakHeight gives the line
// below. Ends at 5 and 100 with a peak of 200 give H of about 249.2.
FEchoBeamArc FEchoBeamArc::Make(const FVector& InFrom, const FVector& InTo, float PeakHeight)
{
	FEchoBeamArc Arc;
	Arc.From = InFrom;
	Arc.To = InTo;
	Arc.ControlHeight = static_cast<float>((PeakHeight - (InFrom.Z + InTo.Z) / 8.0) * 4.0 / 3.0);
	return Arc;
}

// Cubic Bezier whose inner control points stand straight above From and To at ControlHeight. That
// is why B0 and B1 share From's X and Y while B2 and B3 share To's. T runs from 0 at From to 1 at
// To.
FVector FEchoBeamArc::Eval(double T) const
{
	const double U = 1.0 - T;
	const double B0 = U * U * U;
	const double B1 = 3.0 * U * U * T;
	const double B2 = 3.0 * U * T * T;
	const double B3 = T * T * T;
	const double H = ControlHeight;
	return FVector(From.X * (B0 + B1) + To.X * (B2 + B3), From.Y * (B0 + B1) + To.Y * (B2 + B3), From.Z * B0 + H * (B1 + B2) + To.Z * B3);
}

// Exact derivative of Eval by T, so the two must change together. The sideways part is zero at
// both ends, where the beam leaves and arrives vertically. Its size is per whole unit of T, so
// callers scale it to the span they draw.
FVector FEchoBeamArc::Derivative(double T) const
{
	const double U = 1.0 - T;
	const double Flat = 6.0 * T * U;
	const double H = ControlHeight;
	return FVector(Flat * (To.X - From.X), Flat * (To.Y - From.Y), 3.0 * U * U * (H - From.Z) + 3.0 * T * T * (To.Z - H));
}

// Sums straight chords between evenly spaced values of T, so the result falls slightly short of
// the true curve length.
float FEchoBeamArc::MeasureLength() const
{
	float Length = 0.0f;
	FVector Previous = Eval(0.0);
	for (int32 Index = 1; Index <= ArcSamples; ++Index)
	{
		const FVector Point = Eval(static_cast<double>(Index) / ArcSamples);
		Length += static_cast<float>((Point - Previous).Size());
		Previous = Point;
	}
	return Length;
}

// The board is the outer object and the part is transient, so it is not saved with the level. The
// caller still has to set it up, register it and add it to SpawnedParts.
USplineMeshComponent* AEchoBoard::NewSplineSegment()
{
	return NewObject<USplineMeshComponent>(this, NAME_None, RF_Transient);
}

namespace
{
void SetUpSplinePart(AEchoBoard& Board, USplineMeshComponent* Part, UStaticMesh* Mesh)
{
	// Marks the part as made by the construction script, so the engine discards it when
	// construction runs again instead of keeping a second set.
	if (Board.bInConstruction)
	{
		Part->CreationMethod = EComponentCreationMethod::UserConstructionScript;
	}
	Part->SetMobility(EComponentMobility::Movable);
	Part->SetStaticMesh(Mesh);
	// The cylinder's long axis is Z, so that is the axis bent along the spline. The false here and
	// in later spline calls puts off the mesh update until all values are set.
	Part->SetForwardAxis(ESplineMeshAxis::Z, false);
	Part->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Part->SetCastShadow(false);
	Part->SetupAttachment(Board.GetRootComponent());
}
} // namespace

// Creates a new material on every call, unlike GetCachedMID, and records it in BeamMIDPool. The
// parent is the first of three materials that loads.
UMaterialInstanceDynamic* AEchoBoard::MakeLightMID(const FLinearColor& Color, float Value)
{
	UMaterialInterface* Parent = LoadMaterialQuietly(TEXT("/Game/Vantorel/Graybox/M_Light.M_Light"));
	if (!Parent)
	{
		Parent = TileMaterial.LoadSynchronous();
	}
	if (!Parent)
	{
		Parent = Cast<UMaterialInterface>(
			StaticLoadObject(UMaterialInterface::StaticClass(), nullptr, TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial")));
	}
	UMaterialInstanceDynamic* Material = UMaterialInstanceDynamic::Create(Parent, this, NAME_None);
	Material->SetVectorParameterValue(TEXT("Color"), Color);
	// The value is written under both names because the parent can be any of three materials, and
	// a parameter the parent lacks has no visible effect.
	Material->SetScalarParameterValue(TEXT("Intensity"), Value);
	Material->SetScalarParameterValue(TEXT("Emissive"), Value);
	BeamMIDPool.Add(Material);
	return Material;
}

// See-through version of MakeLightMID, which also serves as the fallback when the ghost material
// is missing. The fallback adds its own result to the pool, so nothing is pooled twice.
UMaterialInstanceDynamic* AEchoBoard::MakeGhostMID(const FLinearColor& Color, float Value)
{
	UMaterialInterface* Parent = LoadMaterialQuietly(TEXT("/Game/Vantorel/Graybox/M_Ghost.M_Ghost"));
	if (!Parent)
	{
		return MakeLightMID(Color, Value);
	}
	UMaterialInstanceDynamic* Material = UMaterialInstanceDynamic::Create(Parent, this, NAME_None);
	Material->SetVectorParameterValue(TEXT("Color"), Color);
	// Default opacity; BuildLinks overwrites it for the pulse materials.
	Material->SetScalarParameterValue(TEXT("Opacity"), 0.14f);
	Material->SetScalarParameterValue(TEXT("Emissive"), Value);
	Material->SetScalarParameterValue(TEXT("Intensity"), Value);
	Material->SetScalarParameterValue(TEXT("FresnelStrength"), 1.5f);
	BeamMIDPool.Add(Material);
	return Material;
}

// Forgets the beam records only. Their components are tracked separately in SpawnedParts.
void AEchoBoard::ResetBeams(int32 NewSize)
{
	Beams.Reset(NewSize);
}

// Draws one arc as a chain of short spline parts, appends them to OutSegments and returns the
// arc's measured length. Both looks of a beam use the same arc, so they lie on top of each other.
float AEchoBoard::BuildBeamMesh(UMaterialInterface* Material, const FVector& From, const FVector& To, bool bDashed,
	TArray<TObjectPtr<USplineMeshComponent>>& OutSegments)
{
	const FEchoBeamArc Arc = FEchoBeamArc::Make(From, To, BeamPeak(From, To, DoorHeight, BeamHeight));
	const float Length = Arc.MeasureLength();
	// A 300 unit arc gets 10 solid parts, or 19 dashed slots of which the 10 even ones are drawn.
	// The minimum of 4 keeps short beams curved.
	const int32 Count = FMath::Max(FMath::CeilToInt(Length / (bDashed ? 16.0f : 30.0f)), 4);
	const float Thickness = BeamThickness * 0.01f;

	for (int32 K = 0; K < Count; ++K)
	{
		if (bDashed && (K % 2) != 0)
		{
			continue;
		}
		const double T0 = static_cast<double>(K) / Count;
		const double T1 = static_cast<double>(K + 1) / Count;
		USplineMeshComponent* Segment = NewSplineSegment();
		SetUpSplinePart(*this, Segment, CylinderMesh.Get());
		Segment->SetStartScale(FVector2D(Thickness, Thickness), false);
		Segment->SetEndScale(FVector2D(Thickness, Thickness), false);
		// A spline part runs its own parameter from 0 to 1, so the arc's derivative is scaled by
		// the part's share of T. Without that factor the tangents would be far too long and the
		// parts would bulge.
		Segment->SetStartAndEnd(Arc.Eval(T0), Arc.Derivative(T0) * (T1 - T0), Arc.Eval(T1), Arc.Derivative(T1) * (T1 - T0), false);
		Segment->SetMaterial(0, Material);
		Segment->RegisterComponent();
		Segment->UpdateMesh();
		SpawnedParts.Add(Segment);
		OutSegments.Add(Segment);
	}
	return Length;
}

// Rebuilds all beams from the parsed board: for each plate letter it secures four materials,
// collects the doors that letter drives, then makes one beam for each pair of plate cell and door
// cell.
void AEchoBoard::BuildLinks()
{
	ResetBeams(0);
	// Emptied together with the beams, because each beam's FirstPulse is an index into this array.
	Pulses.Reset();

	struct FLinkLook
	{
		TMap<TCHAR, TObjectPtr<UMaterialInstanceDynamic>>* Map;
		float Value;
		float Opacity;
	};
	// Emissive value and opacity per look. A negative opacity keeps the default set by
	// MakeGhostMID.
	const FLinkLook Looks[4] = {
		{&IdleBeamMIDs, 1.2f, -1.0f},
		{&ActiveBeamMIDs, 2.0f, -1.0f},
		{&ActivePulseMIDs, 4.0f, 0.4f},
		{&IdlePulseMIDs, 2.0f, 0.25f},
	};

	for (const auto& Plate : Parsed.Plates)
	{
		const TCHAR Letter = Plate.Key;
		const FLinearColor Color = GetPlateLetterColor(Letter);
		for (const FLinkLook& Look : Looks)
		{
			const TObjectPtr<UMaterialInstanceDynamic>* Found = Look.Map->Find(Letter);
			// Materials from an earlier build are reused as they are; only missing or destroyed
			// ones are made again.
			if (Found && IsValid(Found->Get()))
			{
				continue;
			}
			UMaterialInstanceDynamic* Material = MakeGhostMID(Color, Look.Value);
			if (Look.Opacity >= 0.0f)
			{
				Material->SetScalarParameterValue(TEXT("Opacity"), Look.Opacity);
			}
			Look.Map->Add(Letter, Material);
		}

		struct FTarget
		{
			TCHAR Door;
			bool bInverse;
		};
		TArray<FTarget> Targets;
		if (const FString* LinkText = Parsed.Links.Find(Letter))
		{
			for (const TCHAR Door : *LinkText)
			{
				Targets.Add({Door, false});
			}
		}
		// Every plate letter also drives its inverse door, whose character is 48 below the letter:
		// 'a' (97) gives '1' (49), 'b' gives '2'. BuildVisuals uses the same offset the other way.
		Targets.Add({static_cast<TCHAR>(Letter - 48), true});

		UMaterialInstanceDynamic* IdleBeam = IdleBeamMIDs.FindRef(Letter);
		UMaterialInstanceDynamic* ActiveBeam = ActiveBeamMIDs.FindRef(Letter);
		UMaterialInstanceDynamic* ActivePulse = ActivePulseMIDs.FindRef(Letter);

		for (const FIntPoint& PlateCell : Plate.Value)
		{
			for (const FTarget& Target : Targets)
			{
				const TArray<FIntPoint>* DoorCells = Parsed.Doors.Find(Target.Door);
				// A linked door that does not occur on this board simply gets no beam.
				if (!DoorCells)
				{
					continue;
				}
				for (const FIntPoint& DoorCell : *DoorCells)
				{
					FEchoBeam Beam;
					Beam.PlateLetter = Letter;
					Beam.DoorChar = Target.Door;
					Beam.PlateCell = PlateCell;
					Beam.DoorCell = DoorCell;
					Beam.bInverse = Target.bInverse;
					Beam.PlatePoint = FVector(static_cast<float>(PlateCell.X) * TileSize, static_cast<float>(PlateCell.Y) * TileSize, 5.0);
					// Cells are centred on index * TileSize, and DoorHeight is the top face of the
					// door part built in BuildVisuals.
					Beam.DoorPoint = FVector(static_cast<float>(DoorCell.X) * TileSize, static_cast<float>(DoorCell.Y) * TileSize, DoorHeight);
					// Same inputs as in BuildBeamMesh, so an arc made from this height matches the
					// drawn segments exactly.
					Beam.ArcHeight = BeamPeak(Beam.PlatePoint, Beam.DoorPoint, DoorHeight, BeamHeight);
					Beam.Length = BuildBeamMesh(IdleBeam, Beam.PlatePoint, Beam.DoorPoint, false, Beam.IdleSegments);
					BuildBeamMesh(ActiveBeam, Beam.PlatePoint, Beam.DoorPoint, true, Beam.ActiveSegments);

					// This beam's pulses are the six entries of Pulses starting here, so Pulses
					// must stay in this order.
					Beam.FirstPulse = Pulses.Num();
					for (int32 Index = 0; Index < 6; ++Index)
					{
						USplineMeshComponent* Pulse = NewSplineSegment();
						SetUpSplinePart(*this, Pulse, CylinderMesh.Get());
						// Pulses start almost invisibly small, as a one unit stub at the plate.
						Pulse->SetStartScale(FVector2D(0.001, 0.001), false);
						Pulse->SetEndScale(FVector2D(0.001, 0.001), false);
						Pulse->SetStartAndEnd(Beam.PlatePoint, FVector(0.0, 0.0, 1.0), Beam.PlatePoint + FVector(0.0, 0.0, 1.0), FVector(0.0, 0.0, 1.0), false);
						Pulse->SetMaterial(0, ActivePulse);
						Pulse->RegisterComponent();
						SpawnedParts.Add(Pulse);
						Pulses.Add(Pulse);
					}
					Beam.Phase = 0.0f;
					Beam.ShownState = 255;
					Beams.Add(std::move(Beam));
				}
			}
		}
	}
}

// Board animation: targets from the run state, then per frame the door and plate slides, the
// beams' looks and pulses, the breathing of active beams and the exit shaft's width.

#include "Components/SceneComponent.h"
#include "Components/SplineMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "EchoBoard.h"
#include "Materials/MaterialInstanceDynamic.h"

#include <cmath>

// Turns the state of a run into movement on the board. ApplyState takes a snapshot: which plates
// are pressed, where the player is and the height each tile root should reach. Tick then moves the
// parts towards those targets frame by frame, so a state needs applying only when it changes. It
// does nothing until Build has succeeded, because it reads Parsed and TileRoots. Beams, pulses and
// the exit shaft are updated from Tick as well.
void AEchoBoard::ApplyState(const FEchoRun& Run)
{
	if (!bBuilt)
	{
		return;
	}

	TSet<FIntPoint> Occupied;
	Occupied.Add(Run.PlayerPos);
	for (const TOptional<FIntPoint>& Echo : Run.Echoes)
	{
		if (Echo.IsSet())
		{
			Occupied.Add(Echo.GetValue());
		}
	}

	PressedPlates.Reset();
	PlayerCell = Run.PlayerPos;
	bHasPlayer = true;

	for (const auto& Plate : Parsed.Plates)
	{
		// One letter can have several cells; a single occupied one presses it.
		if (AnyCellOccupied(Plate.Value, Occupied))
		{
			PressedPlates.Add(Plate.Key);
		}
	}

	for (const auto& Root : TileRoots)
	{
		const FIntPoint Cell = Root.Key;
		const TCHAR C = GetTile(Parsed, Cell.X, Cell.Y);
		float Target = 0.0f;
		if (EchoTiles::IsDoor(C))
		{
			// An open door sinks by its height less 4 units: a DoorHeight of 60 gives -56.
			Target = Run.OpenDoors.Contains(C) ? 4.0f - DoorHeight : 0.0f;
		}
		else if (EchoTiles::IsPlate(C))
		{
			// Looks at this cell alone, so only the plate stood on sinks, even when others share
			// its letter.
			Target = Occupied.Contains(Cell) ? -2.0f : 0.0f;
		}
		DoorTargets.Add(Cell, Target);
	}
}

void AEchoBoard::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	BoardTime += DeltaSeconds;

	// Swings between 1.4 and 2.6, about once a second.
	const float Breath = 2.0f + 0.6f * FMath::Sin(6.0f * BoardTime);
	for (const auto& Entry : ActiveBeamMIDs)
	{
		if (UMaterialInstanceDynamic* Material = Entry.Value.Get(); Material && IsValid(Material))
		{
			Material->SetScalarParameterValue(TEXT("Intensity"), Breath);
			Material->SetScalarParameterValue(TEXT("Emissive"), Breath);
		}
	}

	UpdateBeams();
	AnimatePulses(DeltaSeconds);
	UpdateExitShaft(DeltaSeconds);

	// A door covers its own height in 0.12 s.
	const float Step = DoorHeight * 8.333334f * DeltaSeconds;
	for (const auto& Entry : DoorTargets)
	{
		USceneComponent* Root = TileRoots.FindRef(Entry.Key);
		if (!Root || !IsValid(Root))
		{
			continue;
		}
		const FVector Location = Root->GetRelativeLocation();
		const double Z = Location.Z;
		const double Target = Entry.Value;
		// Parts at rest are skipped, so their transforms are not touched every frame.
		if (FMath::Abs(Z - Target) <= 1e-8)
		{
			continue;
		}
		const double Delta = Target - Z;
		// The clamp stops a part overshooting. With DoorHeight 60 at 60 frames a second a step is
		// about 8.3 units, so a door reaches -56 in seven frames and a plate's 2 units take one.
		const double NewZ = (Delta * Delta < 1e-8) ? Target : Z + FMath::Clamp(Delta, -static_cast<double>(Step), static_cast<double>(Step));
		Root->SetRelativeLocation(FVector(Location.X, Location.Y, NewZ), false, nullptr, ETeleportType::None);
	}
}

void AEchoBoard::UpdateBeams()
{
	for (FEchoBeam& Beam : Beams)
	{
		const uint8 Active = IsBeamActive(Beam) ? 1 : 0;
		// Visibility and materials are touched only when the beam changes state.
		if (Beam.ShownState == Active)
		{
			continue;
		}
		Beam.ShownState = Active;

		for (const TObjectPtr<USplineMeshComponent>& Segment : Beam.IdleSegments)
		{
			if (USplineMeshComponent* Part = Segment.Get())
			{
				Part->SetVisibility(Active == 0, true);
			}
		}
		for (const TObjectPtr<USplineMeshComponent>& Segment : Beam.ActiveSegments)
		{
			if (USplineMeshComponent* Part = Segment.Get())
			{
				Part->SetVisibility(Active == 1, true);
			}
		}

		UMaterialInstanceDynamic* PulseMaterial = Active ? ActivePulseMIDs.FindRef(Beam.PlateLetter) : IdlePulseMIDs.FindRef(Beam.PlateLetter);
		// Six parts a beam: three pulses of two halves, in the order AnimatePulses uses.
		for (int32 Index = 0; Index < 6; ++Index)
		{
			const int32 PulseIndex = Beam.FirstPulse + Index;
			if (Pulses.IsValidIndex(PulseIndex))
			{
				if (UStaticMeshComponent* Pulse = Pulses[PulseIndex].Get())
				{
					Pulse->SetMaterial(0, PulseMaterial);
				}
			}
		}
	}
}

void AEchoBoard::AnimatePulses(float DeltaSeconds)
{
	for (FEchoBeam& Beam : Beams)
	{
		const bool bActive = IsBeamActive(Beam);
		const float Speed = bActive ? PulseSpeedPressed : PulseSpeedIdle;
		const float WidthFactor = bActive ? 0.024f : 0.0168f;
		// Turns a distance into a fraction of the beam, so pulses keep the same speed on long and
		// short beams. The floor of 1 avoids dividing by zero.
		const float R = 1.0f / FMath::Max(Beam.Length, 1.0f);
		const float Advanced = Beam.Phase + DeltaSeconds * Speed * R;
		// Keeps the phase in one lap, so it does not grow and lose precision.
		Beam.Phase = Advanced - std::floor(Advanced);
		const float HalfWindow = 22.0f * R;
		const FEchoBeamArc Arc = FEchoBeamArc::Make(Beam.PlatePoint, Beam.DoorPoint, Beam.ArcHeight);

		for (int32 K = 0; K < 3; ++K)
		{
			// Spaces the pulses a third apart: phase 0.5 puts them at 0.5, 0.83 and 0.17.
			const float Shifted = static_cast<float>(K) / 3.0f + Beam.Phase;
			const float Centre = Shifted - std::floor(Shifted);
			// sin(pi m) is never negative on [0, 1); the clamp only guards the last float step.
			const float Sine = FMath::Max(FMath::Sin(UE_PI * Centre), 0.0f);
			// Widest halfway along and thin at both ends, but never zero scale.
			const float Width = FMath::Max(std::sqrt(Sine) * WidthFactor * BeamThickness, 0.001f);
			// Cut off at the beam's ends, so a pulse does not run past them.
			const float Lo = FMath::Max(Centre - HalfWindow, 0.0f);
			const float Hi = FMath::Min(Centre + HalfWindow, 1.0f);

			struct FHalf
			{
				int32 Index;
				float T0;
				float T1;
				float StartScale;
				float EndScale;
			};
			// The halves meet at Centre at full width and taper outwards, which makes a spindle.
			const FHalf Halves[2] = {
				{Beam.FirstPulse + 2 * K, Lo, Centre, 0.001f, Width},
				{Beam.FirstPulse + 2 * K + 1, Centre, Hi, Width, 0.001f},
			};
			for (const FHalf& Half : Halves)
			{
				if (!Pulses.IsValidIndex(Half.Index))
				{
					continue;
				}
				USplineMeshComponent* Part = Cast<USplineMeshComponent>(Pulses[Half.Index].Get());
				if (!Part)
				{
					continue;
				}
				// False holds back the mesh update until SetStartAndEnd, so each part is rebuilt
				// once.
				Part->SetStartScale(FVector2D(Half.StartScale, Half.StartScale), false);
				Part->SetEndScale(FVector2D(Half.EndScale, Half.EndScale), false);
				// A segment runs over its own 0 to 1, so the arc's derivative is scaled by the
				// share covered. The minimum keeps tangents from vanishing when a half is squeezed
				// to nothing at an end.
				const double Span = FMath::Max(Half.T1 - Half.T0, 0.0001f);
				Part->SetStartAndEnd(Arc.Eval(Half.T0), Arc.Derivative(Half.T0) * Span, Arc.Eval(Half.T1), Arc.Derivative(Half.T1) * Span, true);
			}
		}
	}
}

void AEchoBoard::UpdateExitShaft(float DeltaSeconds)
{
	UStaticMeshComponent* Shaft = ExitShaft.Get();
	if (!Shaft || !IsValid(Shaft))
	{
		return;
	}

	// Until a state is applied, the player counts as far away.
	float Distance = ExitShaftFarTiles;
	if (bHasPlayer)
	{
		const float DX = static_cast<float>(PlayerCell.X - ExitCell.X);
		const float DY = static_cast<float>(PlayerCell.Y - ExitCell.Y);
		Distance = std::sqrt(DX * DX + DY * DY);
	}
	// With ExitShaftFarTiles at 5, a distance of 1 or less gives 0, 3 gives 0.5, and 5 or more
	// gives 1.
	const float S = FMath::Clamp((Distance - 1.0f) / FMath::Max(ExitShaftFarTiles - 1.0f, 0.01f), 0.0f, 1.0f);
	const float Ease = S * S * (3.0f - 2.0f * S);
	const float Target = ExitShaftNearWidth + (ExitShaftFarWidth - ExitShaftNearWidth) * Ease;

	float Width = Target;
	// A negative stored width means none has been shown yet, so the first one is taken at once.
	if (ExitShaftWidth >= 0.0f && FMath::Square(Target - ExitShaftWidth) >= 1e-8f)
	{
		// Closes part of the gap each frame, about 7% at 60 frames a second; a frame of 0.25 s or
		// more lands on the target.
		Width = ExitShaftWidth + (Target - ExitShaftWidth) * FMath::Clamp(4.0f * DeltaSeconds, 0.0f, 1.0f);
	}
	ExitShaftWidth = Width;
	// Width is in tiles; the 0.01 turns units into scale for a mesh 100 units across.
	const float Across = Width * TileSize * 0.01f;
	Shaft->SetRelativeScale3D(FVector(Across, Across, 3.0f));
}

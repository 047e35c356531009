// Plate-door beams: which beams a level gets, their arcs, segment counts and lengths, the pulse
// stubs, and the four shared materials per plate letter with their fallbacks.

#include "EchoBoardTestFixture.h"
#include "Materials/MaterialInstanceDynamic.h"

#include <cmath>

namespace
{
// The type adds nothing to the shared fixture; it gives the beam tests a suite name of their own.
class FEchoBoardBeams : public FEchoBoardTest
{
};

// A missing asset comes back as null without a log warning, and so does an object of another
// class, so callers assert the result before they compare parents with it.
UMaterialInterface* LoadMaterial(const TCHAR* Path)
{
	return Cast<UMaterialInterface>(StaticLoadObject(UMaterialInterface::StaticClass(), nullptr, Path, nullptr, LOAD_NoWarn | LOAD_Quiet));
}

// The value starts at -1, which none of the looks use, so a parameter that was not stored fails
// here and also stands out in the caller's comparison.
float Scalar(UMaterialInstanceDynamic* Material, const TCHAR* Name)
{
	float Value = -1.0f;
	EXPECT_TRUE(Material->GetStoredScalarParameterValue(FName(Name), Value)) << FString(Name);
	return Value;
}

// The tolerance applies to each axis separately, and a failure therefore names the axis that is
// off.
void ExpectNear(const FVector& Actual, const FVector& Expected, const std::string& What, double Tolerance = 1e-3)
{
	EXPECT_NEAR(Actual.X, Expected.X, Tolerance) << What;
	EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance) << What;
	EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance) << What;
}

// One plate and one door, neighbours or eight cells apart, with the figures the arcs must have.
struct FArcCase
{
	std::initializer_list<const TCHAR*> Rows;
	float ArcHeight;
	float Length;
	int32 Solid;
	int32 Dashed;
};

// Both cases fix the arc's shape and everything derived from it. The peaks fit 145 + 0.12 times
// the distance: 157 for cells 100 apart and 241 for cells 800 apart. The solid counts fit one
// piece per 30 units rounded up: 244 / 30 gives 9 and 954 / 30 gives 32.
TEST_F(FEchoBoardBeams, ArcHeightsLengthsAndSegmentCounts)
{
	const FArcCase Cases[] = {
		{{TEXT("#####"), TEXT("#SaA#"), TEXT("#####")}, 157.0f, 244.0f, 9, 8},
		{{TEXT("###########"), TEXT("#a.......A#"), TEXT("#S........#"), TEXT("###########")}, 241.0f, 954.0f, 32, 30},
	};
	for (const FArcCase& Case : Cases)
	{
		AEchoBoard* Board = BuildBoard(MakeLevel(Case.Rows));
		ASSERT_EQ(Board->Beams.Num(), 1);
		const FEchoBeam& Beam = Board->Beams[0];
		EXPECT_EQ(Beam.PlateLetter, TEXT('a'));
		EXPECT_EQ(Beam.DoorChar, TEXT('A'));
		EXPECT_FALSE(Beam.bInverse);
		// The beam starts on top of the 5 unit plate and ends at the top edge of the closed 120
		// unit door.
		ExpectNear(Beam.PlatePoint, FVector(Beam.PlateCell.X * 100.0, Beam.PlateCell.Y * 100.0, 5.0), "plate point");
		ExpectNear(Beam.DoorPoint, FVector(Beam.DoorCell.X * 100.0, Beam.DoorCell.Y * 100.0, 120.0), "door point");
		EXPECT_NEAR(Beam.ArcHeight, Case.ArcHeight, 1e-3);
		EXPECT_NEAR(Beam.Length, Case.Length, 1.0);
		EXPECT_EQ(Beam.IdleSegments.Num(), Case.Solid);
		EXPECT_EQ(Beam.ActiveSegments.Num(), Case.Dashed);
		// 255 stands for no look shown yet. It differs from both 0 and 1, so the first update has
		// to choose a look.
		EXPECT_EQ(Beam.ShownState, 255);
		EXPECT_EQ(Beam.Phase, 0.0f);
		EXPECT_EQ(Beam.FirstPulse, 0);
		// One beam has three pulses, each made of a rising and a falling half.
		EXPECT_EQ(Board->Pulses.Num(), 6);

		const FEchoBeamArc Arc = FEchoBeamArc::Make(Beam.PlatePoint, Beam.DoorPoint, Beam.ArcHeight);
		EXPECT_NEAR(Arc.Eval(0.5).Z, Case.ArcHeight, 1e-3) << "the midpoint reaches the peak";

		// Solid: pieces of the curve end to end from the plate to the door.
		const int32 N = Case.Solid;
		UMaterialInterface* IdleMaterial = Board->IdleBeamMIDs.FindRef(TEXT('a'));
		for (int32 K = 0; K < N; ++K)
		{
			USplineMeshComponent* Segment = Beam.IdleSegments[K];
			ASSERT_NE(Segment, nullptr);
			const double T0 = static_cast<double>(K) / N;
			const double T1 = static_cast<double>(K + 1) / N;
			const std::string What = "solid " + std::to_string(K);
			ExpectNear(Segment->GetStartPosition(), Arc.Eval(T0), What);
			ExpectNear(Segment->GetEndPosition(), Arc.Eval(T1), What);
			// Derivative is taken over the whole curve's 0 to 1 parameter, while a spline mesh
			// expects tangents for its own piece. Without the factor T1 - T0, one ninth for the
			// short beam, the pieces would bulge.
			ExpectNear(Segment->GetStartTangent(), Arc.Derivative(T0) * (T1 - T0), What);
			ExpectNear(Segment->GetEndTangent(), Arc.Derivative(T1) * (T1 - T0), What);
			EXPECT_NEAR(Segment->GetStartScale().X, 0.05, 1e-6) << What;
			EXPECT_NEAR(Segment->GetEndScale().Y, 0.05, 1e-6) << What;
			EXPECT_EQ(Segment->GetMaterial(0), IdleMaterial) << What;
			EXPECT_EQ(Segment->GetStaticMesh(), Board->GetCylinderMesh()) << What;
			// The cylinder stands along Z, so that is the axis to be bent along the curve.
			EXPECT_EQ(Segment->GetForwardAxis(), ESplineMeshAxis::Z) << What;
			// Segments hang from the board's root and not from a cell's root; otherwise they would
			// slide along with the door or plate.
			EXPECT_EQ(Segment->GetAttachParent(), Board->GetRootComponent()) << What;
			EXPECT_TRUE(Segment->IsMovable()) << What;
			EXPECT_TRUE(Segment->IsRegistered()) << What;
			EXPECT_FALSE(Segment->CastShadow) << What;
			EXPECT_FALSE(Segment->IsCollisionEnabled()) << What;
			EXPECT_FALSE(Segment->IsMeshDirty()) << What << ": rebuilt after registration";
		}
		ExpectNear(Beam.IdleSegments[0]->GetStartPosition(), Beam.PlatePoint, "starts at the plate");
		ExpectNear(Beam.IdleSegments.Last()->GetEndPosition(), Beam.DoorPoint, "ends at the door");

		// Dashed: every other of twice as many slots.
		const int32 Slots = FMath::Max(FMath::CeilToInt(Beam.Length / 16.0f), 4);
		// A length of 244 gives 244 / 16 rounded up, 16 slots and 8 dashes in slots 0, 2 and so on
		// to 14. The last dash ends at 15/16, so a gap is left before the door.
		for (int32 J = 0; J < Beam.ActiveSegments.Num(); ++J)
		{
			USplineMeshComponent* Dash = Beam.ActiveSegments[J];
			ExpectNear(Dash->GetStartPosition(), Arc.Eval(static_cast<double>(2 * J) / Slots), "dash " + std::to_string(J));
			ExpectNear(Dash->GetEndPosition(), Arc.Eval(static_cast<double>(2 * J + 1) / Slots), "dash " + std::to_string(J));
			EXPECT_EQ(Dash->GetMaterial(0), Board->ActiveBeamMIDs.FindRef(TEXT('a')).Get());
		}

		// Pulse stubs wait at the plate.
		for (const TObjectPtr<UStaticMeshComponent>& Entry : Board->Pulses)
		{
			// Pulses is declared with the static mesh base class, so the cast is needed to reach
			// the spline ends.
			USplineMeshComponent* Pulse = Cast<USplineMeshComponent>(Entry.Get());
			ASSERT_NE(Pulse, nullptr);
			ExpectNear(Pulse->GetStartPosition(), Beam.PlatePoint, "pulse start");
			// The stub is one unit long, which gives the spline mesh a direction before
			// AnimatePulses places it for the first time.
			ExpectNear(Pulse->GetEndPosition(), Beam.PlatePoint + FVector(0.0, 0.0, 1.0), "pulse end");
			EXPECT_NEAR(Pulse->GetStartScale().X, 0.001, 1e-9);
			// A new pulse carries the active material whatever the plate's state; the first
			// UpdateBeams swaps it if the beam is idle.
			EXPECT_EQ(Pulse->GetMaterial(0), Board->ActivePulseMIDs.FindRef(TEXT('a')).Get());
		}
		// For neighbours this is 5 + 9 + 8 + 6 = 28 parts and for the long beam 5 + 32 + 30 + 6 =
		// 73. These maps have no exit, so no pad or shaft is counted.
		EXPECT_EQ(Board->GetSpawnedParts().Num(), 1 + 1 + 1 + 1 + 1 + Case.Solid + Case.Dashed + 6) << "slab, two roots, plate, door, beam";
	}
}

// The arc is a cubic curve whose two control points share one height. At the midpoint the height
// is (5 + 6 * C + 120) / 8, and solving that for a peak of 157 gives C = 188.5.
TEST_F(FEchoBoardBeams, ControlHeightOfNeighbours)
{
	const FEchoBeamArc Arc = FEchoBeamArc::Make(FVector(200.0, 100.0, 5.0), FVector(300.0, 100.0, 120.0), 157.0f);
	EXPECT_FLOAT_EQ(Arc.ControlHeight, 188.5f);
	ExpectNear(Arc.Eval(0.0), FVector(200.0, 100.0, 5.0), "start");
	ExpectNear(Arc.Eval(1.0), FVector(300.0, 100.0, 120.0), "end");
	// Each control point lies straight above its end, so X and Y have no slope there and the rise
	// is 3 * 183.5 = 550.5.
	ExpectNear(Arc.Derivative(0.0), FVector(0.0, 0.0, 3.0 * (188.5 - 5.0)), "rises straight up from the plate");
	ExpectNear(Arc.Derivative(1.0), FVector(0.0, 0.0, 3.0 * (120.0 - 188.5)), "comes straight down on the door");
	// The derivative matches the curve.
	const double H = 1e-6;
	// The central difference divides rounding errors by 0.000002, hence the wider tolerance.
	ExpectNear(Arc.Derivative(0.3), (Arc.Eval(0.3 + H) - Arc.Eval(0.3 - H)) / (2 * H), "derivative", 1e-2);
}

// The order is plate cell, then target, then door cell. Each of the two b cells gets A twice with
// two cells each plus the inverse door once, which makes 5 beams a cell and 10 in all. Repeated
// targets are kept, not merged.
TEST_F(FEchoBoardBeams, EveryPlateCellToEveryDoorCellOfEachTargetInOrder)
{
	// Plate b has two cells; its link names A twice; its inverse door 2 exists; A has two cells.
	AEchoBoard* Board = BuildBoard(
		MakeLevel({TEXT("#########"), TEXT("#SbA.A2b#"), TEXT("#########")}, {{TEXT("B"), TEXT("AA")}}));
	struct FWant
	{
		FIntPoint Plate;
		TCHAR Door;
		FIntPoint DoorCell;
		bool bInverse;
	};
	const FWant Wanted[] = {
		{FIntPoint(2, 1), 'A', FIntPoint(3, 1), false},
		{FIntPoint(2, 1), 'A', FIntPoint(5, 1), false},
		{FIntPoint(2, 1), 'A', FIntPoint(3, 1), false},
		{FIntPoint(2, 1), 'A', FIntPoint(5, 1), false},
		{FIntPoint(2, 1), '2', FIntPoint(6, 1), true},
		{FIntPoint(7, 1), 'A', FIntPoint(3, 1), false},
		{FIntPoint(7, 1), 'A', FIntPoint(5, 1), false},
		{FIntPoint(7, 1), 'A', FIntPoint(3, 1), false},
		{FIntPoint(7, 1), 'A', FIntPoint(5, 1), false},
		{FIntPoint(7, 1), '2', FIntPoint(6, 1), true},
	};
	ASSERT_EQ(Board->Beams.Num(), static_cast<int32>(std::size(Wanted)));
	for (int32 Index = 0; Index < Board->Beams.Num(); ++Index)
	{
		const FEchoBeam& Beam = Board->Beams[Index];
		EXPECT_EQ(Beam.PlateLetter, TEXT('b')) << Index;
		EXPECT_EQ(Beam.PlateCell, Wanted[Index].Plate) << Index;
		EXPECT_EQ(Beam.DoorChar, static_cast<TCHAR>(Wanted[Index].Door)) << Index;
		EXPECT_EQ(Beam.DoorCell, Wanted[Index].DoorCell) << Index;
		EXPECT_EQ(Beam.bInverse, Wanted[Index].bInverse) << Index;
		// Beams own consecutive blocks of six pulses, so the start can be computed from the beam's
		// index; 10 beams need 60 pulses.
		EXPECT_EQ(Beam.FirstPulse, 6 * Index);
	}
	EXPECT_EQ(Board->Pulses.Num(), 60);
	EXPECT_EQ(Board->GetBeamMIDPool().Num(), 4) << "four materials per letter, whatever the number of beams";
}

TEST_F(FEchoBoardBeams, LinkMaterialsPerLetterAndTheirReuse)
{
	AEchoBoard* Board = BuildBoard(MakeLevel({TEXT("#####"), TEXT("#Sa.#"), TEXT("#####")}));
	EXPECT_TRUE(Board->Beams.IsEmpty()) << "plate a with no A and no 1: no beam";
	EXPECT_TRUE(Board->Pulses.IsEmpty());
	ASSERT_EQ(Board->GetBeamMIDPool().Num(), 4) << "but its materials are made";

	UMaterialInterface* Ghost = LoadMaterial(TEXT("/Game/Vantorel/Graybox/M_Ghost.M_Ghost"));
	ASSERT_NE(Ghost, nullptr);
	// The hex colour passes through FColor and so gets the conversion from sRGB to linear. Writing
	// the bytes as plain fractions would not compare equal.
	const FLinearColor Yellow(FColor::FromHex(TEXT("ffd166")));
	struct FLook
	{
		TMap<TCHAR, TObjectPtr<UMaterialInstanceDynamic>>* Map;
		float Value;
		float Opacity;
	};
	const FLook Looks[] = {
		{&Board->IdleBeamMIDs, 1.2f, 0.14f},
		{&Board->ActiveBeamMIDs, 2.0f, 0.14f},
		{&Board->ActivePulseMIDs, 4.0f, 0.4f},
		{&Board->IdlePulseMIDs, 2.0f, 0.25f},
	};
	// The four looks share parent and colour and differ just in glow and opacity. The glow is
	// stored under both Intensity and Emissive, and the two stay equal when the parent falls back
	// to another material.
	for (const FLook& Look : Looks)
	{
		UMaterialInstanceDynamic* Material = Look.Map->FindRef(TEXT('a'));
		ASSERT_NE(Material, nullptr);
		EXPECT_EQ(Material->GetParentMaterial(), Ghost);
		EXPECT_TRUE(Board->GetBeamMIDPool().Contains(Material));
		FLinearColor Color;
		EXPECT_TRUE(Material->GetStoredVectorParameterValue(TEXT("Color"), Color));
		EXPECT_EQ(Color, Yellow);
		EXPECT_FLOAT_EQ(Scalar(Material, TEXT("Intensity")), Look.Value);
		EXPECT_FLOAT_EQ(Scalar(Material, TEXT("Emissive")), Look.Value);
		EXPECT_FLOAT_EQ(Scalar(Material, TEXT("Opacity")), Look.Opacity);
		EXPECT_FLOAT_EQ(Scalar(Material, TEXT("FresnelStrength")), 1.5f);
	}
	// Pool order follows the map order of the build: idle beam, active beam, active pulse, idle pulse.
	EXPECT_EQ(Board->GetBeamMIDPool()[0].Get(), Board->IdleBeamMIDs.FindRef(TEXT('a')).Get());
	EXPECT_EQ(Board->GetBeamMIDPool()[2].Get(), Board->ActivePulseMIDs.FindRef(TEXT('a')).Get());

	Board->Build();
	EXPECT_EQ(Board->GetBeamMIDPool().Num(), 4) << "a rebuild makes none";
	// Plate c has no door here, yet it still gets its four materials: 4 reused for a plus 4 new
	// ones make 8.
	Board->Level = MakeLevel({TEXT("######"), TEXT("#SaAc#"), TEXT("######")});
	Board->Build();
	EXPECT_EQ(Board->GetBeamMIDPool().Num(), 8) << "another level reuses a's and adds c's";

	// A destroyed one is replaced silently.
	UMaterialInstanceDynamic* Lost = Board->IdlePulseMIDs.FindRef(TEXT('c'));
	// The dead material stays in the pool as an entry, so replacing it raises the count from 8 to
	// 9; the map for c then points at the new one.
	Lost->MarkAsGarbage();
	Board->Build();
	EXPECT_EQ(Board->GetBeamMIDPool().Num(), 9);
	EXPECT_NE(Board->IdlePulseMIDs.FindRef(TEXT('c')).Get(), Lost);
	EXPECT_TRUE(IsValid(Board->IdlePulseMIDs.FindRef(TEXT('c')).Get()));

	AEchoBoard* Plain = BuildBoard(LoadLevelAsset(1));
	EXPECT_TRUE(Plain->Beams.IsEmpty());
	EXPECT_TRUE(Plain->Pulses.IsEmpty());
	EXPECT_TRUE(Plain->GetBeamMIDPool().IsEmpty()) << "no plates, no link materials";
}

// The second map has no S, so its build fails after clearing the old parts. Beams is emptied,
// while Pulses keeps six entries whose components are destroyed, and Tick has to cope with that.
TEST_F(FEchoBoardBeams, PulsesOfAFailedBuildAreLeftUntilTheNextGoodOne)
{
	AEchoBoard* Board = BuildBoard(MakeLevel({TEXT("#####"), TEXT("#SaA#"), TEXT("#####")}));
	ASSERT_EQ(Board->Pulses.Num(), 6);
	Board->Level = MakeLevel({TEXT("#####"), TEXT("#.aA#"), TEXT("#####")});
	Board->Build();
	EXPECT_TRUE(Board->Beams.IsEmpty());
	EXPECT_EQ(Board->Pulses.Num(), 6);
	for (const TObjectPtr<UStaticMeshComponent>& Pulse : Board->Pulses)
	{
		EXPECT_FALSE(IsValid(Pulse.Get()));
	}
	Board->Tick(0.016f);
}

// Without the ghost material the beams use the light one, then the tile material, then the
// engine's; a project without any of them still gets beams.
TEST_F(FEchoBoardBeams, MissingLinkMaterialsFallBackInOrder)
{
	struct FCase
	{
		std::vector<std::string> Files;
		const TCHAR* Parent;
	};
	// Each case offers one material less than the one before, so the next in line must be chosen.
	// The last copies nothing and ends at the engine's own material.
	const FCase Cases[] = {
		{{"Graybox/M_Light.json", "Graybox/M_Graybox.json"}, TEXT("/Game/Vantorel/Graybox/M_Light.M_Light")},
		{{"Graybox/M_Graybox.json"}, TEXT("/Game/Vantorel/Graybox/M_Graybox.M_Graybox")},
		{{}, TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial")},
	};
	for (const FCase& Case : Cases)
	{
		FScratchContent Scratch;
		for (const std::string& File : Case.Files)
		{
			Scratch.CopyShipped(File);
		}
		AEchoBoard* Board = BuildBoard(MakeLevel({TEXT("#####"), TEXT("#SaA#"), TEXT("#####")}));
		ASSERT_EQ(Board->Beams.Num(), 1);
		UMaterialInterface* Parent = LoadMaterial(Case.Parent);
		ASSERT_NE(Parent, nullptr) << FString(Case.Parent);
		ASSERT_EQ(Board->GetBeamMIDPool().Num(), 4);
		// All four looks must take the same parent, so a fallback applied to just some of them
		// would fail here.
		for (const TObjectPtr<UMaterialInstanceDynamic>& Material : Board->GetBeamMIDPool())
		{
			EXPECT_EQ(Material->GetParentMaterial(), Parent) << FString(Case.Parent);
			EXPECT_FLOAT_EQ(Scalar(Material.Get(), TEXT("Intensity")), Scalar(Material.Get(), TEXT("Emissive")));
		}
		EXPECT_FLOAT_EQ(Scalar(Board->ActivePulseMIDs.FindRef(TEXT('a')).Get(), TEXT("Opacity")), 0.4f) << "still set on the stand-in";
		EXPECT_EQ(Board->Beams[0].IdleSegments.Num(), 9);
	}
}
} // namespace

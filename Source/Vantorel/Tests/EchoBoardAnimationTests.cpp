// Board animation: targets from a run, door and plate slides over ticks, beam looks and pulses,
// the breathing of active beams and the exit shaft's width.

#include "EchoBoardTestFixture.h"
#include "Materials/MaterialInstanceDynamic.h"

#include <cmath>

namespace
{
// The helpers split the work of each test: MakeRun builds the input for ApplyState, and the other
// three read what Tick or UpdateBeams left behind on the board's components and materials.
class FEchoBoardAnimation : public FEchoBoardTest
{
protected:
	// An unset echo is added as an entry of its own instead of being dropped, so a dead echo keeps
	// its place in the list. Doors are named by their map character and are independent of where
	// the figures stand.
	static FEchoRun MakeRun(FIntPoint Player, std::initializer_list<TOptional<FIntPoint>> Echoes = {}, std::initializer_list<TCHAR> Open = {})
	{
		FEchoRun Run;
		Run.PlayerPos = Player;
		for (const TOptional<FIntPoint>& Echo : Echoes)
		{
			Run.Echoes.Add(Echo);
		}
		for (const TCHAR Door : Open)
		{
			Run.OpenDoors.Add(Door);
		}
		return Run;
	}

	// Cell must hold a tile root, as plates and doors do: FindRef yields null for a plain floor
	// cell and the dereference would crash. The height is relative, so the board's own placement
	// does not enter into it.
	static double RootZ(const AEchoBoard& Board, FIntPoint Cell) { return Board.TileRoots.FindRef(Cell)->GetRelativeLocation().Z; }

	// An empty list gives false for either value of bVisible, so a beam that lost its segments
	// cannot pass a visibility check by having nothing to disagree.
	static bool AllVisible(const TArray<TObjectPtr<USplineMeshComponent>>& Segments, bool bVisible)
	{
		for (const TObjectPtr<USplineMeshComponent>& Segment : Segments)
		{
			if (Segment->GetVisibleFlag() != bVisible)
			{
				return false;
			}
		}
		return !Segments.IsEmpty();
	}

	// Index runs from 0 to 5 within the beam's own six pulse components, which sit together in the
	// board's shared Pulses array from FirstPulse on.
	static UMaterialInterface* PulseMaterial(const AEchoBoard& Board, const FEchoBeam& Beam, int32 Index)
	{
		return Board.Pulses[Beam.FirstPulse + Index]->GetMaterial(0);
	}
};

// ApplyState has to leave the board untouched in two situations: before any build, and after a
// build that failed because the map has no S. In the second case the player is put on plate cell
// (2, 1), so an ApplyState that went ahead would press a.
TEST_F(FEchoBoardAnimation, ApplyStateBeforeABuildChangesNothing)
{
	AEchoBoard* Board = SpawnBoard();
	Board->ApplyState(MakeRun(FIntPoint(3, 2)));
	EXPECT_FALSE(Board->bHasPlayer);
	EXPECT_EQ(Board->PlayerCell, FIntPoint(0, 0));
	EXPECT_TRUE(Board->DoorTargets.IsEmpty());

	Board->Level = MakeLevel({TEXT("####"), TEXT("#.a#"), TEXT("####")});
	Board->Build();
	Board->ApplyState(MakeRun(FIntPoint(2, 1)));
	EXPECT_FALSE(Board->bHasPlayer) << "a level that does not compile counts as no build";
	EXPECT_TRUE(Board->PressedPlates.IsEmpty());
}

// A plate letter counts as pressed as a whole, yet each of its cells sinks by itself. In this row
// a lies at x = 2 and 4 with door A between them at 3, which gives one beam from each plate cell.
TEST_F(FEchoBoardAnimation, AnEchoOnOneCellOfATwoCellPlatePressesTheWholeLetter)
{
	AEchoBoard* Board = BuildBoard(MakeLevel({TEXT("#######"), TEXT("#SaAa.#"), TEXT("#######")}));
	ASSERT_EQ(Board->Beams.Num(), 2);
	// The echo stands on (4, 1); a dead echo on (2, 1) does not count.
	Board->ApplyState(MakeRun(FIntPoint(1, 1), {FIntPoint(4, 1), TOptional<FIntPoint>()}, {TEXT('A')}));
	EXPECT_TRUE(Board->bHasPlayer);
	EXPECT_EQ(Board->PlayerCell, FIntPoint(1, 1));
	EXPECT_TRUE(Board->PressedPlates.Contains(TEXT('a')));
	EXPECT_EQ(Board->DoorTargets.FindRef(FIntPoint(4, 1)), -2.0f);
	EXPECT_EQ(Board->DoorTargets.FindRef(FIntPoint(2, 1)), 0.0f);
	// An open door aims for 4 - 120 = -116, so 4 units of a 120 unit door stay above the floor.
	EXPECT_EQ(Board->DoorTargets.FindRef(FIntPoint(3, 1)), 4.0f - 120.0f);

	// One frame is enough for the plate's 2 unit travel, so the exact targets can be checked
	// straight away.
	Board->Tick(1.0f / 60.0f);
	EXPECT_DOUBLE_EQ(RootZ(*Board, FIntPoint(4, 1)), -2.0);
	EXPECT_DOUBLE_EQ(RootZ(*Board, FIntPoint(2, 1)), 0.0);
	for (const FEchoBeam& Beam : Board->Beams)
	{
		EXPECT_EQ(Beam.ShownState, 1);
		EXPECT_TRUE(AllVisible(Beam.ActiveSegments, true));
		EXPECT_TRUE(AllVisible(Beam.IdleSegments, false));
		for (int32 Index = 0; Index < 6; ++Index)
		{
			EXPECT_EQ(PulseMaterial(*Board, Beam, Index), Board->ActivePulseMIDs.FindRef(TEXT('a')).Get());
		}
	}
}

// A door covers its full height of 120 in 0.12 s, about 1000 units a second, in both directions
// and without overshooting.
TEST_F(FEchoBoardAnimation, DoorsSlideAtTheirHeightPerZeroPointTwelveSeconds)
{
	AEchoBoard* Board = BuildBoard(MakeLevel({TEXT("######"), TEXT("#SaA.#"), TEXT("######")}));
	const FIntPoint Door(3, 1);
	const FVector Before = Board->TileRoots.FindRef(Door)->GetRelativeLocation();
	// The open door is passed in explicitly, because the target follows the run's OpenDoors;
	// standing on the plate would not lower the door by itself.
	Board->ApplyState(MakeRun(FIntPoint(2, 1), {}, {TEXT('A')}));

	const float Frame = 1.0f / 60.0f;
	// This is about 16.667 units a frame: six frames reach -100, the seventh would reach -116.67
	// and is held at -116, and the eighth shows that it stays there.
	const double Step = 120.0 * 8.333334 * Frame;
	for (int32 Tick = 1; Tick <= 8; ++Tick)
	{
		Board->Tick(Frame);
		EXPECT_NEAR(RootZ(*Board, Door), -FMath::Min(Tick * Step, 116.0), 1e-3) << Tick;
	}
	EXPECT_DOUBLE_EQ(RootZ(*Board, Door), -116.0);
	const FVector Open = Board->TileRoots.FindRef(Door)->GetRelativeLocation();
	EXPECT_EQ(Open.X, Before.X);
	EXPECT_EQ(Open.Y, Before.Y);

	// Released: it rises again, and a tiny remaining gap snaps shut.
	Board->ApplyState(MakeRun(FIntPoint(1, 1)));
	Board->Tick(0.1f);
	EXPECT_NEAR(RootZ(*Board, Door), -116.0 + 100.0, 1e-3);
	// The first 0.1 s raised the door by 100 to -16. This step could cover another 100, so it must
	// stop exactly at 0.
	Board->Tick(0.1f);
	EXPECT_DOUBLE_EQ(RootZ(*Board, Door), 0.0);
	USceneComponent* Root = Board->TileRoots.FindRef(Door);
	// A tick of zero seconds allows no travel, so just the snap for tiny gaps can close the
	// remaining 0.00005.
	Root->SetRelativeLocation(FVector(Before.X, Before.Y, 5e-5));
	Board->Tick(0.0f);
	EXPECT_DOUBLE_EQ(RootZ(*Board, Door), 0.0);
}

// The digit 1 is the inverse door of plate a. Its beam is active while the plate is up, the
// reverse of a letter door, while the door's height still follows OpenDoors.
TEST_F(FEchoBoardAnimation, InverseDoorBeamIsActiveWhileItsPlateIsUp)
{
	AEchoBoard* Board = BuildBoard(MakeLevel({TEXT("#######"), TEXT("#Sa.1.#"), TEXT("#######")}));
	ASSERT_EQ(Board->Beams.Num(), 1);
	const FEchoBeam& Beam = Board->Beams[0];
	ASSERT_TRUE(Beam.bInverse);

	// Before any run: nothing pressed, so the inverse beam already shows active.
	Board->Tick(0.01f);
	EXPECT_EQ(Beam.ShownState, 1);

	Board->ApplyState(MakeRun(FIntPoint(1, 1), {}, {TEXT('1')}));
	// In 0.2 s a door can travel 200 units, more than the 116 it needs, so one tick finishes the
	// slide in either direction.
	Board->Tick(0.2f);
	EXPECT_EQ(Beam.ShownState, 1);
	EXPECT_DOUBLE_EQ(RootZ(*Board, FIntPoint(4, 1)), -116.0);

	Board->ApplyState(MakeRun(FIntPoint(2, 1)));
	Board->Tick(0.2f);
	EXPECT_EQ(Beam.ShownState, 0);
	EXPECT_TRUE(AllVisible(Beam.IdleSegments, true));
	EXPECT_TRUE(AllVisible(Beam.ActiveSegments, false));
	EXPECT_EQ(PulseMaterial(*Board, Beam, 5), Board->IdlePulseMIDs.FindRef(TEXT('a')).Get());
	EXPECT_DOUBLE_EQ(RootZ(*Board, FIntPoint(4, 1)), 0.0);
}

// Beam and door read different inputs. The player stands in the doorway at (3, 1) with A open but
// no plate pressed, so the door stays down while the beam looks idle.
TEST_F(FEchoBoardAnimation, AFigureInTheDoorwayKeepsItDownWhileTheBeamShowsIdle)
{
	AEchoBoard* Board = BuildBoard(MakeLevel({TEXT("######"), TEXT("#SaA.#"), TEXT("######")}));
	Board->ApplyState(MakeRun(FIntPoint(3, 1), {}, {TEXT('A')}));
	Board->Tick(0.2f);
	EXPECT_EQ(Board->Beams[0].ShownState, 0);
	EXPECT_DOUBLE_EQ(RootZ(*Board, FIntPoint(3, 1)), -116.0);
}

TEST_F(FEchoBoardAnimation, BeamsChangeTheirLookOnlyWhenTheirStateChanges)
{
	AEchoBoard* Board = BuildBoard(MakeLevel({TEXT("######"), TEXT("#SaA.#"), TEXT("######")}));
	FEchoBeam& Beam = Board->Beams[0];
	EXPECT_TRUE(AllVisible(Beam.IdleSegments, true)) << "a new beam shows both looks";
	EXPECT_TRUE(AllVisible(Beam.ActiveSegments, true));

	// The first update moves ShownState from its unset value to 0, which hides one of the two
	// looks. Calling UpdateBeams directly keeps the rest of Tick out of the test.
	Board->UpdateBeams();
	EXPECT_EQ(Beam.ShownState, 0);
	EXPECT_TRUE(AllVisible(Beam.ActiveSegments, false));
	EXPECT_EQ(PulseMaterial(*Board, Beam, 0), Board->IdlePulseMIDs.FindRef(TEXT('a')).Get());

	// Showing this segment by hand leaves a mark that a rewrite of the idle look would erase. It
	// survives because the state is still 0.
	Beam.ActiveSegments[0]->SetVisibility(true);
	Board->UpdateBeams();
	EXPECT_TRUE(Beam.ActiveSegments[0]->GetVisibleFlag()) << "no change of state, nothing touched";
}

TEST_F(FEchoBoardAnimation, ActiveBeamsBreathe)
{
	AEchoBoard* Board = BuildBoard(MakeLevel({TEXT("######"), TEXT("#SaA.#"), TEXT("######")}));
	UMaterialInstanceDynamic* Active = Board->ActiveBeamMIDs.FindRef(TEXT('a'));
	float Time = 0.0f;
	// Uneven frames show that the glow depends on the summed time and not on the frame count:
	// after 0.1 s it is 2 + 0.6 * sin(0.6), about 2.34. No run is applied, so the shared active
	// material breathes even while its beam is idle.
	for (const float Frame : {0.1f, 0.05f, 0.3f})
	{
		Board->Tick(Frame);
		Time += Frame;
		float Intensity = 0.0f;
		float Emissive = 0.0f;
		ASSERT_TRUE(Active->GetStoredScalarParameterValue(TEXT("Intensity"), Intensity));
		ASSERT_TRUE(Active->GetStoredScalarParameterValue(TEXT("Emissive"), Emissive));
		EXPECT_NEAR(Intensity, 2.0f + 0.6f * std::sin(6.0f * Time), 1e-5);
		EXPECT_EQ(Emissive, Intensity);
	}
	EXPECT_FLOAT_EQ(Board->BoardTime, Time);
	Board->Build();
	EXPECT_FLOAT_EQ(Board->BoardTime, Time) << "a rebuild does not reset the clock";
}

TEST_F(FEchoBoardAnimation, PulsesRunFromThePlateAsSpindlesOfTwoHalves)
{
	AEchoBoard* Board = BuildBoard(MakeLevel({TEXT("######"), TEXT("#SaA.#"), TEXT("######")}));
	Board->ApplyState(MakeRun(FIntPoint(1, 1)));
	const float Frame = 0.25f;
	Board->Tick(Frame);
	const FEchoBeam& Beam = Board->Beams[0];
	// R turns board units into the arc's 0 to 1 parameter. With a length near 244, a quarter
	// second at the idle speed of 70 moves the phase by 17.5 / 244, about 0.072.
	const float R = 1.0f / Beam.Length;
	const float Phase = Frame * 70.0f * R;
	EXPECT_NEAR(Beam.Phase, Phase, 1e-6);
	const FEchoBeamArc Arc = FEchoBeamArc::Make(Beam.PlatePoint, Beam.DoorPoint, Beam.ArcHeight);
	// The three pulses keep a third of the arc between them, here about 0.072, 0.405 and 0.738. A
	// half window is 22 / 244, about 0.09, so pulse 0 also exercises the clamp at the plate.
	for (int32 K = 0; K < 3; ++K)
	{
		const float M = std::fmod(K / 3.0f + Phase, 1.0f);
		const float Width = FMath::Max(std::sqrt(std::sin(UE_PI * M)) * 0.0168f * 5.0f, 0.001f);
		const float Lo = FMath::Max(M - 22.0f * R, 0.0f);
		const float Hi = FMath::Min(M + 22.0f * R, 1.0f);
		USplineMeshComponent* Rising = Cast<USplineMeshComponent>(Board->Pulses[2 * K].Get());
		USplineMeshComponent* Falling = Cast<USplineMeshComponent>(Board->Pulses[2 * K + 1].Get());
		const std::string What = "pulse " + std::to_string(K);
		EXPECT_NEAR(Rising->GetStartScale().X, 0.001, 1e-7) << What;
		EXPECT_NEAR(Rising->GetEndScale().X, Width, 1e-6) << What;
		EXPECT_NEAR(Falling->GetStartScale().Y, Width, 1e-6) << What;
		EXPECT_NEAR(Falling->GetEndScale().Y, 0.001, 1e-7) << What;
		EXPECT_NEAR((Rising->GetStartPosition() - Arc.Eval(Lo)).Size(), 0.0, 1e-3) << What;
		EXPECT_NEAR((Rising->GetEndPosition() - Arc.Eval(M)).Size(), 0.0, 1e-3) << What;
		EXPECT_NEAR((Falling->GetStartPosition() - Arc.Eval(M)).Size(), 0.0, 1e-3) << What;
		EXPECT_NEAR((Falling->GetEndPosition() - Arc.Eval(Hi)).Size(), 0.0, 1e-3) << What;
		// The tangent is scaled to the piece of parameter the half covers, with a small minimum so
		// that it does not vanish when a pulse sits right at the plate.
		EXPECT_NEAR((Rising->GetEndTangent() - Arc.Derivative(M) * FMath::Max(M - Lo, 0.0001f)).Size(), 0.0, 1e-2) << What;
		EXPECT_FALSE(Rising->IsMeshDirty()) << What;
	}
	// Active: four times as fast and wider.
	Board->ApplyState(MakeRun(FIntPoint(2, 1)));
	const float Before = Beam.Phase;
	Board->Tick(0.01f);
	EXPECT_NEAR(Beam.Phase, std::fmod(Before + 0.01f * 280.0f * R, 1.0f), 1e-6);
	// Pulses[3] is the falling half of pulse 1, and its start is that pulse's widest point.
	const float M = std::fmod(1.0f / 3.0f + Beam.Phase, 1.0f);
	EXPECT_NEAR(Cast<USplineMeshComponent>(Board->Pulses[3].Get())->GetStartScale().X, std::sqrt(std::sin(UE_PI * M)) * 0.024f * 5.0f, 1e-6);
}

TEST_F(FEchoBoardAnimation, AShortBeamIsPacedAsIfItWereOneUnitLong)
{
	AEchoBoard* Board = BuildBoard(MakeLevel({TEXT("######"), TEXT("#SaA.#"), TEXT("######")}));
	FEchoBeam& Beam = Board->Beams[0];
	// With one over the real length the phase would advance by 0.28 in this millisecond; treating
	// the length as at least 1 gives 0.07.
	Beam.Length = 0.25f;
	Board->AnimatePulses(0.001f);
	EXPECT_NEAR(Beam.Phase, 0.001f * 70.0f, 1e-6);
	USplineMeshComponent* Falling = Cast<USplineMeshComponent>(Board->Pulses[1].Get());
	const FEchoBeamArc Arc = FEchoBeamArc::Make(Beam.PlatePoint, Beam.DoorPoint, Beam.ArcHeight);
	EXPECT_NEAR((Falling->GetEndPosition() - Arc.Eval(1.0)).Size(), 0.0, 1e-3) << "a window of 22 reaches the end";
}

TEST_F(FEchoBoardAnimation, ExitShaftWidthFollowsThePlayersDistance)
{
	UEchoLevelAsset* Asset = MakeLevel({TEXT("#############"), TEXT("#S.........E#"), TEXT("#...........#"), TEXT("#############")});
	struct FCase
	{
		FIntPoint Player;
		float Width;
	};
	// The exit is (11, 1).
	const FCase Cases[] = {
		{FIntPoint(11, 1), 0.85f},
		{FIntPoint(10, 1), 0.85f},
		{FIntPoint(11, 2), 0.85f},
		{FIntPoint(9, 1), 0.814f},
		{FIntPoint(7, 1), 0.594f},
		{FIntPoint(6, 1), 0.456f},
		{FIntPoint(3, 1), 0.2f},
		{FIntPoint(1, 2), 0.2f},
	};
	// Each case gets a new board, whose first tick sets the width directly instead of easing. The
	// widths fit a smoothstep from one tile to eight: at distance 4, t is 3/7 and 0.85 - 0.65 *
	// 0.394 gives 0.594.
	for (const FCase& Case : Cases)
	{
		AEchoBoard* Board = BuildBoard(Asset);
		Board->ApplyState(MakeRun(Case.Player));
		Board->Tick(0.016f);
		EXPECT_NEAR(Board->ExitShaftWidth, Case.Width, 1e-3) << Case.Player.X << "," << Case.Player.Y;
		const FVector Scale = Board->ExitShaft->GetRelativeScale3D();
		EXPECT_NEAR(Scale.X, Board->ExitShaftWidth, 1e-6);
		EXPECT_NEAR(Scale.Y, Board->ExitShaftWidth, 1e-6);
		EXPECT_EQ(Scale.Z, 3.0);
	}

	// Without a player the shaft stands at its far width; later it eases towards its target.
	AEchoBoard* Board = BuildBoard(Asset);
	Board->Tick(0.016f);
	EXPECT_NEAR(Board->ExitShaftWidth, 0.2f, 1e-6);
	Board->ApplyState(MakeRun(FIntPoint(11, 1)));
	Board->Tick(0.1f);
	// A tick closes four times its length of the remaining gap: 0.1 s covers 40 percent of 0.65,
	// giving 0.46. At 0.25 s the share reaches 1.
	EXPECT_NEAR(Board->ExitShaftWidth, 0.2f + 0.65f * 0.4f, 1e-5);
	Board->Tick(0.25f);
	EXPECT_NEAR(Board->ExitShaftWidth, 0.85f, 1e-6) << "a quarter second or more goes straight there";

	// A far distance of one tile: near width only on the exit or beside it in a row or column.
	Board->ExitShaftFarTiles = 1.0f;
	Board->ApplyState(MakeRun(FIntPoint(10, 2)));
	Board->Tick(0.25f);
	EXPECT_NEAR(Board->ExitShaftWidth, 0.2f, 1e-6);
	Board->ApplyState(MakeRun(FIntPoint(11, 2)));
	Board->Tick(0.25f);
	EXPECT_NEAR(Board->ExitShaftWidth, 0.85f, 1e-6);
}
} // namespace

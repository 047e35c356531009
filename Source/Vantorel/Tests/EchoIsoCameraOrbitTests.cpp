// Isometric camera: orbit drags, the return to the default angle, compass turns, zoom steps and
// the easing of the camera's location, all over fixed ticks.

#include "EchoBoard.h"
#include "EchoIsoCamera.h"
#include "EchoLevelAsset.h"
#include "Engine/World.h"
#include "Math/RotationMatrix.h"
#include "GameWorldTest.h"
#include "ShippedContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace
{
// Where a 7 x 5 board at the origin puts the unorbited camera at zoom 1 (16:9).
const FVector DefaultSpot(300.0, 1207.2, 1062.2);
const FVector BoardCentre(300.0, 200.0, 55.0);

// Ticks that are exact in binary: the turn moves half the remaining way per 1/16 s.
constexpr float Sixteenth = 1.f / 16.f;

// Degrees of a unit direction in the ground plane.
FVector GroundDirection(double YawDegrees)
{
	const double Radians = FMath::DegreesToRadians(YawDegrees);
	return FVector(std::cos(Radians), std::sin(Radians), 0.0);
}

class FIsoCameraOrbitTest : public FGameWorldTest
{
protected:
	void SetUp() override
	{
		FGameWorldTest::SetUp();
		Board = SpawnPlainBoard(7, 5);
	}

	// A camera framing the board; Sensitivity 1 makes pixels degrees.
	AEchoIsoCamera* SpawnFramedCamera(float Sensitivity = 0.35f)
	{
		AEchoIsoCamera* Camera = World->SpawnActor<AEchoIsoCamera>();
		if (!Camera || !Board)
		{
			ADD_FAILURE() << "camera or board missing";
			return nullptr;
		}
		Camera->OrbitSensitivity = Sensitivity;
		Camera->FrameBoard(Board);
		EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), DefaultSpot, 0.1));
		return Camera;
	}

	// Orbits by Delta as one whole drag.
	static void Drag(AEchoIsoCamera* Camera, const FVector2D& Delta)
	{
		Camera->BeginDrag();
		Camera->OrbitBy(Delta);
		Camera->EndDrag();
	}

	// The camera looks along the base angles plus its offsets and stands where its view wants it.
	static void ExpectPlacedAtOnce(const AEchoIsoCamera* Camera)
	{
		const FRotator View(Camera->Pitch + Camera->GetPitchOffset(), Camera->Yaw + Camera->GetYawOffset(), 0.0);
		EXPECT_TRUE(FQuat(Camera->GetActorRotation()).Equals(FQuat(View), 1e-6)) << Camera->GetActorRotation();
		EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), Camera->GetDesiredLocation(), 1e-9));
	}

	AEchoBoard* Board = nullptr;
};
} // namespace

// --- Orbit ----------------------------------------------------------------------------------------

TEST_F(FIsoCameraOrbitTest, OrbitWrapsTheYawAndClampsThePitch)
{
	struct FCase
	{
		const char* Name;
		float Sensitivity;
		float MinPitch;
		float MaxPitch;
		std::vector<FVector2D> Deltas;
		float Yaw;
		float Pitch;
	};
	const FCase Cases[] = {
		{"right 100 px", 0.35f, -88.f, -12.f, {{100.0, 0.0}}, 35.f, 0.f},
		{"up past the top", 0.35f, -88.f, -12.f, {{0.0, -200.0}}, 0.f, 33.f},
		{"down past the bottom", 0.35f, -88.f, -12.f, {{0.0, 200.0}}, 0.f, -43.f},
		{"210 wraps to -150", 0.35f, -88.f, -12.f, {{600.0, 0.0}}, -150.f, 0.f},
		{"-210 wraps to 150", 0.35f, -88.f, -12.f, {{-600.0, 0.0}}, 150.f, 0.f},
		{"+180 stays 180", 1.f, -88.f, -12.f, {{180.0, 0.0}}, 180.f, 0.f},
		{"-180 becomes 180", 1.f, -88.f, -12.f, {{-180.0, 0.0}}, 180.f, 0.f},
		{"across the back", 1.f, -88.f, -12.f, {{170.0, 0.0}, {20.0, 0.0}}, -170.f, 0.f},
		{"no movement stays orbited", 0.35f, -88.f, -12.f, {{0.0, 0.0}}, 0.001f, 0.f},
		{"there and back stays orbited", 1.f, -88.f, -12.f, {{30.0, -10.0}, {-30.0, 10.0}}, 0.001f, 0.f},
		{"the clamp keeps no overshoot", 1.f, -88.f, -12.f, {{0.0, -100.0}, {0.0, 10.0}}, 0.f, 23.f},
		{"crossed limits: the lower wins", 1.f, -10.f, -20.f, {{0.0, 0.0}}, 0.f, 35.f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		AEchoIsoCamera* Camera = SpawnFramedCamera(Case.Sensitivity);
		ASSERT_NE(Camera, nullptr);
		Camera->MinPitch = Case.MinPitch;
		Camera->MaxPitch = Case.MaxPitch;
		for (const FVector2D& Delta : Case.Deltas)
		{
			Camera->OrbitBy(Delta);
		}
		EXPECT_NEAR(Camera->GetYawOffset(), Case.Yaw, 1e-4);
		EXPECT_NEAR(Camera->GetPitchOffset(), Case.Pitch, 1e-4);
		EXPECT_TRUE(Camera->IsDragging()) << "the first orbit starts a drag";
		EXPECT_TRUE(Camera->IsOrbited());
		ExpectPlacedAtOnce(Camera);
		// Orbiting turns around the board at the distance fitted for the default angle.
		EXPECT_NEAR(FVector::Dist(Camera->GetActorLocation(), BoardCentre), FVector::Dist(DefaultSpot, BoardCentre), 0.1);
	}
}

TEST_F(FIsoCameraOrbitTest, StartingADragCancelsATurn)
{
	AEchoIsoCamera* Camera = SpawnFramedCamera(1.f);
	ASSERT_NE(Camera, nullptr);

	Camera->TurnToFace(FVector(1.0, 0.0, 0.0));
	ASSERT_TRUE(Camera->IsTurning());
	Camera->BeginDrag();
	EXPECT_FALSE(Camera->IsTurning());
	EXPECT_TRUE(Camera->IsDragging());
	Camera->EndDrag();

	// An orbit that starts a drag cancels too, and the offsets follow the pointer only.
	Camera->TurnToFace(FVector(1.0, 0.0, 0.0));
	Camera->Tick(Sixteenth);
	ASSERT_NEAR(Camera->GetYawOffset(), 45.f, 1e-4);
	Camera->OrbitBy(FVector2D(10.0, 0.0));
	EXPECT_FALSE(Camera->IsTurning());
	Camera->Tick(Sixteenth);
	EXPECT_NEAR(Camera->GetYawOffset(), 55.f, 1e-4);
	ExpectPlacedAtOnce(Camera);
}

// --- Return to the default view -------------------------------------------------------------------

TEST_F(FIsoCameraOrbitTest, AfterTheHoldTheOrbitDriftsBackAndSnapsToZero)
{
	struct FStep
	{
		float Yaw;
		float Pitch;
	};
	// Half-second ticks: held for 3 s, then 60 % of the rest per tick at speed 1.2; each offset
	// snaps to 0 below 0.05 degrees.
	const FStep Steps[] = {
		{30.f, 10.f},
		{30.f, 10.f},
		{30.f, 10.f},
		{30.f, 10.f},
		{30.f, 10.f},
		{12.f, 4.f},
		{4.8f, 1.6f},
		{1.92f, 0.64f},
		{0.768f, 0.256f},
		{0.3072f, 0.1024f},
		{0.12288f, 0.f},
		{0.f, 0.f},
	};
	AEchoIsoCamera* Camera = SpawnFramedCamera(1.f);
	ASSERT_NE(Camera, nullptr);
	Camera->BeginDrag();
	Camera->OrbitBy(FVector2D(30.0, -10.0));

	// Held in the drag, however long, the view stays where the pointer left it.
	for (int32 Index = 0; Index < 20; ++Index)
	{
		Camera->Tick(0.5f);
	}
	EXPECT_FLOAT_EQ(Camera->GetYawOffset(), 30.f);
	EXPECT_FLOAT_EQ(Camera->GetIdleTime(), 0.f);

	Camera->EndDrag();
	for (int32 Index = 0; Index < static_cast<int32>(std::size(Steps)); ++Index)
	{
		SCOPED_TRACE(testing::Message() << "tick " << Index + 1);
		Camera->Tick(0.5f);
		EXPECT_NEAR(Camera->GetYawOffset(), Steps[Index].Yaw, 1e-4);
		EXPECT_NEAR(Camera->GetPitchOffset(), Steps[Index].Pitch, 1e-4);
		if (Camera->IsOrbited())
		{
			ExpectPlacedAtOnce(Camera);
		}
	}
	EXPECT_FALSE(Camera->IsOrbited()) << "exactly zero";
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), DefaultSpot, 0.1));

	// Back in the default view the hold timer stays at zero.
	Camera->Tick(0.5f);
	EXPECT_FLOAT_EQ(Camera->GetIdleTime(), 0.f);
}

TEST_F(FIsoCameraOrbitTest, ANonPositiveReturnSpeedReturnsInOneTick)
{
	const float Speeds[] = {0.f, -1.f};
	for (const float Speed : Speeds)
	{
		SCOPED_TRACE(Speed);
		AEchoIsoCamera* Camera = SpawnFramedCamera(1.f);
		ASSERT_NE(Camera, nullptr);
		Camera->OrbitReturnSpeed = Speed;
		Drag(Camera, FVector2D(-120.0, 20.0));
		for (int32 Index = 0; Index < 5; ++Index)
		{
			Camera->Tick(0.5f);
		}
		EXPECT_NEAR(Camera->GetYawOffset(), -120.f, 1e-4);
		EXPECT_NEAR(Camera->GetPitchOffset(), -20.f, 1e-4);
		Camera->Tick(0.5f);
		EXPECT_FALSE(Camera->IsOrbited());
	}
}

// --- Turns ----------------------------------------------------------------------------------------

TEST_F(FIsoCameraOrbitTest, TurnToFaceAimsTheYawAndKeepsThePitch)
{
	struct FCase
	{
		const char* Name;
		FVector Direction;
		float PitchOffset;
		bool bAccepted;
		float TargetYaw;
	};
	const FCase Cases[] = {
		{"+X", FVector(1.0, 0.0, 0.0), 0.f, true, 90.f},
		{"-X", FVector(-1.0, 0.0, 0.0), 0.f, true, -90.f},
		{"+Y is the half turn", FVector(0.0, 1.0, 0.0), 0.f, true, 180.f},
		{"the default direction stays orbited", FVector(0.0, -1.0, 0.0), 0.f, true, 0.001f},
		{"the default direction with a pitch", FVector(0.0, -1.0, 0.0), 10.f, true, 0.f},
		{"the pitch of the direction is unused", FVector(1.0, -1.0, -5.0), 0.f, true, 45.f},
		{"straight up", FVector(0.0, 0.0, 1.0), 0.f, true, 90.f},
		{"just long enough", FVector(0.0, 0.0, 2e-4), 0.f, true, 90.f},
		{"zero", FVector(0.0, 0.0, 0.0), 0.f, false, 0.f},
		{"too short", FVector(1e-4, -1e-4, 1e-4), 0.f, false, 0.f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		AEchoIsoCamera* Camera = SpawnFramedCamera(1.f);
		ASSERT_NE(Camera, nullptr);
		if (Case.PitchOffset != 0.f)
		{
			Drag(Camera, FVector2D(0.0, -Case.PitchOffset));
			ASSERT_NEAR(Camera->GetPitchOffset(), Case.PitchOffset, 1e-4);
			ASSERT_EQ(Camera->GetYawOffset(), 0.f);
		}
		// A drag in progress is left alone.
		Camera->BeginDrag();
		const FVector Location = Camera->GetActorLocation();
		const FRotator Rotation = Camera->GetActorRotation();

		Camera->TurnToFace(Case.Direction);
		EXPECT_EQ(Camera->IsTurning(), Case.bAccepted);
		EXPECT_NEAR(Camera->GetTargetYawOffset(), Case.TargetYaw, 1e-4);
		EXPECT_NEAR(Camera->GetTargetPitchOffset(), Case.PitchOffset, 1e-4);
		EXPECT_TRUE(Camera->IsDragging());
		// Nothing moves until the tick.
		EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), Location, 0.0));
		EXPECT_TRUE(Camera->GetActorRotation().Equals(Rotation, 0.0));
	}
}

TEST_F(FIsoCameraOrbitTest, ATurnHalvesTheRestEverySixteenthThenHoldsAndDriftsBack)
{
	AEchoIsoCamera* Camera = SpawnFramedCamera();
	ASSERT_NE(Camera, nullptr);
	Camera->TurnToFace(FVector(1.0, 0.0, 0.0));

	// 90 / 2^n left after n ticks; the turn ends on the 11th, the first below 0.05 degrees.
	for (int32 Tick = 1; Tick <= 10; ++Tick)
	{
		SCOPED_TRACE(testing::Message() << "tick " << Tick);
		Camera->Tick(Sixteenth);
		EXPECT_NEAR(Camera->GetYawOffset(), 90.0 - 90.0 / std::pow(2.0, Tick), 1e-4);
		EXPECT_TRUE(Camera->IsTurning());
		ExpectPlacedAtOnce(Camera);
	}
	Camera->Tick(Sixteenth);
	EXPECT_FALSE(Camera->IsTurning());
	EXPECT_EQ(Camera->GetYawOffset(), 90.f);
	EXPECT_EQ(Camera->GetPitchOffset(), 0.f);
	EXPECT_FLOAT_EQ(Camera->GetIdleTime(), 0.f);
	ExpectPlacedAtOnce(Camera);

	// Like an orbit it holds for the hold time, then drifts back.
	for (int32 Tick = 0; Tick < 5; ++Tick)
	{
		Camera->Tick(0.5f);
	}
	EXPECT_EQ(Camera->GetYawOffset(), 90.f);
	Camera->Tick(0.5f);
	EXPECT_NEAR(Camera->GetYawOffset(), 36.f, 1e-4);
}

TEST_F(FIsoCameraOrbitTest, ATurnGoesTheShortWayRound)
{
	struct FCase
	{
		const char* Name;
		float From;
		double FaceYaw;
		float Target;
	};
	// Base yaw -90: facing world yaw y aims the offset at y + 90.
	const FCase Cases[] = {
		{"through 180", 170.f, 100.0, -170.f},
		{"back through 180", -170.f, 80.0, 170.f},
		{"through 0", 10.f, -100.0, -10.f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		AEchoIsoCamera* Camera = SpawnFramedCamera(1.f);
		ASSERT_NE(Camera, nullptr);
		Drag(Camera, FVector2D(Case.From, 0.0));
		Camera->TurnToFace(GroundDirection(Case.FaceYaw));
		ASSERT_NEAR(Camera->GetTargetYawOffset(), Case.Target, 1e-4);

		// Never farther from the target than at the start (20 degrees), and always in (-180, 180].
		int32 Ticks = 0;
		while (Camera->IsTurning() && Ticks < 100)
		{
			Camera->Tick(Sixteenth);
			++Ticks;
			const float Yaw = Camera->GetYawOffset();
			EXPECT_GT(Yaw, -180.f);
			EXPECT_LE(Yaw, 180.f);
			EXPECT_LE(FMath::Abs(FMath::FindDeltaAngleDegrees(Yaw, Case.Target)), 20.f + 1e-3f) << Yaw;
		}
		EXPECT_FALSE(Camera->IsTurning());
		EXPECT_EQ(Camera->GetYawOffset(), Camera->GetTargetYawOffset());
		EXPECT_EQ(Ticks, 9) << "20 / 2^9 is the first rest below 0.05";
	}
}

TEST_F(FIsoCameraOrbitTest, ResetViewEndsInTheDefaultViewAndEasesHome)
{
	AEchoIsoCamera* Camera = SpawnFramedCamera(1.f);
	ASSERT_NE(Camera, nullptr);
	Drag(Camera, FVector2D(40.0, -20.0));
	Camera->ResetView();
	EXPECT_TRUE(Camera->IsTurning());
	EXPECT_EQ(Camera->GetTargetYawOffset(), 0.f);
	EXPECT_EQ(Camera->GetTargetPitchOffset(), 0.f);

	// The pitch comes down with the yaw: half the rest per sixteenth.
	Camera->Tick(Sixteenth);
	EXPECT_NEAR(Camera->GetYawOffset(), 20.f, 1e-4);
	EXPECT_NEAR(Camera->GetPitchOffset(), 10.f, 1e-4);
	int32 Ticks = 1;
	while (Camera->IsTurning() && Ticks < 100)
	{
		Camera->Tick(Sixteenth);
		++Ticks;
	}
	EXPECT_EQ(Ticks, 10);
	EXPECT_FALSE(Camera->IsOrbited()) << "both offsets exactly zero";

	// No longer orbited: the location eases the last bit instead of jumping.
	EXPECT_TRUE(VectorNear(Camera->GetDesiredLocation(), DefaultSpot, 0.1));
	EXPECT_FALSE(VectorNear(Camera->GetActorLocation(), Camera->GetDesiredLocation(), 1e-3));
	for (int32 Tick = 0; Tick < 20; ++Tick)
	{
		Camera->Tick(Sixteenth);
	}
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), Camera->GetDesiredLocation(), 0.0));
	EXPECT_FLOAT_EQ(Camera->GetIdleTime(), 0.f);

	// Turning to face the default direction ends there too, not on its 0.001 degrees.
	Drag(Camera, FVector2D(40.0, 0.0));
	Camera->TurnToFace(FVector(0.0, -1.0, 0.0));
	ASSERT_EQ(Camera->GetTargetYawOffset(), 0.001f);
	for (int32 Tick = 0; Tick < 20 && Camera->IsTurning(); ++Tick)
	{
		Camera->Tick(Sixteenth);
	}
	EXPECT_FALSE(Camera->IsTurning());
	EXPECT_FALSE(Camera->IsOrbited());
}

TEST_F(FIsoCameraOrbitTest, WithoutABoardTheTickChangesNothing)
{
	AEchoIsoCamera* Camera = World->SpawnActor<AEchoIsoCamera>();
	ASSERT_NE(Camera, nullptr);
	Camera->OrbitSensitivity = 1.f;
	Drag(Camera, FVector2D(30.0, 0.0));
	Camera->TurnToFace(FVector(1.0, 0.0, 0.0));
	Camera->SetActorLocation(FVector(1.0, 2.0, 3.0));
	for (int32 Tick = 0; Tick < 10; ++Tick)
	{
		Camera->Tick(1.f);
	}
	EXPECT_EQ(Camera->GetYawOffset(), 30.f);
	EXPECT_TRUE(Camera->IsTurning());
	EXPECT_FLOAT_EQ(Camera->GetIdleTime(), 0.f);
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), FVector(1.0, 2.0, 3.0), 0.0));
}

// --- Zoom -----------------------------------------------------------------------------------------

TEST_F(FIsoCameraOrbitTest, ZoomStepsClampAndSettleAtOne)
{
	struct FCase
	{
		float Start;
		float Notches;
		float Expected;
		bool bReframes;
		float MinZoom = 0.6f;
		float MaxZoom = 4.f;
	};
	const FCase Cases[] = {
		{1.f, 1.f, 1.15f, true},
		{1.15f, -1.f, 1.f, true},
		{1.f, 10.f, 4.f, true},
		{1.f, -10.f, 0.6f, true},
		{3.9f, 1.f, 4.f, true},
		{0.62f, -1.f, 0.6f, true},
		{1.f, 0.5f, 1.0723805f, true},
		{2.f, -2.f, 1.5122873f, true},
		// Landing within 0.04 of 1 settles at 1.
		{0.9f, 0.7f, 1.f, true},
		{1.3f, -2.f, 1.f, true},
		{1.f, 0.f, 1.f, false},
		{2.f, 1e-9f, 2.f, false},
		// Crossed limits: the lower one wins.
		{2.f, 1.f, 2.f, true, 2.f, 1.f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Start << " by " << Case.Notches);
		AEchoIsoCamera* Camera = SpawnFramedCamera();
		ASSERT_NE(Camera, nullptr);
		Camera->Zoom = Case.Start;
		Camera->MinZoom = Case.MinZoom;
		Camera->MaxZoom = Case.MaxZoom;
		const FVector Location = Camera->GetActorLocation();
		const FVector Desired = Camera->GetDesiredLocation();
		// A reframing would also take in the new margin.
		Camera->Margin = 0.2f;

		Camera->ZoomBy(Case.Notches);
		EXPECT_NEAR(Camera->Zoom, Case.Expected, 1e-5);
		EXPECT_EQ(!Camera->GetDesiredLocation().Equals(Desired, 1e-3), Case.bReframes);
		EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), Location, 0.0)) << "unorbited, the location is left to the easing";
	}
}

TEST_F(FIsoCameraOrbitTest, PinchFactorsClampWithoutSettlingUntilTheSnap)
{
	struct FCase
	{
		float Start;
		float Factor;
		float AfterFactor;
		bool bFactorReframes;
		float AfterSnap;
	};
	const FCase Cases[] = {
		{1.f, 1.02f, 1.02f, true, 1.f},
		{1.f, 0.97f, 0.97f, true, 1.f},
		{1.f, 1.05f, 1.05f, true, 1.05f},
		{3.f, 2.f, 4.f, true, 4.f},
		{1.f, 0.1f, 0.6f, true, 0.6f},
		{1.02f, 0.f, 1.02f, false, 1.f},
		{1.02f, -2.f, 1.02f, false, 1.f},
		{2.f, 1.f, 2.f, false, 2.f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Start << " times " << Case.Factor);
		AEchoIsoCamera* Camera = SpawnFramedCamera();
		ASSERT_NE(Camera, nullptr);
		Camera->Zoom = Case.Start;
		FVector Desired = Camera->GetDesiredLocation();
		Camera->Margin = 0.2f;

		Camera->ZoomByFactor(Case.Factor);
		EXPECT_NEAR(Camera->Zoom, Case.AfterFactor, 1e-5);
		EXPECT_EQ(!Camera->GetDesiredLocation().Equals(Desired, 1e-3), Case.bFactorReframes);

		// The snap reframes only when it settles the zoom.
		Desired = Camera->GetDesiredLocation();
		Camera->Margin = 0.4f;
		Camera->SnapZoomIfNearOne();
		EXPECT_NEAR(Camera->Zoom, Case.AfterSnap, 1e-5);
		EXPECT_EQ(!Camera->GetDesiredLocation().Equals(Desired, 1e-3), Case.AfterSnap != Case.AfterFactor);
	}
}

TEST_F(FIsoCameraOrbitTest, WhileOrbitedAZoomPlacesTheCameraAtOnce)
{
	AEchoIsoCamera* Camera = SpawnFramedCamera();
	ASSERT_NE(Camera, nullptr);
	Drag(Camera, FVector2D(100.0, 0.0));
	const FVector Before = Camera->GetActorLocation();
	Camera->ZoomBy(-2.f);
	EXPECT_FALSE(VectorNear(Camera->GetActorLocation(), Before, 1.0));
	ExpectPlacedAtOnce(Camera);
	Camera->ZoomByFactor(1.3f);
	ExpectPlacedAtOnce(Camera);
}

// --- Easing ---------------------------------------------------------------------------------------

TEST_F(FIsoCameraOrbitTest, TheLocationEasesTowardTheFramingOverFixedTicks)
{
	struct FCase
	{
		float EaseSpeed;
		float DeltaSeconds;
		double Remaining; // of the way left after each tick
	};
	const FCase Cases[] = {
		{12.f, Sixteenth, 0.25},
		{4.f, Sixteenth, 0.75},
		{12.f, 0.25f, 0.0},
		{0.f, Sixteenth, 0.0},
		{-1.f, Sixteenth, 0.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "speed " << Case.EaseSpeed << " dt " << Case.DeltaSeconds);
		AEchoIsoCamera* Camera = SpawnFramedCamera();
		ASSERT_NE(Camera, nullptr);
		Camera->EaseSpeed = Case.EaseSpeed;
		Camera->ZoomBy(-1.f);
		const FVector Start = Camera->GetActorLocation();
		const FVector Goal = Camera->GetDesiredLocation();
		ASSERT_GT(FVector::Dist(Start, Goal), 100.0);
		// Zoomed out, the view aims at the board centre along the default angle.
		EXPECT_TRUE(VectorNear(Goal, BoardCentre + (DefaultSpot - BoardCentre) * 1.15, 0.1));

		double Expected = 1.0;
		for (int32 Tick = 1; Tick <= 3; ++Tick)
		{
			Camera->Tick(Case.DeltaSeconds);
			Expected *= Case.Remaining;
			EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), Goal + (Start - Goal) * Expected, 1e-6)) << "tick " << Tick;
		}
		EXPECT_TRUE(VectorNear(Camera->GetDesiredLocation(), Goal, 0.0)) << "the framing itself stays put";
	}

	// The world's tick drives it too.
	AEchoIsoCamera* Camera = SpawnFramedCamera();
	ASSERT_NE(Camera, nullptr);
	Camera->ZoomBy(-1.f);
	const FVector Start = Camera->GetActorLocation();
	const FVector Goal = Camera->GetDesiredLocation();
	World->Tick(Sixteenth);
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), Goal + (Start - Goal) * 0.25, 1e-6));
}

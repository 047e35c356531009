// Isometric camera: fitting the board into the view, placement, zoomed aim, reframing on
// viewport resize, taking the view and the outline blendable.

#include "Camera/CameraComponent.h"
#include "EchoBoard.h"
#include "EchoFigure.h"
#include "EchoIsoCamera.h"
#include "EchoLevelAsset.h"
#include "EchoSubsystem.h"
#include "Engine/GameEngine.h"
#include "Engine/GameViewportClient.h"
#include "Engine/Viewport.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "Math/RotationMatrix.h"
#include "GameWorldTest.h"
#include "ShippedContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
// These values have to match the defaults of a freshly spawned camera, because the fixture tests
// compare its placement with FitDistance called on them. A changed camera default has to be
// changed here too, along with the literal positions below.
const FRotator DefaultView(-45.0, -90.0, 0.0);
constexpr float DefaultFOV = 35.f;
constexpr float DefaultMargin = 0.03f;
// Tests that start no engine, and so have no viewport to measure, also expect the camera to frame
// at this aspect.
constexpr float Wide = 16.f / 9.f;

// The box of a 7 x 5 level on a default board at the origin.
const FBox Board7x5(FVector(-50.0, -50.0, -10.0), FVector(650.0, 450.0, 120.0));

// The X axis of the rotation is the forward axis, so a camera at distance D from its aim stands at
// Aim - ViewDirection(View) * D.
FVector ViewDirection(const FRotator& View)
{
	return FRotationMatrix(View).GetScaledAxis(EAxis::X);
}

// Adds an optional engine with a game viewport to the world fixture. Tests that depend on a window
// size call StartEngine before framing a board; the others leave Engine null.
class FIsoCameraTest : public FGameWorldTest
{
protected:
	void TearDown() override
	{
		// The world goes down first, while GEngine and the viewport it points to still exist for
		// actors that are ending play.
		FGameWorldTest::TearDown();
		if (Engine)
		{
			// GEngine is global and outlives the test, so it is cleared here, but only if it still
			// holds this fixture's engine.
			if (GEngine == Engine)
			{
				GEngine = nullptr;
			}
			Engine->MarkAsGarbage();
		}
	}

	// Reports a failed spawn without stopping, since the fatal gtest macros cannot be used in a
	// function that returns a value. Callers therefore assert on the result before using it.
	AEchoIsoCamera* SpawnCamera()
	{
		AEchoIsoCamera* Camera = World->SpawnActor<AEchoIsoCamera>();
		EXPECT_NE(Camera, nullptr);
		return Camera;
	}

	// A running engine whose game viewport is Viewport.
	void StartEngine(FIntPoint Size)
	{
		// Sized before the engine is published, so the first framing already reads the requested
		// size.
		Viewport.Resize(Size);
		Engine = NewObject<UEngine>();
		Engine->GameViewport = NewObject<UGameViewportClient>(Engine);
		Engine->GameViewport->Viewport = &Viewport;
		GEngine = Engine;
	}

	UEngine* Engine = nullptr;
	// Held by value and referenced by raw pointer from the game viewport, so it must not be used
	// through Engine once the fixture is gone.
	FViewport Viewport;
};
} // namespace

// --- Fitting --------------------------------------------------------------------------------------

TEST(EchoIsoCameraFitTest, SevenByFiveBoardAtSixteenByNine)
{
	// The lower edge of the near side decides here. Its corners lie 222.7 below the view axis and
	// 130.8 nearer than the centre; the vertical half tangent is tan(17.5) / 1.03 / (16 / 9) =
	// 0.1722, so the distance is 222.7 / 0.1722 + 130.8, about 1424.4.
	EXPECT_NEAR(AEchoIsoCamera::FitDistance(Board7x5, DefaultView, DefaultFOV, Wide, DefaultMargin), 1424.4, 0.05);
	// The default view looks toward -Y and down.
	EXPECT_TRUE(VectorNear(ViewDirection(DefaultView), FVector(0.0, -0.70710678, -0.70710678), 1e-8));
}

// Projects the eight corners independently of FitDistance. A ratio of 1 means a corner lies on the
// edge of the view after the margin is taken off, so no ratio may exceed 1 and the largest must
// reach it; a distance that is merely big enough fails.
TEST(EchoIsoCameraFitTest, EveryCornerFitsAndOneTouchesTheEdge)
{
	struct FCase
	{
		FBox Box;
		FRotator View;
		float FOV;
		float Aspect;
		float Margin;
	};
	// The cases let either direction decide. The first board is limited by its height in the view;
	// at aspect 0.5 the same board is limited by its width, at 350 / 0.3061 + 222.7, about 1366.1.
	const FCase Cases[] = {
		{Board7x5, DefaultView, DefaultFOV, Wide, DefaultMargin},
		{Board7x5, DefaultView, DefaultFOV, 0.5f, DefaultMargin},
		{Board7x5, FRotator(-80.0, 10.0, 0.0), 60.f, 1.f, 0.f},
		{FBox(FVector(-50.0, -50.0, -10.0), FVector(1950.0, 250.0, 120.0)), DefaultView, DefaultFOV, Wide, 0.1f},
		{FBox(FVector(-50.0, -50.0, -10.0), FVector(250.0, 1950.0, 120.0)), FRotator(-30.0, -60.0, 0.0), 20.f, 2.4f, DefaultMargin},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Box << " view " << Case.View << " aspect " << Case.Aspect);
		const float Distance = AEchoIsoCamera::FitDistance(Case.Box, Case.View, Case.FOV, Case.Aspect, Case.Margin);
		const FRotationMatrix Matrix(Case.View);
		const FVector Forward = Matrix.GetScaledAxis(EAxis::X);
		const FVector Right = Matrix.GetScaledAxis(EAxis::Y);
		const FVector Up = Matrix.GetScaledAxis(EAxis::Z);
		const FVector Eye = Case.Box.GetCenter() - Forward * Distance;
		// The field of view is the full horizontal angle in degrees, so pi / 360 gives half of it
		// in radians. A margin of 0.03 leaves the box 1 / 1.03 of the half width.
		const double TanH = std::tan(Case.FOV * UE_DOUBLE_PI / 360.0) / (1.0 + Case.Margin);
		const double TanV = TanH / Case.Aspect;
		double Tightest = 0.0;
		for (int32 Corner = 0; Corner < 8; ++Corner)
		{
			const FVector D = Case.Box.GetCorner(Corner) - Eye;
			const double Depth = Forward | D;
			// A corner behind the eye would give negative ratios, which would pass the upper
			// bounds below, so this check has to be fatal.
			ASSERT_GT(Depth, 0.0);
			const double Across = FMath::Abs(Right | D) / (TanH * Depth);
			const double Upward = FMath::Abs(Up | D) / (TanV * Depth);
			EXPECT_LE(Across, 1.0 + 1e-5);
			EXPECT_LE(Upward, 1.0 + 1e-5);
			Tightest = FMath::Max(Tightest, FMath::Max(Across, Upward));
		}
		EXPECT_NEAR(Tightest, 1.0, 1e-5) << "the shortest distance that fits";
	}
}

// The field of view is horizontal, so a wider window only loses height. The 7 x 5 board stays at
// about 1366.1 up to aspect 1.333, where its width decides, and moves out to 1424.4 at 16:9; hence
// equal distances are allowed.
TEST(EchoIsoCameraFitTest, WiderWindowsNeverFitCloser)
{
	// Must stay in ascending order, since each distance is compared with the one before.
	const float Aspects[] = {0.3f, 0.5f, 0.75f, 1.f, 1.333f, Wide, 2.f, 2.4f, 3.5f, 8.f};
	const FBox Boxes[] = {Board7x5, FBox(FVector(-50.0, -50.0, -10.0), FVector(1950.0, 250.0, 120.0))};
	for (const FBox& Box : Boxes)
	{
		float Previous = 0.f;
		for (float Aspect : Aspects)
		{
			const float Distance = AEchoIsoCamera::FitDistance(Box, DefaultView, DefaultFOV, Aspect, DefaultMargin);
			EXPECT_GE(Distance, Previous) << "aspect " << Aspect;
			Previous = Distance;
		}
	}
}

TEST(EchoIsoCameraFitTest, DegenerateInputsStayFinite)
{
	// A point needs no distance; a zero aspect or a wild field of view is clamped.
	const FBox Point(FVector(10.0, 20.0, 30.0), FVector(10.0, 20.0, 30.0));
	EXPECT_FLOAT_EQ(AEchoIsoCamera::FitDistance(Point, DefaultView, DefaultFOV, Wide, DefaultMargin), 0.f);
	EXPECT_TRUE(std::isfinite(AEchoIsoCamera::FitDistance(Board7x5, DefaultView, DefaultFOV, 0.f, DefaultMargin)));
	// Zero degrees would have a zero tangent to divide by, and half of 180 degrees has no finite
	// one. Angles are held to 1 to 170, so 0 behaves as 1 and 400 as 170.
	EXPECT_FLOAT_EQ(AEchoIsoCamera::FitDistance(Board7x5, DefaultView, 0.f, Wide, DefaultMargin),
		AEchoIsoCamera::FitDistance(Board7x5, DefaultView, 1.f, Wide, DefaultMargin));
	EXPECT_FLOAT_EQ(AEchoIsoCamera::FitDistance(Board7x5, DefaultView, 400.f, Wide, DefaultMargin),
		AEchoIsoCamera::FitDistance(Board7x5, DefaultView, 170.f, Wide, DefaultMargin));
}

// --- Zoomed aim -----------------------------------------------------------------------------------

TEST(EchoIsoCameraFocusTest, PansWithinTheSlackThenKeepsTheTargetInTheCentralView)
{
	// The last two distances passed to FocusPoint are the fitted and the actual one, and their
	// ratio is the zoom: Fit / 2 is zoom 2.
	const FRotationMatrix Matrix(DefaultView);
	const FVector Forward = Matrix.GetScaledAxis(EAxis::X);
	const FVector Right = Matrix.GetScaledAxis(EAxis::Y);
	const FVector Up = Matrix.GetScaledAxis(EAxis::Z);
	const FVector Centre = Board7x5.GetCenter();
	const double TanHalf = std::tan(DefaultFOV * UE_DOUBLE_PI / 360.0);
	const float Fit = AEchoIsoCamera::FitDistance(Board7x5, DefaultView, DefaultFOV, Wide, DefaultMargin);

	// Within the slack the view centres on the target.
	{
		const FVector Target = Centre + Right * 50.0 + Up * 20.0;
		const FVector Aim = AEchoIsoCamera::FocusPoint(Board7x5, DefaultView, DefaultFOV, Wide, Fit, Fit / 2.f, Target);
		EXPECT_TRUE(VectorNear(Aim, Target, 1e-6));
	}
	// Far to the side at zoom 4: the full slack, then just onto the edge of the central 80 %.
	{
		const float Dist = Fit / 4.f;
		const FVector Target = Centre + Right * 5000.0 - Up * 3000.0 + Forward * 400.0;
		const FVector Aim = AEchoIsoCamera::FocusPoint(Board7x5, DefaultView, DefaultFOV, Wide, Fit, Dist, Target);
		const FVector Left = Target - Aim;
		// The eye is Dist behind the aim, so this is the target's depth from the eye: 356.1 + 400
		// = 756.1. The target may then sit 0.8 * 756.1 * 0.3153, about 190.7, to the right of the
		// aim. The half tangent carries no margin here.
		const double Depth = (Forward | Left) + Dist;
		EXPECT_NEAR(Right | Left, 0.8 * Depth * TanHalf, 1e-6);
		EXPECT_NEAR(Up | Left, -0.8 * Depth * TanHalf / Wide, 1e-6);
		EXPECT_NEAR(Forward | (Aim - Centre), 0.0, 1e-9) << "the aim moves across the view only";
	}
	// Unzoomed there is no slack: a target inside the view leaves the aim on the centre.
	{
		// At this distance the central 80 % reaches about 359 to each side, so a target 100 off
		// centre needs no correction.
		const FVector Target = Centre + Right * 100.0;
		EXPECT_TRUE(VectorNear(AEchoIsoCamera::FocusPoint(Board7x5, DefaultView, DefaultFOV, Wide, Fit, Fit, Target), Centre, 1e-9));
	}
}

// --- Placement ------------------------------------------------------------------------------------

TEST_F(FIsoCameraTest, FramesTheBoardFromAboveItsNearSide)
{
	AEchoBoard* Board = SpawnPlainBoard(7, 5);
	AEchoIsoCamera* Camera = SpawnCamera();
	ASSERT_NE(Board, nullptr);
	ASSERT_NE(Camera, nullptr);
	// Later expectations use the constant box in place of the real bounds, so the two have to
	// agree first.
	ASSERT_TRUE(Board->GetBounds().Min.Equals(Board7x5.Min, 1e-4));
	ASSERT_TRUE(Board->GetBounds().Max.Equals(Board7x5.Max, 1e-4));

	Camera->FrameBoard(Board);
	EXPECT_EQ(Camera->Board, Board);
	// The centre (300, 200, 55) moved back along the 45 degree view: 1424.4 * 0.7071 = 1007.2 is
	// added to both Y and Z.
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), FVector(300.0, 1207.2, 1062.2), 0.1));
	EXPECT_TRUE(VectorNear(Camera->GetDesiredLocation(), Camera->GetActorLocation(), 0.0));
	EXPECT_TRUE(Camera->HasDesiredLocation());
	EXPECT_TRUE(FQuat(Camera->GetActorRotation()).Equals(FQuat(DefaultView), 1e-9));
	EXPECT_FLOAT_EQ(Camera->GetCameraComponent()->FieldOfView, 35.f);

	// Zoom divides the fitted distance; the aim stays on the centre below zoom 1.
	const double Fit = AEchoIsoCamera::FitDistance(Board7x5, DefaultView, DefaultFOV, Wide, DefaultMargin);
	const FVector Centre(300.0, 200.0, 55.0);
	// Writing the field moves nothing by itself; UpdateView applies it. At 0.6 the distance grows
	// to 1424.4 / 0.6, about 2374.
	Camera->Zoom = 0.6f;
	Camera->UpdateView(true);
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), Centre - ViewDirection(DefaultView) * (Fit / 0.6f), 1e-3));

	// Without a snap only the desired location moves (the easing is the tick's).
	const FVector Before = Camera->GetActorLocation();
	Camera->Zoom = 1.f;
	Camera->UpdateView(false);
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), Before, 0.0));
	EXPECT_TRUE(VectorNear(Camera->GetDesiredLocation(), FVector(300.0, 1207.2, 1062.2), 0.1));

	// A null board is ignored.
	Camera->FrameBoard(nullptr);
	EXPECT_EQ(Camera->Board, Board);
}

TEST_F(FIsoCameraTest, ZoomedInViewAimsTowardThePlayer)
{
	AEchoBoard* Board = SpawnPlainBoard(7, 5);
	AEchoIsoCamera* Camera = SpawnCamera();
	ASSERT_NE(Board, nullptr);
	ASSERT_NE(Camera, nullptr);
	const UEchoSubsystem* Subsystem = World->GetSubsystem<UEchoSubsystem>();
	ASSERT_NE(Subsystem, nullptr);
	const AEchoFigure* Player = Subsystem->GetPlayerFigure();
	ASSERT_NE(Player, nullptr) << "the board hands its level to the subsystem, which places the player";

	// Set before framing, because FrameBoard places the camera at once with the current zoom.
	Camera->Zoom = 4.f;
	Camera->FrameBoard(Board);
	const float Fit = AEchoIsoCamera::FitDistance(Board7x5, DefaultView, DefaultFOV, Wide, DefaultMargin);
	// The camera aims 45 units above the figure's location, so this offset has to follow the
	// camera's.
	const FVector Target = Player->GetActorLocation() + FVector(0.0, 0.0, 45.0);
	const FVector Aim = AEchoIsoCamera::FocusPoint(Board7x5, DefaultView, DefaultFOV, Wide, Fit, Fit / 4.f, Target);
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), Aim - ViewDirection(DefaultView) * (Fit / 4.f), 1e-3));
	// Guards the check above: if the aim were on the centre, a camera that ignored the player
	// would pass too.
	EXPECT_FALSE(Aim.Equals(Board7x5.GetCenter(), 1.0)) << "the start corner is off centre";
}

TEST_F(FIsoCameraTest, WithoutABuiltBoardTheCameraStaysPut)
{
	AEchoIsoCamera* Camera = SpawnCamera();
	ASSERT_NE(Camera, nullptr);
	Camera->SetActorLocation(FVector(1.0, 2.0, 3.0));
	Camera->UpdateView(true);
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), FVector(1.0, 2.0, 3.0), 0.0));

	AEchoBoard* Empty = World->SpawnActor<AEchoBoard>();
	ASSERT_NE(Empty, nullptr);
	ASSERT_FALSE(Empty->bBuilt);
	Camera->FrameBoard(Empty);
	// Unlike a null board, an unbuilt one is kept, but it yields no desired location and leaves
	// the camera where it was.
	EXPECT_EQ(Camera->Board, Empty);
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), FVector(1.0, 2.0, 3.0), 0.0));
	EXPECT_FALSE(Camera->HasDesiredLocation());
}

// --- Viewport -------------------------------------------------------------------------------------

TEST_F(FIsoCameraTest, ResizingTheGameViewportReframesAtOnce)
{
	StartEngine(FIntPoint(1280, 720));
	AEchoBoard* Board = SpawnPlainBoard(7, 5);
	AEchoIsoCamera* Camera = SpawnCamera();
	ASSERT_NE(Board, nullptr);
	ASSERT_NE(Camera, nullptr);
	Camera->FrameBoard(Board);
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), FVector(300.0, 1207.2, 1062.2), 0.1));

	const FVector Centre(300.0, 200.0, 55.0);
	struct FCase
	{
		FIntPoint Size;
		float Aspect;
	};
	// The first two sizes are both limited by width and share the distance of about 1366.1; the
	// last is limited by height and needs about 1855.6.
	const FCase Cases[] = {{FIntPoint(720, 720), 1.f}, {FIntPoint(400, 1000), 0.4f}, {FIntPoint(2560, 1080), 2560.f / 1080.f}};
	for (const FCase& Case : Cases)
	{
		// Resizing is the only trigger: no FrameBoard, UpdateView or tick follows, so the camera
		// must react to the resize event itself.
		Viewport.Resize(Case.Size);
		const double Fit = AEchoIsoCamera::FitDistance(Board7x5, DefaultView, DefaultFOV, Case.Aspect, DefaultMargin);
		EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), Centre - ViewDirection(DefaultView) * Fit, 1e-3)) << Case.Size;
	}

	// Another viewport's size is not the game's: no reframing, even with a new margin pending.
	const FVector Framed = Camera->GetActorLocation();
	// The pending margin makes an unwanted reframing visible, as any recomputed view would stand
	// farther away.
	Camera->Margin = 0.3f;
	FViewport Other;
	Other.Resize(FIntPoint(300, 1200));
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), Framed, 0.0));

	// Gone from the event once play ends.
	EXPECT_TRUE(FViewport::ViewportResizedEvent.IsBoundToObject(Camera));
	Camera->Destroy();
	EXPECT_FALSE(FViewport::ViewportResizedEvent.IsBoundToObject(Camera));
	Viewport.Resize(FIntPoint(1280, 720));
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), Framed, 0.0));
}

TEST_F(FIsoCameraTest, ZeroSizedViewportFallsBackToTheDefaultAspect)
{
	StartEngine(FIntPoint(0, 0));
	AEchoBoard* Board = SpawnPlainBoard(7, 5);
	AEchoIsoCamera* Camera = SpawnCamera();
	ASSERT_NE(Camera, nullptr);
	// Differs from 16:9 on purpose: a square view stands at about 1366.1 instead of 1424.4, which
	// shows that this value was used.
	Camera->FallbackAspect = 1.f;
	Camera->FrameBoard(Board);
	const double Fit = AEchoIsoCamera::FitDistance(Board7x5, DefaultView, DefaultFOV, 1.f, DefaultMargin);
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), FVector(300.0, 200.0, 55.0) - ViewDirection(DefaultView) * Fit, 1e-3));
}

// --- View and outline -----------------------------------------------------------------------------

TEST_F(FIsoCameraTest, TakesTheViewAtBeginPlayAndFramesTheBoard)
{
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	ASSERT_NE(Controller, nullptr);
	World->AddPlayerController(Controller);
	AEchoBoard* Board = SpawnPlainBoard(7, 5);

	// Deferred spawning leaves room to set Board before FinishSpawning lets play begin, when the
	// camera takes the view and frames the board.
	AEchoIsoCamera* Camera = World->SpawnActorDeferred<AEchoIsoCamera>(AEchoIsoCamera::StaticClass(), FTransform::Identity);
	ASSERT_NE(Camera, nullptr);
	Camera->Board = Board;
	Camera->FinishSpawning(FTransform::Identity);
	EXPECT_EQ(Controller->GetViewTarget(), Camera);
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), FVector(300.0, 1207.2, 1062.2), 0.1));

	// TakeView cuts back to this camera and reframes.
	Controller->SetViewTarget(Controller);
	// Moved away so that the reframing by TakeView shows in the location.
	Camera->SetActorLocation(FVector::ZeroVector);
	Camera->TakeView();
	EXPECT_EQ(Controller->GetViewTarget(), Camera);
	EXPECT_TRUE(VectorNear(Camera->GetActorLocation(), FVector(300.0, 1207.2, 1062.2), 0.1));
}

TEST_F(FIsoCameraTest, TakesTheViewOnTheNextTickWhenTheControllerComesLater)
{
	// Spawned before any controller exists, so the attempt at begin play finds nobody and the view
	// can only be taken by the later world tick.
	AEchoIsoCamera* Camera = SpawnCamera();
	ASSERT_NE(Camera, nullptr);
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	ASSERT_NE(Controller, nullptr);
	World->AddPlayerController(Controller);
	EXPECT_NE(Controller->GetViewTarget(), Camera);

	World->Tick(1.f / 60.f);
	EXPECT_EQ(Controller->GetViewTarget(), Camera);
}

TEST_F(FIsoCameraTest, OutlineIsAddedOnce)
{
	AEchoIsoCamera* Camera = SpawnCamera();
	ASSERT_NE(Camera, nullptr);
	// Construction and BeginPlay both asked for it; a further call adds nothing.
	Camera->ApplyOutline();
	Camera->OnConstruction(FTransform::Identity);
	const TArray<FWeightedBlendable>& Blendables = Camera->GetCameraComponent()->PostProcessSettings.WeightedBlendables.Array;
	ASSERT_EQ(Blendables.Num(), 1);
	EXPECT_FLOAT_EQ(Blendables[0].Weight, 1.f);
	// Fatal, because the lines below dereference the object.
	ASSERT_NE(Blendables[0].Object.Get(), nullptr);
	EXPECT_EQ(Blendables[0].Object->GetName(), FString(TEXT("MI_Outline")));
	EXPECT_TRUE(Blendables[0].Object->IsA<UMaterialInterface>());
}

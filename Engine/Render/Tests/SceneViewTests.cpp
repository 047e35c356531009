#include "Rendering/SceneView.h"

#include "Math/RotationMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
FMinimalViewInfo MakeCamera(const FVector& Location, const FRotator& Rotation, float FOV)
{
	FMinimalViewInfo Camera;
	Camera.Location = Location;
	Camera.Rotation = Rotation;
	Camera.FOV = FOV;
	// Letterboxing is never applied, whatever the camera asks.
	Camera.bConstrainAspectRatio = true;
	Camera.AspectRatio = 1.f;
	return Camera;
}

constexpr double Pi = 3.14159265358979323846;

::testing::AssertionResult PixelNear(const FSceneView& View, const FVector& World, const FVector2D& Expected, double Tolerance = 0.05)
{
	FVector2D Pixel;
	if (!View.ProjectToPixel(World, Pixel))
	{
		return ::testing::AssertionFailure() << "behind the camera";
	}
	if (std::fabs(Pixel.X - Expected.X) > Tolerance || std::fabs(Pixel.Y - Expected.Y) > Tolerance)
	{
		return ::testing::AssertionFailure() << "at (" << Pixel.X << ", " << Pixel.Y << "), expected (" << Expected.X << ", " << Expected.Y << ")";
	}
	return ::testing::AssertionSuccess();
}
} // namespace

// The horizontal field of view spans the width at every aspect; the height follows it. Engine
// +Y shows to the right and +Z up (smaller pixel rows).
TEST(SceneView, HorizontalFieldOfViewSpansTheWidthAtEveryAspect)
{
	const FIntPoint Sizes[] = {FIntPoint(1280, 720), FIntPoint(720, 1280), FIntPoint(1000, 1000), FIntPoint(2560, 600)};
	for (const FIntPoint& Size : Sizes)
	{
		SCOPED_TRACE(testing::Message() << Size.X << " x " << Size.Y);
		const FSceneView View = FSceneView::FromCamera(MakeCamera(FVector(10.0, 20.0, 30.0), FRotator::ZeroRotator, 35.f), Size);
		const double Aspect = static_cast<double>(Size.X) / Size.Y;
		const double Tan = std::tan(17.5 * Pi / 180.0);
		const FVector Eye(10.0, 20.0, 30.0);
		EXPECT_TRUE(PixelNear(View, Eye + FVector(1000.0, 0.0, 0.0), FVector2D(Size.X * 0.5, Size.Y * 0.5)));
		EXPECT_TRUE(PixelNear(View, Eye + FVector(1000.0, 1000.0 * Tan, 0.0), FVector2D(Size.X, Size.Y * 0.5)));
		EXPECT_TRUE(PixelNear(View, Eye + FVector(1000.0, -1000.0 * Tan, 0.0), FVector2D(0.0, Size.Y * 0.5)));
		EXPECT_TRUE(PixelNear(View, Eye + FVector(1000.0, 0.0, 1000.0 * Tan / Aspect), FVector2D(Size.X * 0.5, 0.0)));
		EXPECT_TRUE(PixelNear(View, Eye + FVector(500.0, 0.0, -500.0 * Tan / Aspect), FVector2D(Size.X * 0.5, Size.Y)));
		FVector2D Ignored;
		EXPECT_FALSE(View.ProjectToPixel(Eye - FVector(100.0, 0.0, 0.0), Ignored)) << "behind the camera";
	}
}

// The game's default view: pitch -45, yaw -90, fitted to a 7 x 5 board at 16:9.
TEST(SceneView, DefaultBoardViewAimsAtTheBoardCentre)
{
	const FSceneView View = FSceneView::FromCamera(MakeCamera(FVector(300.0, 1207.2, 1062.2), FRotator(-45.0, -90.0, 0.0), 35.f), FIntPoint(1280, 720));
	EXPECT_TRUE(View.Forward.Equals(FVector(0.0, -0.70710678, -0.70710678), 1e-6));
	const FVector Centre = View.Origin + View.Forward * 1424.4;
	EXPECT_TRUE(PixelNear(View, Centre, FVector2D(640.0, 360.0), 0.01));
	// World +X runs to the right of the screen, world -Y (away from the camera) upwards.
	FVector2D Right;
	FVector2D Far;
	ASSERT_TRUE(View.ProjectToPixel(Centre + FVector(100.0, 0.0, 0.0), Right));
	ASSERT_TRUE(View.ProjectToPixel(Centre + FVector(0.0, -100.0, 0.0), Far));
	EXPECT_GT(Right.X, 650.0);
	EXPECT_NEAR(Right.Y, 360.0, 0.5);
	EXPECT_LT(Far.Y, 350.0);
	EXPECT_NEAR(Far.X, 640.0, 0.5);
	EXPECT_GT(View.GetViewDepth(Centre), 1424.0);
}

TEST(SceneView, OrthographicWidthSpansTheViewport)
{
	FMinimalViewInfo Camera = MakeCamera(FVector::ZeroVector, FRotator::ZeroRotator, 90.f);
	Camera.ProjectionMode = ECameraProjectionMode::Orthographic;
	Camera.OrthoWidth = 400.f;
	Camera.OrthoNearClipPlane = 1.f;
	Camera.OrthoFarClipPlane = 5000.f;
	const FSceneView View = FSceneView::FromCamera(Camera, FIntPoint(800, 400));
	EXPECT_TRUE(PixelNear(View, FVector(50.0, 200.0, 0.0), FVector2D(800.0, 200.0)));
	EXPECT_TRUE(PixelNear(View, FVector(3000.0, -100.0, 100.0), FVector2D(200.0, 0.0)));
}

// Normals stay perpendicular to their surface under a non-uniform scale and a rotation.
TEST(SceneView, NormalMatrixKeepsNormalsPerpendicular)
{
	const FTransform Transform(FRotator(20.0, 35.0, -10.0), FVector(5.0, 6.0, 7.0), FVector(1.0, 4.0, 0.5));
	const FMatrix Matrix = Transform.ToMatrixWithScale();
	const FGLNormalMatrix Normals = FGLNormalMatrix::FromMatrix(Matrix);
	const FVector SurfaceA(1.0, 1.0, 0.0);
	const FVector SurfaceB(0.0, 1.0, 1.0);
	const FVector Normal = SurfaceA ^ SurfaceB;
	const FVector WorldNormal = Normals.TransformNormal(Normal);
	EXPECT_NEAR(WorldNormal | Transform.TransformVector(SurfaceA), 0.0, 1e-4);
	EXPECT_NEAR(WorldNormal | Transform.TransformVector(SurfaceB), 0.0, 1e-4);
	// The GL layout of a model matrix places a point where the engine transform does.
	const FVector4 Moved = FGLMatrix::FromTransform(Transform).TransformPoint(FVector(3.0, -2.0, 8.0));
	EXPECT_TRUE(FVector(Moved.X, Moved.Y, Moved.Z).Equals(Transform.TransformPosition(FVector(3.0, -2.0, 8.0)), 1e-4));
}

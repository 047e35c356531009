/*
 * Renders small worlds into an offscreen window and judges the result by the pixels read back and
 * by the renderer's frame statistics. The fixture opens the window first, because the renderer
 * needs its GL context, then creates the content, the renderer and a world, and releases them in
 * TearDown while the context still exists. A test adds components, renders, projects world
 * positions to pixels through the same camera and compares colours with tolerances. Tests that
 * look at caching render several frames with one renderer, since its state carries over from frame
 * to frame.
 */
#include <epoxy/gl.h>

#include "SceneTestContent.h"

#include "PlatformWindow.h"

#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Camera/PlayerCameraManager.h"
#include "Components/DynamicMeshComponent.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/PoseableMeshComponent.h"
#include "Components/SplineMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/BasicShapes.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/PlayerController.h"
#include "Rendering/SceneRenderer.h"
#include "Rendering/SceneView.h"
#include "UDynamicMesh.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// The GL driver keeps allocations until the process ends; under the leak checker those are not
// ours to fix. Weak, so another test file of this binary may say the same.
#if defined(VANTOREL_SANITIZE)
extern "C" __attribute__((weak)) const char* __asan_default_options()
{
	return "detect_leaks=0";
}
#endif

namespace
{
namespace Paths = SceneMaterialPaths;

// Weighs the stored 8-bit channels directly, without converting them to linear light. The weights
// add up to 1, so the result runs from 0 to 255; (255, 159, 67) gives about 173.
float Luminance(const FColor& C)
{
	return 0.2126f * C.R + 0.7152f * C.G + 0.0722f * C.B;
}

// The channels go through to_string because a byte written straight to a stream would print as a
// character. Alpha is left out.
std::string Describe(const FColor& C)
{
	return "(" + std::to_string(C.R) + ", " + std::to_string(C.G) + ", " + std::to_string(C.B) + ")";
}

// A read-back frame, top row first.
struct FFrame
{
	FIntPoint Size = FIntPoint(0, 0);
	// Four bytes per pixel in the order R, G, B, A, with no padding between rows, so the length is
	// Size.X * Size.Y * 4.
	TArray<uint8> Pixels;

	// Coordinates outside the frame give the nearest edge pixel: X = -3 reads column 0. The frame
	// must hold at least one pixel, or the upper bound of the clamp would fall below the lower
	// one.
	FColor At(int32 X, int32 Y) const
	{
		X = std::clamp(X, 0, Size.X - 1);
		Y = std::clamp(Y, 0, Size.Y - 1);
		// In a frame 640 wide, pixel (10, 2) starts at byte (2 * 640 + 10) * 4 = 5160.
		const uint8* P = Pixels.GetData() + (Y * Size.X + X) * 4;
		return FColor(P[0], P[1], P[2], P[3]);
	}
};

// An offscreen window, a renderer and a world with a floor. Skipped when no GL context can be made.
class FSceneRendererTest : public ::testing::Test
{
protected:
	// The default frame is half the window in both directions and so has the same 16:9 shape.
	static constexpr int32 Width = 640;
	static constexpr int32 Height = 360;
	// Large enough for the frames at the game's resolution; smaller ones use its lower-left corner.
	static constexpr int32 WindowWidth = 1280;
	static constexpr int32 WindowHeight = 720;

	// The order matters: the window brings the GL context the renderer is built on, and the assets
	// are loaded only after the content scope exists. A skip or a failed assertion returns from
	// here and the test body does not run, but TearDown still does.
	void SetUp() override
	{
		// Must be set before the window opens, as SDL picks its video driver when video starts.
		// The last argument replaces a value already in the environment.
		setenv("SDL_VIDEODRIVER", "offscreen", 1);
		FPlatformWindowSettings Settings;
		Settings.Size = FIntPoint(WindowWidth, WindowHeight);
		FString Error;
		if (!Window.Open(Settings, Error))
		{
			GTEST_SKIP() << "no GL context on this machine: " << Error.ToUTF8();
		}
		Content = std::make_unique<FSceneContentScope>();
		Renderer = std::make_unique<FSceneRenderer>();
		ASSERT_TRUE(Renderer->IsReady()) << Renderer->GetError().ToUTF8();
		World = UWorld::CreateWorld(EWorldType::Game);
		World->BeginPlay();
		// The tests treat this cube as 100 units a side around its centre, so a scale of 1.5 means
		// 150 units.
		Cube = LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Cube.Cube"));
		ASSERT_NE(Cube, nullptr);
		// The game's camera angle, looking at the origin from +Y.
		Camera.Location = FVector(0.0, 700.0, 700.0);
		// From (0, 700, 700) a pitch of -45 and a yaw of -90 point along (0, -0.71, -0.71),
		// straight at the origin. World +X runs to the right on screen and -Y runs away from the
		// camera, which the sample points rely on.
		Camera.Rotation = FRotator(-45.0, -90.0, 0.0);
		Camera.FOV = 35.f;
		Camera.PostProcessBlendWeight = 1.f;
		// A setting counts only with its override flag raised. Manual exposure with no bias and no
		// vignette keep pixel colours comparable with the material colours; tests that vary bloom
		// need only change the intensity.
		FPostProcessSettings& Post = Camera.PostProcessSettings;
		Post.bOverride_BloomIntensity = true;
		Post.BloomIntensity = 0.35f;
		Post.bOverride_AutoExposureMethod = true;
		Post.AutoExposureMethod = AEM_Manual;
		Post.bOverride_AutoExposureBias = true;
		Post.AutoExposureBias = 0.f;
		Post.bOverride_VignetteIntensity = true;
		Post.VignetteIntensity = 0.f;
	}

	// Also runs after a skipped SetUp, when the renderer, world and content are still null. The
	// renderer goes first, while the GL context is there to free its data, and the window that
	// holds the context closes last.
	void TearDown() override
	{
		Renderer.reset();
		if (World)
		{
			World->DestroyWorld();
			World = nullptr;
		}
		// Runs after the world is destroyed, so that the objects it held can be collected, and
		// before the content scope ends.
		CollectGarbage();
		Content.reset();
		Window.Close();
	}

	// A new actor whose root is a new component of type T at Location with Scale.
	template <class T>
	T* AddComponent(const FVector& Location, const FVector& Scale = FVector::OneVector, AActor** OutActor = nullptr)
	{
		// Each component gets an actor of its own, so a test can remove it from the world by
		// destroying that actor.
		AActor* Actor = World->SpawnActor<AActor>();
		T* Component = NewObject<T>(Actor);
		Actor->SetRootComponent(Component);
		// The component is the root and has no parent, so its relative location is its world
		// location.
		Component->SetRelativeLocation(Location);
		Component->SetRelativeScale3D(Scale);
		// Registered once the transform is set. Only registered components draw, and mesh and
		// material are assigned by the callers afterwards.
		Component->RegisterComponent();
		if (OutActor)
		{
			*OutActor = Actor;
		}
		return Component;
	}

	// Location is the centre of the box: scale (1.5, 1.5, 1.0) at Z = 50 gives a box 150 wide and
	// 100 tall standing on Z = 0. Material may be null, which draws as the plain lit grey.
	UStaticMeshComponent* AddCube(const FVector& Location, const FVector& Scale, UMaterialInterface* Material, AActor** OutActor = nullptr)
	{
		UStaticMeshComponent* Part = AddComponent<UStaticMeshComponent>(Location, Scale, OutActor);
		Part->SetStaticMesh(Cube);
		Part->SetMaterial(0, Material);
		return Part;
	}

	// A 1000 x 1000 slab whose top is at Z = 0.
	UStaticMeshComponent* AddFloor(const TCHAR* ColorHex)
	{
		// The centre at -10 plus half the height, 0.2 * 50 = 10, puts the top at 0. Highlight and
		// rim are turned off so that the floor shows close to its plain colour, which many tests
		// compare against.
		return AddCube(FVector(0.0, 0.0, -10.0), FVector(10.0, 10.0, 0.2), MakeSceneMID(Paths::Graybox, ColorHex, {{TEXT("SoftSpec"), 0.f}, {TEXT("RimSheen"), 0.f}}));
	}

	FFrame Render(const char* ImageName, FIntPoint Size = FIntPoint(Width, Height))
	{
		return RenderView(Camera, ImageName, Size);
	}

	// Takes the view as an argument so that a test can change a copy of Camera without affecting
	// later frames.
	FFrame RenderView(const FMinimalViewInfo& View, const char* ImageName, FIntPoint Size = FIntPoint(Width, Height))
	{
		// Pixels that no mesh covers are expected to show this colour, and tests without a floor
		// compare against it.
		Window.Clear(GetWindowClearColor());
		Renderer->RenderWorld(World, View, Size);
		// Checked straight after the draw so that an error is charged to this frame. The check is
		// not fatal, so the image is still saved for inspection.
		EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
		return ReadBack(ImageName, Size);
	}

	// The lower-left Size of the window (GL's viewport origin), top row first.
	FFrame ReadBack(const char* ImageName, FIntPoint Size = FIntPoint(Width, Height))
	{
		TArray<uint8> Whole;
		FIntPoint WholeSize;
		EXPECT_TRUE(Window.ReadBackBuffer(Whole, WholeSize));
		FFrame Frame;
		// A request larger than the window is cut down to it, so callers should use Frame.Size and
		// not the size they asked for.
		Frame.Size = FIntPoint(std::min(Size.X, WholeSize.X), std::min(Size.Y, WholeSize.Y));
		Frame.Pixels.SetNum(Frame.Size.X * Frame.Size.Y * 4);
		for (int32 Row = 0; Row < Frame.Size.Y; ++Row)
		{
			// The source has its top row first, so the lower part begins after the rows above it.
			// For a 360-row frame in a 720-row window, row 0 is copied from source row 360.
			// Columns start at the left edge.
			const uint8* From = Whole.GetData() + ((WholeSize.Y - Frame.Size.Y + Row) * WholeSize.X) * 4;
			std::copy(From, From + Frame.Size.X * 4, Frame.Pixels.GetData() + Row * Frame.Size.X * 4);
		}
		// Saved beside the test binary for a look.
		const std::filesystem::path Folder = std::filesystem::current_path() / "SceneTestImages";
		// The folder lies under the working directory of the run. Creating it again when it exists
		// is not an error, so each read-back may do this.
		std::filesystem::create_directories(Folder);
		WritePNG(FString::FromUTF8((Folder / (std::string(ImageName) + ".png")).string()), Frame.Size, Frame.Pixels);
		return Frame;
	}

	// Projects with the fixture's Camera, not with the view given to RenderView, so it fits only
	// frames whose view has the same position, rotation and field of view. It returns whatever is
	// drawn at that pixel, even when something nearer hides the world position.
	FColor PixelAt(const FFrame& Frame, const FVector& WorldPosition, FVector2D Offset = FVector2D(0.0, 0.0)) const
	{
		FVector2D Pixel;
		const FSceneView View = FSceneView::FromCamera(Camera, Frame.Size);
		EXPECT_TRUE(View.ProjectToPixel(WorldPosition, Pixel));
		return Frame.At(static_cast<int32>(Pixel.X + Offset.X), static_cast<int32>(Pixel.Y + Offset.Y));
	}

	// Keeps the fraction of the pixel, for callers that step away from an edge. Size must be the
	// size of the frame being read, as the same point lands elsewhere at another resolution.
	FVector2D PixelOf(const FVector& WorldPosition, FIntPoint Size = FIntPoint(Width, Height)) const
	{
		FVector2D Pixel;
		EXPECT_TRUE(FSceneView::FromCamera(Camera, Size).ProjectToPixel(WorldPosition, Pixel));
		return Pixel;
	}

	FPlatformWindow Window;
	std::unique_ptr<FSceneContentScope> Content;
	// Held by pointer so that TearDown can destroy it before the window closes.
	std::unique_ptr<FSceneRenderer> Renderer;
	// Not owned through a smart pointer; DestroyWorld in TearDown ends it.
	UWorld* World = nullptr;
	UStaticMesh* Cube = nullptr;
	FMinimalViewInfo Camera;
};

::testing::AssertionResult ColorNear(const FColor& Actual, const FColor& Expected, int32 Tolerance)
{
	// The bytes are promoted to int before subtracting, so the difference may be negative.
	// Channels are judged one by one and alpha is ignored: a red of 22 with tolerance 12 accepts
	// 10 to 34.
	if (std::abs(Actual.R - Expected.R) <= Tolerance && std::abs(Actual.G - Expected.G) <= Tolerance && std::abs(Actual.B - Expected.B) <= Tolerance)
	{
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << Describe(Actual) << " expected " << Describe(Expected) << " within " << Tolerance;
}
} // namespace

// The top of a lit box facing the sun and sky shows about its own colour; the floor its own.
TEST_F(FSceneRendererTest, OpaqueLitMeshShowsItsColour)
{
	AddFloor(TEXT("161b2e"));
	AddCube(FVector(0.0, 0.0, 50.0), FVector(1.5, 1.5, 1.0), MakeSceneMID(Paths::Graybox, TEXT("ff9f43")));
	const FFrame Frame = Render("OpaqueLit");
	const FColor Top = PixelAt(Frame, FVector(0.0, 0.0, 100.0));
	// The tolerance leaves room for what the sun and sky do to the colour. The floor below gets a
	// tighter one because its dark colour shifts less.
	EXPECT_TRUE(ColorNear(Top, FColor(0xff, 0x9f, 0x43), 28));
	EXPECT_TRUE(ColorNear(PixelAt(Frame, FVector(-300.0, -200.0, 0.0)), FColor(0x16, 0x1b, 0x2e), 12));
	// The side facing the camera is turned away from the sun: darker than the top, same hue.
	const FColor Side = PixelAt(Frame, FVector(0.0, 75.0, 40.0));
	// The sample lies on the +Y face: the box is 150 deep, so that face stands at Y = 75.
	EXPECT_LT(Luminance(Side), Luminance(Top) * 0.8f) << Describe(Side);
	EXPECT_GT(Side.R, Side.G);
	EXPECT_GT(Side.G, Side.B);
	const FSceneRenderStats& Stats = Renderer->GetLastFrameStats();
	// Floor and box have one material slot each, so two primitives make two draws.
	EXPECT_EQ(Stats.VisiblePrimitives, 2);
	EXPECT_EQ(Stats.MainPassDraws, 2);
	EXPECT_EQ(Stats.TranslucentDraws, 0);
}

// A ghost in front of a red wall lets the wall through and tints it with its own colour.
TEST_F(FSceneRendererTest, TranslucentGhostBlendsWithWhatIsBehindIt)
{
	AddFloor(TEXT("161b2e"));
	// The wall is 20 thick around Y = -150, so the face turned to the camera stands at Y = -140.
	AddCube(FVector(0.0, -150.0, 100.0), FVector(5.0, 0.2, 2.0), MakeSceneMID(Paths::Graybox, TEXT("e03030")));
	const FVector GhostCentre(-100.0, 0.0, 150.0);
	AddCube(GhostCentre, FVector(1.0), MakeSceneMID(Paths::Ghost, TEXT("18dcff"), {{TEXT("Emissive"), 0.6f}, {TEXT("Opacity"), 0.55f}, {TEXT("FresnelStrength"), 2.5f}}));
	const FFrame Frame = Render("TranslucentGhost");
	// The line from the camera through the ghost's centre goes on to meet the wall's front at
	// about (-120, -140, 40), inside the wall. Without the ghost this pixel would be wall red.
	const FColor Through = PixelAt(Frame, GhostCentre);
	// The same wall at X = 150, well clear of the ghost, which spans X -150 to -50.
	const FColor WallOnly = PixelAt(Frame, FVector(150.0, -140.0, 100.0));
	EXPECT_GT(WallOnly.R, 100) << Describe(WallOnly);
	// Together the checks bound the blend from both sides: red must drop because the ghost covers
	// the wall, yet stay above 40 because it does not hide it, and blue must rise from the ghost's
	// own colour.
	EXPECT_LT(Through.R, WallOnly.R - 20) << Describe(Through) << " over " << Describe(WallOnly);
	EXPECT_GT(Through.R, 40) << "the wall shows through: " << Describe(Through);
	EXPECT_GT(Through.B, WallOnly.B + 40) << Describe(Through) << " over " << Describe(WallOnly);
	EXPECT_EQ(Renderer->GetLastFrameStats().TranslucentDraws, 1);
}

// A floating box shades the floor where the sunlight through it lands, unless it casts no shadow.
TEST_F(FSceneRendererTest, CasterShadowsTheFloorBesideIt)
{
	struct FCase
	{
		const char* Name;
		bool bCastShadow;
	};
	for (const FCase& Case : {FCase{"ShadowCast", true}, FCase{"ShadowNotCast", false}})
	{
		SCOPED_TRACE(Case.Name);
		AActor* FloorActor = nullptr;
		AActor* CasterActor = nullptr;
		// Built with AddCube instead of AddFloor because the actor is needed for the clean-up
		// below. The light colour leaves room for a shadow to darken it.
		UStaticMeshComponent* Floor = AddCube(FVector(0.0, 0.0, -10.0), FVector(10.0, 10.0, 0.2),
			MakeSceneMID(Paths::Graybox, TEXT("c8ccd6"), {{TEXT("SoftSpec"), 0.f}, {TEXT("RimSheen"), 0.f}}), &FloorActor);
		// With the floor out of the shadow pass, ShadowDraws depends on the box alone and must be
		// zero when the box does not cast.
		Floor->SetCastShadow(false);
		const FVector CasterCentre(0.0, 0.0, 150.0);
		UStaticMeshComponent* Caster = AddCube(CasterCentre, FVector(1.0), MakeSceneMID(Paths::Graybox, TEXT("ff6b81")), &CasterActor);
		Caster->SetCastShadow(Case.bCastShadow);
		const FFrame Frame = Render(Case.Name);
		// Where the sunlight through the box's centre meets the floor.
		const FVector Travel = -Renderer->GetLightingSettings().SunDirection;
		// Stretches the light's direction until it has dropped by the height of the box's centre.
		// If Travel were (0.5, 0, -0.5), the factor would be 150 / 0.5 = 300 and the point (150,
		// 0, 0). This needs a sun above the horizon, so that Travel.Z is negative.
		const FVector Shadowed = CasterCentre + Travel * (CasterCentre.Z / -Travel.Z);
		const FColor InShadow = PixelAt(Frame, FVector(Shadowed.X, Shadowed.Y, 0.0));
		const FColor Lit = PixelAt(Frame, FVector(-250.0, 150.0, 0.0));
		if (Case.bCastShadow)
		{
			EXPECT_LT(Luminance(InShadow), Luminance(Lit) * 0.75f) << Describe(InShadow) << " vs lit " << Describe(Lit);
			EXPECT_GT(Renderer->GetLastFrameStats().ShadowDraws, 0);
		}
		else
		{
			// With no shadow, two far apart points of the floor must look alike.
			EXPECT_TRUE(ColorNear(InShadow, Lit, 6));
			EXPECT_EQ(Renderer->GetLastFrameStats().ShadowDraws, 0);
		}
		// Both actors go before the next case, or its frame would also contain this floor and box.
		FloorActor->Destroy();
		CasterActor->Destroy();
	}
}

// The player's glow disc on a dark floor: brighter than the floor, brightest at its centre.
TEST_F(FSceneRendererTest, GlowDiscIsBrighterThanItsSurroundings)
{
	AddFloor(TEXT("161b2e"));
	// Raised to Z = 1.5 so that the disc lies in front of the floor's top at Z = 0 and does not
	// compete with it for depth.
	UStaticMeshComponent* Glow = AddComponent<UStaticMeshComponent>(FVector(0.0, 0.0, 1.5), FVector(1.7, 1.7, 1.0));
	Glow->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Plane.Plane")));
	Glow->SetMaterial(0, MakeSceneMID(Paths::Glow, TEXT("7fe3ff"), {{TEXT("Intensity"), 0.55f}}));
	Glow->SetCastShadow(false);
	const FFrame Frame = Render("GlowDisc");
	const FColor Centre = PixelAt(Frame, FVector(0.0, 0.0, 1.5));
	// At scale 1.7 a plane 100 wide reaches 85 from its centre, so X = 60 is still on the disc and
	// tests its falloff.
	const FColor Rim = PixelAt(Frame, FVector(60.0, 0.0, 1.5));
	const FColor Floor = PixelAt(Frame, FVector(200.0, 0.0, 0.0));
	EXPECT_GT(Luminance(Centre), Luminance(Floor) + 60.f) << Describe(Centre) << " vs " << Describe(Floor);
	EXPECT_GT(Luminance(Centre), Luminance(Rim)) << Describe(Centre) << " vs " << Describe(Rim);
	EXPECT_GT(Centre.B, Centre.R) << "the glow keeps its cyan";
	// A point far from the disc must keep the floor's own colour, as light is added only where the
	// disc is drawn.
	EXPECT_TRUE(ColorNear(PixelAt(Frame, FVector(300.0, -150.0, 0.0)), FColor(0x16, 0x1b, 0x2e), 12)) << "adds only where it is";
}

// The outline blendable draws its colour just outside a custom-depth silhouette, and only there.
TEST_F(FSceneRendererTest, OutlineSurroundsCustomDepthMeshes)
{
	struct FCase
	{
		const char* Name;
		bool bCustomDepth;
		bool bBlendable;
		bool bOutlined;
	};
	// The outline needs both the mesh in custom depth and the blendable on the view; the last two
	// rows remove one of them at a time.
	const FCase Cases[] = {
		{"OutlineDrawn", true, true, true},
		{"OutlineNoCustomDepth", false, true, false},
		{"OutlineNoBlendable", true, false, false},
	};
	UMaterialInterface* Outline = LoadSceneMaterial(Paths::Outline);
	const FIntPoint Size(1280, 720);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		AActor* FloorActor = nullptr;
		AActor* BodyActor = nullptr;
		// The floor is light so that the dark outline stands out against it.
		AddCube(FVector(0.0, 0.0, -10.0), FVector(10.0, 10.0, 0.2), MakeSceneMID(Paths::Graybox, TEXT("e0e4ec"), {{TEXT("SoftSpec"), 0.f}}), &FloorActor);
		UStaticMeshComponent* Body = AddCube(FVector(0.0, 0.0, 50.0), FVector(1.0), MakeSceneMID(Paths::Graybox, TEXT("ffd166")), &BodyActor);
		Body->SetCastShadow(false);
		Body->SetRenderCustomDepth(Case.bCustomDepth);
		// A copy per case: adding the blendable to Camera itself would carry it into the case that
		// must not have one.
		FMinimalViewInfo View = Camera;
		if (Case.bBlendable)
		{
			View.PostProcessSettings.AddBlendable(Outline, 1.f);
		}
		const FFrame Frame = RenderView(View, Case.Name, Size);
		// Just beyond the top edge of the silhouette (the far edge of the box's top face).
		const FVector2D Edge = PixelOf(FVector(0.0, -50.0, 100.0), Size);
		float Darkest = 255.f;
		// Rows count from the top, so subtracting moves up and away from the box. Taking the
		// darkest of three rows allows for the rounding of the projected edge.
		for (int32 Up = 1; Up <= 3; ++Up)
		{
			Darkest = std::min(Darkest, Luminance(Frame.At(static_cast<int32>(Edge.X), static_cast<int32>(std::floor(Edge.Y)) - Up)));
		}
		// Thirty rows above the edge lies beyond the outline and gives the plain floor to compare
		// with.
		const float Floor = Luminance(Frame.At(static_cast<int32>(Edge.X), static_cast<int32>(Edge.Y) - 30));
		if (Case.bOutlined)
		{
			EXPECT_LT(Darkest, Floor * 0.4f);
			EXPECT_TRUE(Renderer->GetLastFrameStats().bOutlineDrawn);
		}
		else
		{
			EXPECT_GT(Darkest, Floor * 0.8f);
			EXPECT_FALSE(Renderer->GetLastFrameStats().bOutlineDrawn);
		}
		// Away from the silhouette nothing changes.
		EXPECT_GT(Floor, 150.f);
		FloorActor->Destroy();
		BodyActor->Destroy();
	}
}

// A spline mesh bends along its Hermite curve with the tangents as given, and follows a change.
TEST_F(FSceneRendererTest, SplineMeshBendsAlongItsCurveAndFollowsChanges)
{
	AddFloor(TEXT("161b2e"));
	USplineMeshComponent* Trail = AddComponent<USplineMeshComponent>(FVector::ZeroVector);
	Trail->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Cylinder.Cylinder")));
	Trail->SetMaterial(0, MakeSceneMID(Paths::Graybox, TEXT("7bed9f")));
	// The cylinder's length runs along its Z axis, so that axis is laid along the curve. The false
	// arguments put off rebuilding the mesh until SetStartAndEnd has set the curve.
	Trail->SetForwardAxis(ESplineMeshAxis::Z, false);
	Trail->SetStartScale(FVector2D(0.4, 0.4), false);
	Trail->SetEndScale(FVector2D(0.4, 0.4), false);
	// Halfway along, a Hermite curve lies at the mean of its ends plus an eighth of the difference
	// of its tangents. Here that is (0, 0, 25) + (0, 1200, 0) / 8 = (0, 150, 25).
	Trail->SetStartAndEnd(FVector(-200.0, 0.0, 25.0), FVector(400.0, 600.0, 0.0), FVector(200.0, 0.0, 25.0), FVector(400.0, -600.0, 0.0));
	// Scale 0.4 gives the tube a radius of 20, so the top of its middle is at Z = 25 + 20 = 45.
	const FVector CurveMiddle(0.0, 150.0, 45.0);
	const FVector LineMiddle(0.0, 0.0, 45.0);
	const FColor Floor = FColor(0x16, 0x1b, 0x2e);

	const FFrame Bent = Render("SplineBent");
	EXPECT_FALSE(ColorNear(PixelAt(Bent, CurveMiddle), Floor, 30)) << "the curve passes (0, 150)";
	EXPECT_GT(PixelAt(Bent, CurveMiddle).G, PixelAt(Bent, CurveMiddle).B);
	EXPECT_TRUE(ColorNear(PixelAt(Bent, LineMiddle), Floor, 12)) << "nothing on the straight line";
	// Only the spline mesh needs geometry of its own; the floor uses the shared cube.
	EXPECT_EQ(Renderer->GetLastFrameStats().CachedComponents, 1);

	// With equal tangents the difference is zero, so the middle falls back onto the straight line
	// at (0, 0, 25). The two sample points swap roles.
	Trail->SetStartAndEnd(FVector(-200.0, 0.0, 25.0), FVector(400.0, 0.0, 0.0), FVector(200.0, 0.0, 25.0), FVector(400.0, 0.0, 0.0));
	const FFrame Straight = Render("SplineStraight");
	EXPECT_FALSE(ColorNear(PixelAt(Straight, LineMiddle), Floor, 30));
	EXPECT_TRUE(ColorNear(PixelAt(Straight, CurveMiddle), Floor, 12));
	EXPECT_EQ(Renderer->GetLastFrameStats().MeshUploads, 1) << "only the bent copy is sent again";
}

// A bone of a poseable mesh turned in component space carries the vertices skinned to it.
TEST_F(FSceneRendererTest, PosedBoneMovesItsVertices)
{
	AddFloor(TEXT("161b2e"));
	// A bar from the origin to +X 200, 30 thick, skinned to bone "arm" under "root".
	FMeshGeometry Geometry = BasicShapes::MakeCube();
	for (FVector& Position : Geometry.Positions)
	{
		// X runs from -50 to 50 in the cube, so (X + 50) * 2 runs from 0 to 200. The bar thus
		// starts at the bone's pivot, and a turn swings it round its end. Y and Z shrink to -15 to
		// 15.
		Position = FVector((Position.X + 50.0) * 2.0, Position.Y * 0.3, Position.Z * 0.3);
	}
	TArray<FSkinWeightInfo> Weights;
	Weights.SetNum(Geometry.GetNumVertices());
	for (FSkinWeightInfo& Weight : Weights)
	{
		// Index 1 is "arm", the second bone added below. Only the bone index is set; the influence
		// weights keep their defaults.
		Weight.InfluenceBones[0] = 1;
	}
	USkeletalMesh* Mesh = NewObject<USkeletalMesh>();
	// The order of the two calls fixes the indices: "root" becomes 0 and "arm" becomes 1 with
	// parent 0, which is what the weights refer to.
	Mesh->GetRefSkeleton().AddBone(FName(TEXT("root")), INDEX_NONE, FTransform::Identity);
	Mesh->GetRefSkeleton().AddBone(FName(TEXT("arm")), 0, FTransform::Identity);
	// Geometry and Weights are moved from here and must not be read afterwards.
	Mesh->SetGeometry(std::move(Geometry), std::move(Weights));
	// Follows the last bone, since the inverse matrices are worked out from the reference
	// skeleton.
	Mesh->CalculateInvRefMatrices();
	ASSERT_TRUE(Mesh->Validate().IsEmpty()) << Mesh->Validate().ToUTF8();

	// At height 30 the bar, 15 thick to either side, has its top at Z = 45, the height of both
	// sample points.
	UPoseableMeshComponent* Body = AddComponent<UPoseableMeshComponent>(FVector(0.0, 0.0, 30.0));
	Body->SetSkinnedAssetAndUpdate(Mesh);
	Body->SetMaterial(0, MakeSceneMID(Paths::Graybox, TEXT("f5f6fa")));
	const FVector AlongX(150.0, 0.0, 45.0);
	const FVector AlongY(0.0, 150.0, 45.0);
	const FColor Floor = FColor(0x16, 0x1b, 0x2e);

	const FFrame Rest = Render("PoseRest");
	EXPECT_GT(Luminance(PixelAt(Rest, AlongX)), 150.f);
	EXPECT_TRUE(ColorNear(PixelAt(Rest, AlongY), Floor, 12));

	// A yaw of 90 degrees takes +X to +Y, so the vertex region around (150, 0) moves to (0, 150)
	// and the samples trade places.
	Body->SetBoneRotationByName(FName(TEXT("arm")), FRotator(0.0, 90.0, 0.0), EBoneSpaces::ComponentSpace);
	const FFrame Posed = Render("PoseTurned");
	EXPECT_TRUE(ColorNear(PixelAt(Posed, AlongX), Floor, 12));
	EXPECT_GT(Luminance(PixelAt(Posed, AlongY)), 150.f);
}

// All instances draw in one call; an update that does not ask for a redraw shows once one does.
TEST_F(FSceneRendererTest, InstancedMeshDrawsEveryInstanceInOneCall)
{
	UInstancedStaticMeshComponent* Tiles = AddComponent<UInstancedStaticMeshComponent>(FVector(0.0, 0.0, 0.0));
	Tiles->SetStaticMesh(Cube);
	Tiles->SetMaterial(0, MakeSceneMID(Paths::Graybox, TEXT("06d6a0")));
	for (double X : {-200.0, 0.0, 200.0})
	{
		// Scale 0.8 makes a cube of 80 whose top is at Z = 40, where the samples are taken.
		Tiles->AddInstance(FTransform(FRotator::ZeroRotator, FVector(X, 0.0, 0.0), FVector(0.8)));
	}
	// The clear colour is converted to sRGB bytes to match the frame. No floor is added, so empty
	// places show it.
	const FColor Background = GetWindowClearColor().ToFColorSRGB();
	const FFrame First = Render("InstancedFirst");
	for (double X : {-200.0, 0.0, 200.0})
	{
		EXPECT_GT(PixelAt(First, FVector(X, 0.0, 40.0)).G, 120) << X;
	}
	EXPECT_EQ(Renderer->GetLastFrameStats().InstancedDraws, 1);
	EXPECT_EQ(Renderer->GetLastFrameStats().MainPassDraws, 1);

	// Index 2 is the third instance added, the one at X = 200. The call leaves the render state
	// unmarked.
	Tiles->UpdateInstanceTransform(2, FTransform(FRotator::ZeroRotator, FVector(200.0, -250.0, 0.0), FVector(0.8)));
	const FFrame NotYet = Render("InstancedNotYet");
	// The old place must still be filled and nothing uploaded: the change waits until the
	// component is marked dirty below.
	EXPECT_GT(PixelAt(NotYet, FVector(200.0, 0.0, 40.0)).G, 120);
	EXPECT_EQ(Renderer->GetLastFrameStats().MeshUploads, 0);
	Tiles->MarkRenderStateDirty();
	const FFrame Moved = Render("InstancedMoved");
	// The line of sight through the old place passes below the moved cube, so only background is
	// left there.
	EXPECT_TRUE(ColorNear(PixelAt(Moved, FVector(200.0, 0.0, 40.0)), Background, 10));
	EXPECT_GT(PixelAt(Moved, FVector(200.0, -250.0, 40.0)).G, 120);
}

// A dynamic mesh draws one section per material ID with the slot of that ID, and follows edits.
TEST_F(FSceneRendererTest, DynamicMeshDrawsOneSectionPerMaterialID)
{
	UDynamicMeshComponent* Walls = AddComponent<UDynamicMeshComponent>(FVector::ZeroVector);
	Walls->SetMaterial(0, MakeSceneMID(Paths::Graybox, TEXT("ef476f")));
	Walls->SetMaterial(1, MakeSceneMID(Paths::Graybox, TEXT("4cc9f0")));
	// Two quads facing up: ID 0 on the left (X < 0), ID 1 on the right.
	const auto AddQuad = [](FDynamicMesh3& Mesh, double X0, double X1, int32 ID)
	{
		// The upward part of the normal is (X1 - X0) * 200, so X0 must be less than X1; otherwise
		// the quad faces down. For -220 and -20 it is 200 * 200, which is positive.
		const int32 A = Mesh.AppendVertex(FVector(X0, -100.0, 0.0));
		const int32 B = Mesh.AppendVertex(FVector(X1, -100.0, 0.0));
		const int32 C = Mesh.AppendVertex(FVector(X1, 100.0, 0.0));
		const int32 D = Mesh.AppendVertex(FVector(X0, 100.0, 0.0));
		// Front normal (B - A) ^ (C - A) points up.
		Mesh.AppendTriangle(A, B, C, ID);
		Mesh.AppendTriangle(A, C, D, ID);
	};
	Walls->GetDynamicMesh()->EditMesh([&](FDynamicMesh3& Mesh)
	{
		AddQuad(Mesh, -220.0, -20.0, 0);
		AddQuad(Mesh, 20.0, 220.0, 1);
	});
	const FFrame Frame = Render("DynamicSections");
	const FColor Left = PixelAt(Frame, FVector(-120.0, 0.0, 0.0));
	const FColor Right = PixelAt(Frame, FVector(120.0, 0.0, 0.0));
	// Slot 0 is a red and slot 1 a blue, so swapped or shared sections would fail one of the two
	// checks.
	EXPECT_GT(Left.R, Left.B + 60) << Describe(Left);
	EXPECT_GT(Right.B, Right.R + 60) << Describe(Right);
	// One component, but two material IDs and therefore two draws.
	EXPECT_EQ(Renderer->GetLastFrameStats().MainPassDraws, 2);

	Walls->GetDynamicMesh()->EditMesh([](FDynamicMesh3& Mesh)
	{
		// Vertices were only ever appended, so their IDs run without gaps from 0 to the count.
		for (int32 Vertex = 0; Vertex < Mesh.VertexCount(); ++Vertex)
		{
			// The quads covered Y -100 to 100 and now cover -300 to -100. The first sample is
			// therefore bare and the second lies in the middle of the left quad.
			Mesh.SetVertex(Vertex, Mesh.GetVertex(Vertex) + FVector(0.0, -200.0, 0.0));
		}
	});
	const FFrame Edited = Render("DynamicEdited");
	EXPECT_TRUE(ColorNear(PixelAt(Edited, FVector(-120.0, 0.0, 0.0)), GetWindowClearColor().ToFColorSRGB(), 10));
	EXPECT_GT(PixelAt(Edited, FVector(-120.0, -200.0, 0.0)).R, 120);
}

// Only registered, visible components of shown actors draw.
TEST_F(FSceneRendererTest, HiddenComponentsDoNotDraw)
{
	struct FCase
	{
		const char* Name;
		// A plain function pointer is enough because the lambdas in the table capture nothing.
		void (*Apply)(UStaticMeshComponent&, AActor&);
		bool bDrawn;
	};
	// The first row changes nothing and proves that the cube would be seen, so the other rows
	// cannot pass merely because the sample misses it.
	const FCase Cases[] = {
		{"shown", [](UStaticMeshComponent&, AActor&) {}, true},
		{"not visible", [](UStaticMeshComponent& Part, AActor&) { Part.SetVisibility(false); }, false},
		{"hidden in game", [](UStaticMeshComponent& Part, AActor&) { Part.SetHiddenInGame(true); }, false},
		{"actor hidden", [](UStaticMeshComponent&, AActor& Actor) { Actor.SetActorHiddenInGame(true); }, false},
		{"unregistered", [](UStaticMeshComponent& Part, AActor&) { Part.UnregisterComponent(); }, false},
		{"destroyed", [](UStaticMeshComponent& Part, AActor&) { Part.DestroyComponent(); }, false},
	};
	const FColor Background = GetWindowClearColor().ToFColorSRGB();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		AActor* Actor = nullptr;
		UStaticMeshComponent* Part = AddCube(FVector::ZeroVector, FVector(1.0), MakeSceneMID(Paths::Graybox, TEXT("ffd166")), &Actor);
		// Applied before the first frame with this cube, so the renderer never draws it in its
		// shown state.
		Case.Apply(*Part, *Actor);
		const FFrame Frame = Render("Hidden");
		// The sample is the middle of the cube's top. With no floor, a cube that is not drawn
		// leaves the clear colour there.
		EXPECT_EQ(!ColorNear(PixelAt(Frame, FVector(0.0, 0.0, 50.0)), Background, 10), Case.bDrawn);
		EXPECT_EQ(Renderer->GetLastFrameStats().VisiblePrimitives, Case.bDrawn ? 1 : 0);
		// Needed even where the component is already gone, so that the next case counts only its
		// own cube.
		Actor->Destroy();
	}
}

// GL data of destroyed components and collected meshes is freed on the next frame.
TEST_F(FSceneRendererTest, DestroyedObjectsFreeTheirMeshData)
{
	// A mesh of its own, used by the ball alone, so that it can be thrown away while the shared
	// cube stays in use.
	UStaticMesh* Own = NewObject<UStaticMesh>();
	Own->SetGeometry(BasicShapes::MakeSphere(16, 8));
	AActor* BallActor = nullptr;
	UStaticMeshComponent* Ball = AddComponent<UStaticMeshComponent>(FVector(-150.0, 0.0, 50.0), FVector::OneVector, &BallActor);
	Ball->SetStaticMesh(Own);
	AActor* TrailActor = nullptr;
	USplineMeshComponent* Trail = AddComponent<USplineMeshComponent>(FVector::ZeroVector, FVector::OneVector, &TrailActor);
	Trail->SetStaticMesh(Cube);
	Trail->SetStartAndEnd(FVector(0.0, 0.0, 20.0), FVector(200.0, 0.0, 0.0), FVector(200.0, 0.0, 20.0), FVector(200.0, 0.0, 0.0));
	// This cube outlives the clean-up below and keeps the shared mesh in the cache.
	AddCube(FVector(0.0, -200.0, 0.0), FVector(1.0), nullptr);

	Render("FreedBefore");
	// The sphere and the cube. The trail is bent from the same cube, so it adds no mesh here, but
	// its bent copy counts as the one cached component.
	EXPECT_EQ(Renderer->GetLastFrameStats().CachedMeshes, 2);
	EXPECT_EQ(Renderer->GetLastFrameStats().CachedComponents, 1);
	EXPECT_GT(Renderer->GetLastFrameStats().MeshUploads, 0);
	Render("FreedSteady");
	EXPECT_EQ(Renderer->GetLastFrameStats().MeshUploads, 0) << "nothing changed, nothing is sent";

	TrailActor->Destroy();
	BallActor->Destroy();
	// Marked only after the actor whose component uses the mesh has been destroyed.
	Own->MarkAsGarbage();
	Render("FreedAfter");
	// Only the cube mesh remains, still used by the third actor; the sphere's data and the trail's
	// bent copy are gone.
	EXPECT_EQ(Renderer->GetLastFrameStats().CachedMeshes, 1);
	EXPECT_EQ(Renderer->GetLastFrameStats().CachedComponents, 0);
	// Renders once more after the objects have really been collected, to show that the renderer
	// does not depend on them.
	CollectGarbage();
	Render("FreedCollected");
	EXPECT_EQ(Renderer->GetLastFrameStats().VisiblePrimitives, 1);
}

// Bloom spreads an emissive box's light past its edge, scaled by the camera's BloomIntensity.
TEST_F(FSceneRendererTest, BloomFollowsTheCameraIntensity)
{
	AddFloor(TEXT("07090f"));
	AddCube(FVector(0.0, 0.0, 50.0), FVector(1.0), MakeSceneMID(Paths::Graybox, TEXT("5af78e"), {{TEXT("Emissive"), 3.f}}));
	// The left edge of the box's top face: X = -50 on screen is to the left, so going to smaller
	// columns leaves the box.
	const FVector2D Edge = PixelOf(FVector(-50.0, 0.0, 100.0));
	float Beside[2] = {0.f, 0.f};
	const float Intensities[2] = {0.f, 1.f};
	for (int32 Index = 0; Index < 2; ++Index)
	{
		FMinimalViewInfo View = Camera;
		// Only the number changes, as the override flag is already set in SetUp.
		View.PostProcessSettings.BloomIntensity = Intensities[Index];
		const FFrame Frame = RenderView(View, Index == 0 ? "BloomOff" : "BloomOn");
		// Eight pixels outside the box lies the nearly black floor, so light found there comes
		// from the bloom.
		Beside[Index] = Luminance(Frame.At(static_cast<int32>(Edge.X) - 8, static_cast<int32>(Edge.Y)));
	}
	EXPECT_GT(Beside[1], Beside[0] + 10.f);
}

// Through a player controller the view is the camera manager's: the camera actor's component.
TEST_F(FSceneRendererTest, PlayerViewComesFromTheCameraManager)
{
	AddFloor(TEXT("161b2e"));
	AddCube(FVector(0.0, 0.0, 50.0), FVector(1.0), MakeSceneMID(Paths::Graybox, TEXT("ff9f43")));
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	// The controller has to be added to the world before its camera manager is used below.
	World->AddPlayerController(Controller);
	ASSERT_NE(Controller->PlayerCameraManager, nullptr);
	ACameraActor* ViewCamera = World->SpawnActor<ACameraActor>(Camera.Location, Camera.Rotation);
	// Field of view and post-process settings are copied from Camera, or the comparison with the
	// direct view at the end would fail.
	ViewCamera->GetCameraComponent()->SetFieldOfView(35.f);
	ViewCamera->GetCameraComponent()->PostProcessSettings = Camera.PostProcessSettings;
	Controller->PlayerCameraManager->SetViewTarget(ViewCamera);

	// Repeats the clearing done in RenderView, because this frame is drawn through the player's
	// entry point instead.
	Window.Clear(GetWindowClearColor());
	Renderer->RenderWorldFromPlayer(World, FIntPoint(Width, Height));
	const FFrame FromPlayer = ReadBack("PlayerView");
	const FFrame Direct = Render("PlayerViewDirect");
	EXPECT_TRUE(ColorNear(PixelAt(FromPlayer, FVector(0.0, 0.0, 100.0)), FColor(0xff, 0x9f, 0x43), 28));
	// The same image as the camera's own view (rotations round-trip through a quaternion).
	ASSERT_EQ(FromPlayer.Pixels.Num(), Direct.Pixels.Num());
	int32 Different = 0;
	for (int32 Index = 0; Index < FromPlayer.Pixels.Num(); ++Index)
	{
		// Counts single bytes, alpha included, that differ by more than 8. A 640 x 360 frame has
		// 921600 of them, so at most 920 may differ.
		Different += std::abs(FromPlayer.Pixels[Index] - Direct.Pixels[Index]) > 8 ? 1 : 0;
	}
	EXPECT_LT(Different, FromPlayer.Pixels.Num() / 1000);
}

// Every kind of mesh with the content's materials in one frame at the game's resolution.
TEST_F(FSceneRendererTest, ShowcaseOfEveryKind)
{
	AddFloor(TEXT("161b2e"));
	UInstancedStaticMeshComponent* Tiles = AddComponent<UInstancedStaticMeshComponent>(FVector(0.0, 0.0, 0.0));
	Tiles->SetStaticMesh(Cube);
	Tiles->SetMaterial(0, MakeSceneMID(Paths::Graybox, TEXT("131829")));
	for (int32 X = -2; X <= 2; ++X)
	{
		for (int32 Y = -1; Y <= 1; ++Y)
		{
			// Places a checkerboard of 7 tiles out of 15 positions. A negative odd sum gives a
			// remainder of -1, which is also not 0, so the pattern holds on both sides of the
			// origin.
			if ((X + Y) % 2 == 0)
			{
				Tiles->AddInstance(FTransform(FRotator::ZeroRotator, FVector(X * 100.0, Y * 100.0, 1.0), FVector(0.94, 0.94, 0.02)));
			}
		}
	}
	AddCube(FVector(-200.0, -150.0, 60.0), FVector(0.9, 0.25, 1.2), MakeSceneMID(Paths::Graybox, TEXT("ffd166"), {{TEXT("Emissive"), 1.5f}}));
	AddCube(FVector(200.0, 0.0, 2.5), FVector(0.7, 0.7, 0.05), MakeSceneMID(Paths::Graybox, TEXT("ffd166"), {{TEXT("Emissive"), 2.f}}));
	// A cylinder at scale 3 is 300 tall, so with its centre at 150 it stands on the floor.
	UStaticMeshComponent* Shaft = AddComponent<UStaticMeshComponent>(FVector(-200.0, 100.0, 150.0), FVector(0.6, 0.6, 3.0));
	Shaft->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Cylinder.Cylinder")));
	Shaft->SetMaterial(0, MakeSceneMID(Paths::ExitShaft, TEXT("5af78e"), {{TEXT("Opacity"), 0.14f}, {TEXT("Emissive"), 1.5f}}));
	Shaft->SetCastShadow(false);
	AddCube(FVector(-200.0, 100.0, 2.0), FVector(0.8, 0.8, 0.04), MakeSceneMID(Paths::Graybox, TEXT("5af78e"), {{TEXT("Emissive"), 3.f}}));

	// The player figure with its glow, and an outlined ghost echo.
	USkeletalMesh* Figure = LoadObject<USkeletalMesh>(nullptr, TEXT("/Game/Vantorel/Characters/SignMan/SK_SignMan.SK_SignMan"));
	// The figure may fail to load. The test carries on without it, and the counts at the end allow
	// for that.
	UPoseableMeshComponent* Player = AddComponent<UPoseableMeshComponent>(FVector(0.0, 0.0, 1.0));
	Player->SetRelativeRotation(FRotator(0.0, -90.0, 0.0));
	Player->SetSkinnedAssetAndUpdate(Figure);
	Player->SetMaterial(0, MakeSceneMID(Paths::Graybox, TEXT("f5f6fa"), {{TEXT("Emissive"), 0.35f}, {TEXT("SoftSpec"), 0.35f}, {TEXT("RimSheen"), 0.3f}}));
	Player->SetBoneRotationByName(FName(TEXT("arm_l")), FRotator(0.0, 0.0, 70.0), EBoneSpaces::ComponentSpace);
	UStaticMeshComponent* Glow = AddComponent<UStaticMeshComponent>(FVector(0.0, 0.0, 1.5), FVector(1.7, 1.7, 1.0));
	Glow->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Plane.Plane")));
	Glow->SetMaterial(0, MakeSceneMID(Paths::Glow, TEXT("7fe3ff"), {{TEXT("Intensity"), 0.55f}}));
	Glow->SetCastShadow(false);
	UPoseableMeshComponent* Echo = AddComponent<UPoseableMeshComponent>(FVector(100.0, -100.0, 1.0));
	Echo->SetRelativeRotation(FRotator(0.0, -90.0, 0.0));
	Echo->SetSkinnedAssetAndUpdate(Figure);
	Echo->SetMaterial(0, MakeSceneMID(Paths::Ghost, TEXT("c56cf0"), {{TEXT("Emissive"), 0.6f}, {TEXT("Opacity"), 0.55f}, {TEXT("FresnelStrength"), 2.5f}}));
	Echo->SetCastShadow(false);
	// The only mesh here put into custom depth, so the outline at the end belongs to the echo.
	Echo->SetRenderCustomDepth(true);

	// A trail and an arched beam of spline segments.
	for (int32 Segment = 0; Segment < 6; ++Segment)
	{
		USplineMeshComponent* Trail = AddComponent<USplineMeshComponent>(FVector::ZeroVector);
		Trail->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Cylinder.Cylinder")));
		Trail->SetForwardAxis(ESplineMeshAxis::Z, false);
		Trail->SetStartScale(FVector2D(0.05, 0.05), false);
		Trail->SetEndScale(FVector2D(0.05, 0.05), false);
		Trail->SetCastShadow(false);
		// The six segments split the range 0 to 1 evenly; the end of one is the start of the next.
		const double A0 = Segment / 6.0;
		const double A1 = (Segment + 1) / 6.0;
		const auto Point = [](double A) { return FVector(100.0 - 200.0 * A, -100.0 + 100.0 * std::sin(A * 3.14159), 6.0); };
		// The derivative of Point, divided by 6 because a segment covers a sixth of the range
		// while its own curve runs from 0 to 1. Neighbours share point and tangent where they
		// meet, so the trail has no kinks.
		const auto Tangent = [](double A) { return FVector(-200.0, 100.0 * 3.14159 * std::cos(A * 3.14159), 0.0) / 6.0; };
		Trail->SetStartAndEnd(Point(A0), Tangent(A0), Point(A1), Tangent(A1));
		Trail->SetMaterial(0, MakeSceneMID(Paths::Ghost, TEXT("c56cf0"), {{TEXT("Emissive"), 1.f}, {TEXT("Opacity"), 0.10f}, {TEXT("FresnelStrength"), 1.5f}}));
	}
	USplineMeshComponent* Beam = AddComponent<USplineMeshComponent>(FVector::ZeroVector);
	Beam->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Cylinder.Cylinder")));
	Beam->SetForwardAxis(ESplineMeshAxis::Z, false);
	Beam->SetStartScale(FVector2D(0.04, 0.04), false);
	Beam->SetEndScale(FVector2D(0.04, 0.04), false);
	Beam->SetCastShadow(false);
	// The tangents rise at the start and fall at the end, which makes the arch. Its middle is at Z
	// = (5 + 100) / 2 + 1000 / 8 = 177.5.
	Beam->SetStartAndEnd(FVector(200.0, 0.0, 5.0), FVector(-300.0, 0.0, 500.0), FVector(-200.0, -150.0, 100.0), FVector(-300.0, 0.0, -500.0));
	Beam->SetMaterial(0, MakeSceneMID(Paths::Light, TEXT("ffd166"), {{TEXT("Intensity"), 1.2f}, {TEXT("Emissive"), 1.2f}}));

	// Wall slabs as a dynamic mesh: sides on ID 0, tops on ID 1.
	UDynamicMeshComponent* Walls = AddComponent<UDynamicMeshComponent>(FVector(0.0, 200.0, 0.0));
	Walls->SetMaterial(0, MakeSceneMID(Paths::Graybox, TEXT("2a3150"), {{TEXT("Emissive"), 0.1f}}));
	Walls->SetMaterial(1, MakeSceneMID(Paths::Graybox, TEXT("3a4370"), {{TEXT("Emissive"), 0.15f}}));
	Walls->GetDynamicMesh()->EditMesh([](FDynamicMesh3& Mesh)
	{
		const FMeshGeometry Box = BasicShapes::MakeCube();
		// The box's indices count from 0, so they are shifted by the vertices already in the mesh.
		const int32 First = Mesh.VertexCount();
		for (const FVector& P : Box.Positions)
		{
			// Turns the cube into a slab 500 long, 80 deep and 60 high. Adding 50 before scaling
			// puts its bottom at Z = 0.
			Mesh.AppendVertex(FVector(P.X * 5.0, P.Y * 0.8, (P.Z + 50.0) * 0.6));
		}
		for (int32 Triangle = 0; Triangle < Box.GetNumTriangles(); ++Triangle)
		{
			const int32 A = static_cast<int32>(Box.Indices[Triangle * 3]) + First;
			const int32 B = static_cast<int32>(Box.Indices[Triangle * 3 + 1]) + First;
			const int32 C = static_cast<int32>(Box.Indices[Triangle * 3 + 2]) + First;
			// The normal at the triangle's first corner stands for the whole triangle; above 0.5
			// it points mostly up.
			const bool bTop = Box.Normals[Box.Indices[Triangle * 3]].Z > 0.5;
			Mesh.AppendTriangle(A, B, C, bTop ? 1 : 0);
		}
		// Comes after the triangles, since only positions were copied from the box and the normals
		// are worked out from the faces.
		Mesh.SetFaceNormals();
	});

	FMinimalViewInfo View = Camera;
	View.PostProcessSettings.AddBlendable(LoadSceneMaterial(Paths::Outline), 1.f);
	const FFrame Frame = RenderView(View, "Showcase", FIntPoint(1280, 720));
	const FSceneRenderStats& Stats = Renderer->GetLastFrameStats();
	// In order: floor, tiles, two gold boxes, shaft with its pad, player, glow with echo, six
	// trail segments, beam and walls, 17 in all. Without the figure, player and echo drop out and
	// 15 remain.
	EXPECT_EQ(Stats.VisiblePrimitives, 1 + 1 + 2 + 2 + 1 + 2 + 6 + 1 + 1 + (Figure ? 0 : -2));
	// Shaft, glow, beam and six trail segments make 9; the echo is a tenth when the figure loads.
	EXPECT_GE(Stats.TranslucentDraws, 9);
	EXPECT_TRUE(Stats.bOutlineDrawn || !Figure);
	EXPECT_EQ(Frame.Size, FIntPoint(1280, 720));
}

// The scene keeps its image and redraws only where something changed: each changed frame must
// match what a renderer drawing everything anew shows, and a frame where nothing changed draws
// nothing again. Moves a shadow caster, fades a ghost, bends a trail and dims a glowing box.
TEST_F(FSceneRendererTest, ChangedFramesMatchAWholeRedraw)
{
	AddFloor(TEXT("c8ccd6"));
	UStaticMeshComponent* Caster = AddCube(FVector(-150.0, 0.0, 120.0), FVector(0.6), MakeSceneMID(Paths::Graybox, TEXT("ff6b81")));
	// The pointers to this material and the lamp's are kept, so that the test can later change a
	// parameter without touching the component.
	UMaterialInstanceDynamic* Ghost = MakeSceneMID(Paths::Ghost, TEXT("18dcff"), {{TEXT("Emissive"), 0.6f}, {TEXT("Opacity"), 0.55f}, {TEXT("FresnelStrength"), 2.5f}});
	AddCube(FVector(150.0, -50.0, 60.0), FVector(0.8), Ghost);
	UMaterialInstanceDynamic* Lamp = MakeSceneMID(Paths::Graybox, TEXT("5af78e"), {{TEXT("Emissive"), 3.f}});
	AddCube(FVector(200.0, 200.0, 20.0), FVector(0.4), Lamp);
	USplineMeshComponent* Trail = AddComponent<USplineMeshComponent>(FVector::ZeroVector);
	Trail->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Cylinder.Cylinder")));
	Trail->SetMaterial(0, MakeSceneMID(Paths::Light, TEXT("ffd166"), {{TEXT("Intensity"), 1.2f}, {TEXT("Emissive"), 1.2f}}));
	Trail->SetForwardAxis(ESplineMeshAxis::Z, false);
	Trail->SetStartScale(FVector2D(0.1, 0.1), false);
	Trail->SetEndScale(FVector2D(0.1, 0.1), false);
	Trail->SetCastShadow(false);
	Trail->SetStartAndEnd(FVector(-200.0, 200.0, 10.0), FVector(200.0, 0.0, 0.0), FVector(0.0, 200.0, 10.0), FVector(200.0, 0.0, 0.0));

	// Draws the current state twice, with the fixture's renderer that keeps its image and with a
	// new one, and compares the two. It returns the statistics of the keeping renderer. The calls
	// build on one another, as each compares against what the frame before left behind.
	const auto Compare = [this](const char* Name)
	{
		const FFrame Kept = Render(Name);
		const FSceneRenderStats Stats = Renderer->GetLastFrameStats();
		// A new renderer has no earlier image to reuse, so it has to draw the whole view. It is
		// destroyed at the end of each comparison, while the GL context is still open.
		FSceneRenderer Fresh;
		Window.Clear(GetWindowClearColor());
		Fresh.RenderWorld(World, Camera, FIntPoint(Width, Height));
		const FFrame Whole = ReadBack((std::string(Name) + "Whole").c_str());
		int32 Worst = 0;
		for (int32 Index = 0; Index < Kept.Pixels.Num(); ++Index)
		{
			// The largest difference of any byte in the frame; a limit of 1 allows for rounding
			// only.
			Worst = std::max(Worst, std::abs(Kept.Pixels[Index] - Whole.Pixels[Index]));
		}
		EXPECT_LE(Worst, 1) << Name << ": the kept image differs from a whole redraw";
		return Stats;
	};
	// The first frame has nothing to keep, so all of it is drawn.
	EXPECT_EQ(Compare("KeptFirst").RedrawFraction, 1.f);
	const FSceneRenderStats Still = Compare("KeptStill");
	EXPECT_EQ(Still.RedrawRects, 0) << "nothing changed, nothing is drawn again";

	// The redrawn area has to take in the place the box left as well as its new one, and the
	// shadow at both, or stale pixels would show up in the comparison.
	Caster->SetRelativeLocation(FVector(-100.0, 60.0, 120.0));
	const FSceneRenderStats Moved = Compare("KeptCasterMoved");
	EXPECT_GT(Moved.RedrawFraction, 0.f);
	EXPECT_LT(Moved.RedrawFraction, 0.5f) << "only around the caster and its shadow";

	// Only a material parameter changes here, not the component, and the frame must still follow
	// it.
	Ghost->SetScalarParameterValue(TEXT("Opacity"), 0.2f);
	Compare("KeptGhostFaded");
	// The ends stay put while the middle moves from Y = 200 to 200 - 600 / 8 = 125, so the change
	// must be found from the curve and not from the end points.
	Trail->SetStartAndEnd(FVector(-200.0, 200.0, 10.0), FVector(0.0, -300.0, 0.0), FVector(0.0, 200.0, 10.0), FVector(0.0, 300.0, 0.0));
	Compare("KeptTrailBent");
	// The box also lit its surroundings through bloom, so pixels outside its own outline have to
	// be renewed too.
	Lamp->SetScalarParameterValue(TEXT("Emissive"), 0.f);
	Compare("KeptLampDimmed");

	// A new view draws everything.
	Camera.Location.X += 40.0;
	// Camera is the fixture's own, so both renderers inside Compare see the moved view.
	EXPECT_EQ(Compare("KeptViewMoved").RedrawFraction, 1.f);
}

// With pass timing on, each pass that ran has a time and one that did not has none.
TEST_F(FSceneRendererTest, PassTimesCoverThePassesThatRan)
{
	AddFloor(TEXT("161b2e"));
	AddCube(FVector(0.0, 0.0, 50.0), FVector(1.0), MakeSceneMID(Paths::Graybox, TEXT("ff9f43")));
	EXPECT_EQ(Renderer->GetPassTiming(), ERenderPassTiming::Off);
	Render("TimedOff");
	// Called before the times are read, here as well as with timing switched on.
	Renderer->ResolvePassTimes();
	EXPECT_EQ(Renderer->GetLastFrameStats().PassMilliseconds[static_cast<int32>(EScenePass::Opaque)], 0.0);

	Renderer->SetPassTiming(ERenderPassTiming::FinishAndClock);
	FMinimalViewInfo View = Camera;
	// At zero intensity the bloom pass does not run, which provides the pass that must have no
	// time.
	View.PostProcessSettings.BloomIntensity = 0.f;
	RenderView(View, "TimedNoBloom");
	Renderer->ResolvePassTimes();
	const FSceneRenderStats& Stats = Renderer->GetLastFrameStats();
	// Names the passes this scene is sure to run; nothing here is translucent, so that pass is
	// left out.
	for (const EScenePass Pass : {EScenePass::Gather, EScenePass::Shadows, EScenePass::Opaque, EScenePass::Composite})
	{
		EXPECT_GT(Stats.PassMilliseconds[static_cast<int32>(Pass)], 0.0) << GetScenePassName(Pass);
	}
	EXPECT_EQ(Stats.PassMilliseconds[static_cast<int32>(EScenePass::Bloom)], 0.0) << "no bloom was drawn";
	EXPECT_STREQ(GetScenePassName(EScenePass::Translucency), "translucency");
}

#include <epoxy/gl.h>

#include "PlatformWindow.h"

#include "Camera/PlayerCameraManager.h"
#include "Components/DynamicMeshComponent.h"
#include "EchoBoard.h"
#include "EchoFigure.h"
#include "EchoGameMode.h"
#include "EchoIsoCamera.h"
#include "EchoLevel.h"
#include "EchoSubsystem.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "Rendering/SceneRenderer.h"
#include "Rendering/SceneView.h"
#include "ShippedContent.h"
#include "UDynamicMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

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
namespace fs = std::filesystem;

constexpr int32 ShotWidth = 1280;
constexpr int32 ShotHeight = 720;
constexpr float FrameSeconds = 1.f / 60.f;

std::string Describe(const FColor& C)
{
	return "(" + std::to_string(C.R) + ", " + std::to_string(C.G) + ", " + std::to_string(C.B) + ")";
}

std::string Describe(FIntPoint Cell)
{
	return "cell (" + std::to_string(Cell.X) + ", " + std::to_string(Cell.Y) + ")";
}

float Luminance(const FColor& C)
{
	return 0.2126f * C.R + 0.7152f * C.G + 0.0722f * C.B;
}

float Saturation(const FColor& C)
{
	const int32 Max = std::max({C.R, C.G, C.B});
	const int32 Min = std::min({C.R, C.G, C.B});
	return Max == 0 ? 0.f : static_cast<float>(Max - Min) / static_cast<float>(Max);
}

// Degrees, 0 for greys.
float Hue(const FColor& C)
{
	const float R = C.R / 255.f;
	const float G = C.G / 255.f;
	const float B = C.B / 255.f;
	const float Max = std::max({R, G, B});
	const float Delta = Max - std::min({R, G, B});
	if (Delta <= 0.f)
	{
		return 0.f;
	}
	float H = 0.f;
	if (Max == R)
	{
		H = std::fmod((G - B) / Delta, 6.f);
	}
	else if (Max == G)
	{
		H = (B - R) / Delta + 2.f;
	}
	else
	{
		H = (R - G) / Delta + 4.f;
	}
	H *= 60.f;
	return H < 0.f ? H + 360.f : H;
}

float HueDistance(float A, float B)
{
	const float D = std::fabs(A - B);
	return std::min(D, 360.f - D);
}

bool ChannelsNear(const FColor& A, const FColor& B, int32 Tolerance)
{
	return std::abs(A.R - B.R) <= Tolerance && std::abs(A.G - B.G) <= Tolerance && std::abs(A.B - B.B) <= Tolerance;
}

// Plate letters and the colours their plates and doors carry.
struct FLetterColor
{
	TCHAR Letter;
	FColor Color;
};
const FLetterColor LetterColors[] = {
	{u'a', FColor(0xff, 0xd1, 0x66)},
	{u'b', FColor(0x06, 0xd6, 0xa0)},
	{u'c', FColor(0xef, 0x47, 0x6f)},
	{u'd', FColor(0x4c, 0xc9, 0xf0)},
};
const FColor WallTopColor(0x3a, 0x43, 0x70);
const FColor ExitColor(0x5a, 0xf7, 0x8e);
// Echo number 0 of the palette.
const FColor FirstEchoColor(0xff, 0x9f, 0x43);

TCHAR PlateLetterOf(TCHAR Tile)
{
	if (EchoTiles::IsPlate(Tile))
	{
		return Tile;
	}
	if (Tile >= u'A' && Tile <= u'D')
	{
		return static_cast<TCHAR>(Tile + 32);
	}
	return static_cast<TCHAR>(Tile + 48);
}

// The letter whose colour has the hue nearest to C's.
TCHAR NearestLetter(const FColor& C)
{
	TCHAR Best = 0;
	float BestDistance = std::numeric_limits<float>::max();
	for (const FLetterColor& Entry : LetterColors)
	{
		const float Distance = HueDistance(Hue(C), Hue(Entry.Color));
		if (Distance < BestDistance)
		{
			BestDistance = Distance;
			Best = Entry.Letter;
		}
	}
	return Best;
}

FColor LetterColor(TCHAR Letter)
{
	for (const FLetterColor& Entry : LetterColors)
	{
		if (Entry.Letter == Letter)
		{
			return Entry.Color;
		}
	}
	return FColor(0, 0, 0);
}

// A read-back frame, top row first.
struct FShot
{
	FIntPoint Size = FIntPoint(0, 0);
	TArray<uint8> Pixels;

	FColor At(int32 X, int32 Y) const
	{
		X = std::clamp(X, 0, Size.X - 1);
		Y = std::clamp(Y, 0, Size.Y - 1);
		const uint8* P = Pixels.GetData() + (Y * Size.X + X) * 4;
		return FColor(P[0], P[1], P[2], P[3]);
	}

	// The square of pixels Radius each way around Pixel.
	std::vector<FColor> Around(const FVector2D& Pixel, int32 Radius) const
	{
		std::vector<FColor> Result;
		const int32 CX = static_cast<int32>(std::floor(Pixel.X));
		const int32 CY = static_cast<int32>(std::floor(Pixel.Y));
		for (int32 Y = CY - Radius; Y <= CY + Radius; ++Y)
		{
			for (int32 X = CX - Radius; X <= CX + Radius; ++X)
			{
				Result.push_back(At(X, Y));
			}
		}
		return Result;
	}
};

// The channel-wise median of some pixels.
FColor Median(std::vector<FColor> Colors)
{
	const auto Channel = [&Colors](uint8 FColor::*Member)
	{
		std::vector<uint8> Values;
		for (const FColor& C : Colors)
		{
			Values.push_back(C.*Member);
		}
		std::nth_element(Values.begin(), Values.begin() + Values.size() / 2, Values.end());
		return Values[Values.size() / 2];
	};
	return FColor(Channel(&FColor::R), Channel(&FColor::G), Channel(&FColor::B));
}

template <class Predicate>
float FractionOf(const std::vector<FColor>& Colors, Predicate&& Test)
{
	int32 Count = 0;
	for (const FColor& C : Colors)
	{
		Count += Test(C) ? 1 : 0;
	}
	return Colors.empty() ? 0.f : static_cast<float>(Count) / static_cast<float>(Colors.size());
}

// Every shipped level on the real map, rendered at the game's resolution into one offscreen
// window. Skipped when no GL context can be made.
class FEchoLevelScreenshotTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		setenv("SDL_VIDEODRIVER", "offscreen", 1);
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		FPlatformWindowSettings Settings;
		Settings.Size = FIntPoint(ShotWidth, ShotHeight);
		FString Error;
		if (!Window.Open(Settings, Error))
		{
			GTEST_SKIP() << "no GL context on this machine: " << Error.ToUTF8();
		}
		Renderer = std::make_unique<FSceneRenderer>();
		ASSERT_TRUE(Renderer->IsReady()) << Renderer->GetError().ToUTF8();

		Content = std::make_unique<FShippedContentScope>();
		SaveDir = fs::temp_directory_path() / ("vantorel-shots-" + std::to_string(::getpid()));
		fs::create_directories(SaveDir);
		setenv("VANTOREL_SAVE_DIR", SaveDir.string().c_str(), 1);
		ResetLevelCountForTests();
		// The map names these classes; naming them here links them into the test.
		AEchoGameMode::StaticClass();
		AEchoBoard::StaticClass();
		AEchoIsoCamera::StaticClass();

		Engine = NewObject<UGameEngine>();
		ASSERT_TRUE(Engine->Start(FString(TEXT("/Game/Vantorel/Maps/Main.Main")), FIntPoint(ShotWidth, ShotHeight)));
		World = Engine->GetWorld();
		Controller = Engine->GetFirstPlayerController();
		ASSERT_NE(Controller, nullptr);
		Sub = World->GetSubsystem<UEchoSubsystem>();
		ASSERT_NE(Sub, nullptr);
		Frames(2);
		Board = Sub->GetBoard();
		ASSERT_NE(Board, nullptr);
	}

	void TearDown() override
	{
		Renderer.reset();
		if (Engine)
		{
			Engine->Shutdown();
			Engine->MarkAsGarbage();
			Engine = nullptr;
			CollectGarbage();
		}
		if (!SaveDir.empty())
		{
			unsetenv("VANTOREL_SAVE_DIR");
			ResetLevelCountForTests();
			std::error_code Ignored;
			fs::remove_all(SaveDir, Ignored);
		}
		Content.reset();
		Window.Close();
	}

	void Frames(int32 Count)
	{
		for (int32 Frame = 0; Frame < Count; ++Frame)
		{
			Engine->Tick(FrameSeconds);
		}
	}

	// The frame as the player sees it, saved as LevelShots/<Name>.png beside the test binary.
	FShot Capture(const std::string& Name)
	{
		Window.Clear(GetWindowClearColor());
		Renderer->RenderWorldFromPlayer(World, FIntPoint(ShotWidth, ShotHeight));
		EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
		FShot Shot;
		FIntPoint Size;
		EXPECT_TRUE(Window.ReadBackBuffer(Shot.Pixels, Size));
		Shot.Size = Size;
		EXPECT_EQ(Size, FIntPoint(ShotWidth, ShotHeight));
		std::error_code NoExe;
		const fs::path Exe = fs::read_symlink("/proc/self/exe", NoExe);
		const fs::path Folder = (NoExe ? fs::current_path() : Exe.parent_path()) / "LevelShots";
		fs::create_directories(Folder);
		EXPECT_TRUE(WritePNG(FString::FromUTF8((Folder / (Name + ".png")).string()), Shot.Size, Shot.Pixels));
		return Shot;
	}

	FPlatformWindow Window;
	std::unique_ptr<FSceneRenderer> Renderer;
	std::unique_ptr<FShippedContentScope> Content;
	fs::path SaveDir;
	UGameEngine* Engine = nullptr;
	UWorld* World = nullptr;
	APlayerController* Controller = nullptr;
	UEchoSubsystem* Sub = nullptr;
	AEchoBoard* Board = nullptr;
};

// The plain floor cell farthest from the start (ties: the first in reading order).
FIntPoint FarthestFloorCell(const FEchoLevel& Level)
{
	FIntPoint Best = Level.Start;
	int32 BestDistance = -1;
	for (int32 Y = 0; Y < Level.Height; ++Y)
	{
		for (int32 X = 0; X < Level.Width; ++X)
		{
			const int32 Distance = std::abs(X - Level.Start.X) + std::abs(Y - Level.Start.Y);
			if (GetTile(Level, X, Y) == u'.' && Distance > BestDistance)
			{
				BestDistance = Distance;
				Best = FIntPoint(X, Y);
			}
		}
	}
	return Best;
}

bool IsWall(const FEchoLevel& Level, int32 X, int32 Y)
{
	return GetTile(Level, X, Y) == u'#';
}
} // namespace

// Each shipped level with the player on its start and one echo on a far floor cell: the board is
// framed whole, doors and plates carry their letter colours, the exit glows, the walls are one
// rounded slab of the wall colour and both figures show on their cells.
TEST_F(FEchoLevelScreenshotTest, EveryShippedLevelShowsItsBoardAndFigures)
{
	const int32 LevelCount = GetLevelCount();
	EXPECT_EQ(LevelCount, 12);
	AEchoFigure* Echo = SpawnFigure(World, false);
	ASSERT_NE(Echo, nullptr);
	Echo->SetIndex(0);

	for (int32 Number = 1; Number <= LevelCount; ++Number)
	{
		char Name[32];
		std::snprintf(Name, sizeof(Name), "Level_%02d", Number);
		SCOPED_TRACE(Name);
		ASSERT_TRUE(Sub->LoadLevel(Number));
		const FEchoLevel& Level = Board->Parsed;
		const FIntPoint EchoCell = FarthestFloorCell(Level);
		ASSERT_NE(EchoCell, Level.Start) << "a level with a plain floor cell";
		Echo->MoveTo(Board->TileToWorld(EchoCell), 0.f);
		// Doors slide, the shaft settles, the camera takes the view.
		Frames(20);
		const FShot Shot = Capture(Name);

		ASSERT_NE(Controller->PlayerCameraManager, nullptr);
		EXPECT_EQ(Controller->PlayerCameraManager->GetViewTarget(), Board->Camera.Get());
		const FSceneView View = FSceneView::FromCamera(Controller->PlayerCameraManager->GetCameraCacheView(), Shot.Size);
		const auto Project = [&View](const FVector& Point)
		{
			FVector2D Pixel(-1.0, -1.0);
			EXPECT_TRUE(View.ProjectToPixel(Point, Pixel));
			return Pixel;
		};
		// A point given in board space relative to the centre of a cell at floor level.
		const FTransform BoardTransform = Board->GetActorTransform();
		const auto CellPoint = [&](FIntPoint Cell, double DX, double DY, double Z)
		{
			return BoardTransform.TransformPosition(FVector(Cell.X * Board->TileSize + DX, Cell.Y * Board->TileSize + DY, Z));
		};

		// Framing: every corner of the board's box inside the image, the box filling it along
		// one axis, and the backdrop alone along every border.
		const FBox Bounds = Board->GetBounds();
		ASSERT_TRUE(Bounds.IsValid);
		// How far out the outermost corner lands, as a fraction of the half-image on either axis.
		double Reach = 0.0;
		for (int32 Corner = 0; Corner < 8; ++Corner)
		{
			const FVector Point((Corner & 1) ? Bounds.Max.X : Bounds.Min.X, (Corner & 2) ? Bounds.Max.Y : Bounds.Min.Y,
				(Corner & 4) ? Bounds.Max.Z : Bounds.Min.Z);
			const FVector2D Pixel = Project(Point);
			EXPECT_TRUE(Pixel.X >= 0.0 && Pixel.X <= ShotWidth && Pixel.Y >= 0.0 && Pixel.Y <= ShotHeight)
				<< "corner " << Corner << " at (" << Pixel.X << ", " << Pixel.Y << ")";
			Reach = std::max({Reach, std::fabs(Pixel.X / (ShotWidth * 0.5) - 1.0), std::fabs(Pixel.Y / (ShotHeight * 0.5) - 1.0)});
		}
		EXPECT_GT(Reach, 0.93) << "the board fills the view up to its margin";
		// The backdrop, lit or in the board's shadow: dark and only a little blue. The board's
		// faces are brighter (wall tops, parts) or bluer (wall sides, floor tiles).
		const auto IsBackdrop = [](const FColor& C) { return Luminance(C) < 40.f && C.B - C.R <= 18 && C.B >= C.R; };
		struct FBorder
		{
			const char* Name;
			int32 X0, Y0, DX, DY, Count;
		};
		const FBorder Borders[] = {
			{"top", 0, 0, 1, 0, ShotWidth},
			{"bottom", 0, ShotHeight - 1, 1, 0, ShotWidth},
			{"left", 0, 0, 0, 1, ShotHeight},
			{"right", ShotWidth - 1, 0, 0, 1, ShotHeight},
		};
		for (const FBorder& Border : Borders)
		{
			std::vector<FColor> Line;
			for (int32 Step = 0; Step < Border.Count; ++Step)
			{
				Line.push_back(Shot.At(Border.X0 + Border.DX * Step, Border.Y0 + Border.DY * Step));
			}
			EXPECT_GT(FractionOf(Line, IsBackdrop), 0.99f) << Border.Name << " border: " << Describe(Median(Line));
		}

		// The empty floor as it shows on plain cells away from anything tall.
		std::vector<FColor> FloorSamples;
		for (int32 Y = 0; Y < Level.Height; ++Y)
		{
			for (int32 X = 0; X < Level.Width; ++X)
			{
				if (GetTile(Level, X, Y) == u'.' && FIntPoint(X, Y) != EchoCell)
				{
					FloorSamples.push_back(Median(Shot.Around(Project(CellPoint(FIntPoint(X, Y), 0.0, -25.0, 0.0)), 2)));
				}
			}
		}
		ASSERT_FALSE(FloorSamples.empty());
		const FColor Floor = Median(FloorSamples);

		// Doors and plates: the top of each part in its letter's colour. Points sit on the far
		// half of the top, out of reach of the walls in front.
		for (const auto& Pair : Board->TileRoots)
		{
			const FIntPoint Cell = Pair.Key;
			const USceneComponent* Root = Pair.Value.Get();
			const TCHAR Tile = GetTile(Level, Cell.X, Cell.Y);
			if (!EchoTiles::IsPlate(Tile) && !EchoTiles::IsDoor(Tile))
			{
				continue;
			}
			ASSERT_TRUE(IsValid(Root));
			const TCHAR Letter = PlateLetterOf(Tile);
			double TopZ = 5.0;
			double HalfDepth = 35.0;
			if (EchoTiles::IsDoor(Tile))
			{
				TopZ = Board->DoorHeight;
				HalfDepth = IsWall(Level, Cell.X, Cell.Y - 1) && IsWall(Level, Cell.X, Cell.Y + 1) ? 45.0 : 12.5;
			}
			const FVector Top = Root->GetComponentTransform().TransformPosition(FVector(0.0, -std::min(HalfDepth * 0.5, 20.0), TopZ));
			const std::vector<FColor> Pixels = Shot.Around(Project(Top), 2);
			const FColor Seen = Median(Pixels);
			const FColor Expected = LetterColor(Letter);
			const float Matching = FractionOf(Pixels, [&](const FColor& C)
			{
				return Saturation(C) > 0.2f && NearestLetter(C) == Letter && HueDistance(Hue(C), Hue(Expected)) < 20.f;
			});
			EXPECT_GT(Matching, 0.6f) << static_cast<char>(Tile) << " at " << Describe(Cell) << " shows " << Describe(Seen) << " for "
									  << Describe(Expected);
			EXPECT_GT(Luminance(Seen), Luminance(Floor) + 40.f) << static_cast<char>(Tile) << " at " << Describe(Cell) << " glows";
		}

		// The exit: its pad far brighter than the floor, in the exit's green, and a shaft of
		// light standing over it.
		bool bHasExit = false;
		for (int32 Y = 0; Y < Level.Height; ++Y)
		{
			for (int32 X = 0; X < Level.Width; ++X)
			{
				bHasExit |= GetTile(Level, X, Y) == u'E';
			}
		}
		if (bHasExit)
		{
			ASSERT_TRUE(IsValid(Board->ExitShaft.Get()));
			const FColor Pad = Median(Shot.Around(Project(CellPoint(Board->ExitCell, 0.0, -20.0, 4.0)), 2));
			const FColor Shaft = Median(Shot.Around(Project(CellPoint(Board->ExitCell, 0.0, 0.0, 160.0)), 1));
			EXPECT_GT(Luminance(Pad), Luminance(Floor) + 80.f) << "pad " << Describe(Pad) << " floor " << Describe(Floor);
			EXPECT_LT(HueDistance(Hue(Pad), Hue(ExitColor)), 25.f) << Describe(Pad);
			EXPECT_GT(Luminance(Shaft), Luminance(Floor) + 15.f) << "shaft " << Describe(Shaft);
			// Green light over whatever stands behind the shaft (walls are blue).
			EXPECT_TRUE(Shaft.G > Shaft.B && Shaft.G > Shaft.R + 40) << "shaft " << Describe(Shaft);
		}

		// Walls: one rounded slab on the board's one dynamic mesh component (board space), spanning
		// every wall cell at the slab height, its top in the wall colour wherever nothing tall
		// stands in front of it.
		TArray<UDynamicMeshComponent*> Slabs;
		Board->GetComponents(Slabs);
		ASSERT_EQ(Slabs.Num(), 1);
		EXPECT_EQ(Slabs[0], Board->WallMesh.Get());
		ASSERT_FALSE(Board->WallCells.IsEmpty());
		const FDynamicMesh3& Mesh = Board->WallMesh->GetDynamicMesh()->GetMeshRef();
		ASSERT_GT(Mesh.TriangleCount(), 0);
		FBox MeshBox(ForceInit);
		for (int32 Vertex = 0; Vertex < Mesh.VertexCount(); ++Vertex)
		{
			MeshBox += Mesh.GetVertex(Vertex);
		}
		const double TileSize = Board->TileSize;
		const double SlabHeight = Board->WallHeight + TileSize * 0.06;
		FBox CellBox(ForceInit);
		for (const FIntPoint& Cell : Board->WallCells)
		{
			CellBox += FVector((Cell.X - 0.5) * TileSize, (Cell.Y - 0.5) * TileSize, 0.0);
			CellBox += FVector((Cell.X + 0.5) * TileSize, (Cell.Y + 0.5) * TileSize, SlabHeight);
		}
		EXPECT_TRUE(MeshBox.Min.Equals(CellBox.Min, 0.5) && MeshBox.Max.Equals(CellBox.Max, 0.5))
			<< "slab " << MeshBox.Min.ToString().ToUTF8() << " - " << MeshBox.Max.ToString().ToUTF8();
		bool bSharpCorner = false;
		for (int32 Vertex = 0; Vertex < Mesh.VertexCount(); ++Vertex)
		{
			const FVector& P = Mesh.GetVertex(Vertex);
			bSharpCorner |= std::fabs(P.X - MeshBox.Min.X) < 0.01 && std::fabs(P.Y - MeshBox.Min.Y) < 0.01;
		}
		EXPECT_FALSE(bSharpCorner) << "the slab's outer corners are rounded";

		// A wall top is hidden by a door or figure in the cell in front of it and by the exit's
		// shaft up to three cells in front; beams and their glow cross it where their arcs show.
		const auto IsHidden = [&](FIntPoint Cell)
		{
			for (int32 DY = 1; DY <= 3; ++DY)
			{
				const FIntPoint Front(Cell.X, Cell.Y + DY);
				const TCHAR Tile = GetTile(Level, Front.X, Front.Y);
				if (Tile == u'E' || (DY == 1 && (EchoTiles::IsDoor(Tile) || Front == Level.Start || Front == EchoCell)))
				{
					return true;
				}
			}
			return false;
		};
		std::vector<FVector2D> BeamPixels;
		for (const FEchoBeam& Beam : Board->Beams)
		{
			const FEchoBeamArc Arc = FEchoBeamArc::Make(Beam.PlatePoint, Beam.DoorPoint, Beam.ArcHeight);
			for (int32 Step = 0; Step <= 64; ++Step)
			{
				BeamPixels.push_back(Project(BoardTransform.TransformPosition(Arc.Eval(Step / 64.0))));
			}
		}
		const auto NearBeam = [&BeamPixels](const FVector2D& Pixel)
		{
			return std::any_of(BeamPixels.begin(), BeamPixels.end(), [&Pixel](const FVector2D& On) { return FVector2D::Distance(On, Pixel) < 30.0; });
		};
		int32 WallsChecked = 0;
		for (const FIntPoint& Cell : Board->WallCells)
		{
			if (IsHidden(Cell))
			{
				continue;
			}
			// Five points over the top, each a small median; most of those clear of beams match.
			int32 Clear = 0;
			int32 Matching = 0;
			std::string Seen;
			for (const FVector2D Offset : {FVector2D(0.0, 0.0), FVector2D(-25.0, 0.0), FVector2D(25.0, 0.0), FVector2D(0.0, -25.0), FVector2D(0.0, 25.0)})
			{
				const FVector2D Pixel = Project(CellPoint(Cell, Offset.X, Offset.Y, SlabHeight));
				if (NearBeam(Pixel))
				{
					continue;
				}
				const FColor Color = Median(Shot.Around(Pixel, 2));
				++Clear;
				Matching += ChannelsNear(Color, WallTopColor, 24) ? 1 : 0;
				Seen += Describe(Color) + " ";
			}
			if (Clear == 0)
			{
				continue;
			}
			++WallsChecked;
			EXPECT_GT(Matching * 2, Clear) << "wall top at " << Describe(Cell) << " shows " << Seen << "for " << Describe(WallTopColor);
		}
		EXPECT_GT(WallsChecked, Board->WallCells.Num() / 2);

		// Figures: on their cells at floor level; the player bright and white at its body, the
		// echo in its palette colour.
		AEchoFigure* Player = Sub->GetPlayerFigure();
		ASSERT_NE(Player, nullptr);
		EXPECT_TRUE(Player->GetActorLocation().Equals(Board->TileToWorld(Level.Start), 0.5)) << Player->GetActorLocation().ToString().ToUTF8();
		EXPECT_TRUE(Echo->GetActorLocation().Equals(Board->TileToWorld(EchoCell), 0.5)) << Echo->GetActorLocation().ToString().ToUTF8();
		const std::vector<FColor> PlayerPixels = Shot.Around(Project(Player->GetActorLocation() + FVector(0.0, 0.0, 50.0)), 4);
		const float PlayerWhite = FractionOf(PlayerPixels, [&Floor](const FColor& C)
		{
			return Luminance(C) > 170.f && Saturation(C) < 0.2f && !ChannelsNear(C, Floor, 30);
		});
		const std::vector<FColor> EchoPixels = Shot.Around(Project(Echo->GetActorLocation() + FVector(0.0, 0.0, 40.0)), 4);
		const float EchoTinted = FractionOf(EchoPixels, [&Floor](const FColor& C)
		{
			return Saturation(C) > 0.35f && HueDistance(Hue(C), Hue(FirstEchoColor)) < 25.f && !ChannelsNear(C, Floor, 30);
		});
		EXPECT_GT(PlayerWhite, 0.25f) << "player at " << Describe(Level.Start) << ": " << Describe(Median(PlayerPixels));
		EXPECT_GT(EchoTinted, 0.25f) << "echo at " << Describe(EchoCell) << ": " << Describe(Median(EchoPixels));
	}
}

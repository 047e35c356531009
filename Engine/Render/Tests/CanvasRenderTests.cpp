#include <epoxy/gl.h>

#include "Canvas/CanvasRenderer.h"
#include "PlatformWindow.h"

#include "Engine/Canvas.h"
#include "Engine/Font.h"
#include "Engine/GameEngine.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/HUD.h"
#include "GameFramework/PlayerController.h"
#include "Text/FontCache.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#if defined(VANTOREL_SANITIZE)
// The GL driver keeps allocations until the process ends; they are not ours to fix.
extern "C" const char* __asan_default_options()
{
	return "detect_leaks=0";
}
#endif

namespace
{
FLinearColor Hex(const char* Text, float Alpha = 1.f)
{
	FLinearColor Color = FLinearColor::FromSRGBColor(FColor::FromHex(FString(Text)));
	Color.A = Alpha;
	return Color;
}

bool HasEngineFont()
{
	return GetEngineFont(EEngineFont::Large)->GetCache() != nullptr;
}

// An offscreen window with a canvas renderer; each test draws a canvas over a black clear and
// reads the pixels back (and leaves a PNG of them in the temp directory).
class CanvasRenderTest : public ::testing::Test
{
protected:
	static constexpr int32 Width = 320;
	static constexpr int32 Height = 240;

	void SetUp() override
	{
		setenv("SDL_VIDEODRIVER", "offscreen", 1);
		FPlatformWindowSettings Settings;
		Settings.Size = FIntPoint(Width, Height);
		FString Error;
		if (!Window.Open(Settings, Error))
		{
			GTEST_SKIP() << "no GL context on this machine: " << Error.ToUTF8();
		}
		ASSERT_EQ(Window.GetDrawableSize(), FIntPoint(Width, Height));
		Renderer = std::make_unique<FCanvasRenderer>();
		Canvas.Reset(FIntPoint(Width, Height));
	}

	void TearDown() override
	{
		Renderer.reset();
		Window.Close();
	}

	// Clears to Background, draws the canvas and reads the frame back.
	void Render(const char* PictureName, const FLinearColor& Background = FLinearColor::Black)
	{
		Window.Clear(Background);
		Renderer->Draw(Canvas, FIntPoint(Width, Height));
		ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
		FIntPoint Size;
		ASSERT_TRUE(Window.ReadBackBuffer(Pixels, Size));
		ASSERT_EQ(Size, FIntPoint(Width, Height));
		const std::filesystem::path Picture = std::filesystem::temp_directory_path() / (std::string("vantorel-canvas-") + PictureName + ".png");
		WritePNG(FString(Picture.string()), Size, Pixels);
		Window.Swap();
	}

	FColor Pixel(int32 X, int32 Y) const
	{
		const uint8* P = Pixels.GetData() + (Y * Width + X) * 4;
		return FColor(P[0], P[1], P[2], P[3]);
	}

	static void ExpectNear(const FColor& Actual, const FColor& Expected, int32 Tolerance, const std::string& Where)
	{
		EXPECT_NEAR(Actual.R, Expected.R, Tolerance) << Where;
		EXPECT_NEAR(Actual.G, Expected.G, Tolerance) << Where;
		EXPECT_NEAR(Actual.B, Expected.B, Tolerance) << Where;
	}

	bool IsLit(int32 X, int32 Y) const
	{
		const FColor C = Pixel(X, Y);
		return C.R > 8 || C.G > 8 || C.B > 8;
	}

	void Tile(float X, float Y, float W, float H, const FLinearColor& Color, ESimpleElementBlendMode Mode = SE_BLEND_Translucent)
	{
		FCanvasTileItem Item(FVector2D(X, Y), FVector2D(W, H), Color);
		Item.BlendMode = Mode;
		Item.Draw(&Canvas);
	}

	FPlatformWindow Window;
	std::unique_ptr<FCanvasRenderer> Renderer;
	FCanvas Canvas;
	TArray<uint8> Pixels;
};
} // namespace

TEST_F(CanvasRenderTest, LinearColoursShowAsTheirSRGBValues)
{
	struct FCase
	{
		const char* Hex;
		FColor Expected;
	};
	const FCase Cases[] = {
		{"7fe3ff", FColor(0x7F, 0xE3, 0xFF)}, {"0d1526", FColor(0x0D, 0x15, 0x26)}, {"ff5d7a", FColor(0xFF, 0x5D, 0x7A)},
		{"5ff0c8", FColor(0x5F, 0xF0, 0xC8)}, {"2a3a55", FColor(0x2A, 0x3A, 0x55)}, {"eef6ff", FColor(0xEE, 0xF6, 0xFF)},
	};
	for (int32 Index = 0; Index < 6; ++Index)
	{
		Tile(10.f + Index * 50.f, 10.f, 40.f, 40.f, Hex(Cases[Index].Hex));
	}
	Render("colours");
	for (int32 Index = 0; Index < 6; ++Index)
	{
		ExpectNear(Pixel(30 + Index * 50, 30), Cases[Index].Expected, 1, Cases[Index].Hex);
	}
	// Outside the tiles the clear colour stays.
	ExpectNear(Pixel(5, 5), FColor(0, 0, 0), 0, "background");
	ExpectNear(Pixel(30, 55), FColor(0, 0, 0), 0, "below");
}

TEST_F(CanvasRenderTest, TranslucentItemsBlendOnTheEncodedValues)
{
	const FLinearColor Panel = Hex("0d1526");
	// Panel, then a faint stripe over half of it, then a half-transparent white over black.
	Tile(0.f, 0.f, 160.f, 100.f, Panel);
	Tile(0.f, 0.f, 80.f, 100.f, Hex("7fe3ff", 0.18f));
	Tile(160.f, 0.f, 160.f, 100.f, FLinearColor(1.f, 1.f, 1.f, 0.5f));
	// Opaque ignores alpha; additive adds.
	Tile(0.f, 120.f, 100.f, 100.f, FLinearColor(1.f, 0.f, 0.f, 0.25f), SE_BLEND_Opaque);
	Tile(100.f, 120.f, 100.f, 100.f, Hex("404040"));
	Tile(100.f, 120.f, 100.f, 100.f, Hex("202020", 1.f), SE_BLEND_Additive);
	Render("blending");

	const auto Mix = [](uint8 Src, uint8 Dst, float Alpha) { return static_cast<uint8>(std::lround(Src * Alpha + Dst * (1.f - Alpha))); };
	ExpectNear(Pixel(40, 50), FColor(Mix(0x7F, 0x0D, 0.18f), Mix(0xE3, 0x15, 0.18f), Mix(0xFF, 0x26, 0.18f)), 2, "stripe over panel");
	ExpectNear(Pixel(120, 50), FColor(0x0D, 0x15, 0x26), 1, "panel");
	ExpectNear(Pixel(240, 50), FColor(128, 128, 128), 2, "half white over black");
	ExpectNear(Pixel(50, 170), FColor(255, 0, 0), 1, "opaque");
	ExpectNear(Pixel(150, 170), FColor(0x60, 0x60, 0x60), 2, "additive");
}

TEST_F(CanvasRenderTest, ThickLinesAndNGonsCoverTheirShapes)
{
	FCanvasLineItem Line(FVector2D(20.0, 60.0), FVector2D(140.0, 60.0));
	Line.SetColor(FLinearColor::White);
	Line.LineThickness = 6.f;
	Line.BlendMode = SE_BLEND_Translucent;
	Line.Draw(&Canvas);
	FCanvasLineItem Thin(FVector2D(20.0, 120.0), FVector2D(140.0, 220.0));
	Thin.SetColor(Hex("ff5d7a"));
	Thin.LineThickness = 2.f;
	Thin.BlendMode = SE_BLEND_Translucent;
	Thin.Draw(&Canvas);
	FCanvasNGonItem Circle(FVector2D(230.0, 120.0), FVector2D(60.0, 60.0), 48, Hex("7fe3ff", 0.5f));
	Circle.BlendMode = SE_BLEND_Translucent;
	Circle.Draw(&Canvas);
	// Its 48-line outline, as the HUD draws a circle.
	for (int32 K = 0; K < 48; ++K)
	{
		const double A0 = K * 2.0 * UE_DOUBLE_PI / 48.0;
		const double A1 = (K + 1) * 2.0 * UE_DOUBLE_PI / 48.0;
		FCanvasLineItem Edge(FVector2D(230.0 + 60.0 * std::cos(A0), 120.0 + 60.0 * std::sin(A0)),
			FVector2D(230.0 + 60.0 * std::cos(A1), 120.0 + 60.0 * std::sin(A1)));
		Edge.SetColor(Hex("eef6ff"));
		Edge.LineThickness = 1.5f;
		Edge.BlendMode = SE_BLEND_Translucent;
		Edge.Draw(&Canvas);
	}
	Render("shapes");

	// The 6-pixel line covers rows 57 to 62 and no more, and has no caps.
	for (int32 Y = 57; Y <= 62; ++Y)
	{
		ExpectNear(Pixel(80, Y), FColor(255, 255, 255), 0, "line row " + std::to_string(Y));
	}
	EXPECT_FALSE(IsLit(80, 55));
	EXPECT_FALSE(IsLit(80, 64));
	EXPECT_FALSE(IsLit(18, 60));
	EXPECT_FALSE(IsLit(142, 60));
	// The diagonal passes through its midpoint.
	EXPECT_TRUE(IsLit(80, 170));
	EXPECT_FALSE(IsLit(80, 180));

	// Inside the n-gon: half the accent over black; outside it: nothing.
	const auto Half = [](uint8 V) { return static_cast<uint8>(std::lround(V * 0.5f)); };
	ExpectNear(Pixel(230, 120), FColor(Half(0x7F), Half(0xE3), Half(0xFF)), 2, "n-gon centre");
	ExpectNear(Pixel(230 + 50, 120), FColor(Half(0x7F), Half(0xE3), Half(0xFF)), 2, "n-gon inside");
	EXPECT_FALSE(IsLit(230 + 46, 120 + 46));
	EXPECT_FALSE(IsLit(230 + 63, 120));
	// The outline lies on the polygon's edge.
	EXPECT_TRUE(IsLit(230, 120 - 60));
	EXPECT_TRUE(IsLit(230 + 59, 120));
}

TEST_F(CanvasRenderTest, TextDrawsInsideItsMeasuredBoxInItsColour)
{
	if (!HasEngineFont())
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	UCanvas* Surface = NewObject<UCanvas>();
	Surface->Init(Width, Height, &Canvas);
	const FString Line(TEXT("Level 3  \u00B7  Loop"));
	UFont* Large = GetEngineFont(EEngineFont::Large);
	const float X = 20.4f;
	const float Y = 30.6f;
	Surface->SetDrawColor(Hex("ff5d7a"));
	Surface->DrawText(Large, Line, X, Y, 1.2f, 1.2f);
	float W = 0.f, H = 0.f;
	Surface->TextSize(Large, Line, W, H, 1.2f, 1.2f);
	Surface->Canvas = nullptr;
	Surface->MarkAsGarbage();
	Render("text");

	// Text snaps to whole pixels: the box starts at (20, 31).
	const int32 Left = 20;
	const int32 Top = 31;
	int32 Lit = 0;
	int32 MaxR = 0;
	for (int32 PY = 0; PY < Height; ++PY)
	{
		for (int32 PX = 0; PX < Width; ++PX)
		{
			if (!IsLit(PX, PY))
			{
				continue;
			}
			++Lit;
			MaxR = FMath::Max(MaxR, static_cast<int32>(Pixel(PX, PY).R));
			EXPECT_TRUE(PX >= Left - 1 && PX <= Left + W + 1 && PY >= Top && PY <= Top + H + 1)
				<< "text pixel (" << PX << ", " << PY << ") outside the box " << W << " x " << H;
		}
	}
	EXPECT_GT(Lit, 200);
	// Fully covered pixels show the colour itself.
	EXPECT_NEAR(MaxR, 0xFF, 1);

	// The middle dot is drawn between "Level 3" and "Loop", half-way down the line.
	float PrefixW = 0.f, DotW = 0.f, Unused = 0.f;
	Canvas.Reset(FIntPoint(Width, Height));
	UCanvas* Measure = NewObject<UCanvas>();
	Measure->TextSize(Large, FString(TEXT("Level 3  ")), PrefixW, Unused, 1.2f, 1.2f);
	Measure->TextSize(Large, FString(TEXT("Level 3  \u00B7")), DotW, Unused, 1.2f, 1.2f);
	Measure->MarkAsGarbage();
	bool bDotSeen = false;
	for (int32 PX = Left + static_cast<int32>(PrefixW); PX <= Left + static_cast<int32>(DotW); ++PX)
	{
		for (int32 PY = Top + static_cast<int32>(H * 0.3f); PY < Top + static_cast<int32>(H * 0.7f); ++PY)
		{
			bDotSeen = bDotSeen || IsLit(PX, PY);
		}
	}
	EXPECT_TRUE(bDotSeen);
}

TEST_F(CanvasRenderTest, NewGlyphsAndAGrownAtlasReachTheTexture)
{
	if (!HasEngineFont())
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	UFont* Small = GetEngineFont(EEngineFont::Small);
	FFontCache* Cache = Small->GetCache();
	auto DrawWait = [this, Small](const TCHAR* Text)
	{
		Canvas.Reset(FIntPoint(Width, Height));
		FCanvasTextItem Item(FVector2D(40.0, 40.0), FText::FromString(Text), Small, FLinearColor::White);
		Item.Scale = FVector2D(2.0, 2.0);
		Item.Draw(&Canvas);
	};
	DrawWait(TEXT("Wait"));
	Render("atlas-before");
	const TArray<uint8> Before = Pixels;
	EXPECT_TRUE(Cache->GetDirtyRect().IsEmpty());

	// Rasterise a large alphabet: the atlas fills up and grows.
	const int32 HeightBefore = Cache->GetAtlasHeight();
	FTextLayout::Layout(Small, FString(TEXT("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")), 9.1f);
	EXPECT_GT(Cache->GetAtlasHeight(), HeightBefore);

	// The same text looks the same, and glyphs new since the last upload show up.
	DrawWait(TEXT("Wait"));
	Render("atlas-grown");
	EXPECT_EQ(Pixels, Before);
	DrawWait(TEXT("Wait Qj%"));
	Render("atlas-new-glyphs");
	int32 LitRight = 0;
	for (int32 PY = 30; PY < 120; ++PY)
	{
		for (int32 PX = 140; PX < Width; ++PX)
		{
			LitRight += IsLit(PX, PY) ? 1 : 0;
		}
	}
	EXPECT_GT(LitRight, 40);
	EXPECT_TRUE(Cache->GetDirtyRect().IsEmpty());
}

namespace
{
class ARenderTestHUD : public AHUD
{
	DECLARE_CLASS(ARenderTestHUD, AHUD)
public:
	void DrawHUD() override
	{
		Super::DrawHUD();
		DrawRect(Hex("7fe3ff"), 10.f, 10.f, 30.f, 20.f);
		DrawLine(0.f, Canvas->ClipY - 2.f, Canvas->ClipX, Canvas->ClipY - 2.f, FLinearColor::White, 2.f);
	}
};

class ARenderTestGameMode : public AGameModeBase
{
	DECLARE_CLASS(ARenderTestGameMode, AGameModeBase)
public:
	ARenderTestGameMode() { HUDClass = ARenderTestHUD::StaticClass(); }
	bool PlayerCanRestart_Implementation(APlayerController*) override { return false; }
};
} // namespace

IMPLEMENT_CLASS(ARenderTestHUD)
{
}

IMPLEMENT_CLASS(ARenderTestGameMode)
{
}

TEST_F(CanvasRenderTest, RenderHUDCanvasDrawsTheFirstPlayersHUD)
{
	const std::filesystem::path Root = std::filesystem::temp_directory_path() / ("vantorel-canvas-map-" + std::to_string(::getpid()));
	std::filesystem::create_directories(Root / "Maps");
	std::ofstream(Root / "Maps" / "HUD.json") << R"({"GameMode": "ARenderTestGameMode", "Actors": []})";
	const FString Previous = GetContentDir();
	SetContentDir(FString(Root.string()));
	ResetLoadedAssetsForTests();
	UGameEngine* Engine = NewObject<UGameEngine>();
	ASSERT_TRUE(Engine->Start(FString(TEXT("/Game/Maps/HUD.HUD")), FIntPoint(Width, Height)));

	Window.Clear(FLinearColor::Black);
	RenderHUDCanvas(*Engine, FIntPoint(Width, Height));
	FIntPoint Size;
	ASSERT_TRUE(Window.ReadBackBuffer(Pixels, Size));
	WritePNG(FString((std::filesystem::temp_directory_path() / "vantorel-canvas-hud.png").string()), Size, Pixels);
	ExpectNear(Pixel(20, 20), FColor(0x7F, 0xE3, 0xFF), 1, "rect");
	ExpectNear(Pixel(160, Height - 2), FColor(255, 255, 255), 0, "line");
	EXPECT_FALSE(IsLit(160, Height - 4));
	// What was drawn stays inspectable.
	EXPECT_EQ(GetLastHUDCanvas().GetCommands().Num(), 2);
	ReleaseHUDCanvasRenderer();

	Engine->Shutdown();
	Engine->MarkAsGarbage();
	CollectGarbage();
	SetContentDir(Previous);
	ResetLoadedAssetsForTests();
	std::filesystem::remove_all(Root);
}

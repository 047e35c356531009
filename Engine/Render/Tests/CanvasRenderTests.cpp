#include <epoxy/gl.h>

#include "Canvas/CanvasRenderer.h"
#include "PlatformWindow.h"

#include "Engine/Canvas.h"
#include "Engine/Font.h"
#include "Engine/GameEngine.h"
#include "Engine/Texture2D.h"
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

	static FCanvasDrawCommand BoxCommand(float X, float Y, float W, float H, float Radius, const FLinearColor& Fill,
		const FLinearColor& Outline = FLinearColor(0, 0, 0, 0), float Thickness = 0.f)
	{
		FCanvasDrawCommand Command;
		Command.Type = ECanvasCommandType::RoundedBox;
		Command.BlendMode = SE_BLEND_Translucent;
		Command.Position = FVector2D(X, Y);
		Command.Size = FVector2D(W, H);
		Command.CornerRadius = Radius;
		Command.Color = Fill;
		Command.OutlineColor = Outline;
		Command.Thickness = Thickness;
		return Command;
	}

	void Box(float X, float Y, float W, float H, float Radius, const FLinearColor& Fill, const FLinearColor& Outline = FLinearColor(0, 0, 0, 0),
		float Thickness = 0.f)
	{
		Canvas.AddCommand(BoxCommand(X, Y, W, H, Radius, Fill, Outline, Thickness));
	}

	void Image(float X, float Y, float W, float H, const UTexture2D* Texture, const FLinearColor& Tint)
	{
		FCanvasDrawCommand Command;
		Command.Type = ECanvasCommandType::Image;
		Command.BlendMode = SE_BLEND_Translucent;
		Command.Position = FVector2D(X, Y);
		Command.Size = FVector2D(W, H);
		Command.Texture = Texture;
		Command.Color = Tint;
		Canvas.AddCommand(std::move(Command));
	}

	void AddClipped(FCanvasDrawCommand Command, const FVector2D& ClipMin, const FVector2D& ClipMax)
	{
		Command.bClip = true;
		Command.ClipMin = ClipMin;
		Command.ClipMax = ClipMax;
		Canvas.AddCommand(std::move(Command));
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

TEST_F(CanvasRenderTest, PillEndsAreRoundAndTheirEdgesAntiAliased)
{
	// A radius of 999 on a 200 x 40 box: round ends of radius 20.
	Box(60.f, 100.f, 200.f, 40.f, 999.f, FLinearColor::White);
	Render("pill");

	for (const FIntPoint Corner : {FIntPoint(60, 100), FIntPoint(259, 100), FIntPoint(60, 139), FIntPoint(259, 139)})
	{
		EXPECT_FALSE(IsLit(Corner.X, Corner.Y)) << "corner " << Corner.X << ", " << Corner.Y;
	}
	// The middle of each end reaches the box's edge, and no further.
	for (const int32 Y : {119, 120})
	{
		ExpectNear(Pixel(61, Y), FColor(255, 255, 255), 2, "left end");
		ExpectNear(Pixel(258, Y), FColor(255, 255, 255), 2, "right end");
		EXPECT_FALSE(IsLit(58, Y));
		EXPECT_FALSE(IsLit(261, Y));
	}
	ExpectNear(Pixel(160, 120), FColor(255, 255, 255), 0, "middle");
	ExpectNear(Pixel(160, 100), FColor(255, 255, 255), 1, "top row");
	EXPECT_FALSE(IsLit(160, 99));

	// Across the ends the value follows the distance from the arc: full half a pixel inside,
	// none half a pixel outside, in between on it.
	int32 Between = 0;
	for (int32 Y = 100; Y < 140; ++Y)
	{
		for (int32 X = 60; X < 260; X += (X == 79 ? 161 : 1))
		{
			const double EndX = X < 160 ? 80.0 : 240.0;
			const double Distance = std::hypot(X + 0.5 - EndX, Y + 0.5 - 120.0);
			const double Expected = 255.0 * FMath::Clamp(20.5 - Distance, 0.0, 1.0);
			EXPECT_NEAR(Pixel(X, Y).R, Expected, 2.0) << X << ", " << Y;
			Between += Pixel(X, Y).R > 40 && Pixel(X, Y).R < 215 ? 1 : 0;
		}
	}
	EXPECT_GT(Between, 20);
}

TEST_F(CanvasRenderTest, OutlinesLieInsideTheEdgeOverTheFill)
{
	const FLinearColor Background = Hex("0d1526");
	const FColor BackgroundPixel(0x0D, 0x15, 0x26);
	const FColor Fill(0x2A, 0x3A, 0x55);
	const FColor Outline(0x7F, 0xE3, 0xFF);
	// A filled box with a 3-pixel outline, a box in the accent colour, and a ring with no fill.
	Box(40.f, 40.f, 160.f, 100.f, 16.f, Hex("2a3a55"), Hex("7fe3ff"), 3.f);
	Box(220.f, 40.f, 80.f, 60.f, 10.f, Hex("7fe3ff"));
	Box(220.f, 130.f, 80.f, 80.f, 12.f, Hex("2a3a55", 0.f), Hex("ff5d7a"), 4.f);
	Render("outline", Background);

	struct FEdge
	{
		FIntPoint Inside;
		FIntPoint Outside;
		FIntPoint Fill;	// just past the ring
	};
	const FEdge Edges[] = {
		{FIntPoint(40, 90), FIntPoint(39, 90), FIntPoint(43, 90)},
		{FIntPoint(199, 90), FIntPoint(200, 90), FIntPoint(196, 90)},
		{FIntPoint(120, 40), FIntPoint(120, 39), FIntPoint(120, 43)},
		{FIntPoint(120, 139), FIntPoint(120, 140), FIntPoint(120, 136)},
	};
	for (const FEdge& Edge : Edges)
	{
		const std::string Where = std::to_string(Edge.Inside.X) + ", " + std::to_string(Edge.Inside.Y);
		ExpectNear(Pixel(Edge.Inside.X, Edge.Inside.Y), Outline, 1, "just inside " + Where);
		ExpectNear(Pixel(Edge.Outside.X, Edge.Outside.Y), BackgroundPixel, 1, "just outside " + Where);
		ExpectNear(Pixel(Edge.Fill.X, Edge.Fill.Y), Fill, 1, "past the ring " + Where);
	}
	ExpectNear(Pixel(41, 90), Outline, 1, "ring");
	ExpectNear(Pixel(42, 90), Outline, 1, "ring");
	ExpectNear(Pixel(120, 90), Fill, 1, "centre");
	// The corner is round: its pixel is background, and pixels on the arc lie between the two.
	ExpectNear(Pixel(40, 40), BackgroundPixel, 0, "corner");
	int32 OnArc = 0;
	for (int32 Y = 40; Y < 56; ++Y)
	{
		for (int32 X = 40; X < 56; ++X)
		{
			const double Distance = std::hypot(X + 0.5 - 56.0, Y + 0.5 - 56.0);
			if (std::fabs(Distance - 16.0) < 0.25)
			{
				++OnArc;
				EXPECT_GT(Pixel(X, Y).G, BackgroundPixel.G + 40) << X << ", " << Y;
				EXPECT_LT(Pixel(X, Y).G, Outline.G - 40) << X << ", " << Y;
			}
		}
	}
	EXPECT_GT(OnArc, 2);

	// A linear colour made from its hex reads back as that hex.
	ExpectNear(Pixel(260, 70), FColor(0x7F, 0xE3, 0xFF), 1, "hex fill");
	// The ring without fill shows the background through its middle.
	ExpectNear(Pixel(260, 170), BackgroundPixel, 0, "ring centre");
	ExpectNear(Pixel(221, 170), FColor(0xFF, 0x5D, 0x7A), 1, "ring");
	ExpectNear(Pixel(225, 170), BackgroundPixel, 1, "inside the ring");
}

TEST_F(CanvasRenderTest, RingsThinnerThanAPixelFadeByTheirWidth)
{
	struct FCase
	{
		float Thickness;
		int32 Full;	// pixels inside the edge the ring covers fully
		double Edge;	// the value of the pixel inside the edge
	};
	const FCase Cases[] = {{2.f, 2, 255.0}, {1.f, 1, 255.0}, {0.5f, 0, 127.5}, {0.25f, 0, 63.75}};
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Box(20.f + Index * 75.f, 40.f, 60.f, 80.f, 8.f, FLinearColor(1.f, 1.f, 1.f, 0.f), FLinearColor::White, Cases[Index].Thickness);
	}
	Render("thin-rings");
	for (int32 Index = 0; Index < 4; ++Index)
	{
		const FCase& Case = Cases[Index];
		const int32 Left = 20 + Index * 75;
		SCOPED_TRACE(::testing::Message() << "thickness " << Case.Thickness);
		EXPECT_FALSE(IsLit(Left - 1, 80));
		EXPECT_NEAR(Pixel(Left, 80).R, Case.Edge, 3.0);
		for (int32 X = 1; X < Case.Full; ++X)
		{
			EXPECT_NEAR(Pixel(Left + X, 80).R, 255, 1);
		}
		EXPECT_FALSE(IsLit(Left + FMath::Max(Case.Full, 1), 80));
		EXPECT_FALSE(IsLit(Left + 30, 80));
	}
}

namespace
{
// The share of the pixel centred at (X, Y) a rounded box covers: full half a pixel inside its
// edge, none half a pixel outside, in between along the distance; at most its width when it is
// thinner than a pixel. Position, Size and Radius in view pixels.
double BoxCoverage(double X, double Y, const FVector2D& Position, const FVector2D& Size, double Radius)
{
	const FVector2D Half = Size * 0.5;
	const double QX = std::fabs(X - Position.X - Half.X) - (Half.X - Radius);
	const double QY = std::fabs(Y - Position.Y - Half.Y) - (Half.Y - Radius);
	const double OX = FMath::Max(QX, 0.0);
	const double OY = FMath::Max(QY, 0.0);
	const double Distance = std::sqrt(OX * OX + OY * OY) + FMath::Min(FMath::Max(QX, QY), 0.0) - Radius;
	return FMath::Min(FMath::Clamp(0.5 - Distance, 0.0, 1.0), FMath::Clamp(2.0 * FMath::Min(Half.X, Half.Y), 0.0, 1.0));
}
} // namespace

TEST_F(CanvasRenderTest, RoundedBoxCoverageFollowsTheDistanceFromTheEdge)
{
	struct FCase
	{
		const char* What;
		FVector2D Position;
		FVector2D Size;
		float Radius;
		double Scale;	// of the canvas transform
	};
	const FCase Cases[] = {
		{"between pixels", FVector2D(20.3, 20.6), FVector2D(90.0, 50.0), 14.f, 1.0},
		{"sharp", FVector2D(130.5, 20.25), FVector2D(60.0, 50.0), 0.f, 1.0},
		{"scaled", FVector2D(20.0, 60.0), FVector2D(40.0, 30.0), 10.f, 1.5},
		{"thinner than a pixel", FVector2D(220.0, 20.25), FVector2D(60.0, 0.5), 4.f, 1.0},
		{"a small disc", FVector2D(240.0, 120.0), FVector2D(7.0, 7.0), 999.f, 1.0},
	};
	for (const FCase& Case : Cases)
	{
		Canvas.PushRelativeTransform(FScaleMatrix(Case.Scale));
		Box(static_cast<float>(Case.Position.X), static_cast<float>(Case.Position.Y), static_cast<float>(Case.Size.X), static_cast<float>(Case.Size.Y),
			Case.Radius, FLinearColor::White);
		Canvas.PopTransform();
	}
	Render("box-coverage");
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		const FVector2D Position = Case.Position * Case.Scale;
		const FVector2D Size = Case.Size * Case.Scale;
		const double Radius = FMath::Min(static_cast<double>(Case.Radius) * Case.Scale, FMath::Min(Size.X, Size.Y) * 0.5);
		int32 Partial = 0;
		// The box and three pixels around it: white over black is the coverage itself.
		for (int32 Y = static_cast<int32>(Position.Y) - 3; Y <= static_cast<int32>(Position.Y + Size.Y) + 3; ++Y)
		{
			for (int32 X = static_cast<int32>(Position.X) - 3; X <= static_cast<int32>(Position.X + Size.X) + 3; ++X)
			{
				const double Expected = 255.0 * BoxCoverage(X + 0.5, Y + 0.5, Position, Size, Radius);
				EXPECT_NEAR(Pixel(X, Y).R, Expected, 2.0) << X << ", " << Y;
				Partial += Expected > 20.0 && Expected < 235.0 ? 1 : 0;
			}
		}
		EXPECT_GT(Partial, 8);
	}
}

TEST_F(CanvasRenderTest, RingsLieOverTheFillAndAnOpaqueRingKeepsTheFillOffItsFringe)
{
	const FLinearColor Red(1.f, 0.f, 0.f, 1.f);
	const FLinearColor Green(0.f, 1.f, 0.f, 1.f);
	// An opaque 2-pixel ring whose edges run through pixel centres, a half-transparent 3-pixel
	// ring, and an opaque ring half a pixel wide; all over a red fill, on blue.
	Box(20.5f, 20.5f, 80.f, 60.f, 0.f, Red, Green, 2.f);
	Box(120.f, 20.f, 80.f, 60.f, 0.f, Red, FLinearColor(0.f, 1.f, 0.f, 0.5f), 3.f);
	Box(220.f, 20.f, 80.f, 60.f, 0.f, Red, Green, 0.5f);
	Render("ring-over-fill", FLinearColor(0.f, 0.f, 1.f, 1.f));

	const FColor Blue(0, 0, 255);
	// The outer edge is half covered: half the ring over the background, no red in it.
	ExpectNear(Pixel(20, 50), FColor(0, 128, 128), 2, "outer fringe");
	ExpectNear(Pixel(60, 20), FColor(0, 128, 128), 2, "outer fringe, top");
	ExpectNear(Pixel(21, 50), FColor(0, 255, 0), 1, "ring");
	// The inner edge is half ring, half fill: no background shows through.
	ExpectNear(Pixel(22, 50), FColor(128, 128, 0), 2, "inner fringe");
	ExpectNear(Pixel(23, 50), FColor(255, 0, 0), 1, "fill");
	ExpectNear(Pixel(19, 50), Blue, 0, "outside");

	// Half a ring over the fill, then the fill.
	ExpectNear(Pixel(121, 50), FColor(128, 128, 0), 2, "translucent ring");
	ExpectNear(Pixel(122, 50), FColor(128, 128, 0), 2, "translucent ring");
	ExpectNear(Pixel(123, 50), FColor(255, 0, 0), 1, "past the translucent ring");
	ExpectNear(Pixel(119, 50), Blue, 0, "outside");

	// A ring thinner than a pixel covers half of the edge pixel, the fill the rest of it.
	ExpectNear(Pixel(220, 50), FColor(128, 128, 0), 2, "thin ring");
	ExpectNear(Pixel(221, 50), FColor(255, 0, 0), 1, "past the thin ring");
}

TEST_F(CanvasRenderTest, RoundedBoxesDrawInCommandOrderAmongTiles)
{
	const FLinearColor Red(1.f, 0.f, 0.f, 1.f);
	const FLinearColor Blue(0.f, 0.f, 1.f, 1.f);
	const FLinearColor Green(0.f, 1.f, 0.f, 1.f);
	Tile(20.f, 20.f, 100.f, 100.f, Red);
	Box(40.f, 40.f, 100.f, 100.f, 10.f, FLinearColor::White);
	Tile(60.f, 60.f, 100.f, 40.f, Blue);
	Box(100.f, 70.f, 80.f, 20.f, 10.f, Green);
	AddClipped(BoxCommand(200.f, 20.f, 100.f, 100.f, 10.f, FLinearColor::White), FVector2D(0.0, 0.0), FVector2D(250.0, 240.0));
	Tile(220.f, 40.f, 60.f, 60.f, Red);
	Render("box-order");

	ExpectNear(Pixel(30, 30), FColor(255, 0, 0), 0, "first tile");
	ExpectNear(Pixel(50, 50), FColor(255, 255, 255), 0, "box over the tile");
	ExpectNear(Pixel(70, 80), FColor(0, 0, 255), 0, "tile over the box");
	ExpectNear(Pixel(110, 80), FColor(0, 255, 0), 0, "box over that tile");
	ExpectNear(Pixel(130, 130), FColor(255, 255, 255), 0, "box alone");
	ExpectNear(Pixel(210, 60), FColor(255, 255, 255), 0, "clipped box");
	EXPECT_FALSE(IsLit(260, 30));
	ExpectNear(Pixel(240, 60), FColor(255, 0, 0), 0, "tile over the clipped box");
	ExpectNear(Pixel(260, 60), FColor(255, 0, 0), 0, "tile past the clip");
}

TEST_F(CanvasRenderTest, ImagesShowTheirTexelsTintedAndFollowTheirUpdates)
{
	UTexture2D* Texture = UTexture2D::CreateTransient(2, 2);
	ASSERT_NE(Texture, nullptr);
	Texture->SetPixel(0, 0, FColor(255, 0, 0, 255));
	Texture->SetPixel(1, 0, FColor(0, 255, 0, 255));
	Texture->SetPixel(0, 1, FColor(0, 0, 255, 255));
	Texture->SetPixel(1, 1, FColor(255, 255, 255, 128));
	const auto DrawAll = [&](const UTexture2D* Drawn)
	{
		Canvas.Reset(FIntPoint(Width, Height));
		Image(20.f, 20.f, 80.f, 80.f, Drawn, FLinearColor::White);
		Image(120.f, 20.f, 80.f, 80.f, Drawn, Hex("7fe3ff"));
		Image(220.f, 20.f, 80.f, 80.f, Drawn, FLinearColor(1.f, 1.f, 1.f, 0.5f));
	};
	DrawAll(Texture);
	Render("image");

	struct FCase
	{
		int32 Left;
		FColor TopLeft, TopRight, BottomLeft, BottomRight;
	};
	// Straight alpha over black: colour times tint times alpha. The texel's half alpha is 128 / 255.
	const FCase Cases[] = {
		{20, FColor(255, 0, 0), FColor(0, 255, 0), FColor(0, 0, 255), FColor(128, 128, 128)},
		{120, FColor(0x7F, 0, 0), FColor(0, 0xE3, 0), FColor(0, 0, 0xFF), FColor(64, 114, 128)},
		{220, FColor(128, 0, 0), FColor(0, 128, 0), FColor(0, 0, 128), FColor(64, 64, 64)},
	};
	for (const FCase& Case : Cases)
	{
		const std::string Where = "image at " + std::to_string(Case.Left);
		ExpectNear(Pixel(Case.Left + 4, 24), Case.TopLeft, 2, Where + " top-left");
		ExpectNear(Pixel(Case.Left + 75, 24), Case.TopRight, 2, Where + " top-right");
		ExpectNear(Pixel(Case.Left + 4, 95), Case.BottomLeft, 2, Where + " bottom-left");
		ExpectNear(Pixel(Case.Left + 75, 95), Case.BottomRight, 2, Where + " bottom-right");
		// Filtered between the texels in the middle.
		EXPECT_GT(Pixel(Case.Left + 40, 24).R, 20);
		EXPECT_GT(Pixel(Case.Left + 40, 24).G, 20);
	}
	EXPECT_FALSE(IsLit(19, 50));
	EXPECT_FALSE(IsLit(60, 100));
	EXPECT_EQ(Renderer->GetImageTextureCount(), 1);

	// A changed pixel shows on the next draw, through the same upload.
	Texture->SetPixel(0, 0, FColor(255, 255, 0, 255));
	DrawAll(Texture);
	Render("image-updated");
	ExpectNear(Pixel(24, 24), FColor(255, 255, 0), 2, "updated texel");
	EXPECT_EQ(Renderer->GetImageTextureCount(), 1);

	// Once the texture is collected its upload goes, and a new texture (perhaps at the same
	// address, with as many updates) shows its own pixels.
	const uint32 Updates = Texture->GetPixelSerial();
	Texture->MarkAsGarbage();
	CollectGarbage();
	Canvas.Reset(FIntPoint(Width, Height));
	Render("image-gone");
	EXPECT_EQ(Renderer->GetImageTextureCount(), 0);
	UTexture2D* Next = UTexture2D::CreateTransient(2, 2);
	for (int32 Update = 0; Update < 5; ++Update)
	{
		Next->SetPixel(Update % 2, (Update / 2) % 2, FColor(0, 255, 255, 255));
	}
	EXPECT_EQ(Next->GetPixelSerial(), Updates);
	DrawAll(Next);
	Render("image-next");
	ExpectNear(Pixel(24, 24), FColor(0, 255, 255), 2, "new texture");
	ExpectNear(Pixel(95, 95), FColor(0, 255, 255), 2, "new texture");
	EXPECT_EQ(Renderer->GetImageTextureCount(), 1);
	Next->MarkAsGarbage();
}

TEST_F(CanvasRenderTest, ClippedItemsStopAtTheClipEdge)
{
	FCanvasDrawCommand Tiled;
	Tiled.Type = ECanvasCommandType::Tile;
	Tiled.BlendMode = SE_BLEND_Translucent;
	Tiled.Position = FVector2D(20.0, 20.0);
	Tiled.Size = FVector2D(120.0, 100.0);
	AddClipped(Tiled, FVector2D(50.0, 40.0), FVector2D(100.0, 90.0));
	AddClipped(BoxCommand(160.f, 20.f, 140.f, 100.f, 20.f, Hex("7fe3ff")), FVector2D(200.0, 0.0), FVector2D(320.0, 70.0));
	// Unclipped after clipped: the scissor is off again.
	Tile(20.f, 150.f, 100.f, 60.f, Hex("ff5d7a"));
	const bool bText = HasEngineFont();
	if (bText)
	{
		FCanvas Scratch;
		FCanvasTextItem Text(FVector2D(160.0, 150.0), FText::FromString(TEXT("Clipped")), GetEngineFont(EEngineFont::Large), FLinearColor::White);
		Text.Scale = FVector2D(2.0, 2.0);
		Text.BlendMode = SE_BLEND_Translucent;
		Text.Draw(&Scratch);
		AddClipped(Scratch.GetCommands()[0], FVector2D(0.0, 0.0), FVector2D(320.0, 170.0));
	}
	Render("clip");
	EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
	EXPECT_FALSE(glIsEnabled(GL_BLEND));

	// The tile: exactly the clip's pixels.
	const FColor White(255, 255, 255);
	ExpectNear(Pixel(50, 60), White, 0, "clip left");
	ExpectNear(Pixel(99, 60), White, 0, "clip right");
	ExpectNear(Pixel(70, 40), White, 0, "clip top");
	ExpectNear(Pixel(70, 89), White, 0, "clip bottom");
	EXPECT_FALSE(IsLit(49, 60));
	EXPECT_FALSE(IsLit(100, 60));
	EXPECT_FALSE(IsLit(70, 39));
	EXPECT_FALSE(IsLit(70, 90));
	EXPECT_FALSE(IsLit(25, 25));

	// The box is cut sharply where the clip runs through it and keeps its own edges elsewhere.
	const FColor Accent(0x7F, 0xE3, 0xFF);
	ExpectNear(Pixel(200, 50), Accent, 1, "cut left");
	ExpectNear(Pixel(250, 69), Accent, 1, "cut bottom");
	EXPECT_FALSE(IsLit(199, 50));
	EXPECT_FALSE(IsLit(250, 70));
	EXPECT_FALSE(IsLit(180, 50));
	ExpectNear(Pixel(299, 50), Accent, 1, "own right edge");
	EXPECT_FALSE(IsLit(300, 50));
	EXPECT_FALSE(IsLit(299, 20));

	ExpectNear(Pixel(20, 150), FColor(0xFF, 0x5D, 0x7A), 1, "unclipped after");
	ExpectNear(Pixel(119, 209), FColor(0xFF, 0x5D, 0x7A), 1, "unclipped after");

	if (bText)
	{
		int32 Above = 0;
		for (int32 Y = 150; Y < Height; ++Y)
		{
			for (int32 X = 160; X < Width; ++X)
			{
				EXPECT_TRUE(Y < 170 || !IsLit(X, Y)) << "text below the clip at " << X << ", " << Y;
				Above += IsLit(X, Y) ? 1 : 0;
			}
		}
		EXPECT_GT(Above, 20);
	}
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

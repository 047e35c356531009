/*
 * Checks canvas drawing in two stages: HUD calls and canvas items become a list of draw commands,
 * and BuildGeometry turns that list into vertices and batches. The fixture tests start a real
 * engine on a temporary map, put a callback in the test HUD and read back what recording it
 * produced. The remaining tests need no engine: they fill an FCanvas through items or through
 * hand-made commands, build its geometry and compare positions, colours and batch limits with
 * worked values. Commands take the transform on top of the stack when they are added, so the order
 * of pushes, draws and pops matters throughout. Tests that lay out text skip themselves when the
 * engine font is missing.
 */
#include "Canvas/CanvasRenderer.h"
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
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include <unistd.h>

namespace
{
// Runs whatever the test puts in Draw, and remembers the canvas it was given.
class ACanvasTestHUD : public AHUD
{
	DECLARE_CLASS(ACanvasTestHUD, AHUD)
public:
	// Takes its notes while Canvas is set, because the pointer is null again once recording ends.
	// The clip size and the stack depth are therefore copied out here and not read from the canvas
	// later.
	void DrawHUD() override
	{
		Super::DrawHUD();
		SeenCanvas = Canvas;
		if (Canvas)
		{
			SeenClip = FVector2D(Canvas->ClipX, Canvas->ClipY);
			// -1 marks a UCanvas with no FCanvas behind it, which keeps that case apart from the
			// depth of 1 that the recording test expects.
			SeenStackDepth = Canvas->Canvas ? Canvas->Canvas->GetTransformStack().Num() : -1;
		}
		// Calling an empty std::function throws, and some tests record without setting Draw.
		if (Draw)
		{
			Draw(*this);
		}
	}
	std::function<void(ACanvasTestHUD&)> Draw;
	// Kept only to be compared with null; nothing reads through it after the recording.
	UCanvas* SeenCanvas = nullptr;
	FVector2D SeenClip = FVector2D(0.0, 0.0);
	int32 SeenStackDepth = 0;
};

// The map file of the fixture names this class by its string, so renaming it means changing the
// JSON in SetUp too. It is the link through which the player gets the test HUD.
class ACanvasTestGameMode : public AGameModeBase
{
	DECLARE_CLASS(ACanvasTestGameMode, AGameModeBase)
public:
	ACanvasTestGameMode() { HUDClass = ACanvasTestHUD::StaticClass(); }
	// Refuses each restart request; the tests use the player's controller and HUD and nothing else
	// of the player.
	bool PlayerCanRestart_Implementation(APlayerController*) override { return false; }
};

// Asks the Large font only. The tests take the answer for Small and Medium as well.
bool HasEngineFont()
{
	return GetEngineFont(EEngineFont::Large)->GetCache() != nullptr;
}

// Decodes the sRGB bytes to linear light, so 7f (127 / 255 = 0.498) becomes about 0.212. Alpha is
// set afterwards as a float and so is not rounded to a byte: 0.18 stays 0.18, where the nearest
// byte, 46, would give 0.1804.
FLinearColor Hex(const char* Text, float Alpha)
{
	FLinearColor Color = FLinearColor::FromSRGBColor(FColor::FromHex(FString(Text)));
	Color.A = Alpha;
	return Color;
}

// An engine on a one-line map whose game mode gives the player the test HUD.
class CanvasHUDTest : public ::testing::Test
{
protected:
	// The order matters: the map has to be on disk and the content directory switched before Start
	// asks for the map by its /Game path.
	void SetUp() override
	{
		// The process id keeps test processes that run side by side out of each other's directory.
		// Tests within one process share the path, so TearDown has to remove it.
		Root = std::filesystem::temp_directory_path() / ("vantorel-canvas-" + std::to_string(::getpid()));
		std::filesystem::create_directories(Root / "Maps");
		// The stream is a temporary, destroyed at the end of this statement. That flushes and
		// closes the file before the engine reads it.
		std::ofstream(Root / "Maps" / "Canvas.json") << R"({"GameMode": "ACanvasTestGameMode", "Actors": []})";
		Previous = GetContentDir();
		SetContentDir(FString(Root.string()));
		ResetLoadedAssetsForTests();
		Engine = NewObject<UGameEngine>();
		// A failed assertion here leaves SetUp early. GoogleTest then skips the test body but
		// still runs TearDown, so the content directory is restored in that case too.
		ASSERT_TRUE(Engine->Start(FString(TEXT("/Game/Maps/Canvas.Canvas")), FIntPoint(1920, 1080)));
		// Cast gives null for a HUD of another class, so the assertion below also proves that the
		// map's game mode was found and its HUDClass used.
		HUD = Cast<ACanvasTestHUD>(Engine->GetFirstPlayerController()->GetHUD());
		ASSERT_NE(HUD, nullptr);
	}

	void TearDown() override
	{
		// Engine is still null if SetUp ended before creating it. Otherwise it is shut down first,
		// and only then marked and collected.
		if (Engine)
		{
			Engine->Shutdown();
			Engine->MarkAsGarbage();
			CollectGarbage();
		}
		SetContentDir(Previous);
		ResetLoadedAssetsForTests();
		// Comes last, when the content directory no longer points into Root.
		std::filesystem::remove_all(Root);
	}

	// Returns the list inside the fixture's own Canvas, not a copy, so a test should finish with
	// the result before recording again.
	const TArray<FCanvasDrawCommand>& Record(FIntPoint Size = FIntPoint(1920, 1080))
	{
		// EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with
		// a result cannot do.
		EXPECT_TRUE(RecordHUDCanvas(*Engine, Size, Canvas));
		return Canvas.GetCommands();
	}

	std::filesystem::path Root;
	FString Previous;
	UGameEngine* Engine = nullptr;
	ACanvasTestHUD* HUD = nullptr;
	// Owned by the fixture so that the list returned by Record outlives the call.
	FCanvas Canvas;
};
} // namespace

IMPLEMENT_CLASS(ACanvasTestHUD)
{
}

IMPLEMENT_CLASS(ACanvasTestGameMode)
{
}

TEST_F(CanvasHUDTest, RecordingSetsTheCanvasOnlyWhileTheHUDDraws)
{
	// A size other than the 1920 x 1080 the engine was started with, so the clip checked below can
	// only come from the size passed to the recording.
	Record(FIntPoint(1280, 720));
	ASSERT_NE(HUD->SeenCanvas, nullptr);
	EXPECT_EQ(HUD->SeenClip, FVector2D(1280.0, 720.0));
	// One entry is the base transform alone; the HUD is called with nothing pushed on top of it.
	EXPECT_EQ(HUD->SeenStackDepth, 1);
	EXPECT_EQ(HUD->Canvas, nullptr);

	// Drawing with no canvas records nothing and does not crash.
	HUD->DrawRect(FLinearColor::White, 0.f, 0.f, 10.f, 10.f);
	HUD->DrawLine(0.f, 0.f, 10.f, 10.f, FLinearColor::White, 2.f);
	HUD->DrawText(TEXT("x"), FLinearColor::White, 0.f, 0.f);

	HUD->bShowHUD = false;
	// The first recording left this set. It has to be cleared by hand so that finding it null
	// afterwards proves DrawHUD was not reached.
	HUD->SeenCanvas = nullptr;
	EXPECT_TRUE(Record().IsEmpty());
	EXPECT_EQ(HUD->SeenCanvas, nullptr);
}

// Records two HUD helper calls and two canvas items in one frame. The commands are expected in
// call order, so the indices 0 to 3 below are rectangle, line, flash and circle.
TEST_F(CanvasHUDTest, HUDCallsRecordTranslucentItemsAsGiven)
{
	const FLinearColor Accent = Hex("7fe3ff", 0.18f);
	HUD->Draw = [&](ACanvasTestHUD& Self)
	{
		// The colour comes first, then x, y, width and height: the command must hold position (12,
		// 12) and size (6, 98), not a far corner of (18, 110).
		Self.DrawRect(Accent, 12.f, 12.f, 6.f, 98.f);
		Self.DrawLine(1.f, 2.f, 21.f, 22.f, FLinearColor::Red, 2.5f);
		FCanvasTileItem Flash(FVector2D(0.0, 0.0), FVector2D(Self.Canvas->ClipX, Self.Canvas->ClipY), FLinearColor(1.f, 0.33f, 0.44f, 0.45f));
		// The two items state their blend mode themselves, while DrawRect and DrawLine take none
		// here and must still record a translucent one.
		Flash.BlendMode = SE_BLEND_Translucent;
		Self.Canvas->DrawItem(Flash);
		FCanvasNGonItem Circle(FVector2D(100.0, 200.0), FVector2D(62.0, 62.0), 48, Accent);
		Circle.BlendMode = SE_BLEND_Translucent;
		Self.Canvas->DrawItem(Circle);
	};
	const TArray<FCanvasDrawCommand>& Commands = Record();
	ASSERT_EQ(Commands.Num(), 4);
	for (const FCanvasDrawCommand& Command : Commands)
	{
		EXPECT_EQ(Command.BlendMode, SE_BLEND_Translucent);
	}
	EXPECT_EQ(Commands[0].Type, ECanvasCommandType::Tile);
	EXPECT_EQ(Commands[0].Position, FVector2D(12.0, 12.0));
	EXPECT_EQ(Commands[0].Size, FVector2D(6.0, 98.0));
	EXPECT_EQ(Commands[0].Color, Accent);
	EXPECT_EQ(Commands[1].Type, ECanvasCommandType::Line);
	// End is the second point itself, not an offset from the start, which would be (20, 20).
	EXPECT_EQ(Commands[1].End, FVector2D(21.0, 22.0));
	EXPECT_FLOAT_EQ(Commands[1].Thickness, 2.5f);
	// The flash took its size from ClipX and ClipY during the callback, so this also checks the
	// default recording size.
	EXPECT_EQ(Commands[2].Size, FVector2D(1920.0, 1080.0));
	EXPECT_EQ(Commands[3].Type, ECanvasCommandType::NGon);
	EXPECT_EQ(Commands[3].NumSides, 48);
	EXPECT_EQ(Commands[3].Radius, FVector2D(62.0, 62.0));
}

// Measures and draws the same text with the same font and scale, then compares the two. The box
// must match exactly, because a caller that centres or right-aligns text relies on GetTextSize
// describing what DrawText will fill.
TEST_F(CanvasHUDTest, TextSizeIsTheBoxDrawTextFillsAtEveryScale)
{
	if (!HasEngineFont())
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	// The checks at the end pick texts and fonts by index: texts 0, 1 and 4, and fonts 0 to 2 for
	// Small, Medium and Large. Keep the order when adding entries.
	const FString Texts[] = {
		FString(TEXT("Level 3  \u00B7  The Long Hall")),
		FString(TEXT("Loop 2      17 turns left")),
		FString(TEXT("You died. That run is lost. Rewinding...")),
		FString(TEXT("Time's up. Your run becomes an echo...")),
		FString(TEXT("Echoes")),
		FString(TEXT("Rewind")),
	};
	UFont* Fonts[] = {GetEngineFont(EEngineFont::Small), GetEngineFont(EEngineFont::Medium), GetEngineFont(EEngineFont::Large)};
	const float Scales[] = {1.f, 1.2f, 2.f, 2.4f};

	struct FMeasured
	{
		FString Text;
		UFont* Font;
		float Scale;
		float W;
		float H;
	};
	// Filled inside the callback in drawing order, one entry for each DrawText call, so entry N
	// belongs to command N. Six texts, three fonts and four scales give 72 of each.
	TArray<FMeasured> Measured;
	HUD->Draw = [&](ACanvasTestHUD& Self)
	{
		for (const FString& Text : Texts)
		{
			for (UFont* Font : Fonts)
			{
				for (const float Scale : Scales)
				{
					FMeasured Entry{Text, Font, Scale, 0.f, 0.f};
					Self.GetTextSize(Text, Entry.W, Entry.H, Font, Scale);
					// The position is fractional on purpose: the command must keep it as given.
					Self.DrawText(Text, FLinearColor::White, 129.6f, 40.25f, Font, Scale);
					Measured.Add(Entry);
				}
			}
		}
	};
	const TArray<FCanvasDrawCommand>& Commands = Record();
	ASSERT_EQ(Commands.Num(), Measured.Num());
	for (int32 Index = 0; Index < Commands.Num(); ++Index)
	{
		const FCanvasDrawCommand& Command = Commands[Index];
		const FMeasured& Entry = Measured[Index];
		SCOPED_TRACE(Entry.Text.ToUTF8() + " scale " + std::to_string(Entry.Scale));
		EXPECT_EQ(Command.Type, ECanvasCommandType::Text);
		// Uses float literals as the call did. 129.6f widened to double is not the double 129.6,
		// and the comparison is exact.
		EXPECT_EQ(Command.Position, FVector2D(129.6f, 40.25f));
		// Widening a float to double loses nothing, so plain equality holds if both paths computed
		// the same size.
		EXPECT_EQ(Command.Size.X, static_cast<double>(Entry.W));
		EXPECT_EQ(Command.Size.Y, static_cast<double>(Entry.H));
		// Every glyph lies inside the measured box (give or take the pixel the baseline is rounded by).
		ASSERT_FALSE(Command.Glyphs.IsEmpty());
		// Glyph quads are relative to the text's position, not to the view. That is why they are
		// compared with 0 and the size, and not with 129.6 and 40.25.
		for (const FTextQuad& Glyph : Command.Glyphs)
		{
			EXPECT_GE(Glyph.Min.X, -1.0);
			EXPECT_GE(Glyph.Min.Y, 0.0);
			EXPECT_LE(Glyph.Max.X, Command.Size.X + 1.0);
			EXPECT_LE(Glyph.Max.Y, Command.Size.Y + 1.0);
		}
	}

	// The box grows with the scale: the font is rasterised at size times scale.
	float W1 = 0.f, H1 = 0.f, W2 = 0.f, H2 = 0.f;
	HUD->GetTextSize(Texts[1], W1, H1, Fonts[2], 1.f);
	HUD->GetTextSize(Texts[1], W2, H2, Fonts[2], 2.f);
	// The two sizes are rasterised separately, so the ratio need not be exactly two. The width,
	// summed over a whole line, is given more slack than the height.
	EXPECT_NEAR(W2, 2.f * W1, 3.f);
	EXPECT_NEAR(H2, 2.f * H1, 1.f);
	// The large line fits in 34 pixels, the medium in 30, and "Echoes" in 60 (at scale 1).
	float W = 0.f, H = 0.f;
	HUD->GetTextSize(Texts[0], W, H, Fonts[2], 1.f);
	EXPECT_LE(H, 34.f);
	HUD->GetTextSize(Texts[1], W, H, Fonts[1], 1.f);
	EXPECT_LE(H, 30.f);
	HUD->GetTextSize(Texts[4], W, H, Fonts[0], 1.f);
	EXPECT_LT(W, 60.f);
}

TEST(CanvasText, EveryCharacterTheGameWritesHasAGlyph)
{
	if (!HasEngineFont())
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	// Printable ASCII and the middle dot, in every canvas font.
	FString Text;
	// Stops before 0x7F, which is a control character. That leaves 95 characters, 96 with the dot.
	for (TCHAR Char = 0x20; Char < 0x7F; ++Char)
	{
		Text.AppendChar(Char);
	}
	Text.AppendChar(static_cast<TCHAR>(0x00B7));
	for (const EEngineFont Which : {EEngineFont::Small, EEngineFont::Medium, EEngineFont::Large})
	{
		const FFontFace* Face = GetEngineFont(Which)->GetCache()->GetFace();
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			// Index 0 is the font's missing-glyph entry, so a non-zero index means the font really
			// maps the character.
			EXPECT_NE(Face->GetGlyphIndex(static_cast<uint32>(Text[Index])), 0u) << "U+" << std::hex << static_cast<int>(Text[Index]);
		}
	}
	// The dot draws something (it is not blank) in the middle of the line.
	const FTextLayoutResult Dot = FTextLayout::Layout(GetEngineFont(EEngineFont::Large), FString(TEXT("\u00B7")), 1.f);
	ASSERT_EQ(Dot.Quads.Num(), 1);
	EXPECT_GT(Dot.Quads[0].Min.Y, Dot.Size.Y * 0.25);
	EXPECT_LT(Dot.Quads[0].Max.Y, Dot.Size.Y * 0.75);
}

// Draws one tile twice, first under two nested translations and then after popping them. The item
// is unchanged between the two calls, so any difference in the vertices comes from the stack.
TEST(CanvasTransform, StackStartsAsOneIdentityAndCommandsTakeTheTop)
{
	FCanvas Canvas;
	Canvas.Reset(FIntPoint(640, 480));
	ASSERT_EQ(Canvas.GetTransformStack().Num(), 1);
	// A tolerance of zero asks for the identity exactly, not for something close to it.
	EXPECT_TRUE(Canvas.GetTransformStack()[0].GetMatrix().Equals(FMatrix::Identity, 0.0));

	Canvas.PushRelativeTransform(FTranslationMatrix(FVector(100.0, 50.0, 0.0)));
	// Each push combines with the entry below it, so the top now moves by (100 + 10, 50 + 5).
	Canvas.PushRelativeTransform(FTranslationMatrix(FVector(10.0, 5.0, 0.0)));
	// The view origin: translation of top times the inverse of base.
	const FMatrix& Base = Canvas.GetTransformStack()[0].GetMatrix();
	const FMatrix& Top = Canvas.GetTransformStack().Last().GetMatrix();
	EXPECT_EQ((Top * Base.Inverse()).GetOrigin(), FVector(110.0, 55.0, 0.0));

	FCanvasTileItem Tile(FVector2D(1.0, 2.0), FVector2D(4.0, 8.0), FLinearColor::White);
	Tile.Draw(&Canvas);
	Canvas.PopTransform();
	Canvas.PopTransform();
	// One pop more than there were pushes. The base entry must survive it, because commands added
	// later still need a top to take.
	Canvas.PopTransform();
	EXPECT_EQ(Canvas.GetTransformStack().Num(), 1);
	Tile.Draw(&Canvas);

	FCanvasGeometry Geometry;
	Canvas.BuildGeometry(Geometry);
	// Six vertices for each tile. Vertex 0 is the top-left corner and vertex 2 the bottom-right;
	// vertex 6 starts the second tile. Under the translation (1, 2) lands on (111, 57), and the
	// far corner (5, 10) on (115, 65).
	ASSERT_EQ(Geometry.Vertices.Num(), 12);
	EXPECT_FLOAT_EQ(Geometry.Vertices[0].X, 111.f);
	EXPECT_FLOAT_EQ(Geometry.Vertices[0].Y, 57.f);
	EXPECT_FLOAT_EQ(Geometry.Vertices[2].X, 115.f);
	EXPECT_FLOAT_EQ(Geometry.Vertices[2].Y, 65.f);
	EXPECT_FLOAT_EQ(Geometry.Vertices[6].X, 1.f);
	EXPECT_FLOAT_EQ(Geometry.Vertices[6].Y, 2.f);

	// Reset gives a fresh one-entry stack and an empty list.
	Canvas.PushRelativeTransform(FScaleMatrix(2.0));
	// Done with a scale still pushed, so a Reset that only emptied the command list would leave
	// two entries.
	Canvas.Reset(FIntPoint(10, 10));
	EXPECT_EQ(Canvas.GetTransformStack().Num(), 1);
	EXPECT_TRUE(Canvas.GetCommands().IsEmpty());
}

// Uses a horizontal line, so that thickness shows only in Y and a cap would show only in X. The X
// range must stay 10 to 50 at each thickness.
TEST(CanvasGeometry, LinesAreQuadsCentredOnTheSegmentWithoutCaps)
{
	struct FCase
	{
		float Thickness;
		float ExpectedHalf;
	};
	// Thickness is split evenly to both sides and is not rounded: 1.5 gives 0.75 each way. Zero
	// counts as one pixel, so such a line is still visible and runs from 19.5 to 20.5 in Y.
	for (const FCase Case : {FCase{6.f, 3.f}, FCase{1.5f, 0.75f}, FCase{0.f, 0.5f}})
	{
		FCanvas Canvas;
		FCanvasLineItem Line(FVector2D(10.0, 20.0), FVector2D(50.0, 20.0));
		Line.LineThickness = Case.Thickness;
		Line.Draw(&Canvas);
		FCanvasGeometry Geometry;
		Canvas.BuildGeometry(Geometry);
		ASSERT_EQ(Geometry.Vertices.Num(), 6);
		// Starts from an inside-out range that the first vertex replaces. Comparing the extent
		// leaves the order of the six vertices open.
		float MinX = 1e9f, MaxX = -1e9f, MinY = 1e9f, MaxY = -1e9f;
		for (const FCanvasVertex& Vertex : Geometry.Vertices)
		{
			MinX = FMath::Min(MinX, Vertex.X);
			MaxX = FMath::Max(MaxX, Vertex.X);
			MinY = FMath::Min(MinY, Vertex.Y);
			MaxY = FMath::Max(MaxY, Vertex.Y);
		}
		EXPECT_FLOAT_EQ(MinX, 10.f) << Case.Thickness;
		EXPECT_FLOAT_EQ(MaxX, 50.f) << Case.Thickness;
		EXPECT_FLOAT_EQ(MinY, 20.f - Case.ExpectedHalf) << Case.Thickness;
		EXPECT_FLOAT_EQ(MaxY, 20.f + Case.ExpectedHalf) << Case.Thickness;
	}

	// A zero-length line draws nothing.
	FCanvas Canvas;
	FCanvasLineItem Dot(FVector2D(5.0, 5.0), FVector2D(5.0, 5.0));
	Dot.Draw(&Canvas);
	FCanvasGeometry Geometry;
	Canvas.BuildGeometry(Geometry);
	EXPECT_TRUE(Geometry.Vertices.IsEmpty());
	// No batch may be left behind either, or a draw of no vertices would be passed on.
	EXPECT_TRUE(Geometry.Batches.IsEmpty());
}

// The polygon is a fan of separate triangles, each made of the centre, corner K and corner K + 1.
TEST(CanvasGeometry, NGonCornersAreAtEvenAnglesFromPlusX)
{
	FCanvas Canvas;
	// The two radii differ, so swapping them would be noticed. At K = 12 the angle is a quarter
	// turn and the corner is (100, 80 + 20) = (100, 100).
	FCanvasNGonItem Circle(FVector2D(100.0, 80.0), FVector2D(40.0, 20.0), 48, FLinearColor::White);
	Circle.Draw(&Canvas);
	FCanvasGeometry Geometry;
	Canvas.BuildGeometry(Geometry);
	ASSERT_EQ(Geometry.Vertices.Num(), 48 * 3);
	for (int32 K = 0; K < 48; ++K)
	{
		const double A0 = K * 2.0 * UE_DOUBLE_PI / 48.0;
		const double A1 = (K + 1) * 2.0 * UE_DOUBLE_PI / 48.0;
		const FCanvasVertex* Tri = &Geometry.Vertices[K * 3];
		EXPECT_FLOAT_EQ(Tri[0].X, 100.f);
		EXPECT_FLOAT_EQ(Tri[0].Y, 80.f);
		EXPECT_NEAR(Tri[1].X, 100.0 + 40.0 * std::cos(A0), 1e-4);
		EXPECT_NEAR(Tri[1].Y, 80.0 + 20.0 * std::sin(A0), 1e-4);
		EXPECT_NEAR(Tri[2].X, 100.0 + 40.0 * std::cos(A1), 1e-4);
		EXPECT_NEAR(Tri[2].Y, 80.0 + 20.0 * std::sin(A1), 1e-4);
	}

	// Fewer than three sides is no polygon.
	FCanvas Empty;
	FCanvasNGonItem(FVector2D(0.0, 0.0), FVector2D(5.0, 5.0), 2, FLinearColor::White).Draw(&Empty);
	// Geometry still holds the 144 vertices of the circle, so finding it empty also shows that a
	// build clears what was there.
	Empty.BuildGeometry(Geometry);
	EXPECT_TRUE(Geometry.Vertices.IsEmpty());
}

// Takes hex colours to linear and back to the target encoding, and expects the original bytes
// again.
TEST(CanvasGeometry, ColoursAreEncodedToSRGBPerVertexAndAlphaIsKept)
{
	struct FCase
	{
		const char* Hex;
		uint8 R, G, B;
	};
	for (const FCase Case : {FCase{"7fe3ff", 0x7F, 0xE3, 0xFF}, FCase{"0d1526", 0x0D, 0x15, 0x26}, FCase{"ff5d7a", 0xFF, 0x5D, 0x7A}})
	{
		const FLinearColor Target = CanvasColorToTarget(Hex(Case.Hex, 0.3f));
		// Half a byte step plus a little float slack: 0x7F has to come back between 126.49 and
		// 127.51, close enough to be stored as 127 again.
		EXPECT_NEAR(Target.R * 255.f, Case.R, 0.51f) << Case.Hex;
		EXPECT_NEAR(Target.G * 255.f, Case.G, 0.51f) << Case.Hex;
		EXPECT_NEAR(Target.B * 255.f, Case.B, 0.51f) << Case.Hex;
		EXPECT_FLOAT_EQ(Target.A, 0.3f) << Case.Hex;
	}
	FCanvas Canvas;
	FCanvasTileItem Tile(FVector2D(0.0, 0.0), FVector2D(1.0, 1.0), FLinearColor(0.5f, 0.5f, 0.5f, 0.5f));
	Tile.Draw(&Canvas);
	FCanvasGeometry Geometry;
	Canvas.BuildGeometry(Geometry);
	ASSERT_FALSE(Geometry.Vertices.IsEmpty());
	// The sRGB curve for linear 0.5: 1.055 * 0.5^(1 / 2.4) - 0.055 is about 0.7354. Alpha is a
	// coverage and not a light value, so it stays at 0.5.
	EXPECT_NEAR(Geometry.Vertices[0].R, 0.7354f, 1e-3f);
	EXPECT_FLOAT_EQ(Geometry.Vertices[0].A, 0.5f);
}

// Seven draws...
TEST(CanvasGeometry, ConsecutiveItemsOfOneKindShareABatch)
{
	if (!HasEngineFont())
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	FCanvas Canvas;
	auto Tile = [&Canvas](ESimpleElementBlendMode Mode)
	{
		FCanvasTileItem Item(FVector2D(0.0, 0.0), FVector2D(2.0, 2.0), FLinearColor::White);
		Item.BlendMode = Mode;
		Item.Draw(&Canvas);
	};
	Tile(SE_BLEND_Translucent);
	Tile(SE_BLEND_Translucent);
	FCanvasLineItem Line(FVector2D(0.0, 0.0), FVector2D(3.0, 0.0));
	Line.BlendMode = SE_BLEND_Translucent;
	Line.Draw(&Canvas);
	FCanvasTextItem Text(FVector2D(0.0, 0.0), FText::FromString(TEXT("Hi")), GetEngineFont(EEngineFont::Small), FLinearColor::White);
	Text.Draw(&Canvas);
	Tile(SE_BLEND_Translucent);
	Tile(SE_BLEND_Opaque);

	FCanvasGeometry Geometry;
	Canvas.BuildGeometry(Geometry);
	// Lines and tiles are both plain triangles and can share a batch, so the first holds two tiles
	// and a line, 3 * 6 = 18 vertices. The text needs its font's cache and gets its own, two
	// glyphs of 6. The next tile cannot rejoin the first batch, as that would draw it under the
	// text. The opaque tile differs in blend mode.
	ASSERT_EQ(Geometry.Batches.Num(), 4);
	EXPECT_EQ(Geometry.Batches[0].NumVertices, 18);
	EXPECT_EQ(Geometry.Batches[1].FontCache, GetEngineFont(EEngineFont::Small)->GetCache());
	EXPECT_EQ(Geometry.Batches[1].NumVertices, 12);
	EXPECT_EQ(Geometry.Batches[2].FontCache, nullptr);
	EXPECT_EQ(Geometry.Batches[3].BlendMode, SE_BLEND_Opaque);
	int32 Total = 0;
	for (const FCanvasBatch& Batch : Geometry.Batches)
	{
		// Batches must follow one another without gaps or overlaps: they start at 0, 18, 30 and
		// 36, and end at 42.
		EXPECT_EQ(Batch.FirstVertex, Total);
		Total += Batch.NumVertices;
	}
	EXPECT_EQ(Total, Geometry.Vertices.Num());
}

// Commands keep a fractional text position; the rounding happens when the geometry is built.
// Starting at (10.4, 20.6), no glyph corner may keep a fraction.
TEST(CanvasGeometry, TextLandsOnWholePixels)
{
	if (!HasEngineFont())
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	FCanvas Canvas;
	FCanvasTextItem Text(FVector2D(10.4, 20.6), FText::FromString(TEXT("Wait")), GetEngineFont(EEngineFont::Medium), FLinearColor::White);
	Text.Draw(&Canvas);
	FCanvasGeometry Geometry;
	Canvas.BuildGeometry(Geometry);
	ASSERT_FALSE(Geometry.Vertices.IsEmpty());
	for (const FCanvasVertex& Vertex : Geometry.Vertices)
	{
		EXPECT_FLOAT_EQ(Vertex.X, std::round(Vertex.X));
		EXPECT_FLOAT_EQ(Vertex.Y, std::round(Vertex.Y));
	}
}

namespace
{
// Fills a command directly, without an item class. The defaults, a transparent outline and no
// thickness, mean a box without a ring.
FCanvasDrawCommand RoundedBoxCommand(const FVector2D& Position, const FVector2D& Size, float Radius, const FLinearColor& Fill,
	const FLinearColor& Outline = FLinearColor(0, 0, 0, 0), float Thickness = 0.f)
{
	FCanvasDrawCommand Command;
	Command.Type = ECanvasCommandType::RoundedBox;
	Command.BlendMode = SE_BLEND_Translucent;
	Command.Position = Position;
	Command.Size = Size;
	Command.CornerRadius = Radius;
	Command.Color = Fill;
	Command.OutlineColor = Outline;
	Command.Thickness = Thickness;
	return Command;
}

FCanvasDrawCommand ImageCommand(const FVector2D& Position, const FVector2D& Size, const UTexture2D* Texture, const FLinearColor& Tint = FLinearColor::White)
{
	FCanvasDrawCommand Command;
	Command.Type = ECanvasCommandType::Image;
	Command.BlendMode = SE_BLEND_Translucent;
	Command.Position = Position;
	Command.Size = Size;
	Command.Texture = Texture;
	Command.Color = Tint;
	return Command;
}

// Takes the command by value, so the caller's original stays unclipped and can be used again.
FCanvasDrawCommand Clipped(FCanvasDrawCommand Command, const FVector2D& Min, const FVector2D& Max)
{
	Command.bClip = true;
	Command.ClipMin = Min;
	Command.ClipMax = Max;
	return Command;
}

FCanvasGeometry Build(std::initializer_list<FCanvasDrawCommand> Commands)
{
	FCanvas Canvas;
	// Elements of an initializer list are const and cannot be moved from, so each is copied here
	// and the copy is moved into the canvas.
	for (FCanvasDrawCommand Command : Commands)
	{
		Canvas.AddCommand(std::move(Command));
	}
	FCanvasGeometry Geometry;
	Canvas.BuildGeometry(Geometry);
	return Geometry;
}

// Compares exactly, with no tolerance. NaN never equals itself, so a NaN that reached a vertex
// makes the boxes differ.
bool SameBoxes(const FCanvasGeometry& A, const FCanvasGeometry& B)
{
	if (A.RoundedBoxVertices.Num() != B.RoundedBoxVertices.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < A.RoundedBoxVertices.Num(); ++Index)
	{
		const FCanvasRoundedBoxVertex& P = A.RoundedBoxVertices[Index];
		const FCanvasRoundedBoxVertex& Q = B.RoundedBoxVertices[Index];
		const float Left[] = {P.X, P.Y, P.LocalX, P.LocalY, P.HalfX, P.HalfY, P.Radius, P.OutlineWidth, P.FillR, P.FillG, P.FillB, P.FillA, P.OutlineR,
			P.OutlineG, P.OutlineB, P.OutlineA};
		const float Right[] = {Q.X, Q.Y, Q.LocalX, Q.LocalY, Q.HalfX, Q.HalfY, Q.Radius, Q.OutlineWidth, Q.FillR, Q.FillG, Q.FillB, Q.FillA, Q.OutlineR,
			Q.OutlineG, Q.OutlineB, Q.OutlineA};
		// 16 is the length of both arrays above. A new vertex field has to be added to each of
		// them and counted here.
		for (int32 Field = 0; Field < 16; ++Field)
		{
			if (Left[Field] != Right[Field])
			{
				return false;
			}
		}
	}
	return true;
}

// The sign of each corner of a box's quad, in its order: top-left, top-right, bottom-right, bottom-left.
const FVector2D QuadCornerSigns[4] = {FVector2D(-1.0, -1.0), FVector2D(1.0, -1.0), FVector2D(1.0, 1.0), FVector2D(-1.0, 1.0)};

// Every corner of the one box in Geometry shows Half, Radius and Width (pixels) and sits a pixel
// outside the box whose view rectangle is [Min, Max].
void ExpectOneBoxQuad(const FCanvasGeometry& Geometry, const FVector2D& Min, const FVector2D& Max, const FVector2D& Half, double Radius, double Width)
{
	EXPECT_TRUE(Geometry.Vertices.IsEmpty());
	ASSERT_EQ(Geometry.Batches.Num(), 1);
	const FCanvasBatch& Batch = Geometry.Batches[0];
	EXPECT_EQ(Batch.Type, ECanvasBatchType::RoundedBoxes);
	EXPECT_EQ(Batch.FontCache, nullptr);
	EXPECT_EQ(Batch.Texture, nullptr);
	EXPECT_EQ(Batch.FirstVertex, 0);
	ASSERT_EQ(Batch.NumVertices, 4);
	ASSERT_EQ(Geometry.RoundedBoxVertices.Num(), 4);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		SCOPED_TRACE(::testing::Message() << "corner " << Index);
		const FCanvasRoundedBoxVertex& Corner = Geometry.RoundedBoxVertices[Index];
		const FVector2D& Sign = QuadCornerSigns[Index];
		// A 200 x 40 box at (10, 20) has its first corner at (9, 19) and its third at (211, 61),
		// with local positions (-101, -21) and (101, 21).
		EXPECT_NEAR(Corner.X, Sign.X < 0.0 ? Min.X - 1.0 : Max.X + 1.0, 1e-4);
		EXPECT_NEAR(Corner.Y, Sign.Y < 0.0 ? Min.Y - 1.0 : Max.Y + 1.0, 1e-4);
		// Relative to the centre, a pixel past the half size.
		EXPECT_NEAR(Corner.LocalX, Sign.X * (Half.X + 1.0), 1e-4);
		EXPECT_NEAR(Corner.LocalY, Sign.Y * (Half.Y + 1.0), 1e-4);
		EXPECT_NEAR(Corner.HalfX, Half.X, 1e-4);
		EXPECT_NEAR(Corner.HalfY, Half.Y, 1e-4);
		EXPECT_NEAR(Corner.Radius, Radius, 1e-4);
		EXPECT_NEAR(Corner.OutlineWidth, Width, 1e-4);
	}
}

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(CanvasRoundedBox, EachBoxIsOneQuadAPixelLargerCarryingItsClampedShape)
{
	struct FCase
	{
		FVector2D Size;
		float Radius;
		float Thickness;
		// The radius is limited to half the shorter side: 999 on a 200 x 40 box becomes 20, and 8
		// on a box 0.5 wide becomes 0.25. The ring has the same limit, so 45 on 100 x 60 becomes
		// 30. Negative and NaN values become 0.
		double ExpectedRadius;
		double ExpectedWidth;
	};
	// Pills either way round, an ordinary radius, radii and widths that count as none, and a ring
	// wider than the box (it covers all of it).
	const FCase Cases[] = {
		{FVector2D(200.0, 40.0), 999.f, 1.5f, 20.0, 1.5},
		{FVector2D(40.0, 200.0), 999.f, 2.f, 20.0, 2.0},
		{FVector2D(100.0, 60.0), 8.f, 0.f, 8.0, 0.0},
		{FVector2D(100.0, 60.0), -5.f, -2.f, 0.0, 0.0},
		{FVector2D(100.0, 60.0), NaN, NaN, 0.0, 0.0},
		{FVector2D(100.0, 60.0), 8.f, 45.f, 8.0, 30.0},
		{FVector2D(0.5, 60.0), 8.f, 0.f, 0.25, 0.0},
	};
	const FVector2D Position(10.0, 20.0);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(::testing::Message() << Case.Size.X << " x " << Case.Size.Y << " radius " << Case.Radius << " width " << Case.Thickness);
		const FCanvasGeometry Geometry = Build({RoundedBoxCommand(Position, Case.Size, Case.Radius, FLinearColor::White, FLinearColor::Red, Case.Thickness)});
		ExpectOneBoxQuad(Geometry, Position, Position + Case.Size, Case.Size * 0.5, Case.ExpectedRadius, Case.ExpectedWidth);
		EXPECT_EQ(Geometry.Batches[0].BlendMode, SE_BLEND_Translucent);
		// The same quad as the radius and width it is clamped to.
		EXPECT_TRUE(SameBoxes(Geometry, Build({RoundedBoxCommand(Position, Case.Size, static_cast<float>(Case.ExpectedRadius), FLinearColor::White,
												  FLinearColor::Red, static_cast<float>(Case.ExpectedWidth))})));
	}
}

TEST(CanvasRoundedBox, TheShapeIsInPixelsOfTheTransformedBoxAndTheFringeStaysAPixel)
{
	// A box at (10, 10), 50 x 20, radius 6, a 1.5-unit ring.
	struct FCase
	{
		const char* What;
		// The left matrix applies first. Scaling and then moving takes (10, 10) to (120, 70); the
		// other order would give (220, 120).
		FMatrix Transform;
		FVector2D Min;
		FVector2D Max;
		double PixelsPerUnit;
	};
	const FCase Cases[] = {
		{"twice the size, moved", FScaleMatrix(2.0) * FTranslationMatrix(FVector(100.0, 50.0, 0.0)), FVector2D(120.0, 70.0), FVector2D(220.0, 110.0), 2.0},
		{"half the size", FScaleMatrix(0.5), FVector2D(5.0, 5.0), FVector2D(30.0, 15.0), 0.5},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		FCanvas Canvas;
		Canvas.PushRelativeTransform(Case.Transform);
		Canvas.AddCommand(RoundedBoxCommand(FVector2D(10.0, 10.0), FVector2D(50.0, 20.0), 6.f, FLinearColor::White, FLinearColor::Red, 1.5f));
		FCanvasGeometry Geometry;
		Canvas.BuildGeometry(Geometry);
		// Half size, radius and ring all grow with the transform, while the fringe does not: at
		// scale 2 the radius is 12 and the ring 3, but the quad is still one pixel larger on each
		// side.
		const double Scale = Case.PixelsPerUnit;
		ExpectOneBoxQuad(Geometry, Case.Min, Case.Max, FVector2D(25.0, 10.0) * Scale, 6.0 * Scale, 1.5 * Scale);
	}

	// Turned a quarter: the quad turns with the box, and each corner keeps its place relative to
	// the box's centre, so the shape is drawn turned.
	FCanvas Canvas;
	// Points are row vectors, so these rows take (x, y) to (-y, x), and the translation then adds
	// 200 to X.
	FMatrix Quarter = FMatrix::Identity;
	Quarter.M[0][0] = 0.0;
	Quarter.M[0][1] = 1.0;
	Quarter.M[1][0] = -1.0;
	Quarter.M[1][1] = 0.0;
	Canvas.PushRelativeTransform(Quarter * FTranslationMatrix(FVector(200.0, 0.0, 0.0)));
	Canvas.AddCommand(RoundedBoxCommand(FVector2D(10.0, 10.0), FVector2D(50.0, 20.0), 6.f, FLinearColor::White));
	FCanvasGeometry Turned;
	Canvas.BuildGeometry(Turned);
	ASSERT_EQ(Turned.RoundedBoxVertices.Num(), 4);
	for (const FCanvasRoundedBoxVertex& Corner : Turned.RoundedBoxVertices)
	{
		// (x, y) maps to (200 - y, x); the centre (35, 20) to (180, 35).
		EXPECT_NEAR(Corner.X, 180.0 - Corner.LocalY, 1e-4);
		EXPECT_NEAR(Corner.Y, 35.0 + Corner.LocalX, 1e-4);
		// Half of 50 x 20 plus the pixel of fringe. The first corner has local (-26, -11) and so
		// lands on (191, 9).
		EXPECT_FLOAT_EQ(std::fabs(Corner.LocalX), 26.f);
		EXPECT_FLOAT_EQ(std::fabs(Corner.LocalY), 11.f);
	}
}

TEST(CanvasRoundedBox, FillAndRingCarryTheirEncodedColoursOnlyWhenVisible)
{
	const FLinearColor Fill(0.2f, 0.4f, 0.6f, 0.92f);
	const FLinearColor Ring(1.f, 0.5f, 0.f, 0.5f);
	const FLinearColor FillTarget = CanvasColorToTarget(Fill);
	const FLinearColor RingTarget = CanvasColorToTarget(Ring);
	// A part that is not drawn carries zeros in all four channels, not its own colour with zero
	// alpha.
	const FLinearColor None(0.f, 0.f, 0.f, 0.f);
	const FVector2D P(5.0, 5.0);
	const FVector2D S(80.0, 40.0);
	const auto ExpectColours = [](const FCanvasGeometry& Geometry, const FLinearColor& ExpectedFill, const FLinearColor& ExpectedRing, float Width)
	{
		ASSERT_EQ(Geometry.RoundedBoxVertices.Num(), 4);
		for (const FCanvasRoundedBoxVertex& Corner : Geometry.RoundedBoxVertices)
		{
			EXPECT_EQ(FLinearColor(Corner.FillR, Corner.FillG, Corner.FillB, Corner.FillA), ExpectedFill);
			EXPECT_EQ(FLinearColor(Corner.OutlineR, Corner.OutlineG, Corner.OutlineB, Corner.OutlineA), ExpectedRing);
			EXPECT_FLOAT_EQ(Corner.OutlineWidth, Width);
		}
	};
	const FCanvasGeometry FillOnly = Build({RoundedBoxCommand(P, S, 10.f, Fill)});
	ExpectColours(FillOnly, FillTarget, None, 0.f);
	// No width, a width that counts as none, or a transparent ring colour: the fill alone.
	for (const float Width : {0.f, -2.f, NaN})
	{
		EXPECT_TRUE(SameBoxes(Build({RoundedBoxCommand(P, S, 10.f, Fill, Ring, Width)}), FillOnly)) << Width;
	}
	// The width of 3 has to be dropped together with the transparent colour, or the vertices would
	// differ from FillOnly.
	EXPECT_TRUE(SameBoxes(Build({RoundedBoxCommand(P, S, 10.f, Fill, FLinearColor(1.f, 0.5f, 0.f, 0.f), 3.f)}), FillOnly));
	// A transparent fill: the ring alone.
	ExpectColours(Build({RoundedBoxCommand(P, S, 10.f, FLinearColor(0.2f, 0.4f, 0.6f, 0.f), Ring, 3.f)}), None, RingTarget, 3.f);
	// Both, in the one quad.
	ExpectColours(Build({RoundedBoxCommand(P, S, 10.f, Fill, Ring, 3.f)}), FillTarget, RingTarget, 3.f);
}

TEST(CanvasRoundedBox, BoxesGetBatchesOfTheirOwnInCommandOrder)
{
	FCanvas TileCanvas;
	FCanvasTileItem TileItem(FVector2D(0.0, 0.0), FVector2D(20.0, 20.0), FLinearColor::White);
	TileItem.BlendMode = SE_BLEND_Translucent;
	TileItem.Draw(&TileCanvas);
	const FCanvasDrawCommand Tile = TileCanvas.GetCommands()[0];
	const FCanvasDrawCommand Box = RoundedBoxCommand(FVector2D(0.0, 0.0), FVector2D(30.0, 20.0), 4.f, FLinearColor::White);
	FCanvasDrawCommand Additive = Box;
	Additive.BlendMode = SE_BLEND_Additive;
	const FCanvasDrawCommand Invisible = RoundedBoxCommand(FVector2D(0.0, 0.0), FVector2D(30.0, 20.0), 4.f, FLinearColor(1.f, 1.f, 1.f, 0.f));
	const FVector2D ClipMin(0.0, 0.0);

	FCanvas Canvas;
	// Each call hands over a temporary copy, so the same Tile and Box can be added several times.
	Canvas.AddCommand(FCanvasDrawCommand(Tile));
	Canvas.AddCommand(FCanvasDrawCommand(Box));
	Canvas.AddCommand(FCanvasDrawCommand(Box));
	Canvas.AddCommand(FCanvasDrawCommand(Tile));
	// A box that draws nothing does not split the tiles' batch.
	Canvas.AddCommand(FCanvasDrawCommand(Invisible));
	Canvas.AddCommand(FCanvasDrawCommand(Tile));
	Canvas.AddCommand(Clipped(Box, ClipMin, FVector2D(50.0, 50.0)));
	Canvas.PushRelativeTransform(FTranslationMatrix(FVector(5.0, 0.0, 0.0)));
	// A different transform does not split the batch, since the vertices are already in view
	// pixels. The box's first corner is at 0 - 1 + 5 = 4.
	Canvas.AddCommand(Clipped(Box, ClipMin, FVector2D(50.0, 50.0)));
	Canvas.PopTransform();
	Canvas.AddCommand(Clipped(Box, ClipMin, FVector2D(60.0, 50.0)));
	Canvas.AddCommand(FCanvasDrawCommand(Additive));
	Canvas.AddCommand(FCanvasDrawCommand(Tile));
	FCanvasGeometry Geometry;
	Canvas.BuildGeometry(Geometry);

	struct FExpected
	{
		ECanvasBatchType Type;
		ESimpleElementBlendMode BlendMode;
		bool bClip;
		int32 ClipMaxX;
		int32 NumVertices;
	};
	constexpr ECanvasBatchType Triangles = ECanvasBatchType::Triangles;
	constexpr ECanvasBatchType Boxes = ECanvasBatchType::RoundedBoxes;
	const FExpected Expected[] = {
		{Triangles, SE_BLEND_Translucent, false, 0, 6},
		{Boxes, SE_BLEND_Translucent, false, 0, 8},
		{Triangles, SE_BLEND_Translucent, false, 0, 12},
		{Boxes, SE_BLEND_Translucent, true, 50, 8},
		{Boxes, SE_BLEND_Translucent, true, 60, 4},
		{Boxes, SE_BLEND_Additive, false, 0, 4},
		{Triangles, SE_BLEND_Translucent, false, 0, 6},
	};
	ASSERT_EQ(Geometry.Batches.Num(), 7);
	int32 Triangle = 0;
	int32 Corner = 0;
	for (int32 Index = 0; Index < 7; ++Index)
	{
		SCOPED_TRACE(Index);
		const FCanvasBatch& Batch = Geometry.Batches[Index];
		EXPECT_EQ(Batch.Type, Expected[Index].Type);
		EXPECT_EQ(Batch.BlendMode, Expected[Index].BlendMode);
		EXPECT_EQ(Batch.bClip, Expected[Index].bClip);
		EXPECT_EQ(Batch.ClipMax.X, Expected[Index].ClipMaxX);
		EXPECT_EQ(Batch.NumVertices, Expected[Index].NumVertices);
		// Each kind runs on through its own array.
		int32& Next = Batch.Type == Boxes ? Corner : Triangle;
		// FirstVertex counts within the array of the batch's own kind: triangles start at 0, 6 and
		// 18, boxes at 0, 8, 16 and 20.
		EXPECT_EQ(Batch.FirstVertex, Next);
		Next += Batch.NumVertices;
	}
	EXPECT_EQ(Triangle, Geometry.Vertices.Num());
	EXPECT_EQ(Corner, Geometry.RoundedBoxVertices.Num());
	// The moved box of the shared clipped batch is the second in it.
	EXPECT_FLOAT_EQ(Geometry.RoundedBoxVertices[Geometry.Batches[3].FirstVertex + 4].X, 4.f);

	// A new build starts from nothing.
	Canvas.Reset(FIntPoint(10, 10));
	Canvas.BuildGeometry(Geometry);
	EXPECT_TRUE(Geometry.Batches.IsEmpty());
	EXPECT_TRUE(Geometry.RoundedBoxVertices.IsEmpty());
}

TEST(CanvasGeometry, EmptyOrInvisibleCommandsDrawNothing)
{
	UTexture2D* Unfilled = NewObject<UTexture2D>();
	UTexture2D* Texture = UTexture2D::CreateTransient(2, 2);
	// Confirms what the empty-texture case depends on: a texture made without CreateTransient has
	// no size.
	ASSERT_EQ(Unfilled->GetSizeX(), 0);
	const FLinearColor Clear(1.f, 1.f, 1.f, 0.f);
	FCanvasTileItem Tile(FVector2D(0.0, 0.0), FVector2D(20.0, 20.0), FLinearColor::White);
	FCanvas TileCanvas;
	Tile.Draw(&TileCanvas);
	const FCanvasDrawCommand TileCommand = TileCanvas.GetCommands()[0];

	struct FCase
	{
		const char* What;
		FCanvasDrawCommand Command;
	};
	// Two cases depend on their numbers. 1.0e300 is finite as a double but beyond the range of a
	// float. A clip from 5.6 to 6.4 lies between the pixel centres 5.5 and 6.5, so no column is
	// inside.
	const FCase Cases[] = {
		{"box of no width", RoundedBoxCommand(FVector2D(0.0, 0.0), FVector2D(0.0, 10.0), 2.f, FLinearColor::White)},
		{"box of negative width", RoundedBoxCommand(FVector2D(0.0, 0.0), FVector2D(-30.0, 10.0), 2.f, FLinearColor::White)},
		{"box of NaN height", RoundedBoxCommand(FVector2D(0.0, 0.0), FVector2D(30.0, NaN), 2.f, FLinearColor::White)},
		{"box at NaN", RoundedBoxCommand(FVector2D(NaN, 0.0), FVector2D(30.0, 10.0), 2.f, FLinearColor::White)},
		{"box of infinite width", RoundedBoxCommand(FVector2D(0.0, 0.0), FVector2D(std::numeric_limits<double>::infinity(), 10.0), 2.f, FLinearColor::White)},
		{"box too large for float pixels", RoundedBoxCommand(FVector2D(0.0, 0.0), FVector2D(1.0e300, 10.0), 2.f, FLinearColor::White)},
		{"transparent box, ring of NaN width", RoundedBoxCommand(FVector2D(0.0, 0.0), FVector2D(30.0, 10.0), 2.f, Clear, FLinearColor::White, NaN)},
		{"transparent box without a ring", RoundedBoxCommand(FVector2D(0.0, 0.0), FVector2D(30.0, 10.0), 2.f, Clear, FLinearColor::White, 0.f)},
		{"transparent box, transparent ring", RoundedBoxCommand(FVector2D(0.0, 0.0), FVector2D(30.0, 10.0), 2.f, Clear, Clear, 2.f)},
		{"image without texture", ImageCommand(FVector2D(0.0, 0.0), FVector2D(10.0, 10.0), nullptr)},
		{"image of an empty texture", ImageCommand(FVector2D(0.0, 0.0), FVector2D(10.0, 10.0), Unfilled)},
		{"image of no size", ImageCommand(FVector2D(0.0, 0.0), FVector2D(10.0, 0.0), Texture)},
		{"image tinted transparent", ImageCommand(FVector2D(0.0, 0.0), FVector2D(10.0, 10.0), Texture, Clear)},
		{"tile clipped to nothing", Clipped(TileCommand, FVector2D(5.0, 5.0), FVector2D(5.0, 15.0))},
		{"tile clipped inside out", Clipped(TileCommand, FVector2D(15.0, 5.0), FVector2D(5.0, 15.0))},
		{"tile clipped to less than a pixel centre", Clipped(TileCommand, FVector2D(5.6, 5.0), FVector2D(6.4, 15.0))},
		{"tile clipped by NaN", Clipped(TileCommand, FVector2D(0.0, 0.0), FVector2D(NaN, 15.0))},
		{"image clipped to nothing", Clipped(ImageCommand(FVector2D(0.0, 0.0), FVector2D(10.0, 10.0), Texture), FVector2D(3.0, 3.0), FVector2D(3.0, 3.0))},
	};
	for (const FCase& Case : Cases)
	{
		const FCanvasGeometry Geometry = Build({Case.Command});
		EXPECT_TRUE(Geometry.Vertices.IsEmpty()) << Case.What;
		EXPECT_TRUE(Geometry.RoundedBoxVertices.IsEmpty()) << Case.What;
		EXPECT_TRUE(Geometry.Batches.IsEmpty()) << Case.What;
	}
	Unfilled->MarkAsGarbage();
	Texture->MarkAsGarbage();
}

TEST(CanvasGeometry, BatchesSplitWhereTheTextureOrTheClipChanges)
{
	UTexture2D* First = UTexture2D::CreateTransient(2, 2);
	UTexture2D* Second = UTexture2D::CreateTransient(4, 4);
	FCanvasTileItem TileItem(FVector2D(1.0, 2.0), FVector2D(20.0, 20.0), FLinearColor::White);
	TileItem.BlendMode = SE_BLEND_Translucent;
	FCanvas TileCanvas;
	TileItem.Draw(&TileCanvas);
	const FCanvasDrawCommand Tile = TileCanvas.GetCommands()[0];
	const FVector2D ClipMin(10.5, 20.0);
	const FVector2D ClipMax(30.2, 40.7);
	const FCanvasDrawCommand Box = RoundedBoxCommand(FVector2D(0.0, 0.0), FVector2D(30.0, 20.0), 4.f, FLinearColor::White);

	FCanvas Canvas;
	Canvas.AddCommand(FCanvasDrawCommand(Tile));
	// Rounded boxes get batches of their own, between the tiles'.
	Canvas.AddCommand(FCanvasDrawCommand(Box));
	Canvas.AddCommand(Clipped(Tile, ClipMin, ClipMax));
	// The clip is in view pixels: the transform does not move it.
	Canvas.PushRelativeTransform(FTranslationMatrix(FVector(50.0, 0.0, 0.0)));
	Canvas.AddCommand(Clipped(Box, ClipMin, ClipMax));
	Canvas.PopTransform();
	Canvas.AddCommand(Clipped(Tile, ClipMin, FVector2D(31.0, 40.7)));
	Canvas.AddCommand(ImageCommand(FVector2D(0.0, 0.0), FVector2D(8.0, 8.0), First));
	Canvas.AddCommand(ImageCommand(FVector2D(8.0, 0.0), FVector2D(8.0, 8.0), First));
	Canvas.AddCommand(ImageCommand(FVector2D(16.0, 0.0), FVector2D(8.0, 8.0), Second));
	Canvas.AddCommand(Clipped(ImageCommand(FVector2D(16.0, 0.0), FVector2D(8.0, 8.0), Second), ClipMin, ClipMax));
	Canvas.AddCommand(FCanvasDrawCommand(Tile));
	FCanvasGeometry Geometry;
	Canvas.BuildGeometry(Geometry);

	struct FExpected
	{
		ECanvasBatchType Type;
		const UTexture2D* Texture;
		bool bClip;
		// The maximum is exclusive. Column 29 has its centre at 29.5, inside 30.2, and column 30
		// does not, which gives 30; row 40 has its centre at 40.5, inside 40.7, which gives 41.
		FIntPoint Max;
	};
	constexpr ECanvasBatchType Triangles = ECanvasBatchType::Triangles;
	constexpr ECanvasBatchType Boxes = ECanvasBatchType::RoundedBoxes;
	// A pixel is inside when its centre is: (10.5, 20) to (30.2, 40.7) lets columns 10 to 29 and
	// rows 20 to 40 through.
	const FExpected Expected[] = {
		{Triangles, nullptr, false, FIntPoint(0, 0)},
		{Boxes, nullptr, false, FIntPoint(0, 0)},
		{Triangles, nullptr, true, FIntPoint(30, 41)},
		{Boxes, nullptr, true, FIntPoint(30, 41)},
		{Triangles, nullptr, true, FIntPoint(31, 41)},
		{Triangles, First, false, FIntPoint(0, 0)},
		{Triangles, Second, false, FIntPoint(0, 0)},
		{Triangles, Second, true, FIntPoint(30, 41)},
		{Triangles, nullptr, false, FIntPoint(0, 0)},
	};
	ASSERT_EQ(Geometry.Batches.Num(), 9);
	int32 Total = 0;
	for (int32 Index = 0; Index < 9; ++Index)
	{
		const FCanvasBatch& Batch = Geometry.Batches[Index];
		SCOPED_TRACE(Index);
		EXPECT_EQ(Batch.Type, Expected[Index].Type);
		EXPECT_EQ(Batch.Texture, Expected[Index].Texture);
		EXPECT_EQ(Batch.FontCache, nullptr);
		EXPECT_EQ(Batch.BlendMode, SE_BLEND_Translucent);
		EXPECT_EQ(Batch.bClip, Expected[Index].bClip);
		if (Expected[Index].bClip)
		{
			EXPECT_EQ(Batch.ClipMin, FIntPoint(10, 20));
			EXPECT_EQ(Batch.ClipMax, Expected[Index].Max);
		}
		if (Batch.Type == Boxes)
		{
			EXPECT_EQ(Batch.NumVertices, 4);
			// Box batches index the other vertex array, so they must not advance the running total
			// of the triangles.
			continue;
		}
		EXPECT_EQ(Batch.FirstVertex, Total);
		Total += Batch.NumVertices;
	}
	EXPECT_EQ(Total, Geometry.Vertices.Num());
	EXPECT_EQ(Geometry.Batches[5].NumVertices, 12);
	// The translated box moved; its clip did not.
	const FCanvasRoundedBoxVertex& Moved = Geometry.RoundedBoxVertices[Geometry.Batches[3].FirstVertex];
	// The left edge is at 0 - 1 + 50 = 49, beyond the clip's limit of 30, and the box still has
	// its four vertices: the clip travels with the batch and does not cut or drop geometry.
	EXPECT_FLOAT_EQ(Moved.X, 49.f);
	First->MarkAsGarbage();
	Second->MarkAsGarbage();
}

TEST(CanvasGeometry, ImagesMapTheWholeTextureTopDownAndEncodeTheTint)
{
	UTexture2D* Texture = UTexture2D::CreateTransient(4, 4);
	FCanvas Canvas;
	// Moves the image's top-left to (110, 70), the origin the texture coordinates below are
	// measured from. At the far corner (150, 100) both come out as 1.
	Canvas.PushRelativeTransform(FTranslationMatrix(FVector(100.0, 50.0, 0.0)));
	FCanvasDrawCommand Command = ImageCommand(FVector2D(10.0, 20.0), FVector2D(40.0, 30.0), Texture, FLinearColor(0.5f, 0.5f, 0.5f, 0.25f));
	// Blending follows the texture's alpha even when asked for opaque; rounded boxes blend their fringe.
	Command.BlendMode = SE_BLEND_Opaque;
	Canvas.AddCommand(std::move(Command));
	FCanvasDrawCommand Box = RoundedBoxCommand(FVector2D(0.0, 0.0), FVector2D(30.0, 20.0), 4.f, FLinearColor::White);
	Box.BlendMode = SE_BLEND_Opaque;
	Canvas.AddCommand(std::move(Box));
	FCanvasGeometry Geometry;
	Canvas.BuildGeometry(Geometry);
	ASSERT_EQ(Geometry.Batches.Num(), 2);
	EXPECT_EQ(Geometry.Batches[0].Texture, Texture);
	EXPECT_EQ(Geometry.Batches[0].BlendMode, SE_BLEND_Translucent);
	EXPECT_EQ(Geometry.Batches[1].Type, ECanvasBatchType::RoundedBoxes);
	EXPECT_EQ(Geometry.Batches[1].Texture, nullptr);
	EXPECT_EQ(Geometry.Batches[1].BlendMode, SE_BLEND_Translucent);
	ASSERT_EQ(Geometry.Batches[0].NumVertices, 6);
	for (int32 Index = 0; Index < 6; ++Index)
	{
		const FCanvasVertex& Vertex = Geometry.Vertices[Index];
		// U follows X and V follows Y across the rectangle: (0, 0) at the top-left.
		EXPECT_FLOAT_EQ(Vertex.U, (Vertex.X - 110.f) / 40.f);
		EXPECT_FLOAT_EQ(Vertex.V, (Vertex.Y - 70.f) / 30.f);
		// Together with the formulas above, this pins each vertex to a corner of the texture, so
		// the image shows all of it, without an inset.
		EXPECT_TRUE(Vertex.U == 0.f || Vertex.U == 1.f);
		EXPECT_TRUE(Vertex.V == 0.f || Vertex.V == 1.f);
		EXPECT_NEAR(Vertex.R, 0.7354f, 1e-3f);
		EXPECT_FLOAT_EQ(Vertex.A, 0.25f);
	}
	Texture->MarkAsGarbage();
}

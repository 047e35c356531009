#include "Canvas/CanvasRenderer.h"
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
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

namespace
{
// Runs whatever the test puts in Draw, and remembers the canvas it was given.
class ACanvasTestHUD : public AHUD
{
	DECLARE_CLASS(ACanvasTestHUD, AHUD)
public:
	void DrawHUD() override
	{
		Super::DrawHUD();
		SeenCanvas = Canvas;
		if (Canvas)
		{
			SeenClip = FVector2D(Canvas->ClipX, Canvas->ClipY);
			SeenStackDepth = Canvas->Canvas ? Canvas->Canvas->GetTransformStack().Num() : -1;
		}
		if (Draw)
		{
			Draw(*this);
		}
	}
	std::function<void(ACanvasTestHUD&)> Draw;
	UCanvas* SeenCanvas = nullptr;
	FVector2D SeenClip = FVector2D(0.0, 0.0);
	int32 SeenStackDepth = 0;
};

class ACanvasTestGameMode : public AGameModeBase
{
	DECLARE_CLASS(ACanvasTestGameMode, AGameModeBase)
public:
	ACanvasTestGameMode() { HUDClass = ACanvasTestHUD::StaticClass(); }
	bool PlayerCanRestart_Implementation(APlayerController*) override { return false; }
};

bool HasEngineFont()
{
	return GetEngineFont(EEngineFont::Large)->GetCache() != nullptr;
}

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
	void SetUp() override
	{
		Root = std::filesystem::temp_directory_path() / ("vantorel-canvas-" + std::to_string(::getpid()));
		std::filesystem::create_directories(Root / "Maps");
		std::ofstream(Root / "Maps" / "Canvas.json") << R"({"GameMode": "ACanvasTestGameMode", "Actors": []})";
		Previous = GetContentDir();
		SetContentDir(FString(Root.string()));
		ResetLoadedAssetsForTests();
		Engine = NewObject<UGameEngine>();
		ASSERT_TRUE(Engine->Start(FString(TEXT("/Game/Maps/Canvas.Canvas")), FIntPoint(1920, 1080)));
		HUD = Cast<ACanvasTestHUD>(Engine->GetFirstPlayerController()->GetHUD());
		ASSERT_NE(HUD, nullptr);
	}

	void TearDown() override
	{
		if (Engine)
		{
			Engine->Shutdown();
			Engine->MarkAsGarbage();
			CollectGarbage();
		}
		SetContentDir(Previous);
		ResetLoadedAssetsForTests();
		std::filesystem::remove_all(Root);
	}

	const TArray<FCanvasDrawCommand>& Record(FIntPoint Size = FIntPoint(1920, 1080))
	{
		EXPECT_TRUE(RecordHUDCanvas(*Engine, Size, Canvas));
		return Canvas.GetCommands();
	}

	std::filesystem::path Root;
	FString Previous;
	UGameEngine* Engine = nullptr;
	ACanvasTestHUD* HUD = nullptr;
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
	Record(FIntPoint(1280, 720));
	ASSERT_NE(HUD->SeenCanvas, nullptr);
	EXPECT_EQ(HUD->SeenClip, FVector2D(1280.0, 720.0));
	EXPECT_EQ(HUD->SeenStackDepth, 1);
	EXPECT_EQ(HUD->Canvas, nullptr);

	// Drawing with no canvas records nothing and does not crash.
	HUD->DrawRect(FLinearColor::White, 0.f, 0.f, 10.f, 10.f);
	HUD->DrawLine(0.f, 0.f, 10.f, 10.f, FLinearColor::White, 2.f);
	HUD->DrawText(TEXT("x"), FLinearColor::White, 0.f, 0.f);

	HUD->bShowHUD = false;
	HUD->SeenCanvas = nullptr;
	EXPECT_TRUE(Record().IsEmpty());
	EXPECT_EQ(HUD->SeenCanvas, nullptr);
}

TEST_F(CanvasHUDTest, HUDCallsRecordTranslucentItemsAsGiven)
{
	const FLinearColor Accent = Hex("7fe3ff", 0.18f);
	HUD->Draw = [&](ACanvasTestHUD& Self)
	{
		Self.DrawRect(Accent, 12.f, 12.f, 6.f, 98.f);
		Self.DrawLine(1.f, 2.f, 21.f, 22.f, FLinearColor::Red, 2.5f);
		FCanvasTileItem Flash(FVector2D(0.0, 0.0), FVector2D(Self.Canvas->ClipX, Self.Canvas->ClipY), FLinearColor(1.f, 0.33f, 0.44f, 0.45f));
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
	EXPECT_EQ(Commands[1].End, FVector2D(21.0, 22.0));
	EXPECT_FLOAT_EQ(Commands[1].Thickness, 2.5f);
	EXPECT_EQ(Commands[2].Size, FVector2D(1920.0, 1080.0));
	EXPECT_EQ(Commands[3].Type, ECanvasCommandType::NGon);
	EXPECT_EQ(Commands[3].NumSides, 48);
	EXPECT_EQ(Commands[3].Radius, FVector2D(62.0, 62.0));
}

TEST_F(CanvasHUDTest, TextSizeIsTheBoxDrawTextFillsAtEveryScale)
{
	if (!HasEngineFont())
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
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
		EXPECT_EQ(Command.Position, FVector2D(129.6f, 40.25f));
		EXPECT_EQ(Command.Size.X, static_cast<double>(Entry.W));
		EXPECT_EQ(Command.Size.Y, static_cast<double>(Entry.H));
		// Every glyph lies inside the measured box (give or take the pixel the baseline is rounded by).
		ASSERT_FALSE(Command.Glyphs.IsEmpty());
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
			EXPECT_NE(Face->GetGlyphIndex(static_cast<uint32>(Text[Index])), 0u) << "U+" << std::hex << static_cast<int>(Text[Index]);
		}
	}
	// The dot draws something (it is not blank) in the middle of the line.
	const FTextLayoutResult Dot = FTextLayout::Layout(GetEngineFont(EEngineFont::Large), FString(TEXT("\u00B7")), 1.f);
	ASSERT_EQ(Dot.Quads.Num(), 1);
	EXPECT_GT(Dot.Quads[0].Min.Y, Dot.Size.Y * 0.25);
	EXPECT_LT(Dot.Quads[0].Max.Y, Dot.Size.Y * 0.75);
}

TEST(CanvasTransform, StackStartsAsOneIdentityAndCommandsTakeTheTop)
{
	FCanvas Canvas;
	Canvas.Reset(FIntPoint(640, 480));
	ASSERT_EQ(Canvas.GetTransformStack().Num(), 1);
	EXPECT_TRUE(Canvas.GetTransformStack()[0].GetMatrix().Equals(FMatrix::Identity, 0.0));

	Canvas.PushRelativeTransform(FTranslationMatrix(FVector(100.0, 50.0, 0.0)));
	Canvas.PushRelativeTransform(FTranslationMatrix(FVector(10.0, 5.0, 0.0)));
	// The view origin: translation of top times the inverse of base.
	const FMatrix& Base = Canvas.GetTransformStack()[0].GetMatrix();
	const FMatrix& Top = Canvas.GetTransformStack().Last().GetMatrix();
	EXPECT_EQ((Top * Base.Inverse()).GetOrigin(), FVector(110.0, 55.0, 0.0));

	FCanvasTileItem Tile(FVector2D(1.0, 2.0), FVector2D(4.0, 8.0), FLinearColor::White);
	Tile.Draw(&Canvas);
	Canvas.PopTransform();
	Canvas.PopTransform();
	Canvas.PopTransform();
	EXPECT_EQ(Canvas.GetTransformStack().Num(), 1);
	Tile.Draw(&Canvas);

	FCanvasGeometry Geometry;
	Canvas.BuildGeometry(Geometry);
	ASSERT_EQ(Geometry.Vertices.Num(), 12);
	EXPECT_FLOAT_EQ(Geometry.Vertices[0].X, 111.f);
	EXPECT_FLOAT_EQ(Geometry.Vertices[0].Y, 57.f);
	EXPECT_FLOAT_EQ(Geometry.Vertices[2].X, 115.f);
	EXPECT_FLOAT_EQ(Geometry.Vertices[2].Y, 65.f);
	EXPECT_FLOAT_EQ(Geometry.Vertices[6].X, 1.f);
	EXPECT_FLOAT_EQ(Geometry.Vertices[6].Y, 2.f);

	// Reset gives a fresh one-entry stack and an empty list.
	Canvas.PushRelativeTransform(FScaleMatrix(2.0));
	Canvas.Reset(FIntPoint(10, 10));
	EXPECT_EQ(Canvas.GetTransformStack().Num(), 1);
	EXPECT_TRUE(Canvas.GetCommands().IsEmpty());
}

TEST(CanvasGeometry, LinesAreQuadsCentredOnTheSegmentWithoutCaps)
{
	struct FCase
	{
		float Thickness;
		float ExpectedHalf;
	};
	for (const FCase Case : {FCase{6.f, 3.f}, FCase{1.5f, 0.75f}, FCase{0.f, 0.5f}})
	{
		FCanvas Canvas;
		FCanvasLineItem Line(FVector2D(10.0, 20.0), FVector2D(50.0, 20.0));
		Line.LineThickness = Case.Thickness;
		Line.Draw(&Canvas);
		FCanvasGeometry Geometry;
		Canvas.BuildGeometry(Geometry);
		ASSERT_EQ(Geometry.Vertices.Num(), 6);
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
	EXPECT_TRUE(Geometry.Batches.IsEmpty());
}

TEST(CanvasGeometry, NGonCornersAreAtEvenAnglesFromPlusX)
{
	FCanvas Canvas;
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
	Empty.BuildGeometry(Geometry);
	EXPECT_TRUE(Geometry.Vertices.IsEmpty());
}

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
	EXPECT_NEAR(Geometry.Vertices[0].R, 0.7354f, 1e-3f);
	EXPECT_FLOAT_EQ(Geometry.Vertices[0].A, 0.5f);
}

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
	ASSERT_EQ(Geometry.Batches.Num(), 4);
	EXPECT_EQ(Geometry.Batches[0].NumVertices, 18);
	EXPECT_EQ(Geometry.Batches[1].FontCache, GetEngineFont(EEngineFont::Small)->GetCache());
	EXPECT_EQ(Geometry.Batches[1].NumVertices, 12);
	EXPECT_EQ(Geometry.Batches[2].FontCache, nullptr);
	EXPECT_EQ(Geometry.Batches[3].BlendMode, SE_BLEND_Opaque);
	int32 Total = 0;
	for (const FCanvasBatch& Batch : Geometry.Batches)
	{
		EXPECT_EQ(Batch.FirstVertex, Total);
		Total += Batch.NumVertices;
	}
	EXPECT_EQ(Total, Geometry.Vertices.Num());
}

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

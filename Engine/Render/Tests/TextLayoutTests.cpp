#include "Engine/Font.h"
#include "Misc/EngineReport.h"
#include "Text/FontCache.h"
#include "Text/TextLayout.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace
{
const FString RegularPath = FString(TEXT("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf"));

std::unique_ptr<FFontCache> MakeCache(int32 AtlasWidth = 512, int32 AtlasHeight = 256)
{
	auto Face = std::make_shared<FFontFace>();
	EXPECT_TRUE(Face->LoadFromFile(RegularPath)) << "fonts-roboto-unhinted is needed";
	return std::make_unique<FFontCache>(std::move(Face), AtlasWidth, AtlasHeight);
}

FTextLayoutOptions Options(float PixelSize, int32 LetterSpacing = 0, float WrapWidth = 0.f, ETextJustify Justify = ETextJustify::Left)
{
	FTextLayoutOptions Result;
	Result.PixelSize = PixelSize;
	Result.LetterSpacing = LetterSpacing;
	Result.WrapWidth = WrapWidth;
	Result.Justify = Justify;
	return Result;
}

int32 CoverageSum(const FFontCache& Cache, const FTextQuad& Quad)
{
	int32 Sum = 0;
	for (int32 Y = Quad.AtlasY; Y < Quad.AtlasY + Quad.AtlasH; ++Y)
	{
		for (int32 X = Quad.AtlasX; X < Quad.AtlasX + Quad.AtlasW; ++X)
		{
			Sum += Cache.GetAtlasPixels()[Y * Cache.GetAtlasWidth() + X];
		}
	}
	return Sum;
}
}

TEST(FontCacheTests, AtlasHoldsEachGlyphOnceAndReportsChanges)
{
	auto Cache = MakeCache();
	const FString Text = FString(TEXT("Level 3  \u00B7  Echo"));
	const FTextLayoutResult First = FTextLayout::Layout(*Cache, Text, Options(20.f));

	// L e v l 3 space middle-dot E c h o: 11 distinct glyphs, whatever the repeats.
	EXPECT_EQ(Cache->GetNumGlyphs(), 11);
	std::map<uint32, std::pair<int32, int32>> Places;
	for (const FTextQuad& Quad : First.Quads)
	{
		const auto [It, bNew] = Places.emplace(Quad.GlyphIndex, std::make_pair(Quad.AtlasX, Quad.AtlasY));
		if (!bNew)
		{
			EXPECT_EQ(It->second, std::make_pair(Quad.AtlasX, Quad.AtlasY)) << "glyph rasterised twice";
		}
		EXPECT_GT(CoverageSum(*Cache, Quad), 0);
		const FAtlasRect& Dirty = Cache->GetDirtyRect();
		EXPECT_TRUE(Quad.AtlasX >= Dirty.MinX && Quad.AtlasY >= Dirty.MinY && Quad.AtlasX + Quad.AtlasW <= Dirty.MaxX &&
			Quad.AtlasY + Quad.AtlasH <= Dirty.MaxY);
	}
	EXPECT_EQ(Places.size(), 10u);	// every glyph but the space has ink

	// Distinct glyphs never share atlas pixels.
	for (const FTextQuad& A : First.Quads)
	{
		for (const FTextQuad& B : First.Quads)
		{
			if (A.GlyphIndex == B.GlyphIndex)
			{
				continue;
			}
			const bool bOverlap = A.AtlasX < B.AtlasX + B.AtlasW && B.AtlasX < A.AtlasX + A.AtlasW &&
				A.AtlasY < B.AtlasY + B.AtlasH && B.AtlasY < A.AtlasY + A.AtlasH;
			EXPECT_FALSE(bOverlap);
		}
	}

	// Drawing the same text again changes nothing to upload; a new size does.
	const uint32 Serial = Cache->GetAtlasSerial();
	Cache->ClearDirty();
	FTextLayout::Layout(*Cache, Text, Options(20.f));
	EXPECT_EQ(Cache->GetAtlasSerial(), Serial);
	EXPECT_TRUE(Cache->GetDirtyRect().IsEmpty());
	FTextLayout::Layout(*Cache, FString(TEXT("E")), Options(24.f));
	EXPECT_NE(Cache->GetAtlasSerial(), Serial);
	EXPECT_FALSE(Cache->GetDirtyRect().IsEmpty());
}

TEST(FontCacheTests, AtlasGrowsAndKeepsEarlierGlyphs)
{
	auto Cache = MakeCache(64, 32);
	const FTextLayoutResult First = FTextLayout::Layout(*Cache, FString(TEXT("A")), Options(24.f));
	ASSERT_EQ(First.Quads.Num(), 1);
	const int32 Before = CoverageSum(*Cache, First.Quads[0]);
	Cache->ClearDirty();

	FTextLayout::Layout(*Cache, FString(TEXT("BCDEFGHIJKLMNOPQRSTUVWXYZ")), Options(24.f));
	EXPECT_GT(Cache->GetAtlasHeight(), 32);
	EXPECT_EQ(Cache->GetAtlasPixels().Num(), Cache->GetAtlasWidth() * Cache->GetAtlasHeight());
	EXPECT_EQ(Cache->GetDirtyRect().MaxY, Cache->GetAtlasHeight());	// grown atlas goes up whole
	const FTextLayoutResult Again = FTextLayout::Layout(*Cache, FString(TEXT("A")), Options(24.f));
	EXPECT_EQ(CoverageSum(*Cache, Again.Quads[0]), Before);
}

TEST(TextLayoutTests, MeasureMatchesTheLaidOutBox)
{
	struct FCase
	{
		const TCHAR* Text;
		float WrapWidth;
		int32 Lines;
	};
	const FCase Cases[] = {
		{TEXT(""), 0.f, 0},
		{TEXT(" "), 0.f, 1},
		{TEXT("Level 3  \u00B7  Echo"), 0.f, 1},
		{TEXT("Loop 2\nNext turn"), 0.f, 2},
		{TEXT("before\n\nafter a blank\n"), 0.f, 4},
		{TEXT("the quick brown fox jumps over the lazy dog"), 110.f, 4},
		{TEXT("Time's up. Your run becomes an echo..."), 150.f, 3},
	};
	auto Cache = MakeCache();
	const float LineHeight = Cache->GetLineMetrics(20.f).LineHeight;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Text).ToUTF8());
		const FTextLayoutOptions Opts = Options(20.f, 0, Case.WrapWidth);
		const FTextLayoutResult Layout = FTextLayout::Layout(*Cache, FString(Case.Text), Opts);
		const FVector2D Measured = FTextLayout::MeasureText(*Cache, FString(Case.Text), Opts);
		EXPECT_EQ(Measured.X, Layout.Size.X);
		EXPECT_EQ(Measured.Y, Layout.Size.Y);
		EXPECT_EQ(Layout.Lines.Num(), Case.Lines);

		// The box is the union of the line boxes.
		double Right = 0.0;
		for (int32 Index = 0; Index < Layout.Lines.Num(); ++Index)
		{
			const FTextLine& Line = Layout.Lines[Index];
			EXPECT_FLOAT_EQ(Line.Y, Index * LineHeight);
			Right = FMath::Max(Right, static_cast<double>(Line.X + Line.Width));
			if (Case.WrapWidth > 0.f)
			{
				EXPECT_LE(Line.Width, Case.WrapWidth);
			}
		}
		EXPECT_DOUBLE_EQ(Layout.Size.X, Right);
		EXPECT_FLOAT_EQ(static_cast<float>(Layout.Size.Y), Case.Lines * LineHeight);

		// Ink stays inside the box but for side bearings and pixel snapping.
		for (const FTextQuad& Quad : Layout.Quads)
		{
			EXPECT_GE(Quad.Min.X, -2.0);
			EXPECT_LE(Quad.Max.X, Layout.Size.X + 2.0);
			EXPECT_GE(Quad.Min.Y, -1.0);
			EXPECT_LE(Quad.Max.Y, Layout.Size.Y + 1.0);
		}
	}
	EXPECT_GT(FTextLayout::MeasureText(*Cache, FString(TEXT(" ")), Options(20.f)).X, 0.0);
	EXPECT_EQ(FTextLayout::Layout(*Cache, FString(TEXT(" ")), Options(20.f)).Quads.Num(), 0);
}

TEST(TextLayoutTests, WrapBreaksAtSpacesAndKeepsLongWordsWhole)
{
	auto Cache = MakeCache();
	const float WordWidth = static_cast<float>(FTextLayout::MeasureText(*Cache, FString(TEXT("alpha")), Options(20.f)).X);
	// Room for one word per line: the spaces at the breaks vanish.
	const FTextLayoutResult Wrapped =
		FTextLayout::Layout(*Cache, FString(TEXT("alpha alpha alpha")), Options(20.f, 0, WordWidth * 1.5f));
	ASSERT_EQ(Wrapped.Lines.Num(), 3);
	for (const FTextLine& Line : Wrapped.Lines)
	{
		EXPECT_FLOAT_EQ(Line.Width, WordWidth);
	}
	// A word wider than the width overflows on its own line.
	const FTextLayoutResult Narrow = FTextLayout::Layout(*Cache, FString(TEXT("alpha alpha")), Options(20.f, 0, 5.f));
	ASSERT_EQ(Narrow.Lines.Num(), 2);
	EXPECT_FLOAT_EQ(Narrow.Lines[0].Width, WordWidth);
}

TEST(TextLayoutTests, LetterSpacingAddsBetweenGlyphs)
{
	auto Cache = MakeCache();
	const FString Text = FString(TEXT("ABCD\nAB"));
	const FTextLayoutResult Plain = FTextLayout::Layout(*Cache, Text, Options(20.f));
	const FTextLayoutResult Spaced = FTextLayout::Layout(*Cache, Text, Options(20.f, 100));
	// 100/1000 em at 20 px is 2 px, three gaps on the first line, one on the second.
	ASSERT_EQ(Spaced.Lines.Num(), 2);
	EXPECT_NEAR(Spaced.Lines[0].Width - Plain.Lines[0].Width, 6.f, 1e-3);
	EXPECT_NEAR(Spaced.Lines[1].Width - Plain.Lines[1].Width, 2.f, 1e-3);
	EXPECT_NEAR(Spaced.Size.X - Plain.Size.X, 6.0, 1e-3);
	ASSERT_EQ(Spaced.Quads.Num(), Plain.Quads.Num());
	EXPECT_NEAR(Spaced.Quads[3].Min.X - Plain.Quads[3].Min.X, 6.0, 1.0);
}

TEST(TextLayoutTests, JustificationPlacesEachLine)
{
	auto Cache = MakeCache();
	const FString Text = FString(TEXT("W\nWWWW\nii"));
	const FTextLayoutResult Centred = FTextLayout::Layout(*Cache, Text, Options(20.f, 0, 0.f, ETextJustify::Center));
	const FTextLayoutResult Right = FTextLayout::Layout(*Cache, Text, Options(20.f, 0, 0.f, ETextJustify::Right));
	ASSERT_EQ(Centred.Lines.Num(), 3);
	for (int32 Index = 0; Index < 3; ++Index)
	{
		EXPECT_NEAR(Centred.Lines[Index].X + Centred.Lines[Index].Width * 0.5, Centred.Size.X * 0.5, 1e-3);
		EXPECT_NEAR(Right.Lines[Index].X + Right.Lines[Index].Width, Right.Size.X, 1e-3);
	}
	EXPECT_EQ(Centred.Size.X, Right.Size.X);
	// The lone W is drawn in the middle of the box, within a pixel of snapping.
	const FTextQuad& W = Centred.Quads[0];
	EXPECT_NEAR((W.Min.X + W.Max.X) * 0.5, Centred.Size.X * 0.5, 1.5);
}

TEST(TextLayoutTests, MiddleDotSurrogatesAndMissingGlyphs)
{
	auto Cache = MakeCache();
	EXPECT_NE(Cache->GetFace()->GetGlyphIndex(0x00B7), 0u);
	const FTextLayoutResult Dot = FTextLayout::Layout(*Cache, FString(TEXT("\u00B7")), Options(20.f));
	ASSERT_EQ(Dot.Quads.Num(), 1);
	EXPECT_GT(Dot.Quads[0].Max.X, Dot.Quads[0].Min.X);
	EXPECT_GT(Dot.Quads[0].Max.Y, Dot.Quads[0].Min.Y);
	EXPECT_GT(CoverageSum(*Cache, Dot.Quads[0]), 0);

	// A pair outside the BMP is one glyph (the face lacks it: .notdef), as wide as one missing
	// BMP character; a lone surrogate reads as the replacement character.
	const TCHAR Pair[] = {0xD83D, 0xDE00, 0};
	const TCHAR Lone[] = {0xD83D, u'A', 0};
	EXPECT_EQ(Cache->GetFace()->GetGlyphIndex(0x1F600), 0u);
	const FVector2D Missing = FTextLayout::MeasureText(*Cache, FString(TEXT("\uE000")), Options(20.f));
	EXPECT_GT(Missing.X, 0.0);
	EXPECT_EQ(FTextLayout::MeasureText(*Cache, FString(Pair), Options(20.f)).X, Missing.X);
	EXPECT_EQ(FTextLayout::MeasureText(*Cache, FString(Lone), Options(20.f)).X,
		FTextLayout::MeasureText(*Cache, FString(TEXT("\uFFFDA")), Options(20.f)).X);
}

TEST(TextLayoutTests, MissingFontIsReportedAndDrawsNothing)
{
	FScopedEngineReportCapture Capture;
	auto Face = std::make_shared<FFontFace>();
	EXPECT_FALSE(Face->LoadFromFile(FString(TEXT("/nonexistent/NoSuchFont.ttf"))));
	EXPECT_TRUE(Capture.Contains(FString(TEXT("NoSuchFont.ttf"))));
	FFontCache Cache(Face);
	const FTextLayoutResult Layout = FTextLayout::Layout(Cache, FString(TEXT("Level 3")), Options(20.f));
	EXPECT_EQ(Layout.Quads.Num(), 0);
	EXPECT_EQ(Layout.Size.X, 0.0);
	EXPECT_EQ(Layout.Size.Y, 0.0);
	EXPECT_EQ(Cache.GetGlyph(1, 20.f), nullptr);

	// A font asking for a typeface the family lacks is reported once and measures nothing.
	Capture.Reset();
	UFont* Font = NewObject<UFont>();
	Font->TypefaceFontName = FName(TEXT("Condensed"));
	EXPECT_EQ(FTextLayout::MeasureText(Font, FString(TEXT("Wait")), 1.f).X, 0.0);
	EXPECT_EQ(FTextLayout::MeasureText(Font, FString(TEXT("Wait")), 1.f).X, 0.0);
	EXPECT_EQ(Capture.Num(), 1);
	EXPECT_EQ(FTextLayout::MeasureText(nullptr, FString(TEXT("Wait")), 1.f).X, 0.0);
}

TEST(EngineFontTests, CanvasFontsFitTheHudLayout)
{
	UFont* Small = GetEngineFont(EEngineFont::Small);
	UFont* Medium = GetEngineFont(EEngineFont::Medium);
	UFont* Large = GetEngineFont(EEngineFont::Large);
	ASSERT_TRUE(Small && Medium && Large);
	EXPECT_EQ(GetEngineFont(EEngineFont::Large), Large);
	ASSERT_NE(Large->GetCache(), nullptr);

	// Line heights against the HUD rows at scale 1; the small label before the echo slots.
	EXPECT_LE(FTextLayout::MeasureText(Large, FString(TEXT("Level 3  \u00B7  Echo")), 1.f).Y, 34.0);
	EXPECT_LE(FTextLayout::MeasureText(Medium, FString(TEXT("Loop 2      5 turns left")), 1.f).Y, 30.0);
	EXPECT_LT(FTextLayout::MeasureText(Small, FString(TEXT("Echoes")), 1.f).X, 60.0);

	// Scaled text is laid out at the scaled size (to 1/64 px), and measured the same way.
	const FTextLayoutResult Banner = FTextLayout::Layout(Large, FString(TEXT("Loop closed!")), 1.2f);
	EXPECT_EQ(FTextLayout::MeasureText(Large, FString(TEXT("Loop closed!")), 1.2f).X, Banner.Size.X);
	EXPECT_NEAR(Banner.Size.Y, FTextLayout::MeasureText(Large, FString(TEXT("Loop closed!")), 1.f).Y * 1.2, 0.02);
}

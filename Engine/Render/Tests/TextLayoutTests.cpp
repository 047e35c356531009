/*
 * Lays out short strings with the real Roboto Regular file and checks the glyph atlas, the line
 * boxes, the glyph quads and the measured sizes that result. Each cache test builds a fresh cache,
 * calls the layout, which rasterises glyphs into that cache as a side effect, and then compares
 * the lines and quads with a measurement, with a second layout or with the atlas pixels. Expected
 * breaks and widths belong to this one face, so tests that need it skip when the file is absent.
 * The later shaping tests share a fixture holding the cache, and the engine font tests take the
 * path through UFont and a scale instead.
 */
#include "Engine/Font.h"
#include "Misc/EngineReport.h"
#include "Text/FontCache.h"
#include "Text/TextLayout.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// The wrap widths and line breaks expected below were chosen for this face; pointing the path at
// another font can move breaks and fail those tests.
const FString RegularPath = FString(TEXT("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf"));

// Looks for the file without opening it. A file that exists but does not load is caught by the
// expectation in MakeCache instead.
bool HasRoboto()
{
	return std::filesystem::exists(RegularPath.ToUTF8());
}

// A new face and cache on each call, so glyph counts, serial and dirty area owe nothing to an
// earlier test. The load check is an EXPECT because ASSERT cannot be used in a function that
// returns a value; after a failed load the caller still gets a cache, over a face without a font.
std::unique_ptr<FFontCache> MakeCache(int32 AtlasWidth = 512, int32 AtlasHeight = 256)
{
	auto Face = std::make_shared<FFontFace>();
	EXPECT_TRUE(Face->LoadFromFile(RegularPath)) << "fonts-roboto-unhinted is needed";
	return std::make_unique<FFontCache>(std::move(Face), AtlasWidth, AtlasHeight);
}

// LetterSpacing is in thousandths of an em, so 100 at 20 px adds 2 px. A WrapWidth of 0 leaves
// wrapping off, and lines then end at newlines alone.
FTextLayoutOptions Options(float PixelSize, int32 LetterSpacing = 0, float WrapWidth = 0.f, ETextJustify Justify = ETextJustify::Left)
{
	FTextLayoutOptions Result;
	Result.PixelSize = PixelSize;
	Result.LetterSpacing = LetterSpacing;
	Result.WrapWidth = WrapWidth;
	Result.Justify = Justify;
	return Result;
}

// Adds up the atlas values under a quad: above zero means the glyph has ink, and an equal sum
// before and after a change means the pixels probably survived it. The sum does not depend on
// where the glyph sits in the atlas.
int32 CoverageSum(const FFontCache& Cache, const FTextQuad& Quad)
{
	int32 Sum = 0;
	for (int32 Y = Quad.AtlasY; Y < Quad.AtlasY + Quad.AtlasH; ++Y)
	{
		for (int32 X = Quad.AtlasX; X < Quad.AtlasX + Quad.AtlasW; ++X)
		{
			// Pixels are stored row by row, so in an atlas 512 wide the pixel at X 3, Y 2 is
			// number 2 * 512 + 3 = 1027. The width is read from the cache as it is now, not as it
			// was when the quad was made.
			Sum += Cache.GetAtlasPixels()[Y * Cache.GetAtlasWidth() + X];
		}
	}
	return Sum;
}
}

// Follows one cache through a first layout, a repeat at the same size and a new size. The order
// matters, since each step is judged against what the step before left in the atlas.
TEST(FontCacheTests, AtlasHoldsEachGlyphOnceAndReportsChanges)
{
	if (!HasRoboto())
	{
		GTEST_SKIP() << "fonts-roboto-unhinted is not installed";
	}
	auto Cache = MakeCache();
	const FString Text = FString(TEXT("Level 3  \u00B7  Echo"));
	const FTextLayoutResult First = FTextLayout::Layout(*Cache, Text, Options(20.f));

	// L e v l 3 space middle-dot E c h o: 11 distinct glyphs, whatever the repeats.
	EXPECT_EQ(Cache->GetNumGlyphs(), 11);
	// Maps a glyph index to the atlas position of its first quad.
	std::map<uint32, std::pair<int32, int32>> Places;
	for (const FTextQuad& Quad : First.Quads)
	{
		// emplace leaves an existing entry alone, so a repeated letter, such as the second e of
		// Level, is compared with the place its first quad used.
		const auto [It, bNew] = Places.emplace(Quad.GlyphIndex, std::make_pair(Quad.AtlasX, Quad.AtlasY));
		if (!bNew)
		{
			EXPECT_EQ(It->second, std::make_pair(Quad.AtlasX, Quad.AtlasY)) << "glyph rasterised twice";
		}
		EXPECT_GT(CoverageSum(*Cache, Quad), 0);
		// The dirty area has not been cleared since the cache was made, so it must still enclose
		// each glyph drawn so far.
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
			// Repeats of a glyph share one atlas rectangle on purpose, and the inner loop also
			// meets A itself; both would count as overlaps.
			if (A.GlyphIndex == B.GlyphIndex)
			{
				continue;
			}
			// The comparisons are strict, so rectangles that merely touch pass: one at X 0 and 10
			// wide does not overlap one that starts at X 10.
			const bool bOverlap = A.AtlasX < B.AtlasX + B.AtlasW && B.AtlasX < A.AtlasX + A.AtlasW &&
				A.AtlasY < B.AtlasY + B.AtlasH && B.AtlasY < A.AtlasY + A.AtlasH;
			EXPECT_FALSE(bOverlap);
		}
	}

	// Drawing the same text again changes nothing to upload; a new size does.
	const uint32 Serial = Cache->GetAtlasSerial();
	// Stands in for the upload. Without it the area from the first layout would remain and the
	// IsEmpty check below would fail.
	Cache->ClearDirty();
	FTextLayout::Layout(*Cache, Text, Options(20.f));
	EXPECT_EQ(Cache->GetAtlasSerial(), Serial);
	EXPECT_TRUE(Cache->GetDirtyRect().IsEmpty());
	// E is already in the atlas at 20 px, so a new serial here shows that glyphs are kept per size
	// and not just per character.
	FTextLayout::Layout(*Cache, FString(TEXT("E")), Options(24.f));
	EXPECT_NE(Cache->GetAtlasSerial(), Serial);
	EXPECT_FALSE(Cache->GetDirtyRect().IsEmpty());
}

// Starts with an atlas too small for the alphabet, then checks that growing it loses no pixels
// drawn earlier.
TEST(FontCacheTests, AtlasGrowsAndKeepsEarlierGlyphs)
{
	if (!HasRoboto())
	{
		GTEST_SKIP() << "fonts-roboto-unhinted is not installed";
	}
	// 64 x 32 is 2048 pixels, under 79 for each of 26 letters, which is too few for capitals at 24
	// px. A larger start could let the text fit and leave growth untested.
	auto Cache = MakeCache(64, 32);
	const FTextLayoutResult First = FTextLayout::Layout(*Cache, FString(TEXT("A")), Options(24.f));
	ASSERT_EQ(First.Quads.Num(), 1);
	const int32 Before = CoverageSum(*Cache, First.Quads[0]);
	// Cleared so that the dirty area checked below comes from the second layout and not from the
	// A.
	Cache->ClearDirty();

	FTextLayout::Layout(*Cache, FString(TEXT("BCDEFGHIJKLMNOPQRSTUVWXYZ")), Options(24.f));
	EXPECT_GT(Cache->GetAtlasHeight(), 32);
	EXPECT_EQ(Cache->GetAtlasPixels().Num(), Cache->GetAtlasWidth() * Cache->GetAtlasHeight());
	EXPECT_EQ(Cache->GetDirtyRect().MaxY, Cache->GetAtlasHeight());	// grown atlas goes up whole
	// Asks for the quad again rather than reusing the first one, so the sum is read from wherever
	// the cache now says the A is.
	const FTextLayoutResult Again = FTextLayout::Layout(*Cache, FString(TEXT("A")), Options(24.f));
	EXPECT_EQ(CoverageSum(*Cache, Again.Quads[0]), Before);
}

// Runs measuring and drawing side by side over empty, blank, multi-line and wrapped texts, then
// rebuilds the box from its lines.
TEST(TextLayoutTests, MeasureMatchesTheLaidOutBox)
{
	if (!HasRoboto())
	{
		GTEST_SKIP() << "fonts-roboto-unhinted is not installed";
	}
	struct FCase
	{
		const TCHAR* Text;
		float WrapWidth;
		int32 Lines;
	};
	// Empty text has no lines and so no height, while a single space has one. A final newline
	// opens one more empty line: "before\n\nafter a blank\n" gives before, a blank, the sentence
	// and another blank, four in all.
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
		// Compared exactly, without a tolerance: a caller that places text by its measured size
		// must get the very box that is drawn.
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
			// Holds for these cases because no single word in them is wider than its wrap width; a
			// longer word may exceed it, as the next test shows.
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
	// A space takes up width but has no ink, so it yields a measurement and no quad.
	EXPECT_GT(FTextLayout::MeasureText(*Cache, FString(TEXT(" ")), Options(20.f)).X, 0.0);
	EXPECT_EQ(FTextLayout::Layout(*Cache, FString(TEXT(" ")), Options(20.f)).Quads.Num(), 0);
}

// Wrap widths are derived from the measured word instead of fixed numbers, so the test states the
// rule and not one font's metrics.
TEST(TextLayoutTests, WrapBreaksAtSpacesAndKeepsLongWordsWhole)
{
	if (!HasRoboto())
	{
		GTEST_SKIP() << "fonts-roboto-unhinted is not installed";
	}
	auto Cache = MakeCache();
	const float WordWidth = static_cast<float>(FTextLayout::MeasureText(*Cache, FString(TEXT("alpha")), Options(20.f)).X);
	// Room for one word per line: the spaces at the breaks vanish.
	const FTextLayoutResult Wrapped =
		FTextLayout::Layout(*Cache, FString(TEXT("alpha alpha alpha")), Options(20.f, 0, WordWidth * 1.5f));
	// One and a half words of room cannot hold a second alpha. Each line then measures exactly one
	// word, which shows that the space at the break is not counted.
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

// Lays out the same text with and without spacing, so that the differences contain the added gaps
// and nothing else.
TEST(TextLayoutTests, LetterSpacingAddsBetweenGlyphs)
{
	if (!HasRoboto())
	{
		GTEST_SKIP() << "fonts-roboto-unhinted is not installed";
	}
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
	// The fourth quad is the D, with three gaps of 2 px before it. The tolerance is a whole pixel
	// because quads are snapped to pixels while line widths are not.
	EXPECT_NEAR(Spaced.Quads[3].Min.X - Plain.Quads[3].Min.X, 6.0, 1.0);
}

// Uses lines of clearly different widths. WWWW is the widest and sets the box, and the others must
// be moved within it.
TEST(TextLayoutTests, JustificationPlacesEachLine)
{
	if (!HasRoboto())
	{
		GTEST_SKIP() << "fonts-roboto-unhinted is not installed";
	}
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
	// Justification shifts lines inside the box and must not change the size of the box.
	EXPECT_EQ(Centred.Size.X, Right.Size.X);
	// The lone W is drawn in the middle of the box, within a pixel of snapping.
	const FTextQuad& W = Centred.Quads[0];
	EXPECT_NEAR((W.Min.X + W.Max.X) * 0.5, Centred.Size.X * 0.5, 1.5);
}

// Covers characters that need care on the way from UTF-16 to glyphs: one beyond ASCII, a surrogate
// pair, half a pair and one the face does not have.
TEST(TextLayoutTests, MiddleDotSurrogatesAndMissingGlyphs)
{
	if (!HasRoboto())
	{
		GTEST_SKIP() << "fonts-roboto-unhinted is not installed";
	}
	auto Cache = MakeCache();
	// Glyph 0 is .notdef. Were the dot missing, the checks below would pass on the ink of the
	// missing-glyph box.
	EXPECT_NE(Cache->GetFace()->GetGlyphIndex(0x00B7), 0u);
	const FTextLayoutResult Dot = FTextLayout::Layout(*Cache, FString(TEXT("\u00B7")), Options(20.f));
	ASSERT_EQ(Dot.Quads.Num(), 1);
	EXPECT_GT(Dot.Quads[0].Max.X, Dot.Quads[0].Min.X);
	EXPECT_GT(Dot.Quads[0].Max.Y, Dot.Quads[0].Min.Y);
	EXPECT_GT(CoverageSum(*Cache, Dot.Quads[0]), 0);

	// A pair outside the BMP is one glyph (the face lacks it: .notdef), as wide as one missing
	// BMP character; a lone surrogate reads as the replacement character.
	const TCHAR Pair[] = {0xD83D, 0xDE00, 0};
	// A leading surrogate followed by a letter, so it has no partner and the A must still be read
	// as a character of its own.
	const TCHAR Lone[] = {0xD83D, u'A', 0};
	// 0xD83D 0xDE00 decodes to 0x1F600. The width comparison below needs the face to lack it,
	// otherwise the pair would have a glyph with its own width.
	EXPECT_EQ(Cache->GetFace()->GetGlyphIndex(0x1F600), 0u);
	// U+E000 is a private use character, here taken as the sample of one missing BMP glyph. A pair
	// read as two units would come out twice as wide.
	const FVector2D Missing = FTextLayout::MeasureText(*Cache, FString(TEXT("\uE000")), Options(20.f));
	EXPECT_GT(Missing.X, 0.0);
	EXPECT_EQ(FTextLayout::MeasureText(*Cache, FString(Pair), Options(20.f)).X, Missing.X);
	EXPECT_EQ(FTextLayout::MeasureText(*Cache, FString(Lone), Options(20.f)).X,
		FTextLayout::MeasureText(*Cache, FString(TEXT("\uFFFDA")), Options(20.f)).X);
}

// Needs no installed font, so it has no skip. A face that failed to load must still give an empty
// layout of zero size and no glyphs.
TEST(TextLayoutTests, MissingFontIsReportedAndDrawsNothing)
{
	// Must be alive before the load below, since it is what collects the report of the failure.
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
	// The capture was reset just above, so the count below covers this font alone and not the
	// failed file.
	UFont* Font = NewObject<UFont>();
	Font->TypefaceFontName = FName(TEXT("Condensed"));
	EXPECT_EQ(FTextLayout::MeasureText(Font, FString(TEXT("Wait")), 1.f).X, 0.0);
	// The repeat is deliberate: it would raise the count to 2 if the report were made on each
	// call.
	EXPECT_EQ(FTextLayout::MeasureText(Font, FString(TEXT("Wait")), 1.f).X, 0.0);
	EXPECT_EQ(Capture.Num(), 1);
	EXPECT_EQ(FTextLayout::MeasureText(nullptr, FString(TEXT("Wait")), 1.f).X, 0.0);
}

// Ties the three engine fonts to the space the HUD gives them; changing a font size or one of
// these limits means changing the other.
TEST(EngineFontTests, CanvasFontsFitTheHudLayout)
{
	if (!HasRoboto())
	{
		GTEST_SKIP() << "fonts-roboto-unhinted is not installed";
	}
	UFont* Small = GetEngineFont(EEngineFont::Small);
	UFont* Medium = GetEngineFont(EEngineFont::Medium);
	UFont* Large = GetEngineFont(EEngineFont::Large);
	ASSERT_TRUE(Small && Medium && Large);
	// A second request must return the same object, so that the font and its cache are not built
	// again on each call.
	EXPECT_EQ(GetEngineFont(EEngineFont::Large), Large);
	ASSERT_NE(Large->GetCache(), nullptr);

	// Line heights against the HUD rows at scale 1; the small label before the echo slots.
	EXPECT_LE(FTextLayout::MeasureText(Large, FString(TEXT("Level 3  \u00B7  Echo")), 1.f).Y, 34.0);
	EXPECT_LE(FTextLayout::MeasureText(Medium, FString(TEXT("Loop 2      5 turns left")), 1.f).Y, 30.0);
	EXPECT_LT(FTextLayout::MeasureText(Small, FString(TEXT("Echoes")), 1.f).X, 60.0);

	// Scaled text is laid out at the scaled size (to 1/64 px), and measured the same way.
	const FTextLayoutResult Banner = FTextLayout::Layout(Large, FString(TEXT("Loop closed!")), 1.2f);
	EXPECT_EQ(FTextLayout::MeasureText(Large, FString(TEXT("Loop closed!")), 1.2f).X, Banner.Size.X);
	// 1/64 px is about 0.016, so a tolerance of 0.02 allows one rounding step in the line height
	// and little more.
	EXPECT_NEAR(Banner.Size.Y, FTextLayout::MeasureText(Large, FString(TEXT("Loop closed!")), 1.f).Y * 1.2, 0.02);
}

namespace
{
// Roboto Regular, whose kerning lives only in its GPOS table; skipped without the font.
class TextShapingTests : public ::testing::Test
{
protected:
	// A skip raised in SetUp also keeps the test body from running, so tests on this fixture can
	// use Cache without checking it for null.
	void SetUp() override
	{
		if (!HasRoboto())
		{
			GTEST_SKIP() << "fonts-roboto-unhinted is not installed";
		}
		Cache = MakeCache();
	}

	// Width of the widest line without wrapping, kerning and letter spacing included.
	double Width(const FString& Text, float PixelSize = 20.f, int32 LetterSpacing = 0) const
	{
		return FTextLayout::MeasureText(*Cache, Text, Options(PixelSize, LetterSpacing)).X;
	}

	// Advance of one character as the layout drew it before shaping: its glyph alone.
	float GlyphAdvance(TCHAR Character, float PixelSize) const
	{
		// Asks the cache for one glyph without shaping, so no kerning can enter the result. It
		// takes a single UTF-16 unit and therefore cannot look up a surrogate pair.
		const FFontGlyph* Glyph = Cache->GetGlyph(Cache->GetFace()->GetGlyphIndex(Character), PixelSize);
		return Glyph ? Glyph->Advance : 0.f;
	}

	// Created in SetUp for each test, since the framework builds a new fixture object every time.
	std::unique_ptr<FFontCache> Cache;
};

// Copies the half-open range from Start up to but not including End, the form in which a line
// gives its TextStart and TextEnd. Units are copied as they are, so lone surrogates survive for
// comparison.
std::u16string Units(const FString& Text, int32 Start, int32 End)
{
	std::u16string Out;
	for (int32 Index = Start; Index < End; ++Index)
	{
		Out += Text[Index];
	}
	return Out;
}

// For readable messages only: each unit outside ASCII becomes '#', so different texts can print
// alike and equality has to be tested on the units themselves.
std::string Printable(const std::u16string& Text)
{
	std::string Out;
	for (const char16_t Unit : Text)
	{
		Out += Unit < 128 ? static_cast<char>(Unit) : '#';
	}
	return Out;
}
}

// Compares each pair with its two letters apart, in three ways: measured widths, bare glyph
// advances and the place where the second glyph is drawn.
TEST_F(TextShapingTests, KernedPairsMeasureNarrowerThanTheirGlyphsApart)
{
	const TCHAR* Pairs[] = {TEXT("AV"), TEXT("To"), TEXT("Te"), TEXT("Yo"), TEXT("Wa"), TEXT("P.")};
	for (const float Size : {20.f, 28.8f, 40.f})
	{
		for (const TCHAR* Pair : Pairs)
		{
			SCOPED_TRACE(FString(Pair).ToUTF8() + " at " + std::to_string(Size));
			const FString Left = FString(Pair).Left(1);
			const FString Right = FString(Pair).Mid(1);
			const double Kerned = Width(FString(Pair), Size);
			// The margin of a quarter pixel is far above the 1/64 px rounding of advances, so
			// rounding alone cannot pass for kerning.
			EXPECT_LT(Kerned, Width(Left, Size) + Width(Right, Size) - 0.25);
			EXPECT_LT(Kerned, GlyphAdvance(Pair[0], Size) + GlyphAdvance(Pair[1], Size) - 0.25);

			// The right glyph is drawn where the kerned pen leaves it, to the pixel.
			const FTextLayoutResult Drawn = FTextLayout::Layout(*Cache, FString(Pair), Options(Size));
			const FTextLayoutResult Alone = FTextLayout::Layout(*Cache, Right, Options(Size));
			ASSERT_EQ(Drawn.Quads.Num(), 2);
			ASSERT_EQ(Alone.Quads.Num(), 1);
			// Subtracting the quad of the letter drawn alone removes its side bearing and leaves
			// the pen position, which is the kerned width less the width of the right letter. Half
			// a pixel covers the snapping.
			EXPECT_NEAR(Drawn.Quads[1].Min.X - Alone.Quads[0].Min.X, Kerned - Width(Right, Size), 0.5 + 1e-6);

			// Letter spacing adds to the kerning, it does not replace it.
			EXPECT_NEAR(Width(FString(Pair), Size, 100), Kerned + Size * 0.1, 1e-3);
		}
	}
	// A pair the font does not kern measures as its glyphs apart.
	EXPECT_NEAR(Width(FString(TEXT("ll"))), 2.0 * Width(FString(TEXT("l"))), 1e-3);
}

// Fixes the exact text of each wrapped line, so that shaping may change widths but not where these
// texts break.
TEST_F(TextShapingTests, WrapBreaksWhereItDidBeforeShaping)
{
	struct FCase
	{
		const TCHAR* Text;
		float WrapWidth;
		int32 LetterSpacing;
		std::vector<std::u16string> Lines;
	};
	const TCHAR SurrogateText[] = {u'a', 0xD83D, u' ', u'b', u' ', 0xD83D, 0xDE00, u' ', u'c', 0};
	// Spaces within a line stay, those at a break go: "alpha  beta" keeps its two, while the three
	// before gamma vanish. The \r before a newline is not part of its line either.
	const FCase Cases[] = {
		{TEXT("the quick brown fox jumps over the lazy dog"), 110.f, 0, {u"the quick", u"brown fox", u"jumps over", u"the lazy dog"}},
		{TEXT("Time's up. Your run becomes an echo..."), 150.f, 0, {u"Time's up. Your", u"run becomes an", u"echo..."}},
		{TEXT("You died. That run is lost. Rewinding..."), 120.f, 0, {u"You died.", u"That run is", u"lost.", u"Rewinding..."}},
		{TEXT("To AVAST Tea Yo AV To"), 70.f, 0, {u"To", u"AVAST", u"Tea Yo", u"AV To"}},
		// The T kerns against the space after it; that space is dropped, and the kerning with it.
		{TEXT("AT AT AT AT"), 40.f, 0, {u"AT", u"AT", u"AT", u"AT"}},
		{TEXT("alpha  beta   gamma delta"), 100.f, 0, {u"alpha  beta", u"gamma", u"delta"}},
		{TEXT("supercalifragilistic is long"), 60.f, 0, {u"supercalifragilistic", u"is long"}},
		{TEXT("Loop 2\nNext turn is coming soon"), 90.f, 0, {u"Loop 2", u"Next turn", u"is coming", u"soon"}},
		{TEXT("ab\r\ncd ef"), 20.f, 0, {u"ab", u"cd", u"ef"}},
		// Ligatures (ffi, fi, fl) are one glyph for several letters.
		{TEXT("office fit fine flow"), 60.f, 0, {u"office", u"fit fine", u"flow"}},
		{TEXT("Wave over Type"), 80.f, 100, {u"Wave", u"over", u"Type"}},
		{SurrogateText, 20.f, 0, {u"a\xD83D", u"b", u"\xD83D\xDE00", u"c"}},
	};
	for (const FCase& Case : Cases)
	{
		const FString Text(Case.Text);
		SCOPED_TRACE(Printable(Units(Text, 0, Text.Len())));
		const FTextLayoutOptions Opts = Options(20.f, Case.LetterSpacing, Case.WrapWidth);
		const FTextLayoutResult Layout = FTextLayout::Layout(*Cache, Text, Opts);
		// Must stop the test on a mismatch, because the loop indexes the expected lines by the
		// number of lines laid out.
		ASSERT_EQ(Layout.Lines.Num(), static_cast<int32>(Case.Lines.size()));
		float Widest = 0.f;
		for (int32 Index = 0; Index < Layout.Lines.Num(); ++Index)
		{
			const FTextLine& Line = Layout.Lines[Index];
			const std::u16string Drawn = Units(Text, Line.TextStart, Line.TextEnd);
			EXPECT_EQ(Printable(Drawn), Printable(Case.Lines[Index])) << "line " << Index;
			// Repeats the check on the raw units, since the printable form above cannot tell one
			// surrogate from another.
			EXPECT_TRUE(Drawn == Case.Lines[Index]) << "line " << Index;
			// A wrapped line is exactly as wide as its text laid out alone.
			const FString Alone(Case.Lines[Index].c_str());
			EXPECT_FLOAT_EQ(Line.Width, static_cast<float>(Width(Alone, 20.f, Case.LetterSpacing))) << "line " << Index;
			Widest = FMath::Max(Widest, Line.Width);
		}
		EXPECT_FLOAT_EQ(static_cast<float>(Layout.Size.X), Widest);
	}
}

// Tries each combination of text, size, wrap, spacing and justification, 5 * 2 * 2 * 3 * 3 = 180
// layouts, to catch settings that agree alone but not together.
TEST_F(TextShapingTests, MeasureIsTheLaidOutSizeWrappedCentredAndSpaced)
{
	const FString Texts[] = {
		FString(TEXT("AV To Te")),
		FString(TEXT("Loop closed!\nWave over Type")),
		FString(TEXT("the quick brown fox jumps over the lazy dog")),
		FString(TEXT("office  \u00B7  fit")),
		FString(TEXT(" ")),
	};
	const ETextJustify Justifies[] = {ETextJustify::Left, ETextJustify::Center, ETextJustify::Right};
	for (const FString& Text : Texts)
	{
		for (const float Size : {20.f, 28.8f})
		{
			for (const float Wrap : {0.f, 90.f})
			{
				// The negative value pulls glyphs together: -40 at 20 px is -0.8 px a gap, while
				// 120 is +2.4 px.
				for (const int32 Spacing : {0, 120, -40})
				{
					for (const ETextJustify Justify : Justifies)
					{
						SCOPED_TRACE(Text.ToUTF8() + " size " + std::to_string(Size) + " wrap " + std::to_string(Wrap) +
							" spacing " + std::to_string(Spacing) + " justify " + std::to_string(static_cast<int32>(Justify)));
						const FTextLayoutOptions Opts = Options(Size, Spacing, Wrap, Justify);
						const FTextLayoutResult Layout = FTextLayout::Layout(*Cache, Text, Opts);
						const FVector2D Measured = FTextLayout::MeasureText(*Cache, Text, Opts);
						EXPECT_EQ(Measured.X, Layout.Size.X);
						EXPECT_EQ(Measured.Y, Layout.Size.Y);
						ASSERT_GT(Layout.Lines.Num(), 0);
						for (const FTextLine& Line : Layout.Lines)
						{
							const double Left = Line.X;
							const double Right = Line.X + Line.Width;
							if (Justify == ETextJustify::Left)
							{
								EXPECT_EQ(Left, 0.0);
							}
							else if (Justify == ETextJustify::Center)
							{
								EXPECT_NEAR((Left + Right) * 0.5, Layout.Size.X * 0.5, 1e-3);
							}
							else
							{
								EXPECT_NEAR(Right, Layout.Size.X, 1e-3);
							}
						}
						for (const FTextQuad& Quad : Layout.Quads)
						{
							EXPECT_GE(Quad.Min.X, -2.0);
							EXPECT_LE(Quad.Max.X, Layout.Size.X + 2.0);
						}
					}
				}
			}
		}
	}
}

// The face has a single shaping font used at several sizes, so a size left over from one layout
// could leak into the next. Sizes are alternated here to expose that.
TEST_F(TextShapingTests, EachLayoutShapesAtItsOwnSize)
{
	const FString Text = FString(TEXT("AV To Wave"));
	hb_font_t* const ShapingFont = Cache->GetFace()->GetShapingFont();
	ASSERT_NE(ShapingFont, nullptr);
	const FTextLayoutResult At20 = FTextLayout::Layout(*Cache, Text, Options(20.f));
	const FTextLayoutResult At24 = FTextLayout::Layout(*Cache, Text, Options(24.f));
	// Back to 20 px after 24 px: the result must equal the first one exactly, quad by quad.
	const FTextLayoutResult Again20 = FTextLayout::Layout(*Cache, Text, Options(20.f));
	// Outlines and kerning scale with the size, to 1/64 px a glyph.
	EXPECT_NEAR(At24.Size.X, At20.Size.X * 1.2, 0.15);
	EXPECT_EQ(Again20.Size.X, At20.Size.X);
	ASSERT_EQ(Again20.Quads.Num(), At20.Quads.Num());
	for (int32 Index = 0; Index < At20.Quads.Num(); ++Index)
	{
		EXPECT_EQ(Again20.Quads[Index].Min, At20.Quads[Index].Min);
		EXPECT_EQ(Again20.Quads[Index].GlyphIndex, At20.Quads[Index].GlyphIndex);
	}
	// One shaping font for the face's whole life, whatever the sizes.
	EXPECT_EQ(Cache->GetFace()->GetShapingFont(), ShapingFont);

	// Two caches over one face, at two sizes in turn, each lay out as a cache of its own would.
	auto Face = std::make_shared<FFontFace>();
	ASSERT_TRUE(Face->LoadFromFile(RegularPath));
	FFontCache Small(Face);
	FFontCache Large(Face);
	// The second round meets caches that already hold their glyphs, while the shared face was last
	// used at the other size.
	for (int32 Round = 0; Round < 2; ++Round)
	{
		EXPECT_EQ(FTextLayout::MeasureText(Small, Text, Options(20.f)).X, At20.Size.X);
		EXPECT_EQ(FTextLayout::MeasureText(Large, Text, Options(24.f)).X, At24.Size.X);
		const FTextLayoutResult Drawn = FTextLayout::Layout(Small, Text, Options(20.f));
		ASSERT_EQ(Drawn.Quads.Num(), At20.Quads.Num());
		for (int32 Index = 0; Index < Drawn.Quads.Num(); ++Index)
		{
			EXPECT_EQ(Drawn.Quads[Index].Max - Drawn.Quads[Index].Min, At20.Quads[Index].Max - At20.Quads[Index].Min);
		}
	}
}

// Checks the two cases where characters and glyphs do not match one to one: a mark that adds a
// glyph but no width, and a ligature that merges letters.
TEST_F(TextShapingTests, MarksAndLigaturesStayWithTheirLetters)
{
	// A combining mark rides on its letter: no advance of its own, no letter spacing before it.
	ASSERT_NE(Cache->GetFace()->GetGlyphIndex(0x0301), 0u);
	// Unicode has no single character for x with an acute, so the pair cannot be composed into one
	// glyph and must give two quads.
	const FString Accented = FString(TEXT("x\u0301"));
	const FTextLayoutResult Mark = FTextLayout::Layout(*Cache, Accented, Options(40.f));
	ASSERT_EQ(Mark.Quads.Num(), 2);
	const FTextQuad& Base = Mark.Quads[0];
	const FTextQuad& Acute = Mark.Quads[1];
	EXPECT_LT(Acute.Min.X, Base.Max.X);
	EXPECT_GT(Acute.Max.X, Base.Min.X);
	// Y grows downwards, so the bottom of the accent has to lie at or above the top of the x, give
	// or take a pixel.
	EXPECT_LE(Acute.Max.Y, Base.Min.Y + 1.0);	// above the x
	EXPECT_EQ(Width(Accented), Width(FString(TEXT("x"))));
	// 200 at 20 px is 4 px a gap. Equal widths show that no gap was put between the letter and its
	// mark.
	EXPECT_EQ(Width(Accented, 20.f, 200), Width(FString(TEXT("x")), 20.f, 200));
	EXPECT_NEAR(Width(FString(TEXT("x\u0301x")), 20.f, 200), Width(FString(TEXT("xx")), 20.f, 200), 1e-3);

	// Ligatures draw several letters as one glyph, but letter spacing keeps the letters apart.
	const FString Office = FString(TEXT("office"));
	const FTextLayoutResult Tight = FTextLayout::Layout(*Cache, Office, Options(20.f));
	const FTextLayoutResult Spaced = FTextLayout::Layout(*Cache, Office, Options(20.f, 100));
	EXPECT_LT(Tight.Quads.Num(), 6);
	EXPECT_EQ(Spaced.Quads.Num(), 6);
	ASSERT_EQ(Tight.Lines.Num(), 1);
	ASSERT_EQ(Spaced.Lines.Num(), 1);
	// TextEnd counts UTF-16 units and not glyphs, so it is 6 whether or not the letters were
	// merged.
	EXPECT_EQ(Tight.Lines[0].TextEnd, 6);
	EXPECT_EQ(Spaced.Lines[0].TextEnd, 6);
}

// Checks glyph by glyph, and by text offsets, what the earlier surrogate test measured by width,
// then turns to blank lines and carriage returns.
TEST_F(TextShapingTests, LoneSurrogatesEmptyLinesAndReturns)
{
	// A lone surrogate draws the replacement character; a pair the face lacks draws one .notdef.
	const TCHAR Lone[] = {0xD83D, u'A', 0};
	const TCHAR Pair[] = {0xD83D, 0xDE00, 0};
	const FTextLayoutResult LoneLayout = FTextLayout::Layout(*Cache, FString(Lone), Options(20.f));
	const FTextLayoutResult Replaced = FTextLayout::Layout(*Cache, FString(TEXT("\uFFFDA")), Options(20.f));
	ASSERT_EQ(LoneLayout.Quads.Num(), Replaced.Quads.Num());
	for (int32 Index = 0; Index < LoneLayout.Quads.Num(); ++Index)
	{
		EXPECT_EQ(LoneLayout.Quads[Index].GlyphIndex, Replaced.Quads[Index].GlyphIndex);
		EXPECT_EQ(LoneLayout.Quads[Index].Min, Replaced.Quads[Index].Min);
	}
	EXPECT_EQ(LoneLayout.Size, Replaced.Size);
	const FTextLayoutResult Missing = FTextLayout::Layout(*Cache, FString(Pair), Options(20.f));
	ASSERT_EQ(Missing.Quads.Num(), 1);
	EXPECT_EQ(Missing.Quads[0].GlyphIndex, 0u);
	ASSERT_EQ(Missing.Lines.Num(), 1);
	// Both units of the pair belong to the one glyph, so the line ends at 2.
	EXPECT_EQ(Missing.Lines[0].TextEnd, 2);

	// An empty line keeps its height and draws nothing.
	const float LineHeight = Cache->GetLineMetrics(20.f).LineHeight;
	const FString Blank = FString(TEXT("before\n\nafter"));
	const FTextLayoutResult WithBlank = FTextLayout::Layout(*Cache, Blank, Options(20.f, 0, 0.f, ETextJustify::Center));
	ASSERT_EQ(WithBlank.Lines.Num(), 3);
	EXPECT_EQ(WithBlank.Lines[1].Width, 0.f);
	// "before" fills units 0 to 5 and the first newline is 6, so the blank line is the empty range
	// at 7. The second newline is 7, which puts "after" at 8.
	EXPECT_EQ(WithBlank.Lines[1].TextStart, 7);
	EXPECT_EQ(WithBlank.Lines[1].TextEnd, 7);
	EXPECT_EQ(WithBlank.Lines[2].TextStart, 8);
	EXPECT_FLOAT_EQ(WithBlank.Lines[2].Y, 2.f * LineHeight);
	for (const FTextQuad& Quad : WithBlank.Quads)
	{
		// Ink must end within the first line or begin at the third, with a pixel of slack, which
		// leaves the blank line's band empty.
		EXPECT_TRUE(Quad.Max.Y <= LineHeight + 1.0 || Quad.Min.Y >= 2.0 * LineHeight - 1.0);
	}
	// A lone newline separates two empty lines, so it has height but no width.
	EXPECT_EQ(FTextLayout::Layout(*Cache, FString(TEXT("\n")), Options(20.f)).Lines.Num(), 2);
	EXPECT_EQ(FTextLayout::MeasureText(*Cache, FString(TEXT("\n")), Options(20.f)).X, 0.0);

	// "\r" is no character: a CR LF text lays out as its LF twin.
	const FString Windows = FString(TEXT("Loop 2\r\nTo\r"));
	const FTextLayoutResult Crlf = FTextLayout::Layout(*Cache, Windows, Options(20.f));
	const FTextLayoutResult Lf = FTextLayout::Layout(*Cache, FString(TEXT("Loop 2\nTo")), Options(20.f));
	EXPECT_EQ(Crlf.Size, Lf.Size);
	ASSERT_EQ(Crlf.Quads.Num(), Lf.Quads.Num());
	for (int32 Index = 0; Index < Crlf.Quads.Num(); ++Index)
	{
		EXPECT_EQ(Crlf.Quads[Index].Min, Lf.Quads[Index].Min);
	}
	ASSERT_EQ(Crlf.Lines.Num(), 2);
	// Offsets refer to the original string, returns included: "Loop 2" is 0 to 6, \r and \n are 6
	// and 7, and "To" is 8 to 10. The closing \r lies beyond the last TextEnd.
	EXPECT_EQ(Crlf.Lines[0].TextEnd, 6);
	EXPECT_EQ(Crlf.Lines[1].TextStart, 8);
	EXPECT_EQ(Crlf.Lines[1].TextEnd, 10);
}

// Confirms that the UFont calls give the same result as the cache calls, kerning included, for
// each engine font and several scales.
TEST(EngineFontTests, CanvasPathKernsThroughTheSameLayout)
{
	if (!HasRoboto())
	{
		GTEST_SKIP() << "fonts-roboto-unhinted is not installed";
	}
	const FString Text = FString(TEXT("To AV Wave"));
	for (const EEngineFont Which : {EEngineFont::Small, EEngineFont::Medium, EEngineFont::Large})
	{
		UFont* Font = GetEngineFont(Which);
		ASSERT_TRUE(Font && Font->GetCache());
		for (const float Scale : {1.f, 1.2f, 2.4f})
		{
			SCOPED_TRACE(std::to_string(static_cast<int32>(Which)) + " at " + std::to_string(Scale));
			const FTextLayoutResult Layout = FTextLayout::Layout(Font, Text, Scale);
			EXPECT_EQ(FTextLayout::MeasureText(Font, Text, Scale), Layout.Size);
			// The scale goes into the pixel size before layout instead of stretching a finished
			// one, so laying out directly at Size * Scale must give an identical box.
			const FTextLayoutResult Direct = FTextLayout::Layout(*Font->GetCache(), Text, Options(Font->Size * Scale));
			EXPECT_EQ(Direct.Size, Layout.Size);
			EXPECT_EQ(Direct.Quads.Num(), Layout.Quads.Num());
			EXPECT_LT(FTextLayout::MeasureText(Font, FString(TEXT("To")), Scale).X,
				FTextLayout::MeasureText(Font, FString(TEXT("T")), Scale).X + FTextLayout::MeasureText(Font, FString(TEXT("o")), Scale).X - 0.25);
		}
	}
}

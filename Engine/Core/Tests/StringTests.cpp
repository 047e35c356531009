/*
 * Checks FString and its helpers: comparison, slicing, editing, formatting, number parsing,
 * character classes and conversion between UTF-8 and UTF-16. Most tests walk a local table of
 * inputs and expected results. Because FString's own == ignores case, results are usually
 * unwrapped to std::u16string first and compared unit by unit. Formatting is held both to
 * written-out strings and to what the C library prints for the same value. The conversion tests
 * cover valid text first, then malformed bytes, cut-off sequences and unpaired surrogates, which
 * must turn into U+FFFD.
 */
#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// FString's == ignores case, so exact checks compare the units.
std::u16string Units(const FString& String)
{
	return String.GetStdString();
}

// Copies one char to one unit without decoding, which is correct for ASCII such as printed numbers
// but not for UTF-8 text.
std::u16string Widen(const std::string& Ascii)
{
	return std::u16string(Ascii.begin(), Ascii.end());
}

// Supplies the C library's answer as a reference. Format must consume exactly one double. snprintf
// cuts at the buffer size; the longest use here, 1e300 with 400 decimals, needs 702 characters and
// fits.
std::string CFormat(const char* Format, double Value)
{
	char Buffer[2048];
	std::snprintf(Buffer, sizeof(Buffer), Format, Value);
	return Buffer;
}
} // namespace

// --- Comparison, hashing and value semantics ------------------------------------------------

TEST(StringTest, EqualityAndHashIgnoreLetterCase)
{
	struct FCase
	{
		// Held as std::u16string rather than a pointer so that a row can contain an embedded null,
		// as the last one does: "a" and "a" plus a null differ in length.
		std::u16string A;
		std::u16string B;
		bool bEqual;
	};
	const FCase Cases[] = {
		{u"abc", u"ABC", true},
		{u"Vantorel", u"vANTOREL", true},
		{u"", u"", true},
		{u"a1_b", u"A1_B", true},
		{u"\u00E9t\u00E9", u"\u00C9T\u00C9", true}, // Latin-1 letters fold too
		{u"a", u"b", false},
		{u"abc", u"abcd", false},
		{u"[", u"{", false}, // 0x5B and 0x7B differ only in the case bit but are not letters
		{u"@", u"`", false},
		{u"\u00D7", u"\u00F7", false}, // multiplication and division signs
		{u"a", std::u16string(u"a\0", 2), false},
	};
	for (const FCase& Case : Cases)
	{
		const FString A(Case.A);
		const FString B(Case.B);
		SCOPED_TRACE(testing::Message() << "\"" << A << "\" vs \"" << B << "\"");
		EXPECT_EQ(A == B, Case.bEqual);
		EXPECT_EQ(B == A, Case.bEqual);
		EXPECT_EQ(A != B, !Case.bEqual);
		EXPECT_EQ(A.Equals(B, ESearchCase::IgnoreCase), Case.bEqual);
		EXPECT_EQ(A.Compare(B, ESearchCase::IgnoreCase) == 0, Case.bEqual);
		// The case-sensitive form is checked against plain unit equality, so a row such as "abc"
		// and "ABC" expects true above and false here.
		EXPECT_EQ(A.Equals(B, ESearchCase::CaseSensitive), Units(A) == Units(B));
		// The hash rule runs one way: equal strings must hash alike, but unequal ones may collide,
		// so nothing is asserted for them.
		if (Case.bEqual)
		{
			EXPECT_EQ(GetTypeHash(A), GetTypeHash(B));
		}
	}
	EXPECT_TRUE(FString(TEXT("Key")) == TEXT("KEY"));
	EXPECT_TRUE(TEXT("key") == FString(TEXT("KEY")));
	// Ignoring case, a sorts before b. By unit value 'a' is 0x61 and 'B' is 0x42, so the order
	// reverses.
	EXPECT_LT(FString(TEXT("apple")).Compare(FString(TEXT("Banana")), ESearchCase::IgnoreCase), 0);
	EXPECT_GT(FString(TEXT("apple")).Compare(FString(TEXT("Banana")), ESearchCase::CaseSensitive), 0);
}

TEST(StringTest, CopyIsIndependentAndMoveEmptiesTheSource)
{
	FString Source(TEXT("Level one"));
	FString Copy = Source;
	// Writing through the copy must not reach the source, whatever storage the two might share.
	Copy[0] = u'l';
	EXPECT_EQ(Units(Source), u"Level one");
	EXPECT_EQ(Units(Copy), u"level one");

	FString Moved = std::move(Source);
	EXPECT_EQ(Units(Moved), u"Level one");
	// FString promises an empty source after a move, which is more than the standard library
	// promises for its own strings.
	EXPECT_TRUE(Source.IsEmpty()); // NOLINT(bugprone-use-after-move)
	EXPECT_EQ(Source.Len(), 0);

	FString Target(TEXT("old"));
	Target = std::move(Moved);
	EXPECT_EQ(Units(Target), u"Level one");
	EXPECT_TRUE(Moved.IsEmpty()); // NOLINT(bugprone-use-after-move)
	// A moved-from string remains usable and starts again from empty.
	Moved += TEXT("again");
	EXPECT_EQ(Units(Moved), u"again");

	static const FString SlotName = TEXT("Vantorel");
	EXPECT_EQ(Units(SlotName), u"Vantorel");
}

TEST(StringTest, UnitsAreIndexedAndIteratedWithoutTheTerminator)
{
	const FString Row(TEXT("#S.\u00B7a"));
	EXPECT_EQ(Row.Len(), 5);
	EXPECT_EQ(Row[1], u'S');
	EXPECT_EQ(Row[3], u'\u00B7');
	std::u16string Seen;
	for (const TCHAR Unit : Row)
	{
		Seen += Unit;
	}
	EXPECT_EQ(Seen, u"#S.\u00B7a");
	// The terminator can be read through the raw pointer at index Len, yet it is neither counted
	// nor iterated, and operator[] rejects that index.
	EXPECT_EQ((*Row)[Row.Len()], u'\0');

	const TCHAR Plate = u'c';
	EXPECT_EQ(Units(FString(1, &Plate)), u"c");
	EXPECT_EQ(Units(FString::Chr(u'c')), u"c");
	EXPECT_EQ(Units(FString::ChrN(3, u'-')), u"---");
	EXPECT_EQ(Units(FString(0, &Plate)), u"");
	EXPECT_TRUE(FString().IsEmpty());
	// Dereferencing an empty string must give a valid terminated pointer, not null, because the
	// string_view is built by scanning from it.
	EXPECT_EQ(*FString(), std::u16string_view(u""));
	// A null pointer counts as empty text. The cast selects the TCHAR constructor among the
	// overloads.
	EXPECT_TRUE(FString(static_cast<const TCHAR*>(nullptr)).IsEmpty());
}

TEST(StringDeathTest, IndexPastTheEndIsFatal)
{
	const FString Row(TEXT("ab"));
	// EXPECT_DEATH runs the statement in a child process and matches its error output. Index 2
	// equals the length, so even the terminator's position is out of range.
	EXPECT_DEATH((void)Row[2], "check failed");
	EXPECT_DEATH((void)Row[-1], "check failed");
}

TEST(StringTest, SearchAndSlice)
{
	const FString Path(TEXT("/Game/Vantorel/Levels/DA_Level_01"));
	// Searches ignore case unless told otherwise: "/Game/" fills indices 0 to 5, so the match
	// starts at 6.
	EXPECT_EQ(Path.Find(FString(TEXT("vantorel"))), 6);
	EXPECT_EQ(Path.Find(FString(TEXT("vantorel")), ESearchCase::CaseSensitive), INDEX_NONE);
	// Searching from the end still returns an index counted from the front; the last slash is at
	// 21.
	EXPECT_EQ(Path.Find(FString(TEXT("/")), ESearchCase::IgnoreCase, ESearchDir::FromEnd), 21);
	// Starting at 16 steps past the "Level" of "Levels" at 15, so the next match is the one in the
	// asset name at 25.
	EXPECT_EQ(Path.Find(FString(TEXT("Level")), ESearchCase::IgnoreCase, ESearchDir::FromStart, 16), 25);
	EXPECT_TRUE(Path.StartsWith(FString(TEXT("/game"))));
	EXPECT_FALSE(Path.StartsWith(FString(TEXT("/game")), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Path.EndsWith(FString(TEXT("_01"))));
	// A suffix longer than the string must be refused before any units are compared.
	EXPECT_FALSE(FString(TEXT("1")).EndsWith(FString(TEXT("01"))));

	const FString Word(TEXT("abcdef"));
	EXPECT_EQ(Units(Word.Left(2)), u"ab");
	// Counts beyond the length are clamped, so the whole string comes back.
	EXPECT_EQ(Units(Word.Left(10)), u"abcdef");
	EXPECT_EQ(Units(Word.Right(2)), u"ef");
	EXPECT_EQ(Units(Word.Right(0)), u"");
	EXPECT_EQ(Units(Word.Mid(2, 3)), u"cde");
	EXPECT_EQ(Units(Word.Mid(4)), u"ef");
	// The range is clipped after it is laid out: start -2 with count 4 covers -2 to 1, which
	// leaves indices 0 and 1.
	EXPECT_EQ(Units(Word.Mid(-2, 4)), u"ab");
	EXPECT_EQ(Units(Word.Mid(6)), u"");
	// LeftChop drops units from the end and RightChop from the front; chopping more than there is
	// gives an empty string.
	EXPECT_EQ(Units(Word.LeftChop(2)), u"abcd");
	EXPECT_EQ(Units(Word.RightChop(2)), u"cdef");
	EXPECT_EQ(Units(Word.LeftChop(9)), u"");

	FString Left;
	FString Right;
	// Asserted because both outputs are read next. The split is at the first delimiter, and later
	// ones stay in the right half.
	ASSERT_TRUE(FString(TEXT("a=b=c")).Split(FString(TEXT("=")), &Left, &Right));
	EXPECT_EQ(Units(Left), u"a");
	EXPECT_EQ(Units(Right), u"b=c");
	ASSERT_TRUE(FString(TEXT("a=b=c")).Split(FString(TEXT("=")), &Left, &Right, ESearchCase::IgnoreCase, ESearchDir::FromEnd));
	EXPECT_EQ(Units(Left), u"a=b");
	EXPECT_EQ(Units(Right), u"c");
	EXPECT_FALSE(FString(TEXT("abc")).Split(FString(TEXT("=")), &Left, &Right));
}

TEST(StringTest, EditingReturnsNewStrings)
{
	EXPECT_EQ(Units(FString(TEXT("a-B-a")).Replace(FString(TEXT("A")), FString(TEXT("xy")))), u"xy-B-xy");
	EXPECT_EQ(Units(FString(TEXT("a-B-a")).Replace(FString(TEXT("A")), FString(TEXT("x")), ESearchCase::CaseSensitive)), u"a-B-a");
	// Inserted text is not searched again; otherwise replacing "a" with "aa" would never finish.
	EXPECT_EQ(Units(FString(TEXT("aaa")).Replace(FString(TEXT("a")), FString(TEXT("aa")))), u"aaaaaa");
	// An empty search string matches nothing, so the text comes back unchanged.
	EXPECT_EQ(Units(FString(TEXT("abc")).Replace(FString(), FString(TEXT("x")))), u"abc");
	EXPECT_EQ(Units(FString(TEXT(" \t row \r\n")).TrimStartAndEnd()), u"row");
	EXPECT_EQ(Units(FString(TEXT("   ")).TrimStartAndEnd()), u"");
	EXPECT_EQ(Units(FString(TEXT("MixEd \u00E9")).ToUpper()), u"MIXED \u00C9");
	EXPECT_EQ(Units(FString(TEXT("MixEd \u00C9")).ToLower()), u"mixed \u00E9");
	// The / operator leaves one slash at the joint, whether both sides bring one or neither does.
	EXPECT_EQ(Units(FString(TEXT("/Game/")) / FString(TEXT("/Levels"))), u"/Game/Levels");
	EXPECT_EQ(Units(FString(TEXT("/Game")) / FString(TEXT("Levels"))), u"/Game/Levels");
	EXPECT_EQ(Units(FString(TEXT("(R=1)")) + FString::Printf(TEXT("|%.3f"), 0.5) + TEXT("!") + u'?'), u"(R=1)|0.500!?");
}

TEST(StringTest, ParseIntoArraySplitsOnEveryDelimiter)
{
	struct FCase
	{
		const TCHAR* Text;
		bool bCullEmpty;
		std::vector<std::u16string> Expected;
	};
	// Without culling, three delimiters give four pieces, and leading or trailing delimiters give
	// empty ones at the ends. With culling, empty text gives no pieces at all.
	const FCase Cases[] = {
		{u"a,b,,c", true, {u"a", u"b", u"c"}},
		{u"a,b,,c", false, {u"a", u"b", u"", u"c"}},
		{u",a,", true, {u"a"}},
		{u",a,", false, {u"", u"a", u""}},
		{u"", true, {}},
		{u"abc", true, {u"abc"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "\"" << FString(Case.Text) << "\" cull " << Case.bCullEmpty);
		TArray<FString> Pieces;
		// Starts with a leftover element to show that the call clears the array instead of
		// appending to it.
		Pieces.Add(FString(TEXT("stale")));
		EXPECT_EQ(FString(Case.Text).ParseIntoArray(Pieces, TEXT(","), Case.bCullEmpty), static_cast<int32>(Case.Expected.size()));
		std::vector<std::u16string> Got;
		for (const FString& Piece : Pieces)
		{
			Got.push_back(Units(Piece));
		}
		EXPECT_EQ(Got, Case.Expected);
	}
	TArray<FString> Rows;
	// The delimiter is matched as a whole, not unit by unit. The empty piece after the final line
	// break is culled by default, which leaves two rows.
	FString(TEXT("#S#\r\n#.#\r\n")).ParseIntoArray(Rows, TEXT("\r\n"));
	ASSERT_EQ(Rows.Num(), 2);
	EXPECT_EQ(Units(Rows[1]), u"#.#");
}

// --- Printf ---------------------------------------------------------------------------------

TEST(StringPrintfTest, MatchesCFormatting)
{
	// Mixes Latin-1, a three-byte UTF-8 character and one that takes a surrogate pair, so %s has
	// to pass units through untouched.
	const FString LevelName(TEXT("Caf\u00E9 \u00B7 \u4E2D \U0001F600"));
	const FText EmptyName;
	struct FCase
	{
		std::u16string Expected;
		FString Actual;
	};
	// Widths are minimums and count the sign: %02d leaves 100 and -1 alone, and %03d turns -1 into
	// -01. -1 printed as unsigned wraps to 4294967295. %s takes a TCHAR pointer, an FString or
	// narrow UTF-8, and a lone % at the end is printed as it stands.
	const FCase Cases[] = {
		{u"Level \"Caf\u00E9 \u00B7 \u4E2D \U0001F600\" has no S", FString::Printf(TEXT("Level \"%s\" has no S"), *LevelName)},
		{u"Level \"\" has no S", FString::Printf(TEXT("Level \"%s\" has no S"), *EmptyName.ToString())},
		{u"[Caf\u00E9 \u00B7 \u4E2D \U0001F600]", FString::Printf(TEXT("[%s]"), LevelName)},
		{u"/Game/Vantorel/Levels/DA_Level_07.DA_Level_07", FString::Printf(TEXT("/Game/Vantorel/Levels/DA_Level_%02d.DA_Level_%02d"), 7, 7)},
		{u"DA_Level_100", FString::Printf(TEXT("DA_Level_%02d"), 100)},
		{u"00|-1|-01", FString::Printf(TEXT("%02d|%02d|%03d"), 0, -1, -1)},
		{u"SM_RB_2x10x-3", FString::Printf(TEXT("SM_RB_%dx%dx%d"), 2, 10, -3)},
		{u"/Game/Vantorel/Graybox/Rounded/SM_A.SM_A", FString::Printf(TEXT("/Game/Vantorel/Graybox/Rounded/%s.%s"), TEXT("SM_A"), TEXT("SM_A"))},
		{u"-2147483648 2147483647", FString::Printf(TEXT("%d %d"), std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max())},
		{u"-9223372036854775808 9223372036854775807",
			FString::Printf(TEXT("%lld %lld"), std::numeric_limits<int64>::min(), std::numeric_limits<int64>::max())},
		{u"18446744073709551615", FString::Printf(TEXT("%llu"), std::numeric_limits<uint64>::max())},
		{u"4294967295 ffffffff FFFFFFFF 37777777777", FString::Printf(TEXT("%u %x %X %o"), -1, -1, -1, -1)},
		// Narrow arguments are promoted to int as in C.
		{u"255 ffffffff ffffffff", FString::Printf(TEXT("%u %x %x"), static_cast<uint8>(255), static_cast<int8>(-1), static_cast<int16>(-1))},
		{u"ffffffffffffffff 0x1f", FString::Printf(TEXT("%llx %#x"), static_cast<int64>(-1), 31)},
		{u"(R=1.000000,G=0.500000,B=0.250000,A=0.100000)", FString::Printf(TEXT("(R=%f,G=%f,B=%f,A=%f)"), 1.0f, 0.5f, 0.25f, 0.1f)},
		{u"|0.100|0.100|0.101", FString::Printf(TEXT("|%.3f|%.3f|%.3f"), 0.1, 0.1004, 0.1006)},
		{u"|0.100|0.100|0.101", FString::Printf(TEXT("|%.3f|%.3f|%.3f"), 0.1f, 0.1004f, 0.1006f)},
		{u"-0.500 1.5e+03 0.25", FString::Printf(TEXT("%.3f %.1e %g"), -0.5, 1500.0, 0.25)},
		{u"[  ab|ab  |a]", FString::Printf(TEXT("[%4s|%-4s|%.1s]"), TEXT("ab"), TEXT("ab"), TEXT("ab"))},
		{u"[   42|42   |+42|0042]", FString::Printf(TEXT("[%5d|%-5d|%+d|%04d]"), 42, 42, 42, 42)},
		{u"[   3.14]", FString::Printf(TEXT("[%*.*f]"), 7, 2, 3.14159)},
		{u"a\u00B7b", FString::Printf(TEXT("a%cb"), u'\u00B7')},
		{u"Zo\u00EB", FString::Printf(TEXT("%s"), "Zo\xC3\xAB")},
		{u"100% sure, %d", FString::Printf(TEXT("100%% sure, %%d"))},
		{u"trailing %", FString::Printf(TEXT("trailing %"))},
		{u"1 true", FString::Printf(TEXT("%d %s"), true, TEXT("true"))},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Units(Case.Actual), Case.Expected);
	}
}

TEST(StringPrintfTest, RoundsTheExactBinaryValueLikeC)
{
	// Half-way cases that are exact in binary round to even; the others go by their true value.
	struct FCase
	{
		double Value;
		const char16_t* Expected;
	};
	// 0.0625 and 0.1875 are exact halves at the third decimal and go to the even digit, 0.062 and
	// 0.188. 0.0005 is stored slightly above its decimal value and rounds up, while 1.0005 and
	// 1.2345 are stored slightly below and round down. -0.0004 keeps its sign though its digits
	// are zero.
	const FCase Cases[] = {
		{0.1, u"0.100"},
		{0.1004, u"0.100"},
		{0.1006, u"0.101"},
		{0.0625, u"0.062"},
		{0.1875, u"0.188"},
		{0.0005, u"0.001"},
		{1.0005, u"1.000"},
		{1.2345, u"1.234"},
		{-0.0004, u"-0.000"},
		{1.0 / 3.0, u"0.333"},
		{12345.6789, u"12345.679"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << CFormat("%.17g", Case.Value));
		EXPECT_EQ(Units(FString::Printf(TEXT("%.3f"), Case.Value)), Case.Expected);
		EXPECT_EQ(Units(FString::Printf(TEXT("%.3f"), Case.Value)), Widen(CFormat("%.3f", Case.Value)));
		// Narrowing can change the answer, so the table's string does not apply to the float.
		// 1.2345f is about 1.23450005 and prints as 1.235, where the double prints 1.234. The
		// reference is therefore the C output for the widened float.
		const float Single = static_cast<float>(Case.Value);
		EXPECT_EQ(Units(FString::Printf(TEXT("%.3f"), Single)), Widen(CFormat("%.3f", static_cast<double>(Single))));
	}
	// Ties go to the even digit at other precisions too: 2.5 gives 2 and 3.5 gives 4.
	EXPECT_EQ(Units(FString::Printf(TEXT("%.0f %.0f %.1f"), 2.5, 3.5, 0.25)), u"2 4 0.2");
}

TEST(StringPrintfTest, LongOutputIsNotCut)
{
	const FString Long = FString::Printf(TEXT("<%.400f>"), 1e300);
	// Two brackets, 301 digits before the point, the point itself and 400 decimals make 704.
	EXPECT_EQ(Long.Len(), 2 + 301 + 1 + 400);
	EXPECT_EQ(Units(Long), u"<" + Widen(CFormat("%.400f", 1e300)) + u">");

	// 3000 units, the bar and "end" make 3004; checking the tail shows that text after a long
	// argument survives.
	const FString Wide = FString::Printf(TEXT("%s|%s"), *FString::ChrN(3000, u'\u00B7'), TEXT("end"));
	EXPECT_EQ(Wide.Len(), 3004);
	EXPECT_EQ(Units(Wide.Right(4)), u"|end");
}

TEST(StringConversionTest, NumbersToText)
{
	EXPECT_EQ(Units(FString::FromInt(-42)), u"-42");
	// The smallest int64 has no positive counterpart, so a conversion that simply negated first
	// would overflow.
	EXPECT_EQ(Units(FString::FromInt(std::numeric_limits<int64>::min())), u"-9223372036854775808");
	struct FCase
	{
		double Value;
		int32 MinFractionalDigits;
		const char16_t* Expected;
	};
	// The digit count is a lower bound: 2.25 keeps both decimals with a minimum of 1, 1.5 is
	// padded to 1.500 with 3, and a minimum of 0 drops the point from whole numbers.
	const FCase Cases[] = {
		{1.0, 1, u"1.0"},
		{1.0, 0, u"1"},
		{0.5, 1, u"0.5"},
		{2.25, 1, u"2.25"},
		{-3.0, 1, u"-3.0"},
		{1.5, 3, u"1.500"},
		{100.0, 1, u"100.0"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Units(FString::SanitizeFloat(Case.Value, Case.MinFractionalDigits)), Case.Expected) << Case.Value;
	}
}

TEST(StringConversionTest, TextToNumbers)
{
	struct FIntCase
	{
		const TCHAR* Text;
		int64 Expected;
	};
	// Parsing skips leading whitespace, takes an optional sign and stops at the first non-digit,
	// so "  -7x" gives -7. Text without leading digits gives 0, which cannot be told from a real
	// zero.
	const FIntCase IntCases[] = {
		{u"42", 42},
		{u"  -7x", -7},
		{u"+3", 3},
		{u"abc", 0},
		{u"", 0},
		{u"\t12 34", 12},
		{u"-9223372036854775808", std::numeric_limits<int64>::min()},
	};
	for (const FIntCase& Case : IntCases)
	{
		EXPECT_EQ(FCString::Atoi64(Case.Text), Case.Expected) << FString(Case.Text);
		// The 32-bit parser is compared only where the result fits; the int64 minimum goes through
		// Atoi64 alone.
		if (Case.Expected >= std::numeric_limits<int32>::min() && Case.Expected <= std::numeric_limits<int32>::max())
		{
			EXPECT_EQ(FCString::Atoi(Case.Text), static_cast<int32>(Case.Expected)) << FString(Case.Text);
		}
	}
	EXPECT_EQ(FCString::Atoi(nullptr), 0);
	EXPECT_DOUBLE_EQ(FCString::Atod(TEXT("1.5")), 1.5);
	// The exponent is read before parsing stops at "rest": -0.25 times 10 is -2.5.
	EXPECT_DOUBLE_EQ(FCString::Atod(TEXT(" -0.25e1rest")), -2.5);
	EXPECT_DOUBLE_EQ(FCString::Atod(TEXT("0.19\u00B7")), 0.19);
	EXPECT_FLOAT_EQ(FCString::Atof(TEXT("0.11")), 0.11f);
	EXPECT_EQ(FCString::Atod(TEXT("x")), 0.0);
	EXPECT_EQ(FCString::Strlen(TEXT("abc")), 3);
	EXPECT_EQ(FCString::Strlen(nullptr), 0);

	EXPECT_TRUE(FString(TEXT("-12.5")).IsNumeric());
	EXPECT_TRUE(FString(TEXT("7")).IsNumeric());
	EXPECT_FALSE(FString(TEXT("1.2.3")).IsNumeric());
	EXPECT_FALSE(FString(TEXT("-")).IsNumeric());
	EXPECT_FALSE(FString(TEXT("")).IsNumeric());
	// IsNumeric accepts a sign, digits and one point but no exponent, so it is stricter than Atod.
	EXPECT_FALSE(FString(TEXT("1e5")).IsNumeric());
}

// --- Characters -------------------------------------------------------------------------------

TEST(CharTest, CaseMappingCoversAsciiAndLatin1Only)
{
	struct FCase
	{
		TCHAR Lower;
		TCHAR Upper;
	};
	// The two forms lie 0x20 apart, for example 0xE9 and 0xC9, both in ASCII and in Latin-1.
	const FCase Pairs[] = {{u'a', u'A'}, {u'd', u'D'}, {u'z', u'Z'}, {u'\u00E0', u'\u00C0'}, {u'\u00FE', u'\u00DE'}, {u'\u00E9', u'\u00C9'}};
	for (const FCase& Pair : Pairs)
	{
		EXPECT_EQ(FChar::ToUpper(Pair.Lower), Pair.Upper) << static_cast<int>(Pair.Lower);
		EXPECT_EQ(FChar::ToLower(Pair.Upper), Pair.Lower) << static_cast<int>(Pair.Upper);
		EXPECT_TRUE(FChar::IsLower(Pair.Lower));
		EXPECT_TRUE(FChar::IsUpper(Pair.Upper));
		EXPECT_TRUE(FChar::IsAlpha(Pair.Lower));
	}
	// These must not be shifted by 0x20. U+00D7 and U+00F7 are exactly that far apart but are
	// signs, and U+00DF would become the unrelated U+00FF. IsAlpha is false for the last letters
	// too, so it does not mean a letter in the Unicode sense.
	const TCHAR Unchanged[] = {u'1', u'[', u'{', u'@', u'`', u'#', u'.', u'\u00D7', u'\u00F7', u'\u00DF', u'\u00B7', u'\u4E2D', u'\0'};
	for (const TCHAR C : Unchanged)
	{
		EXPECT_EQ(FChar::ToUpper(C), C) << static_cast<int>(C);
		EXPECT_EQ(FChar::ToLower(C), C) << static_cast<int>(C);
		EXPECT_FALSE(FChar::IsAlpha(C)) << static_cast<int>(C);
	}
	EXPECT_TRUE(FChar::IsDigit(u'0'));
	EXPECT_TRUE(FChar::IsDigit(u'9'));
	EXPECT_FALSE(FChar::IsDigit(u'a'));
	EXPECT_TRUE(FChar::IsAlnum(u'4'));
	EXPECT_TRUE(FChar::IsHexDigit(u'F'));
	EXPECT_FALSE(FChar::IsHexDigit(u'g'));
	EXPECT_TRUE(FChar::IsWhitespace(u'\t'));
	EXPECT_FALSE(FChar::IsWhitespace(u'#'));
}

// --- UTF-8 <-> UTF-16 -----------------------------------------------------------------------

TEST(StringUtf8Test, WellFormedTextConvertsBothWays)
{
	struct FCase
	{
		std::string Utf8;
		std::u16string Utf16;
	};
	// The rows cover sequences of one to four bytes and their limits: U+FFFF is the last code
	// point in one unit, U+10000 the first that needs a surrogate pair, and U+10FFFF the last
	// there is.
	const FCase Cases[] = {
		{"", u""},
		{"Vantorel", u"Vantorel"},
		{"\xC2\xB7", u"\u00B7"},
		{"caf\xC3\xA9", u"caf\u00E9"},
		{"\xE4\xB8\xAD", u"\u4E2D"},
		{"\xEF\xBF\xBF", u"\uFFFF"},
		{"\xF0\x9F\x98\x80", u"\U0001F600"},
		{"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
		{"a\xF0\x90\x80\x80z", u"a\U00010000z"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "\"" << Case.Utf8 << "\"");
		EXPECT_EQ(Units(FString::FromUTF8(Case.Utf8)), Case.Utf16);
		// The narrow constructor has to decode UTF-8 as well, not widen byte by byte.
		EXPECT_EQ(Units(FString(Case.Utf8.c_str())), Case.Utf16);
		EXPECT_EQ(FString(Case.Utf16).ToUTF8(), Case.Utf8);
	}
}

TEST(StringUtf8Test, MalformedSequencesBecomeReplacementCharacters)
{
	const char* const Cases[] = {
		"\x80",             // continuation without a lead
		"\xBF\xBF",         // two of them
		"\xC0\xAF",         // overlong '/'
		"\xE0\x80\xAF",     // overlong, three units
		"\xF0\x80\x80\xAF", // overlong, four units
		"\xED\xA0\x80",     // an encoded surrogate
		"\xF4\x90\x80\x80", // past U+10FFFF
		"\xF8\x88\x80\x80\x80",
		"\xFE",
		"\xFF",
		"\xC2",     // lead cut short by the next character
		"\xE4\xB8", // likewise, after one continuation
		"\xF0\x9F\x98",
	};
	for (const char* Bad : Cases)
	{
		// Neighbours on both sides show whether a decoder swallows good text. After a cut-off lead
		// such as C2, the B must be looked at afresh and not consumed as a continuation.
		const std::string Text = std::string("A") + Bad + "B";
		SCOPED_TRACE(testing::Message() << "bytes of length " << Text.size());
		const std::u16string Got = Units(FString::FromUTF8(Text));
		// At least one replacement has to stand between A and B; this also makes front and back
		// valid to read.
		ASSERT_GE(Got.size(), 3u);
		EXPECT_EQ(Got.front(), u'A');
		EXPECT_EQ(Got.back(), u'B') << "the character after a bad sequence must survive";
		for (size_t Index = 1; Index + 1 < Got.size(); ++Index)
		{
			EXPECT_EQ(Got[Index], u'\uFFFD') << "at " << Index;
		}
		// How many replacements a bad sequence yields is left open, up to one per byte: for E4 B8
		// the result may have 3 or 4 units.
		EXPECT_LE(Got.size(), Text.size());
	}
}

TEST(StringUtf8Test, SequenceCutByTheEndOfInputIsNotReadPast)
{
	// Each prefix sits in a buffer of its exact size, so reading past it is caught by ASan; a
	// decoder that did would also produce the whole character.
	const std::string Whole = "\xF0\x9F\x98\x80";
	for (size_t Length = 1; Length < Whole.size(); ++Length)
	{
		SCOPED_TRACE(testing::Message() << Length << " of 4 bytes");
		const std::unique_ptr<char[]> Buffer(new char[Length]);
		std::copy(Whole.begin(), Whole.begin() + static_cast<std::ptrdiff_t>(Length), Buffer.get());
		// The buffer has no terminator, so the length in the view is the only thing that marks its
		// end.
		const std::u16string Got = Units(FString::FromUTF8(std::string_view(Buffer.get(), Length)));
		// A cut-off sequence must leave a mark and not vanish, or the loop below would pass
		// without checking anything.
		ASSERT_FALSE(Got.empty());
		for (const TCHAR Unit : Got)
		{
			EXPECT_EQ(Unit, u'\uFFFD');
		}
	}
	// An embedded null is ordinary data when the length is given; the explicit 3 keeps it from
	// ending the text.
	EXPECT_EQ(Units(FString::FromUTF8(std::string_view("a\0b", 3))), std::u16string(u"a\0b", 3));
}

TEST(StringUtf8Test, UnpairedSurrogatesBecomeReplacementCharacters)
{
	struct FCase
	{
		std::u16string Utf16;
		std::string Utf8;
	};
	// EF BF BD is U+FFFD in UTF-8. A low half before a high one is no pair, so both are replaced,
	// and so are two halves with an x between them. The literal before "b" is split because b is a
	// hex digit and would be read as part of the escape.
	const FCase Cases[] = {
		{std::u16string(u"a") + char16_t(0xD800), "a\xEF\xBF\xBD"},
		{char16_t(0xDC00) + std::u16string(u"b"), "\xEF\xBF\xBD" "b"},
		{std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
		{std::u16string{char16_t(0xD83D), u'x', char16_t(0xDE00)}, "\xEF\xBF\xBDx\xEF\xBF\xBD"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FString(Case.Utf16).ToUTF8(), Case.Utf8);
	}
}

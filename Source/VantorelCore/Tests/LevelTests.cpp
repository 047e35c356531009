/*
 * Pins down the static side of the rules: enum values and names, the action letters and their
 * directions, tile lookup, and the parser that turns an authored definition into a level. The
 * parser tests feed in tiny grids and compare rows, size, start, plates, doors, links and limits
 * with expected literals. Maps are compared as lists of pairs, so key order and letter case count
 * as well. The last two tests cover the output contract: a refusal changes nothing but the error
 * text, and a success replaces the whole level but not that text.
 */
#include "EchoTestHelpers.h"

using namespace EchoTest;

namespace
{
using FCells = std::vector<FIntPoint>;
}

TEST(EchoTypes, EnumeratorsKeepTheirValuesAndQualifiedNames)
{
	// Checked at compile time, so a wider underlying type stops the build instead of failing a
	// test.
	static_assert(sizeof(EEchoAction) == 1 && sizeof(EEchoStatus) == 1 && sizeof(EEchoEvent) == 1);
	EXPECT_EQ(static_cast<int>(EEchoAction::Wait), 4);
	EXPECT_EQ(static_cast<int>(EEchoStatus::Timeout), 3);
	EXPECT_EQ(static_cast<int>(EEchoEvent::EchoDie), 4);
	EXPECT_EQ(static_cast<int>(EEchoEvent::Timeout), 7);

	// The five actions give a count of exactly 5, so no hidden end marker is included. An added
	// enumerator changes the count even when the values pinned above stay the same.
	EXPECT_EQ(StaticEnum<EEchoAction>()->NumEnums(), 5);
	EXPECT_EQ(StaticEnum<EEchoStatus>()->NumEnums(), 4);
	EXPECT_EQ(StaticEnum<EEchoEvent>()->NumEnums(), 8);
	EXPECT_EQ(Utf8(UEnumValueAsString(EEchoAction::Up)), "EEchoAction::Up");
	EXPECT_EQ(Utf8(UEnumValueAsString(EEchoStatus::Dead)), "EEchoStatus::Dead");
	EXPECT_EQ(Utf8(UEnumValueAsString(EEchoEvent::DoorClose)), "EEchoEvent::DoorClose");
	EXPECT_EQ(Utf8(UEnumValueAsString(EEchoEvent::Timeout)), "EEchoEvent::Timeout");
}

// The loader for shipped levels leaves a field alone when its JSON key is absent, so these
// defaults decide what such a level plays with.
TEST(EchoTypes, DefaultsOfDefinitionAndCompiledLevel)
{
	const FEchoLevelDef Def;
	EXPECT_TRUE(Def.Name.IsEmpty());
	EXPECT_TRUE(Def.Hint.IsEmpty());
	EXPECT_EQ(Def.LoopTicks, 20);
	EXPECT_EQ(Def.MaxEchoes, 0);
	EXPECT_TRUE(Def.Map.IsEmpty());
	EXPECT_TRUE(Def.Links.IsEmpty());
	EXPECT_TRUE(Def.Solution.IsEmpty());

	const FEchoLevel Level;
	EXPECT_TRUE(Level.Rows.IsEmpty());
	EXPECT_EQ(Level.Width, 0);
	EXPECT_EQ(Level.Height, 0);
	EXPECT_EQ(Level.Start, FIntPoint(0, 0));
	EXPECT_TRUE(Level.Plates.IsEmpty());
	EXPECT_TRUE(Level.Doors.IsEmpty());
	EXPECT_TRUE(Level.Links.IsEmpty());
	EXPECT_EQ(Level.LoopTicks, 20);
	EXPECT_EQ(Level.MaxEchoes, 0);
}

TEST(EchoTypes, ParseActionAcceptsOnlyUpperCaseLetters)
{
	const struct
	{
		char Letter;
		EEchoAction Expected;
	} Accepted[] = {
		{'U', EEchoAction::Up},
		{'D', EEchoAction::Down},
		{'L', EEchoAction::Left},
		{'R', EEchoAction::Right},
		{'W', EEchoAction::Wait},
	};
	for (const auto& Case : Accepted)
	{
		SCOPED_TRACE(Case.Letter);
		// Start from a value no letter maps to in this table row.
		EEchoAction Out = Case.Expected == EEchoAction::Up ? EEchoAction::Wait : EEchoAction::Up;
		EXPECT_TRUE(ParseAction(static_cast<TCHAR>(Case.Letter), Out));
		EXPECT_EQ(Out, Case.Expected);
	}

	// The last entry, 0x0155, has the low byte 0x55, which is U; it would be accepted if the
	// letter were narrowed to eight bits before the comparison.
	for (const TCHAR Letter : {u'u', u'd', u'l', u'r', u'w', u'X', u' ', u'0', u'\0', static_cast<TCHAR>(0x0155)})
	{
		SCOPED_TRACE(static_cast<int>(Letter));
		// Two starting values are needed: a refusal that wrote Wait into the output would go
		// unnoticed if the output already held Wait.
		for (const EEchoAction Before : {EEchoAction::Left, EEchoAction::Wait})
		{
			EEchoAction Out = Before;
			EXPECT_FALSE(ParseAction(Letter, Out));
			EXPECT_EQ(Out, Before);
		}
	}
}

// Values that name no action, such as 5, the first one past Wait, and 255, give no movement.
TEST(EchoTypes, ActionDeltaRowsGrowDownwards)
{
	const struct
	{
		EEchoAction Action;
		FIntPoint Expected;
	} Cases[] = {
		{EEchoAction::Up, FIntPoint(0, -1)},
		{EEchoAction::Down, FIntPoint(0, 1)},
		{EEchoAction::Left, FIntPoint(-1, 0)},
		{EEchoAction::Right, FIntPoint(1, 0)},
		{EEchoAction::Wait, FIntPoint(0, 0)},
		{static_cast<EEchoAction>(5), FIntPoint(0, 0)},
		{static_cast<EEchoAction>(255), FIntPoint(0, 0)},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(static_cast<int>(Case.Action));
		EXPECT_EQ(ActionDelta(Case.Action), Case.Expected);
	}
}

TEST(EchoGrid, GetTileReadsWallsOutsideRowsAndForSpaces)
{
	// Width 4, height 2; the second row is one character long.
	const FEchoLevel Level = MakeLevel({"#S E", "^"});
	// The cases below depend on this size: X 4 and Y 2 are the first coordinates outside it. A
	// wrong size therefore ends the test here.
	ASSERT_EQ(Level.Width, 4);
	ASSERT_EQ(Level.Height, 2);

	const struct
	{
		int32 X;
		int32 Y;
		TCHAR Expected;
	} Cases[] = {
		{-1, 0, u'#'},
		{0, -1, u'#'},
		{4, 0, u'#'},
		{0, 2, u'#'},
		{2, 1, u'#'}, // past the end of the short row
		{3, 1, u'#'},
		{2, 0, u'#'}, // space
		{1, 0, u'S'},
		{3, 0, u'E'},
		{0, 1, u'^'},
		{0, 0, u'#'},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "(" << Case.X << ", " << Case.Y << ")");
		EXPECT_EQ(static_cast<int>(GetTile(Level, Case.X, Case.Y)), static_cast<int>(Case.Expected));
	}
	// The space stays in the compiled rows; only the lookup reads it as a wall.
	EXPECT_EQ(Utf8(Level.Rows[0]), "#S E");
}

TEST(ParseLevel, KeepsRowsAsWrittenAndMeasuresTheGrid)
{
	FEchoLevel Level;
	ASSERT_TRUE(ParseLevel(MakeDef({"S.a", "#b  A", "x"}), Level, nullptr));
	EXPECT_EQ(Utf8Rows(Level.Rows), (std::vector<std::string>{"S.a", "#b  A", "x"}));
	// Width is that of the longest row, "#b  A" with 5 characters. Shorter rows are not padded, so
	// code that indexes Rows directly has to check each row's own length.
	EXPECT_EQ(Level.Width, 5);
	EXPECT_EQ(Level.Height, 3);
	EXPECT_EQ(Level.Start, FIntPoint(0, 0));
}

// The parser accepts zero and negative limits as they are, so code that uses a level cannot assume
// a positive loop length or echo limit.
TEST(ParseLevel, CopiesLimitsUnchecked)
{
	const struct
	{
		int32 LoopTicks;
		int32 MaxEchoes;
	} Cases[] = {{0, -1}, {-5, 0}, {7, 3}, {20, 0}};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.LoopTicks << "/" << Case.MaxEchoes);
		FEchoLevel Level;
		ASSERT_TRUE(ParseLevel(MakeDef({"S"}, Case.LoopTicks, Case.MaxEchoes), Level, nullptr));
		EXPECT_EQ(Level.LoopTicks, Case.LoopTicks);
		EXPECT_EQ(Level.MaxEchoes, Case.MaxEchoes);
	}
}

TEST(ParseLevel, LastStartInReadingOrderWins)
{
	const FEchoLevel Level = MakeLevel({".S..", "....", "...S", "."});
	EXPECT_EQ(Level.Start, FIntPoint(3, 2));
	// The earlier start stays in the rows.
	EXPECT_EQ(static_cast<int>(GetTile(Level, 1, 0)), static_cast<int>(u'S'));
}

TEST(ParseLevel, CollectsPlatesAndDoorsInFirstOccurrenceOrder)
{
	// "b" first occurs above the first "a"; neighbours of the plate and door ranges
	// ("e", "E", "@", "0", "5", "`") are plain floor.
	const FEchoLevel Level = MakeLevel({
		"S.b.1e",
		"E...a@",
		"a.a.A0",
		"B..4c5",
		"`2",
	});

	// Keys follow first appearance, not the alphabet: b at (2, 0) is met before a at (4, 1). The
	// later cells of a join its existing entry in reading order.
	EXPECT_EQ(CellPairs(Level.Plates), (std::vector<std::pair<char, FCells>>{
		{'b', {FIntPoint(2, 0)}},
		{'a', {FIntPoint(4, 1), FIntPoint(0, 2), FIntPoint(2, 2)}},
		{'c', {FIntPoint(4, 3)}},
	}));
	// Digit and letter doors share one map, so they come out mixed in the order they are met.
	EXPECT_EQ(CellPairs(Level.Doors), (std::vector<std::pair<char, FCells>>{
		{'1', {FIntPoint(4, 0)}},
		{'A', {FIntPoint(4, 2)}},
		{'B', {FIntPoint(0, 3)}},
		{'4', {FIntPoint(3, 3)}},
		{'2', {FIntPoint(1, 4)}},
	}));
	// Links follow the order of Plates.
	EXPECT_EQ(KeyOrder(Level.Links), "bac");
}

TEST(ParseLevel, DefaultLinkIsTheUpperCaseOfThePlate)
{
	// Inverse door "3" needs no link; plate "c" still opens "C".
	const FEchoLevel Level = MakeLevel({"S3c.dab"});
	// The grid holds none of the doors C, D, A and B, yet each plate gets its link: a link does
	// not depend on its door being there.
	EXPECT_EQ(LinkPairs(Level.Links), (std::vector<std::pair<char, std::string>>{
		{'c', "C"},
		{'d', "D"},
		{'a', "A"},
		{'b', "B"},
	}));
}

// With a single plate each row isolates one rule. The key must be one character and matches the
// plate in either case, an empty value falls back to the default, and any other value is copied as
// it is, even if it names no door.
TEST(ParseLevel, ResolvesAuthoredLinks)
{
	const struct
	{
		const char* What;
		FLinkList Links;
		const char* Expected;
	} Cases[] = {
		{"no entry", {}, "A"},
		{"lower-case key", {{"a", "BC"}}, "BC"},
		{"upper-case key", {{"A", "BC"}}, "BC"},
		{"value kept as written", {{"A", "cD"}}, "cD"},
		{"empty value", {{"a", ""}}, "A"},
		{"empty value under upper-case key", {{"A", ""}}, "A"},
		{"two-character key", {{"ab", "B"}}, "A"},
		{"key of another plate", {{"b", "B"}}, "A"},
		{"unknown characters", {{"a", "Z9a"}}, "Z9a"},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		const FEchoLevel Level = MakeLevel({"Sa.A"}, 20, 0, Case.Links);
		EXPECT_EQ(LinkPairs(Level.Links), (std::vector<std::pair<char, std::string>>{{'a', Case.Expected}}));
	}
}

TEST(ParseLevel, EveryPlateGetsALinkEvenWhenOnlySomeAreAuthored)
{
	// Key B serves plate b, x matches no plate and adds nothing, and the empty value for c gives
	// the default.
	const FEchoLevel Level = MakeLevel({"Sab.c"}, 20, 0, {{"B", "1D"}, {"x", "A"}, {"c", ""}});
	EXPECT_EQ(LinkPairs(Level.Links), (std::vector<std::pair<char, std::string>>{
		{'a', "A"},
		{'b', "1D"},
		{'c', "C"},
	}));
}

TEST(ParseLevel, RefusesALevelWithoutStart)
{
	const struct
	{
		const char* What;
		FRowList Rows;
		// The accented literal is split after \x89 because a hex escape takes in every hex digit
		// that follows, and the c of "cho" is one. The %s in it shows that a name is not read as a
		// format string.
		const char* Name;
		const char* Expected;
	} Cases[] = {
		{"empty map, empty name", {}, "", "Level \"\" has no S"},
		{"only empty rows", {"", ""}, "Vault", "Level \"Vault\" has no S"},
		{"lower-case s is not a start", {"s.E", ".a.A"}, "Twin Halls", "Level \"Twin Halls\" has no S"},
		{"name kept as written", {"#"}, "\xC3\x89" "cho 7 %s", "Level \"\xC3\x89" "cho 7 %s\" has no S"},
	};

	// A level compiled earlier, with something in every field.
	FEchoLevel Before = MakeLevel({"#1b", "aS.B", "A"}, 9, 2, {{"a", "Bx"}});
	// Were Before empty, an output wrongly reset to defaults would still compare equal to it
	// below.
	ASSERT_FALSE(Before.Plates.IsEmpty());

	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		// The limits 5 and 1 differ from the 9 and 2 in Before, so a partial write would show.
		FEchoLevelDef Def = MakeDef(Case.Rows, 5, 1);
		Def.Name = FText::FromString(FString(Case.Name));

		FEchoLevel Level = Before;
		// The old text must be replaced, not appended to.
		FString Error(TEXT("earlier text"));
		EXPECT_FALSE(ParseLevel(Def, Level, &Error));
		EXPECT_EQ(Utf8(Error), Case.Expected);
		ExpectLevelsEqual(Level, Before);

		FEchoLevel Untouched = Before;
		EXPECT_FALSE(ParseLevel(Def, Untouched, nullptr));
		ExpectLevelsEqual(Untouched, Before);
	}
}

TEST(ParseLevel, SuccessReplacesTheWholeLevelAndLeavesTheErrorAlone)
{
	FEchoLevel Level = MakeLevel({"#1b", "aS.B", "A"}, 9, 2, {{"a", "Bx"}});
	FString Error(TEXT("earlier text"));

	ASSERT_TRUE(ParseLevel(MakeDef({"..", "S"}, 3, 0), Level, &Error));
	// Success does not clear the error, so a caller has to go by the return value and not by
	// whether the text is empty.
	EXPECT_EQ(Utf8(Error), "earlier text");

	// Plates, Doors and Links stay empty here, which proves that no entry of the larger first
	// level survives.
	FEchoLevel Expected;
	Expected.Rows = {FString(".."), FString("S")};
	Expected.Width = 2;
	Expected.Height = 2;
	Expected.Start = FIntPoint(0, 1);
	Expected.LoopTicks = 3;
	Expected.MaxEchoes = 0;
	ExpectLevelsEqual(Level, Expected);
}

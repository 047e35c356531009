/*
 * Checks the identity rules of FName, the value behaviour of FText and the lookup tables behind
 * reflected enums. Names compare without regard to case and may split off a trailing number, while
 * texts compare exactly. Name tests share one process-wide table, so a spelling used first in one
 * test would show up in another; the distinct prefixes and words keep them apart. The enum tests
 * run on a small enum declared and reflected here.
 */
#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <string>

// The enumerators take the values 0 to 4 in this order, and the enum test below relies on that
// when it indexes its expected names by value.
enum class ECoreTestStep : uint8
{
	Up,
	Down,
	Left,
	Right,
	Wait,
};

// The list repeats the declaration in the same order; an enumerator added above has to be added
// here and to the expected names and count.
VANTOREL_REFLECT_ENUM(ECoreTestStep, Up, Down, Left, Right, Wait)

// --- FName ----------------------------------------------------------------------------------

// The name table lives for the whole process, so each test uses names no other test makes.

TEST(NameTest, EqualityIgnoresCaseAndKeepsTheFirstSpelling)
{
	// This has to be the first construction of the name: the later spellings find its entry, and
	// all four then print as written here.
	const FName First(TEXT("CoreTest_FresnelStrength"));
	const FName Shouted(TEXT("CORETEST_FRESNELSTRENGTH"));
	const FName FromString(FString(TEXT("coretest_fresnelstrength")));
	const FName FromUtf8("CoreTest_FRESNELstrength");
	EXPECT_TRUE(First == Shouted);
	EXPECT_TRUE(First == FromString);
	EXPECT_TRUE(First == FromUtf8);
	EXPECT_EQ(GetTypeHash(First), GetTypeHash(Shouted));
	for (const FName& Name : {First, Shouted, FromString, FromUtf8})
	{
		EXPECT_EQ(Name.ToString().GetStdString(), u"CoreTest_FresnelStrength");
	}

	EXPECT_FALSE(First == FName(TEXT("CoreTest_Fresnel")));
	// The brackets differ only in bit 0x20, as upper and lower case letters do, but they are not
	// letters and must stay distinct.
	EXPECT_FALSE(FName(TEXT("CoreTest_[")) == FName(TEXT("CoreTest_{")));
	EXPECT_TRUE(FName(TEXT("CoreTest_Color")) != FName(TEXT("CoreTest_Colour")));
	EXPECT_TRUE(First == TEXT("coreTEST_fresnelSTRENGTH"));
}

TEST(NameTest, NoneIsTheDefaultAndTheEmptyName)
{
	const FName Default;
	EXPECT_TRUE(Default.IsNone());
	EXPECT_TRUE(Default == NAME_None);
	EXPECT_TRUE(FName(NAME_None) == Default);
	// Empty text does not make an entry of its own; it is the same name as None, which prints as
	// "None".
	EXPECT_TRUE(FName(TEXT("")) == NAME_None);
	EXPECT_TRUE(FName(FString()).IsNone());
	EXPECT_EQ(Default.ToString().GetStdString(), u"None");
	EXPECT_FALSE(FName(TEXT("CoreTest_Root")).IsNone());
	EXPECT_FALSE(FName(TEXT("CoreTest_Root")) == NAME_None);
}

TEST(NameTest, NamesAsKeysIgnoreCase)
{
	TMap<FName, float> Parameters;
	const TCHAR* const Spellings[] = {TEXT("CoreTest_P0"), TEXT("CoreTest_P1"), TEXT("CoreTest_P2"), TEXT("CoreTest_P3"), TEXT("CoreTest_P4"),
		TEXT("CoreTest_P5"), TEXT("CoreTest_P6"), TEXT("CoreTest_P7"), TEXT("CoreTest_P8"), TEXT("CoreTest_P9")};
	float Value = 0.0f;
	for (const TCHAR* Spelling : Spellings)
	{
		Parameters.Add(FName(Spelling), Value);
		Value += 1.0f;
	}
	EXPECT_EQ(Parameters.Num(), 10);
	// Find returns a pointer that is null for an absent key, so it is asserted before it is read.
	// The values count up from 0, which puts 7 under P7.
	const float* Found = Parameters.Find(FName(TEXT("coretest_p7")));
	ASSERT_NE(Found, nullptr);
	EXPECT_EQ(*Found, 7.0f);
	// Adding an equal key replaces the value and leaves the count at 10, even when the spelling
	// differs.
	Parameters.Add(FName(TEXT("CORETEST_P3")), -1.0f);
	EXPECT_EQ(Parameters.Num(), 10);
	EXPECT_EQ(Parameters.FindRef(FName(TEXT("CoreTest_P3"))), -1.0f);

	TSet<FName> Seen;
	Seen.Add(FName(TEXT("CoreTest_Shards")));
	Seen.Add(FName(TEXT("coretest_shards")));
	EXPECT_EQ(Seen.Num(), 1);
}

// --- FText ----------------------------------------------------------------------------------

TEST(TextTest, CarriesTheStringItWasMadeFrom)
{
	const FText Empty;
	EXPECT_TRUE(Empty.IsEmpty());
	EXPECT_EQ(Empty.ToString().GetStdString(), u"");
	EXPECT_TRUE(FText::GetEmpty().IsEmpty());

	const FText Hint = FText::FromString(FString(TEXT("Step on the Plate \u00B7 then wait")));
	EXPECT_EQ(Hint.ToString().GetStdString(), u"Step on the Plate \u00B7 then wait");
	EXPECT_FALSE(Hint.IsEmpty());

	FText Copy = Hint;
	// Assigning to the copy must leave the text it came from unchanged.
	Copy = FText::FromString(FString(TEXT("other")));
	EXPECT_EQ(Hint.ToString().GetStdString(), u"Step on the Plate \u00B7 then wait");
	// EqualTo is case-sensitive, unlike the == of FString and FName.
	EXPECT_FALSE(Hint.EqualTo(FText::FromString(FString(TEXT("step on the plate \u00B7 then wait")))));
	EXPECT_TRUE(Hint.EqualTo(FText::FromString(Hint.ToString())));

	EXPECT_EQ(FString::Printf(TEXT("Level \"%s\" has no S"), *Empty.ToString()).GetStdString(), u"Level \"\" has no S");
	EXPECT_EQ(FText::AsNumber(-12).ToString().GetStdString(), u"-12");
	EXPECT_EQ(LOCTEXT("Key", "Shown").ToString().GetStdString(), u"Shown");
}

// --- Enum reflection ------------------------------------------------------------------------

TEST(EnumInfoTest, ListsEnumeratorsUnderQualifiedNamesFromZero)
{
	const FEnumInfo* Info = StaticEnum<ECoreTestStep>();
	ASSERT_NE(Info, nullptr);
	// Repeated calls return the same object, so the pointer can serve as the identity of the enum.
	EXPECT_EQ(Info, StaticEnum<ECoreTestStep>());
	EXPECT_EQ(Info->GetName().GetStdString(), u"ECoreTestStep");
	EXPECT_EQ(Info->NumEnums(), 5);

	const char16_t* const Expected[] = {u"ECoreTestStep::Up", u"ECoreTestStep::Down", u"ECoreTestStep::Left", u"ECoreTestStep::Right",
		u"ECoreTestStep::Wait"};
	for (int64 Value = 0; Value < 5; ++Value)
	{
		EXPECT_EQ(Info->GetNameStringByValue(Value).GetStdString(), Expected[Value]);
		EXPECT_TRUE(Info->IsValidEnumValue(Value));
	}
	EXPECT_EQ(UEnumValueAsString(ECoreTestStep::Right).GetStdString(), u"ECoreTestStep::Right");
	EXPECT_EQ(Info->GetAuthoredNameStringByValue(1).GetStdString(), u"Down");

	// Values outside 0 to 4 give an empty string rather than a failure.
	EXPECT_TRUE(Info->GetNameStringByValue(5).IsEmpty());
	EXPECT_TRUE(Info->GetNameStringByValue(-1).IsEmpty());
	EXPECT_FALSE(Info->IsValidEnumValue(5));

	EXPECT_EQ(Info->GetValueByNameString(FString(TEXT("ECoreTestStep::Wait"))), 4);
	// The short name works as well as the qualified one, but a prefix naming another enum is
	// rejected even though Up exists here.
	EXPECT_EQ(Info->GetValueByNameString(FString(TEXT("Left"))), 2);
	EXPECT_EQ(Info->GetValueByNameString(FString(TEXT("Jump"))), INDEX_NONE);
	EXPECT_EQ(Info->GetValueByNameString(FString(TEXT("EOther::Up"))), INDEX_NONE);
}

TEST(NameTest, TrailingNumbersShareTheBaseAndRoundTrip)
{
	struct FCase
	{
		const TCHAR* Text;
		// The offset of one keeps 0 free to mean no number, so "_0" and no suffix remain different
		// names.
		int32 Number;
	};
	// Number is the suffix + 1; 0 when the text stays whole.
	const FCase Cases[] = {
		{TEXT("NumTest_Actor_0"), 1},
		{TEXT("NumTest_Actor_41"), 42},
		{TEXT("NumTest_Level_01"), 0},
		{TEXT("NumTest_SM_RB_94x94x10"), 0},
		{TEXT("NumTest_Trailing_"), 0},
		{TEXT("_7"), 0},
		{TEXT("NumTest_Huge_1234567890"), 0},
		{TEXT("NumTest_Plain"), 0},
	};
	// A suffix splits off only if the text can be rebuilt from it. "_01" would come back as "_1",
	// so it stays whole, as do a suffix that is not all digits, an empty one, one with no base
	// before it, and the ten-digit one.
	for (const FCase& Case : Cases)
	{
		const FName Name(Case.Text);
		EXPECT_EQ(Name.ToString(), FString(Case.Text)) << FString(Case.Text).ToUTF8();
		EXPECT_EQ(Name.GetNumber(), Case.Number) << FString(Case.Text).ToUTF8();
	}

	const FName Base(TEXT("NumTest_Actor"));
	// The constructor takes the stored number, so 42 stands for the text suffix "_41".
	EXPECT_EQ(FName(Base, 42), FName(TEXT("numtest_actor_41")));
	EXPECT_NE(FName(Base, 42), FName(Base, 43));
	EXPECT_NE(FName(Base, 1), Base);
	// Numbered names share the comparison index of their base, so that index alone does not tell
	// them apart; the number has to be compared too.
	EXPECT_EQ(FName(Base, 1).GetComparisonIndex(), Base.GetComparisonIndex());
	EXPECT_NE(GetTypeHash(FName(Base, 2)), GetTypeHash(FName(Base, 3)));
	// Giving None a number still leaves it None.
	EXPECT_TRUE(FName(FName(), 5).IsNone());
}

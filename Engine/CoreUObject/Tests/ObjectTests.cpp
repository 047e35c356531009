/*
 * Tests object creation, garbage collection and the JSON import and export of reflected
 * properties. The small UObject classes declare members, and the IMPLEMENT_CLASS bodies register
 * them by name; the JSON tests see just what is registered there. UTestDerived also creates an
 * inner object, so one instance serves the checks on names, outers and freed contents. The tests
 * share one object array, so the collection test counts relative to its own start, and tests that
 * mark objects as garbage also collect them.
 */
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
enum class ETestMood : uint8
{
	// Calm, Busy and Gone are 0, 1 and 2, so 3 is the first number that names no enumerator.
	Calm,
	Busy,
	Gone,
};

// Not reflected: read from numbers alone.
enum class ETestRawByte : uint8
{
	// Every number from 0 to 255 is accepted for this type although only 0 has a name, since no
	// enumerator list was registered to check against.
	Zero,
};
} // namespace

VANTOREL_REFLECT_ENUM(ETestMood, Calm, Busy, Gone)

namespace
{
// A value of each kind whose JSON numbers can be more than the value holds.
class UTestNumbers : public UObject
{
	DECLARE_CLASS(UTestNumbers, UObject)
public:
	float Ratio = 0.f;
	double Precise = 0.0;
	FLinearColor Tint = FLinearColor::White;
	FIntPoint Cell = FIntPoint(0, 0);
	ETestMood Mood = ETestMood::Calm;
	ETestRawByte Raw = ETestRawByte::Zero;
	TMap<ETestMood, int32> ByMood;
};

class UTestThing : public UObject
{
	DECLARE_CLASS(UTestThing, UObject)
public:
	int32 Count = 3;
	FString Label = FString(TEXT("x"));
	// Not registered as a property, so the JSON tests neither write nor read it.
	TObjectPtr<UObject> Child;
	TArray<int32> Numbers;
	TMap<int32, FString> Named;
};

class UTestDerived : public UTestThing
{
	DECLARE_CLASS(UTestDerived, UTestThing)
public:
	// The subobject gets this object as its outer and Inner as its name; the naming test checks
	// both.
	UTestDerived() { Child = CreateDefaultSubobject<UTestThing>(TEXT("Inner")); }
	bool bFlag = false;
};
} // namespace

IMPLEMENT_CLASS(UTestThing)
{
	Class.Property(TEXT("Count"), &UTestThing::Count)
		.Property(TEXT("Label"), &UTestThing::Label)
		.Property(TEXT("Numbers"), &UTestThing::Numbers)
		.Property(TEXT("Named"), &UTestThing::Named);
}

IMPLEMENT_CLASS(UTestDerived)
{
	// The properties of UTestThing are inherited, so only the new member is listed.
	Class.Property(TEXT("bFlag"), &UTestDerived::bFlag);
}

IMPLEMENT_CLASS(UTestNumbers)
{
	Class.Property(TEXT("Ratio"), &UTestNumbers::Ratio)
		.Property(TEXT("Precise"), &UTestNumbers::Precise)
		.Property(TEXT("Tint"), &UTestNumbers::Tint)
		.Property(TEXT("Cell"), &UTestNumbers::Cell)
		.Property(TEXT("Mood"), &UTestNumbers::Mood)
		.Property(TEXT("Raw"), &UTestNumbers::Raw)
		.Property(TEXT("ByMood"), &UTestNumbers::ByMood);
}

TEST(Objects, NewObjectNamesClassesAndOuters)
{
	UTestDerived* Object = NewObject<UTestDerived>();
	ASSERT_NE(Object, nullptr);
	EXPECT_EQ(Object->GetClass(), UTestDerived::StaticClass());
	EXPECT_TRUE(Object->IsA<UTestThing>());
	EXPECT_TRUE(Object->IsA<UObject>());
	EXPECT_EQ(Object->GetOuter(), GetTransientPackage());
	// The generated name drops the U prefix of the class; FindClass below takes the name with or
	// without it.
	EXPECT_TRUE(Object->GetName().StartsWith(FString(TEXT("TestDerived_"))));
	UObject* Inner = Object->Child;
	ASSERT_NE(Inner, nullptr);
	EXPECT_EQ(Inner->GetOuter(), Object);
	EXPECT_EQ(Inner->GetFName(), FName(TEXT("Inner")));
	// Inner is a plain UTestThing, so a cast to the derived class must give null.
	EXPECT_EQ(Cast<UTestDerived>(Inner), nullptr);
	EXPECT_NE(Cast<UTestThing>(Inner), nullptr);
	EXPECT_EQ(UClass::FindClass(FString(TEXT("UTestDerived"))), UTestDerived::StaticClass());
	EXPECT_EQ(UClass::FindClass(FString(TEXT("TestDerived"))), UTestDerived::StaticClass());
}

TEST(Objects, GarbageIsFreedWithEverythingInsideIt)
{
	UTestDerived* Object = NewObject<UTestDerived>();
	UObject* Inner = Object->Child;
	TObjectPtr<UTestDerived> Strong = Object;
	TWeakObjectPtr<UObject> WeakInner = Inner;
	TWeakObjectPtr<UTestDerived> Weak = Object;
	// Taken once both objects exist, so the count falls by exactly two when Object and Inner go.
	const int32 Before = FUObjectArray::Get().GetObjectCount();

	Object->MarkAsGarbage();
	EXPECT_FALSE(IsValid(Object));
	EXPECT_EQ(Weak.Get(), nullptr) << "weak pointers let go at once";
	EXPECT_EQ(Strong.Get(), Object) << "object pointers hold on until collection";
	EXPECT_TRUE(WeakInner.IsValid()) << "the inner object is only garbage once collected";

	// Two objects are freed though only Object was marked: Inner goes along because Object is its
	// outer. The exact number also needs no marked objects left over from another test.
	EXPECT_EQ(CollectGarbage(), 2);
	EXPECT_EQ(FUObjectArray::Get().GetObjectCount(), Before - 2);
	EXPECT_EQ(Strong.Get(), nullptr);
	EXPECT_EQ(WeakInner.Get(), nullptr);
	EXPECT_TRUE(Weak.IsStale());

	// Reused slots never revive an old pointer.
	UTestThing* Fresh = NewObject<UTestThing>();
	EXPECT_EQ(Strong.Get(), nullptr);
	EXPECT_EQ(WeakInner.Get(), nullptr);
	Fresh->MarkAsGarbage();
	CollectGarbage();
}

TEST(Objects, PropertiesRoundTripThroughJson)
{
	UTestDerived* Object = NewObject<UTestDerived>();
	Object->Count = 7;
	Object->Label = FString(TEXT("Zoë"));
	Object->Numbers = {3, 1, 2};
	Object->Named.Add(10, FString(TEXT("ten")));
	Object->Named.Add(2, FString(TEXT("two")));
	Object->bFlag = true;
	nlohmann::ordered_json Json;
	ExportObjectProperties(Object, Json);
	// Keys follow the registration order, base class first. The map keeps its insertion order, 10
	// before 2, and its integer keys are written as strings.
	EXPECT_EQ(Json.dump(), R"({"Count":7,"Label":"Zoë","Numbers":[3,1,2],"Named":{"10":"ten","2":"two"},"bFlag":true})");

	UTestDerived* Copy = NewObject<UTestDerived>();
	FPropertyImportContext Context;
	ASSERT_TRUE(ImportObjectProperties(Copy, Json, Context));
	EXPECT_EQ(Copy->Count, 7);
	EXPECT_TRUE(Copy->Label.Equals(FString(TEXT("Zoë")), ESearchCase::CaseSensitive));
	EXPECT_EQ(Copy->Numbers, (TArray<int32>{3, 1, 2}));
	EXPECT_EQ(Copy->Named.FindRef(10), FString(TEXT("ten")));
	EXPECT_TRUE(Copy->bFlag);

	FPropertyImportContext Bad;
	EXPECT_FALSE(ImportObjectProperties(Copy, nlohmann::ordered_json::parse(R"({"Count":"many"})"), Bad));
	ASSERT_EQ(Bad.Errors.Num(), 1);
	EXPECT_EQ(Bad.Errors[0], FString(TEXT("Count: expected an integer, found a string")));
	// The refused value leaves the earlier 7 in place.
	EXPECT_EQ(Copy->Count, 7);
}

// A number the value cannot hold is refused, never bent into one: a float of 1e39 became an
// infinity that was written back as null, so the next read of the file failed; an out-of-range
// grid point or enumerator was undefined or named no value. What is accepted writes back as JSON
// that reads again to the same.
TEST(Objects, NumbersAValueCannotHoldAreRefused)
{
	// A null Error means the input must be accepted. Several refused numbers would turn into valid
	// ones if merely cast: 256 as a byte becomes 0, -1 becomes 255, and 18446744073709551615 as a
	// signed number becomes -1, a legal grid coordinate. For Mood the message carries the number
	// as it was given, 300 and not the 44 left in a byte.
	const struct
	{
		const char* Json;
		const char* Error;
	} Cases[] = {
		{R"({"Ratio": 3.4e38, "Precise": -1.7e308})", nullptr},
		{R"({"Ratio": 1e39})", "Ratio: number out of range"},
		{R"({"Ratio": -3.5e38})", "Ratio: number out of range"},
		{R"({"Tint": [0.5, 1, 0, 1]})", nullptr},
		{R"({"Tint": [1, 1e39, 0, 1]})", "Tint: number out of range"},
		{R"({"Cell": [2147483647, -2147483648]})", nullptr},
		{R"({"Cell": [10000000000, 0]})", "Cell: number out of range"},
		{R"({"Cell": [0, -2147483649]})", "Cell: number out of range"},
		{R"({"Cell": [18446744073709551615, 0]})", "Cell: number out of range"},
		{R"({"Mood": 2, "ByMood": {"Busy": 1}})", nullptr},
		{R"({"Mood": "Gone"})", nullptr},
		{R"({"Mood": 3})", "Mood: unknown ETestMood value 3"},
		{R"({"Mood": 300})", "Mood: unknown ETestMood value 300"},
		{R"({"Mood": -1})", "Mood: unknown ETestMood value -1"},
		{R"({"Raw": 255})", nullptr},
		{R"({"Raw": 256})", "Raw: number out of range"},
		{R"({"Raw": -1})", "Raw: number out of range"},
	};
	for (const auto& Case : Cases)
	{
		UTestNumbers* Object = NewObject<UTestNumbers>();
		FPropertyImportContext Context;
		const bool bRead = ImportObjectProperties(Object, nlohmann::ordered_json::parse(Case.Json), Context);
		if (Case.Error)
		{
			EXPECT_FALSE(bRead) << Case.Json;
			ASSERT_EQ(Context.Errors.Num(), 1) << Case.Json;
			EXPECT_EQ(Context.Errors[0], FString::FromUTF8(Case.Error)) << Case.Json;
			Object->MarkAsGarbage();
			continue;
		}
		ASSERT_TRUE(bRead) << Case.Json << ": " << (Context.Errors.IsEmpty() ? FString() : Context.Errors[0]);
		nlohmann::ordered_json Written;
		ExportObjectProperties(Object, Written);
		UTestNumbers* Again = NewObject<UTestNumbers>();
		FPropertyImportContext AgainContext;
		// Parsing the dumped text, not using Written itself, makes sure the numbers survive as
		// text, where an infinity would have become null.
		ASSERT_TRUE(ImportObjectProperties(Again, nlohmann::ordered_json::parse(Written.dump()), AgainContext)) << Written.dump();
		nlohmann::ordered_json Rewritten;
		ExportObjectProperties(Again, Rewritten);
		EXPECT_EQ(Rewritten.dump(), Written.dump()) << Case.Json;
		Object->MarkAsGarbage();
		Again->MarkAsGarbage();
	}
	CollectGarbage();
}

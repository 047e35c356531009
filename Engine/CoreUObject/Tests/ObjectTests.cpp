#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
class UTestThing : public UObject
{
	DECLARE_CLASS(UTestThing, UObject)
public:
	int32 Count = 3;
	FString Label = FString(TEXT("x"));
	TObjectPtr<UObject> Child;
	TArray<int32> Numbers;
	TMap<int32, FString> Named;
};

class UTestDerived : public UTestThing
{
	DECLARE_CLASS(UTestDerived, UTestThing)
public:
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
	Class.Property(TEXT("bFlag"), &UTestDerived::bFlag);
}

TEST(Objects, NewObjectNamesClassesAndOuters)
{
	UTestDerived* Object = NewObject<UTestDerived>();
	ASSERT_NE(Object, nullptr);
	EXPECT_EQ(Object->GetClass(), UTestDerived::StaticClass());
	EXPECT_TRUE(Object->IsA<UTestThing>());
	EXPECT_TRUE(Object->IsA<UObject>());
	EXPECT_EQ(Object->GetOuter(), GetTransientPackage());
	EXPECT_TRUE(Object->GetName().StartsWith(FString(TEXT("TestDerived_"))));
	UObject* Inner = Object->Child;
	ASSERT_NE(Inner, nullptr);
	EXPECT_EQ(Inner->GetOuter(), Object);
	EXPECT_EQ(Inner->GetFName(), FName(TEXT("Inner")));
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
	const int32 Before = FUObjectArray::Get().GetObjectCount();

	Object->MarkAsGarbage();
	EXPECT_FALSE(IsValid(Object));
	EXPECT_EQ(Weak.Get(), nullptr) << "weak pointers let go at once";
	EXPECT_EQ(Strong.Get(), Object) << "object pointers hold on until collection";
	EXPECT_TRUE(WeakInner.IsValid()) << "the inner object is only garbage once collected";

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
	EXPECT_EQ(Copy->Count, 7);
}

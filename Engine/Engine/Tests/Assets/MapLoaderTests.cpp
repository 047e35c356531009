/*
 * Checks how a map file's properties become live objects: numbers, references to assets and
 * references between actors of the same map. A small data asset and a small actor are registered
 * by property name, and the fixture supplies a world and one asset file. Each test writes map
 * JSON, calls LoadMap on the fixture's world, and then reads either the placed actors or the
 * captured engine reports.
 */
#include "Engine/DataAsset.h"
#include "Engine/MapLoader.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Misc/EngineReport.h"
#include "TempFolder.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class UMapReferenceData : public UDataAsset
{
	DECLARE_CLASS(UMapReferenceData, UDataAsset)
public:
	int32 Number = 0;
};

class AMapReferenceActor : public AActor
{
	DECLARE_CLASS(AMapReferenceActor, AActor)
public:
	float Speed = 1.f;
	TObjectPtr<UMapReferenceData> Data;
	TObjectPtr<AMapReferenceActor> Partner;
};
} // namespace

IMPLEMENT_CLASS(UMapReferenceData)
{
	Class.Property(TEXT("Number"), &UMapReferenceData::Number);
}

IMPLEMENT_CLASS(AMapReferenceActor)
{
	// These strings are the keys looked up in the map's JSON, and the expected error texts begin
	// with them, so renaming one means changing both.
	Class.Property(TEXT("Speed"), &AMapReferenceActor::Speed).Property(TEXT("Data"), &AMapReferenceActor::Data).Property(TEXT("Partner"), &AMapReferenceActor::Partner);
}

namespace
{
class MapLoaderTest : public AssetTestFolder::FContentFolderTest
{
protected:
	void SetUp() override
	{
		FContentFolderTest::SetUp();
		World = UWorld::CreateWorld();
		// Both tests refer to this asset as /Game/Data/DA_Seven.DA_Seven: folder and file name,
		// then the object name after the dot.
		Write("Data/DA_Seven.json", R"({"Class": "MapReferenceData", "Number": 7})");
	}
	void TearDown() override
	{
		// Undoes SetUp in reverse: the world goes first, then the content folder it was made over.
		World->DestroyWorld();
		FContentFolderTest::TearDown();
	}

	UWorld* World = nullptr;
};

TEST_F(MapLoaderTest, ReferencesResolveToAssetsAndToActorsOfTheMap)
{
	// A names B before B has appeared in the list, and B names A back, so resolving references
	// while placing actors one by one would fail here.
	Write("Maps/Good.json", R"({
		"Actors": [
			{"Class": "AMapReferenceActor", "Name": "A", "Properties": {"Speed": 4, "Data": "/Game/Data/DA_Seven.DA_Seven", "Partner": "B"}},
			{"Class": "AMapReferenceActor", "Name": "B", "Properties": {"Partner": "A"}}
		]
	})");
	FScopedEngineReportCapture Reports;
	FMapDescription Description;
	ASSERT_TRUE(LoadMap(World, FString(TEXT("/Game/Maps/Good.Good")), Description));
	EXPECT_EQ(Reports.Num(), 0);
	TArray<AMapReferenceActor*> Placed;
	World->GetActorsOfClass(Placed);
	// An assertion, since the lines below index both entries; they also expect file order, with A
	// at 0.
	ASSERT_EQ(Placed.Num(), 2);
	EXPECT_FLOAT_EQ(Placed[0]->Speed, 4.f);
	ASSERT_NE(Placed[0]->Data, nullptr);
	EXPECT_EQ(Placed[0]->Data->Number, 7);
	EXPECT_EQ(Placed[0]->Partner, Placed[1]);
	EXPECT_EQ(Placed[1]->Partner, Placed[0]);
}

// A reference that leads nowhere is the map's error, said once: the asset system used to say
// as well that the asset was missing, so one wrong line gave two reports.
TEST_F(MapLoaderTest, ABadReferenceIsOneReportNamingTheMap)
{
	// In order: a missing asset file, an existing file without that object name, an actor name
	// absent from the map, and 1e39, which exceeds the float maximum of about 3.4e38.
	const struct
	{
		const char* Text;
		const TCHAR* Reason;
	} Cases[] = {
		{R"({"Actors": [{"Class": "AMapReferenceActor", "Properties": {"Data": "/Game/Data/DA_Gone.DA_Gone"}}]})", TEXT("Data: no MapReferenceData named \"/Game/Data/DA_Gone.DA_Gone\"")},
		{R"({"Actors": [{"Class": "AMapReferenceActor", "Properties": {"Data": "/Game/Data/DA_Seven.DA_Eight"}}]})", TEXT("Data: no MapReferenceData named")},
		{R"({"Actors": [{"Class": "AMapReferenceActor", "Properties": {"Partner": "Nobody"}}]})", TEXT("Partner: no MapReferenceActor named \"Nobody\"")},
		{R"({"Actors": [{"Class": "AMapReferenceActor", "Properties": {"Speed": 1e39}}]})", TEXT("Speed: number out of range")},
	};
	int32 Index = 0;
	for (const auto& Case : Cases)
	{
		// Gives Bad0 to Bad3, so no case can meet something kept from an earlier load.
		const std::string Name = "Bad" + std::to_string(Index++);
		const auto File = Write("Maps/" + Name + ".json", Case.Text);
		// Declared inside the loop so that the count of one report starts afresh for each case.
		FScopedEngineReportCapture Reports;
		FMapDescription Description;
		EXPECT_FALSE(LoadMap(World, FString::Printf(TEXT("/Game/Maps/%s.%s"), Name.c_str(), Name.c_str()), Description)) << Case.Text;
		ASSERT_EQ(Reports.Num(), 1) << Case.Text;
		EXPECT_TRUE(Reports.GetReports()[0].Contains(FString::FromUTF8(File.string()))) << Reports.GetReports()[0];
		EXPECT_TRUE(Reports.GetReports()[0].Contains(FString(Case.Reason))) << Reports.GetReports()[0];
	}
}
} // namespace

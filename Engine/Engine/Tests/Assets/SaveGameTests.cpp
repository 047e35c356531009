#include "GameFramework/SaveGame.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/EngineReport.h"
#include "TempFolder.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

namespace
{
struct FTestBest
{
	int32 Loops = 0;
	int32 Moves = 0;
	bool operator==(const FTestBest&) const = default;
};
} // namespace

DECLARE_STRUCT_REFLECTION(FTestBest)

namespace
{
class UTestProgressSave : public USaveGame
{
	DECLARE_CLASS(UTestProgressSave, USaveGame)
public:
	int32 UnlockedLevel = 1;
	TMap<int32, FTestBest> Best;
	bool bMuted = false;
	FString Scratch = FString(TEXT("default"));
};

class UTestProgressSaveChild : public UTestProgressSave
{
	DECLARE_CLASS(UTestProgressSaveChild, UTestProgressSave)
public:
	int32 Extra = 0;
};

class UTestOtherSave : public USaveGame
{
	DECLARE_CLASS(UTestOtherSave, USaveGame)
};
} // namespace

IMPLEMENT_STRUCT_REFLECTION(FTestBest, "TestBest")
{
	Struct.Property(TEXT("Loops"), &FTestBest::Loops).Property(TEXT("Moves"), &FTestBest::Moves);
}

IMPLEMENT_CLASS(UTestProgressSave)
{
	Class.Property(TEXT("UnlockedLevel"), &UTestProgressSave::UnlockedLevel)
		.Property(TEXT("Best"), &UTestProgressSave::Best)
		.Property(TEXT("bMuted"), &UTestProgressSave::bMuted)
		.Property(TEXT("Scratch"), &UTestProgressSave::Scratch, CPF_Transient);
}

IMPLEMENT_CLASS(UTestProgressSaveChild)
{
	Class.Property(TEXT("Extra"), &UTestProgressSaveChild::Extra);
}

IMPLEMENT_CLASS(UTestOtherSave)
{
}

namespace
{
namespace fs = std::filesystem;

// Sets an environment variable for the life of the object, then puts back what was there.
class FScopedEnv
{
public:
	FScopedEnv(const char* InName, const char* Value) : Name(InName)
	{
		if (const char* Old = std::getenv(Name))
		{
			Previous = Old;
		}
		if (Value)
		{
			::setenv(Name, Value, 1);
		}
		else
		{
			::unsetenv(Name);
		}
	}
	~FScopedEnv()
	{
		if (Previous)
		{
			::setenv(Name, Previous->c_str(), 1);
		}
		else
		{
			::unsetenv(Name);
		}
	}
	FScopedEnv(const FScopedEnv&) = delete;
	FScopedEnv& operator=(const FScopedEnv&) = delete;

private:
	const char* Name;
	std::optional<std::string> Previous;
};

class SaveGameTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Root = AssetTestFolder::MakeTempFolder("vantorel-saves");
		ASSERT_FALSE(Root.empty());
		// A folder that does not exist yet: saving makes it.
		Folder = Root / "nested" / "SaveGames";
		SaveDir.emplace("VANTOREL_SAVE_DIR", Folder.c_str());
	}
	void TearDown() override
	{
		SaveDir.reset();
		CollectGarbage();
		std::error_code Ignored;
		fs::remove_all(Root, Ignored);
	}

	std::set<std::string> FilesIn(const fs::path& Directory) const
	{
		std::set<std::string> Names;
		std::error_code Error;
		for (const auto& Entry : fs::recursive_directory_iterator(Directory, Error))
		{
			Names.insert(fs::relative(Entry.path(), Directory).string());
		}
		return Names;
	}

	static UTestProgressSave* MakeProgress()
	{
		UTestProgressSave* Save = Cast<UTestProgressSave>(UGameplayStatics::CreateSaveGameObject(UTestProgressSave::StaticClass()));
		Save->UnlockedLevel = 4;
		Save->Best.Add(10, FTestBest{2, 9});
		Save->Best.Add(2, FTestBest{1, 20});
		Save->bMuted = true;
		Save->Scratch = FString(TEXT("not stored"));
		return Save;
	}

	const FString Slot = FString(TEXT("Vantorel"));
	fs::path Root;
	fs::path Folder;
	std::optional<FScopedEnv> SaveDir;
};

TEST_F(SaveGameTest, SlotRoundTripsEveryStoredPropertyIntoANewObject)
{
	UTestProgressSave* Fresh = Cast<UTestProgressSave>(UGameplayStatics::CreateSaveGameObject(UTestProgressSave::StaticClass()));
	ASSERT_NE(Fresh, nullptr);
	EXPECT_EQ(Fresh->UnlockedLevel, 1);
	EXPECT_FALSE(UGameplayStatics::DoesSaveGameExist(Slot, 0)) << "creating writes nothing";
	EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(Slot, 0), nullptr);

	UTestProgressSave* Save = MakeProgress();
	FScopedEngineReportCapture Capture;
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Save, Slot, 0));
	EXPECT_TRUE(UGameplayStatics::DoesSaveGameExist(Slot, 0));
	EXPECT_TRUE(fs::is_regular_file(Folder / "Vantorel.sav"));

	UTestProgressSave* Loaded = Cast<UTestProgressSave>(UGameplayStatics::LoadGameFromSlot(Slot, 0));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_NE(Loaded, Save);
	EXPECT_EQ(Loaded->GetClass(), UTestProgressSave::StaticClass());
	EXPECT_EQ(Loaded->UnlockedLevel, 4);
	EXPECT_TRUE(Loaded->bMuted);
	ASSERT_EQ(Loaded->Best.Num(), 2);
	TArray<int32> Keys;
	Loaded->Best.GetKeys(Keys);
	EXPECT_EQ(Keys, (TArray<int32>{10, 2})) << "map order survives";
	EXPECT_EQ(Loaded->Best.FindRef(10), (FTestBest{2, 9}));
	EXPECT_EQ(Loaded->Best.FindRef(2), (FTestBest{1, 20}));
	EXPECT_TRUE(Loaded->Scratch.Equals(FString(TEXT("default")), ESearchCase::CaseSensitive)) << "transient properties are not stored";
	EXPECT_EQ(Capture.Num(), 0);

	// A second write replaces the first.
	Loaded->UnlockedLevel = 5;
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Loaded, Slot, 0));
	UTestProgressSave* Again = Cast<UTestProgressSave>(UGameplayStatics::LoadGameFromSlot(Slot, 0));
	ASSERT_NE(Again, nullptr);
	EXPECT_EQ(Again->UnlockedLevel, 5);
}

TEST_F(SaveGameTest, LoadGivesTheStoredClass)
{
	UTestProgressSaveChild* Child = Cast<UTestProgressSaveChild>(UGameplayStatics::CreateSaveGameObject(UTestProgressSaveChild::StaticClass()));
	ASSERT_NE(Child, nullptr);
	Child->Extra = 12;
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Child, Slot, 0));
	USaveGame* Loaded = UGameplayStatics::LoadGameFromSlot(Slot, 0);
	ASSERT_NE(Cast<UTestProgressSaveChild>(Loaded), nullptr);
	EXPECT_EQ(Cast<UTestProgressSaveChild>(Loaded)->Extra, 12);

	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(UGameplayStatics::CreateSaveGameObject(UTestOtherSave::StaticClass()), Slot, 0));
	Loaded = UGameplayStatics::LoadGameFromSlot(Slot, 0);
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Cast<UTestProgressSave>(Loaded), nullptr) << "another class is loaded as itself, so the game's cast fails";
	EXPECT_EQ(UGameplayStatics::CreateSaveGameObject(nullptr), nullptr);
}

TEST_F(SaveGameTest, UnreadableSlotIsNullAndSaysWhichFileAndWhy)
{
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(MakeProgress(), Slot, 0));
	const std::string Good = AssetTestFolder::ReadText(Folder / "Vantorel.sav");
	ASSERT_GT(Good.size(), 40u);

	const struct
	{
		std::string Text;
		const TCHAR* Reason;
	} Cases[] = {
		{Good.substr(0, Good.size() / 2), TEXT("corrupt or truncated")},
		{Good.substr(0, Good.size() - 3), TEXT("corrupt or truncated")},
		{"", TEXT("corrupt or truncated")},
		{std::string("\x00\x01\xff garbage", 11), TEXT("corrupt or truncated")},
		{"[]", TEXT("not a save game file")},
		{R"({"Class": "UTestProgressSave", "Properties": {}})", TEXT("not a save game file")},
		{R"({"Format": "SaveGame", "Version": 2, "Class": "UTestProgressSave", "Properties": {}})", TEXT("unsupported save game version")},
		{R"({"Format": "SaveGame", "Version": 1, "Class": "UNoSuchSave", "Properties": {}})", TEXT("unknown save game class \"UNoSuchSave\"")},
		{R"({"Format": "SaveGame", "Version": 1, "Class": "UPackage", "Properties": {}})", TEXT("unknown save game class \"UPackage\"")},
		{R"({"Format": "SaveGame", "Version": 1, "Class": "USaveGame"})", TEXT("no properties")},
		{R"({"Format": "SaveGame", "Version": 1, "Class": "UTestProgressSave", "Properties": {"UnlockedLevel": "four"}})", TEXT("UnlockedLevel: expected an integer")},
		{R"({"Format": "SaveGame", "Version": 1, "Class": "UTestProgressSave", "Properties": {"Best": {"x": {"Loops": 1}}}})", TEXT("key \"x\" is not a number")},
		{R"({"Format": "SaveGame", "Version": 1, "Class": "UTestProgressSave", "Properties": {"Best": {"3": {"Loops": 1, "Wins": 2}}}})", TEXT("has no property \"Wins\"")},
	};
	for (const auto& Case : Cases)
	{
		AssetTestFolder::WriteText(Folder / "Vantorel.sav", Case.Text);
		FScopedEngineReportCapture Capture;
		EXPECT_TRUE(UGameplayStatics::DoesSaveGameExist(Slot, 0));
		EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(Slot, 0), nullptr) << Case.Text;
		ASSERT_EQ(Capture.Num(), 1) << Case.Text;
		EXPECT_TRUE(Capture.GetReports()[0].Contains(FString::FromUTF8((Folder / "Vantorel.sav").string()))) << Capture.GetReports()[0];
		EXPECT_TRUE(Capture.GetReports()[0].Contains(FString(Case.Reason))) << Capture.GetReports()[0];
	}
}

TEST_F(SaveGameTest, StoredValuesTheClassNoLongerHasAreSkipped)
{
	AssetTestFolder::WriteText(Folder / "Vantorel.sav",
		R"({"Format": "SaveGame", "Version": 1, "Class": "UTestProgressSave", "Properties": {"UnlockedLevel": 3, "Retired": true, "Scratch": "x"}})");
	FScopedEngineReportCapture Capture;
	UTestProgressSave* Loaded = Cast<UTestProgressSave>(UGameplayStatics::LoadGameFromSlot(Slot, 0));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Loaded->UnlockedLevel, 3);
	EXPECT_FALSE(Loaded->bMuted) << "missing values keep their defaults";
	EXPECT_TRUE(Loaded->Scratch.Equals(FString(TEXT("default")), ESearchCase::CaseSensitive));
	EXPECT_EQ(Capture.Num(), 0);
}

TEST_F(SaveGameTest, WritesAreAtomicAndLeaveOnlyTheSlotFiles)
{
	UTestProgressSave* Save = MakeProgress();
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Save, Slot, 0));
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Save, Slot, 0));
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Save, Slot, 3));
	EXPECT_EQ(FilesIn(Folder), (std::set<std::string>{"Vantorel.sav", "Vantorel_3.sav"}));

	// A folder that cannot be made: the write fails, says why, and the old slot is kept.
	const std::string Before = AssetTestFolder::ReadText(Folder / "Vantorel.sav");
	AssetTestFolder::WriteText(Root / "blocker", "a file where a folder should be");
	{
		FScopedEnv Blocked("VANTOREL_SAVE_DIR", (Root / "blocker" / "SaveGames").c_str());
		FScopedEngineReportCapture Capture;
		EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(Save, Slot, 0));
		ASSERT_EQ(Capture.Num(), 1);
		EXPECT_TRUE(Capture.Contains(FString(TEXT("cannot create the folder"))));
	}
	EXPECT_EQ(AssetTestFolder::ReadText(Folder / "Vantorel.sav"), Before);

	FScopedEngineReportCapture Capture;
	EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(nullptr, Slot, 0));
	EXPECT_EQ(Capture.Num(), 1);
}

TEST_F(SaveGameTest, DeleteRemovesTheSlot)
{
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(MakeProgress(), Slot, 1));
	EXPECT_TRUE(UGameplayStatics::DoesSaveGameExist(Slot, 1));
	EXPECT_FALSE(UGameplayStatics::DoesSaveGameExist(Slot, 0)) << "users have slots of their own";
	EXPECT_TRUE(UGameplayStatics::DeleteGameInSlot(Slot, 1));
	EXPECT_FALSE(UGameplayStatics::DeleteGameInSlot(Slot, 1));
	FScopedEngineReportCapture Capture;
	EXPECT_FALSE(UGameplayStatics::DoesSaveGameExist(Slot, 1));
	EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(Slot, 1), nullptr);
	EXPECT_EQ(Capture.Num(), 0) << "a missing slot is not an error";
}

TEST_F(SaveGameTest, SlotNamesAreNamesNotPaths)
{
	FString WithNul(TEXT("ab"));
	WithNul[1] = u'\0';
	const FString Refused[] = {
		FString(),
		FString(TEXT("../Escape")),
		FString(TEXT("..")),
		FString(TEXT("a..b")),
		FString(TEXT("sub/slot")),
		FString(TEXT("/tmp/slot")),
		FString(TEXT("back\\slash")),
		FString(TEXT("line\nbreak")),
		WithNul,
		FString::ChrN(201, u'x'),
	};
	UTestProgressSave* Save = MakeProgress();
	for (const FString& Name : Refused)
	{
		FScopedEngineReportCapture Capture;
		EXPECT_FALSE(UGameplayStatics::IsValidSaveSlotName(Name)) << Name;
		EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(Save, Name, 0)) << Name;
		EXPECT_FALSE(UGameplayStatics::DoesSaveGameExist(Name, 0)) << Name;
		EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(Name, 0), nullptr) << Name;
		EXPECT_FALSE(UGameplayStatics::DeleteGameInSlot(Name, 0)) << Name;
		EXPECT_TRUE(UGameplayStatics::GetSaveGameFilePath(Name, 0).IsEmpty()) << Name;
	}
	{
		FScopedEngineReportCapture Capture;
		EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(Save, Slot, -1)) << "no negative user";
	}
	EXPECT_TRUE(FilesIn(Root).empty()) << "nothing was written anywhere";

	EXPECT_TRUE(UGameplayStatics::IsValidSaveSlotName(FString(TEXT("Vantorel"))));
	EXPECT_TRUE(UGameplayStatics::IsValidSaveSlotName(FString(TEXT("Slot 2.old"))));
	EXPECT_TRUE(UGameplayStatics::IsValidSaveSlotName(FString::ChrN(200, u'x')));
}

TEST(SaveGameFolder, FollowsTheOverrideThenXdgThenHome)
{
	const struct
	{
		const char* Override;
		const char* DataHome;
		const char* Home;
		const char* Expected;
	} Cases[] = {
		{"/tmp/tests/saves", "/data", "/home/a", "/tmp/tests/saves"},
		{nullptr, "/data", "/home/a", "/data/Vantorel/SaveGames"},
		{"", "/data", "/home/a", "/data/Vantorel/SaveGames"},
		{nullptr, "relative/data", "/home/a", "/home/a/.local/share/Vantorel/SaveGames"},
		{nullptr, nullptr, "/home/a", "/home/a/.local/share/Vantorel/SaveGames"},
	};
	for (const auto& Case : Cases)
	{
		FScopedEnv Override("VANTOREL_SAVE_DIR", Case.Override);
		FScopedEnv DataHome("XDG_DATA_HOME", Case.DataHome);
		FScopedEnv Home("HOME", Case.Home);
		EXPECT_TRUE(UGameplayStatics::GetSaveGameDirectory().Equals(FString(Case.Expected), ESearchCase::CaseSensitive)) << UGameplayStatics::GetSaveGameDirectory();
		EXPECT_TRUE(UGameplayStatics::GetSaveGameFilePath(FString(TEXT("S")), 2).Equals(FString(Case.Expected) + TEXT("/S_2.sav"), ESearchCase::CaseSensitive));
	}
}
} // namespace

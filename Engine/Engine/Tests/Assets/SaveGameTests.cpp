/*
 * Exercises the save-game functions of UGameplayStatics against real files: round trips, refusal
 * of bad files and names, setting damaged files aside, failed writes, and choice of folder. Small
 * reflected save classes supply the data. The SaveGameTest fixture points an environment variable
 * at a fresh temporary folder, so the path under test is the one the engine works out itself.
 * Tests write or damage slot files directly, call the engine, then compare return values, captured
 * reports and the files on disk. Environment guards nest and must be undone in reverse order,
 * before the temporary folder is removed.
 */
#include "GameFramework/SaveGame.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/App.h"
#include "Misc/EngineReport.h"
#include "TempFolder.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The map value in the test save. Its defaulted equality lets a test compare a whole loaded entry
// at once, such as {2, 9} for key 10.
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
// The main save under test. Its defaults matter: a value that was never stored must come back as
// 1, false or "default", which tests tell apart from what MakeProgress sets.
class UTestProgressSave : public USaveGame
{
	DECLARE_CLASS(UTestProgressSave, USaveGame)
public:
	int32 UnlockedLevel = 1;
	TMap<int32, FTestBest> Best;
	bool bMuted = false;
	FString Scratch = FString(TEXT("default"));
};

// Adds one property to a derived class, so a load that built only the base class would fail the
// cast and lose Extra.
class UTestProgressSaveChild : public UTestProgressSave
{
	DECLARE_CLASS(UTestProgressSaveChild, UTestProgressSave)
public:
	int32 Extra = 0;
};

// A sibling of UTestProgressSave with nothing to store; once loaded, it must not cast to the
// progress class.
class UTestOtherSave : public USaveGame
{
	DECLARE_CLASS(UTestOtherSave, USaveGame)
};
} // namespace

IMPLEMENT_STRUCT_REFLECTION(FTestBest, "TestBest")
{
	// Loops is accepted inside a "Best" entry because it is registered here; the case with "Wins"
	// relies on that name being absent.
	Struct.Property(TEXT("Loops"), &FTestBest::Loops).Property(TEXT("Moves"), &FTestBest::Moves);
}

IMPLEMENT_CLASS(UTestProgressSave)
{
	// These names are the keys used in the handwritten JSON below, so renaming one means changing
	// those texts too. Scratch is marked transient, and the tests expect it neither to be stored
	// nor to be read from a file that has it.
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
	// A null Value removes the variable, while an empty string sets it to empty; the folder tests
	// need both cases.
	FScopedEnv(const char* InName, const char* Value) : Name(InName)
	{
		// The old value is copied into a string first, since the pointer from getenv may stop
		// being valid once setenv changes the variable.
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
	// An empty Previous means the variable was not set before, so it is removed rather than set to
	// an empty string. Guards on the same variable must end in reverse order, or an inner value
	// would be put back last.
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
	// A copy would restore the variable a second time, possibly after a newer guard had set it.
	FScopedEnv(const FScopedEnv&) = delete;
	FScopedEnv& operator=(const FScopedEnv&) = delete;

private:
	// Only the pointer is kept, so the name must outlive the guard. Literals do; a name built at
	// run time needs a string declared before the guard.
	const char* Name;
	std::optional<std::string> Previous;
};

class SaveGameTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Each test gets its own root, so slot files cannot leak from one test into another.
		Root = AssetTestFolder::MakeTempFolder("vantorel-saves");
		ASSERT_FALSE(Root.empty());
		// A folder that does not exist yet: saving makes it.
		Folder = Root / "nested" / "SaveGames";
		// Held in an optional because the value is known only after Root is made, and so that
		// TearDown can end it at a chosen moment.
		SaveDir.emplace("VANTOREL_SAVE_DIR", Folder.c_str());
	}
	void TearDown() override
	{
		// The variable is restored before the folder it names is deleted.
		SaveDir.reset();
		CollectGarbage();
		// With an error code, remove_all reports a failure through it instead of throwing out of
		// the teardown.
		std::error_code Ignored;
		fs::remove_all(Root, Ignored);
	}

	// Lists names relative to Directory, subfolders included, so an empty result also shows that
	// no folder was made. A missing directory gives an empty set, because the iterator takes an
	// error code and starts at its end.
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

	// Gives every property a value other than its default, so a property lost on the way to disk
	// or back shows up in a comparison.
	static UTestProgressSave* MakeProgress()
	{
		UTestProgressSave* Save = Cast<UTestProgressSave>(UGameplayStatics::CreateSaveGameObject(UTestProgressSave::StaticClass()));
		Save->UnlockedLevel = 4;
		// Key 10 goes in before key 2 so that insertion order differs from numeric order; the
		// round trip test checks that the keys come back as 10, 2.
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
	// Loading a slot that was never written gives null. The call stands before the capture, so the
	// count checked later covers only the save and the load of a good slot.
	EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(Slot, 0), nullptr);

	UTestProgressSave* Save = MakeProgress();
	FScopedEngineReportCapture Capture;
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Save, Slot, 0));
	EXPECT_TRUE(UGameplayStatics::DoesSaveGameExist(Slot, 0));
	EXPECT_TRUE(fs::is_regular_file(Folder / "Vantorel.sav"));

	UTestProgressSave* Loaded = Cast<UTestProgressSave>(UGameplayStatics::LoadGameFromSlot(Slot, 0));
	ASSERT_NE(Loaded, nullptr);
	// The load must build a new object; getting Save itself back would make the value checks below
	// prove nothing.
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
	// Saves the object that came from disk, which shows that a loaded save can be written again;
	// level 5 instead of 4 proves the file was replaced.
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
	// The load is given no class, so the one it creates can come only from the file.
	USaveGame* Loaded = UGameplayStatics::LoadGameFromSlot(Slot, 0);
	ASSERT_NE(Cast<UTestProgressSaveChild>(Loaded), nullptr);
	EXPECT_EQ(Cast<UTestProgressSaveChild>(Loaded)->Extra, 12);

	// Writes over the child save in the same slot, so the stored class changes along with the
	// contents.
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
	// Makes sure the cuts below, to half the size and by three bytes, leave a real part of the
	// file and cannot wrap below zero.
	ASSERT_GT(Good.size(), 40u);

	// The cases go from text that does not parse, through a wrong format, version or class, to bad
	// property values, each with the words its report must contain.
	const struct
	{
		// A std::string rather than a char pointer because one case starts with a zero byte. Its
		// length is passed as 11: three raw bytes and the eight characters of " garbage".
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
		// A slot exists when its file does, even if the file cannot be read, so existence is no
		// promise that a load will succeed.
		EXPECT_TRUE(UGameplayStatics::DoesSaveGameExist(Slot, 0));
		EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(Slot, 0), nullptr) << Case.Text;
		// Exactly one report per refused file. The capture is made anew in each pass, so earlier
		// cases do not add to the count.
		ASSERT_EQ(Capture.Num(), 1) << Case.Text;
		EXPECT_TRUE(Capture.GetReports()[0].Contains(FString::FromUTF8((Folder / "Vantorel.sav").string()))) << Capture.GetReports()[0];
		EXPECT_TRUE(Capture.GetReports()[0].Contains(FString(Case.Reason))) << Capture.GetReports()[0];
	}
}

TEST_F(SaveGameTest, StoredValuesTheClassNoLongerHasAreSkipped)
{
	// "Retired" is unknown at the top level of the properties and must be passed over silently,
	// whereas the unknown "Wins" inside a map entry in the test above refuses the whole file. The
	// transient Scratch is ignored although the file has a value for it.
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
	// User 0 has the bare slot name and user 3 gets the suffix _3. The exact set also shows that
	// no temporary file is left by first writes or by the overwrite.
	EXPECT_EQ(FilesIn(Folder), (std::set<std::string>{"Vantorel.sav", "Vantorel_3.sav"}));

	// A folder that cannot be made: the write fails, says why, and the old slot is kept.
	const std::string Before = AssetTestFolder::ReadText(Folder / "Vantorel.sav");
	// A regular file in the middle of the path makes creating the folder fail, whatever rights the
	// process has.
	AssetTestFolder::WriteText(Root / "blocker", "a file where a folder should be");
	{
		// Covers the fixture's setting for this block only; the old slot is then read through
		// Folder to prove it was not touched.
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
	// A second delete finds nothing and returns false, so the result tells whether a file was
	// removed.
	EXPECT_FALSE(UGameplayStatics::DeleteGameInSlot(Slot, 1));
	FScopedEngineReportCapture Capture;
	EXPECT_FALSE(UGameplayStatics::DoesSaveGameExist(Slot, 1));
	EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(Slot, 1), nullptr);
	EXPECT_EQ(Capture.Num(), 0) << "a missing slot is not an error";
}

TEST_F(SaveGameTest, SlotNamesAreNamesNotPaths)
{
	// Built by overwriting the second character, since a zero in a literal would end the string
	// when it is read as a C string. The result is two characters long, 'a' and a zero.
	FString WithNul(TEXT("ab"));
	WithNul[1] = u'\0';
	// The 201 character name is one over the limit; the 200 character name accepted at the end is
	// the other side of that boundary.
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
		// Keeps the expected reports of refused names out of the test output; their number is not
		// checked.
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
	// Looks at Root rather than Folder: a refused save must not even have created "nested", and
	// nothing may have slipped out by "../".
	EXPECT_TRUE(FilesIn(Root).empty()) << "nothing was written anywhere";

	EXPECT_TRUE(UGameplayStatics::IsValidSaveSlotName(FString(TEXT("Vantorel"))));
	// A space and a single dot are allowed; it is two dots in a row, as in "a..b", that are
	// refused.
	EXPECT_TRUE(UGameplayStatics::IsValidSaveSlotName(FString(TEXT("Slot 2.old"))));
	EXPECT_TRUE(UGameplayStatics::IsValidSaveSlotName(FString::ChrN(200, u'x')));
}

// Files kept aside for a slot file, oldest first.
std::vector<fs::path> KeptAside(const fs::path& Directory, const std::string& SlotFile = "Vantorel.sav")
{
	// Matches the whole rest of the name: the marker, a UTC style stamp and an optional number. A
	// file such as "Vantorel.sav.unreadable-notes" therefore does not count.
	static const std::regex Stamp(R"(\.unreadable-[0-9]{8}T[0-9]{6}Z(-([0-9]+))?)");
	std::vector<std::pair<std::pair<std::string, int64>, fs::path>> Found;
	std::error_code Error;
	for (const auto& Entry : fs::directory_iterator(Directory, Error))
	{
		const std::string Name = Entry.path().filename().string();
		std::smatch Match;
		// Needs a name of its own because Match keeps iterators into it. The size check also
		// leaves the slot file itself with an empty rest, which cannot match.
		const std::string Rest = Name.size() > SlotFile.size() ? Name.substr(SlotFile.size()) : std::string();
		if (Name.rfind(SlotFile, 0) == 0 && std::regex_match(Rest, Match, Stamp))
		{
			// A name without a number counts as 1. Numbers are compared as integers, so within one
			// second the order is no suffix, -2, -10, where text order would put -10 before -2.
			const int64 Number = Match[2].matched ? std::stoll(Match[2].str()) : 1;
			// The first 28 characters are the 12 of ".unreadable-" and the 16 of the stamp, so
			// sorting goes by time first and by number within the same second.
			Found.push_back({{Rest.substr(0, 28), Number}, Entry.path()});
		}
	}
	std::sort(Found.begin(), Found.end());
	std::vector<fs::path> Paths;
	for (const auto& Entry : Found)
	{
		Paths.push_back(Entry.second);
	}
	return Paths;
}

TEST_F(SaveGameTest, UnreadableSlotIsKeptAsideAndTheNewSaveWrittenInItsPlace)
{
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(MakeProgress(), Slot, 0));
	const std::string Good = AssetTestFolder::ReadText(Folder / "Vantorel.sav");
	const struct
	{
		const char* Name;
		std::string Text;
		const TCHAR* Reason;
		// Loaded (and refused) before the write, as the game does; else written over blind.
		bool bLoadFirst;
	} Cases[] = {
		{"cut short by a full disk", Good.substr(0, Good.size() / 2), TEXT("corrupt or truncated"), true},
		{"empty", "", TEXT("corrupt or truncated"), true},
		{"a level written as text", R"({"Format": "SaveGame", "Version": 1, "Class": "UTestProgressSave", "Properties": {"UnlockedLevel": "four"}})",
			TEXT("UnlockedLevel: expected an integer"), true},
		{"a class this build lacks", R"({"Format": "SaveGame", "Version": 1, "Class": "UNoSuchSave", "Properties": {}})", TEXT("unknown save game class"), false},
		{"a newer game's version", R"({"Format": "SaveGame", "Version": 2, "Class": "UTestProgressSave", "Properties": {}})",
			TEXT("unsupported save game version"), false},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		std::error_code Ignored;
		// Clears what the previous case left, since each case expects exactly one kept file.
		fs::remove_all(Folder, Ignored);
		AssetTestFolder::WriteText(Folder / "Vantorel.sav", Case.Text);
		if (Case.bLoadFirst)
		{
			// This capture ends before the one around the save begins, so the load's report is not
			// counted with the write's.
			FScopedEngineReportCapture Capture;
			EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(Slot, 0), nullptr);
			EXPECT_EQ(Capture.Num(), 1);
		}

		UTestProgressSave* Fresh = Cast<UTestProgressSave>(UGameplayStatics::CreateSaveGameObject(UTestProgressSave::StaticClass()));
		Fresh->UnlockedLevel = 7;
		FScopedEngineReportCapture Capture;
		ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Fresh, Slot, 0));
		const std::vector<fs::path> Kept = KeptAside(Folder);
		ASSERT_EQ(Kept.size(), 1u);
		// The damaged bytes must survive unchanged, including the empty file, which is kept aside
		// like the others.
		EXPECT_EQ(AssetTestFolder::ReadText(Kept[0]), Case.Text) << "kept byte for byte";
		EXPECT_EQ(FilesIn(Folder), (std::set<std::string>{"Vantorel.sav", Kept[0].filename().string()})) << "no temporary file left";
		ASSERT_EQ(Capture.Num(), 1) << "said once, which file was kept where";
		const FString& Report = Capture.GetReports()[0];
		EXPECT_TRUE(Report.Contains(FString::FromUTF8((Folder / "Vantorel.sav").string()))) << Report;
		EXPECT_TRUE(Report.Contains(FString::FromUTF8(Kept[0].string()))) << Report;
		EXPECT_TRUE(Report.Contains(FString(Case.Reason))) << Report;

		UTestProgressSave* Loaded = Cast<UTestProgressSave>(UGameplayStatics::LoadGameFromSlot(Slot, 0));
		ASSERT_NE(Loaded, nullptr);
		EXPECT_EQ(Loaded->UnlockedLevel, 7);

		// The new save reads, so the next write replaces it as usual.
		Capture.Reset();
		// After one recovery the slot holds a good save, so this write must add no kept file and
		// no report.
		Loaded->UnlockedLevel = 8;
		ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Loaded, Slot, 0));
		EXPECT_EQ(KeptAside(Folder), Kept);
		EXPECT_EQ(Capture.Num(), 0);
	}
}

TEST_F(SaveGameTest, OnlyTheNewestUnreadableFilesAreKeptAndOtherFilesAreLeftAlone)
{
	FScopedEngineReportCapture Capture;
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(MakeProgress(), Slot, 3));
	// Damages another user's slot and saves over it, which leaves one kept file there that the
	// pruning of user 0's files must not remove.
	AssetTestFolder::WriteText(Folder / "Vantorel_3.sav", "user three, damaged");
	AssetTestFolder::WriteText(Folder / "Vantorel.sav.unreadable-notes", "not one of ours");
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(MakeProgress(), Slot, 3));
	ASSERT_EQ(KeptAside(Folder, "Vantorel_3.sav").size(), 1u);
	Capture.Reset();

	// Two more than the limit, so the oldest files have to be dropped for the count to hold.
	const int32 Damages = UGameplayStatics::MaxUnreadableSavesKept + 2;
	for (int32 Index = 0; Index < Damages; ++Index)
	{
		// Each save leaves a good file behind, so the slot has to be damaged again before every
		// pass for another file to be set aside.
		AssetTestFolder::WriteText(Folder / "Vantorel.sav", "damaged " + std::to_string(Index));
		ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(MakeProgress(), Slot, 0));
	}
	EXPECT_EQ(Capture.Num(), Damages);
	const std::vector<fs::path> Kept = KeptAside(Folder);
	ASSERT_EQ(static_cast<int32>(Kept.size()), UGameplayStatics::MaxUnreadableSavesKept);
	for (int32 Index = 0; Index < UGameplayStatics::MaxUnreadableSavesKept; ++Index)
	{
		// The offset works out as 2, so "damaged 0" and "damaged 1" must be gone and the oldest
		// one kept is "damaged 2". Saves within the same second are told apart by their number in
		// KeptAside.
		EXPECT_EQ(AssetTestFolder::ReadText(Kept[static_cast<size_t>(Index)]), "damaged " + std::to_string(Damages - UGameplayStatics::MaxUnreadableSavesKept + Index))
			<< "the newest are kept, in order";
	}
	EXPECT_EQ(AssetTestFolder::ReadText(Folder / "Vantorel.sav.unreadable-notes"), "not one of ours");
	EXPECT_EQ(KeptAside(Folder, "Vantorel_3.sav").size(), 1u) << "another user's slot keeps its own";
	EXPECT_NE(UGameplayStatics::LoadGameFromSlot(Slot, 0), nullptr);
}

// Mounts made by these tests live in a mount namespace of this process alone, so they go with
// it even when a test dies. Empty when that works, else why not.
std::string PrivateMounts()
{
	// A static, so the namespace is set up once per process and later callers get the first
	// outcome, success or reason, without trying again.
	static const std::string Why = []() -> std::string {
		if (::geteuid() != 0)
		{
			return "mounting needs root";
		}
		if (::unshare(CLONE_NEWNS) != 0)
		{
			return std::string("cannot make a mount namespace: ") + std::strerror(errno);
		}
		// A new namespace starts with copies of the old mounts, which may still share events with
		// it. Making the whole tree private stops mounts made here from spreading outside.
		if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
		{
			return std::string("cannot make the mounts private: ") + std::strerror(errno);
		}
		return std::string();
	}();
	return Why;
}

// The two file cases redirect the save path to a different place, while the other two make the
// slot's own folder refuse writes. The expected path and the expected reports after recovery both
// depend on that split.
enum class EUnwritable : uint8
{
	// The save folder is a file.
	FileForTheFolder,
	// A folder above it is a file.
	FileAboveTheFolder,
	ReadOnlyFolder,
	NoSpaceLeft,
};

struct FWriteFailureCase
{
	// Also used as the test's name suffix, so it must be unique and hold only characters that a
	// test name allows.
	const char* Name;
	EUnwritable How;
	// The slot holds a damaged save rather than a good one.
	bool bDamaged;
};

// GoogleTest finds this through the type's namespace and prints the name in place of the raw
// bytes.
void PrintTo(const FWriteFailureCase& Case, std::ostream* Out)
{
	*Out << Case.Name;
}

// A real folder the save cannot be written to, with the slot's old file in it where there can be one.
class SaveGameWriteFailure : public SaveGameTest, public ::testing::WithParamInterface<FWriteFailureCase>
{
protected:
	void TearDown() override
	{
		// Undoes the blocking first: the variable guards must end inner before outer, and a
		// read-only folder could not be emptied. What is still mounted afterwards is the small
		// file system, which must go before the base class deletes Root.
		Writable();
		if (bMounted)
		{
			::umount2(Folder.c_str(), MNT_DETACH);
			bMounted = false;
		}
		SaveGameTest::TearDown();
	}

	// Empty when the folder is unwritable now, else why it cannot be made so here.
	std::string Unwritable()
	{
		switch (GetParam().How)
		{
		case EUnwritable::FileForTheFolder:
			Blocker = AssetTestFolder::WriteText(Root / "SaveFile", BlockerText);
			// Sets the variable a second time, on top of the fixture's SaveDir, until Writable
			// ends it.
			Blocked.emplace("VANTOREL_SAVE_DIR", Blocker.c_str());
			return std::string();
		case EUnwritable::FileAboveTheFolder:
			Blocker = AssetTestFolder::WriteText(Root / "blocker", BlockerText);
			Blocked.emplace("VANTOREL_SAVE_DIR", (Blocker / "SaveGames").c_str());
			return std::string();
		case EUnwritable::ReadOnlyFolder:
			// Root passes permission checks, so clearing write bits would not stop it; root gets a
			// read-only mount instead.
			if (::geteuid() != 0)
			{
				// Permissions bind everyone but root.
				fs::permissions(Folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
				bReadOnly = true;
				return std::string();
			}
			if (const std::string Why = PrivateMounts(); !Why.empty())
			{
				return Why;
			}
			// Binding the folder onto itself makes it a mount point of its own, which can then be
			// made read-only without affecting the file system around it.
			if (::mount(Folder.c_str(), Folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
			{
				return std::string("cannot bind the folder: ") + std::strerror(errno);
			}
			// Set before the remount is tried, so TearDown still unmounts the bind if that second
			// step fails.
			bMounted = true;
			// A plain bind ignores the read-only flag, so it takes this separate remount to apply
			// it.
			if (::mount(nullptr, Folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
			{
				return std::string("cannot make the bind read-only: ") + std::strerror(errno);
			}
			return std::string();
		case EUnwritable::NoSpaceLeft:
		{
			// The filler takes every last byte of the tiny file system that holds the slot.
			const int Filler = ::open((Folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
			if (Filler < 0)
			{
				return std::string("cannot make the filler: ") + std::strerror(errno);
			}
			const std::string Block(512, 'x');
			// Blocks of 512 bytes fill most of the space quickly, then single bytes take whatever
			// remainder was too small for a block.
			for (size_t Chunk : {Block.size(), size_t(1)})
			{
				// Stops at the first failed or short write. The bound of about a million writes
				// keeps the loop finite if the file system is larger than expected.
				for (int32 Index = 0; Index < 1 << 20 && ::write(Filler, Block.data(), Chunk) == static_cast<ssize_t>(Chunk); ++Index)
				{
				}
			}
			// Read before close, which may change errno.
			const int Error = errno;
			::close(Filler);
			return Error == ENOSPC ? std::string() : std::string("the scratch file system did not fill: ") + std::strerror(Error);
		}
		}
		return std::string();
	}

	// Can be called when nothing is blocked, and is called again by TearDown; each step does
	// nothing if its own condition no longer holds.
	void Writable()
	{
		Blocked.reset();
		// Only the read-only bind is removed here. In the full-disk case the mount holds the slot
		// itself, so unmounting it would lose the file the test goes on to check.
		if (bMounted && GetParam().How == EUnwritable::ReadOnlyFolder)
		{
			::umount2(Folder.c_str(), MNT_DETACH);
			bMounted = false;
		}
		if (bReadOnly)
		{
			fs::permissions(Folder, fs::perms::owner_write, fs::perm_options::add);
			bReadOnly = false;
		}
		std::error_code Ignored;
		// Deleting the filler gives the space back; where there is none, the error is ignored.
		fs::remove(Folder / "filler", Ignored);
	}

	// Where the slot lives: a tiny file system of its own for the full-disk case.
	std::string MakeFolder()
	{
		// The folder has to exist before anything can be mounted on it.
		fs::create_directories(Folder);
		if (GetParam().How != EUnwritable::NoSpaceLeft)
		{
			return std::string();
		}
		if (const std::string Why = PrivateMounts(); !Why.empty())
		{
			return Why;
		}
		// Limited to 64 KB so that the filler uses it up at once and the machine's real disk is
		// never filled.
		if (::mount("tmpfs", Folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
		{
			return std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
		}
		bMounted = true;
		return std::string();
	}

	// The file that stands where a folder should be, and what it holds.
	fs::path Blocker;
	const std::string BlockerText = "a file where a folder should be";
	// Remembers the fixture's folder as the previous value, so it must be reset before SaveDir, or
	// that folder would be left in the variable after the test.
	std::optional<FScopedEnv> Blocked;
	bool bMounted = false;
	bool bReadOnly = false;
};

TEST_P(SaveGameWriteFailure, KeepsTheOldFileWholeAndSaysSoOncePerCause)
{
	const FWriteFailureCase& Case = GetParam();
	// A machine without the rights to mount skips the case instead of failing it.
	if (const std::string Why = MakeFolder(); !Why.empty())
	{
		GTEST_SKIP() << "no folder of this kind can be made here: " << Why;
	}
	const fs::path SlotFile = Folder / "Vantorel.sav";
	if (Case.bDamaged)
	{
		AssetTestFolder::WriteText(SlotFile, R"({"Format": "SaveGame", "Version": 1, "Class": "UTestProgressSave", "Properties": {"UnlockedLevel": "four"}})");
	}
	else
	{
		ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(MakeProgress(), Slot, 0));
	}
	const std::string Old = AssetTestFolder::ReadText(SlotFile);
	ASSERT_FALSE(Old.empty());
	if (const std::string Why = Unwritable(); !Why.empty())
	{
		GTEST_SKIP() << "the folder cannot be made unwritable here: " << Why;
	}
	// Taken after the folder was blocked, so the filler is part of the expected set in the
	// full-disk case.
	const std::set<std::string> Before = FilesIn(Folder);

	UTestProgressSave* Progress = MakeProgress();
	// Differs from the 4 in the good old file, so a later load shows which save is on disk.
	Progress->UnlockedLevel = 9;
	FScopedEngineReportCapture Capture;
	EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(Progress, Slot, 0));
	ASSERT_EQ(Capture.Num(), 1);
	EXPECT_TRUE(Capture.Contains(FString(TEXT("cannot be written")))) << Capture.GetReports()[0];
	// The system's own error text for each case. The read-only case depends on the user, because
	// root meets a read-only mount and others meet missing permissions.
	const char* Cause = Case.How == EUnwritable::NoSpaceLeft ? "No space left on device"
		: Case.How != EUnwritable::ReadOnlyFolder			 ? "Not a directory"
		: ::geteuid() == 0									 ? "Read-only file system"
															 : "Permission denied";
	EXPECT_TRUE(Capture.Contains(FString::FromUTF8(Cause))) << Capture.GetReports()[0];
	// The report names the slot file when the slot's own folder refuses, and the blocking file
	// when something stands in the folder's place.
	EXPECT_TRUE(Capture.Contains(FString::FromUTF8(Case.How == EUnwritable::ReadOnlyFolder || Case.How == EUnwritable::NoSpaceLeft ? SlotFile.string() : Blocker.string())))
		<< Capture.GetReports()[0];
	EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(Progress, Slot, 0));
	EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(Progress, Slot, 0));
	EXPECT_EQ(Capture.Num(), 1) << "the same cause is said once";
	EXPECT_EQ(Progress->UnlockedLevel, 9) << "the progress stays in memory";

	EXPECT_EQ(AssetTestFolder::ReadText(SlotFile), Old) << "the old file is whole";
	// For a damaged slot this also shows that the old file is not moved aside unless the new save
	// can take its place.
	EXPECT_EQ(FilesIn(Folder), Before) << "nothing kept aside, no temporary file left";
	if (!Blocker.empty())
	{
		EXPECT_EQ(AssetTestFolder::ReadText(Blocker), BlockerText);
		EXPECT_TRUE(fs::is_regular_file(Blocker));
	}

	// Writable again: the save goes through, and a later failure is said again.
	Writable();
	Capture.Reset();
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Progress, Slot, 0));
	EXPECT_EQ(Capture.Num(), Case.bDamaged ? 1 : 0) << "a damaged old file is kept aside now";
	EXPECT_EQ(KeptAside(Folder).size(), Case.bDamaged ? 1u : 0u);
	if (Case.bDamaged)
	{
		EXPECT_EQ(AssetTestFolder::ReadText(KeptAside(Folder)[0]), Old);
	}
	// Blocks the same way a second time, to see whether the successful save in between makes the
	// failure worth reporting again.
	ASSERT_TRUE(Unwritable().empty());
	Capture.Reset();
	EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(Progress, Slot, 0));
	// A file in the folder's place moves the slot elsewhere, and that slot was never written.
	const bool bSameSlot = Case.How == EUnwritable::ReadOnlyFolder || Case.How == EUnwritable::NoSpaceLeft;
	// In the file cases the redirected slot has already reported this cause and had no successful
	// write, so it stays silent: 0 reports. In the others the slot was just written, so the
	// failure is said again: 1.
	EXPECT_EQ(Capture.Num(), bSameSlot ? 1 : 0) << "a slot written since says a failure again";
	Writable();
	UTestProgressSave* Loaded = Cast<UTestProgressSave>(UGameplayStatics::LoadGameFromSlot(Slot, 0));
	ASSERT_NE(Loaded, nullptr);
	// Level 9 is the save made between the two failures, so the second failed write left it whole.
	EXPECT_EQ(Loaded->UnlockedLevel, 9);
}

INSTANTIATE_TEST_SUITE_P(Save, SaveGameWriteFailure,
	::testing::Values(FWriteFailureCase{"FileForTheFolder", EUnwritable::FileForTheFolder, false},
		FWriteFailureCase{"FileAboveTheFolder", EUnwritable::FileAboveTheFolder, false},
		FWriteFailureCase{"ReadOnlyFolder", EUnwritable::ReadOnlyFolder, false},
		FWriteFailureCase{"ReadOnlyFolderDamagedSlot", EUnwritable::ReadOnlyFolder, true},
		FWriteFailureCase{"NoSpaceLeft", EUnwritable::NoSpaceLeft, false},
		FWriteFailureCase{"NoSpaceLeftDamagedSlot", EUnwritable::NoSpaceLeft, true}),
	[](const ::testing::TestParamInfo<FWriteFailureCase>& Info) { return std::string(Info.param.Name); });

TEST(SaveGameFolder, FollowsTheOverrideThenXdgThenHome)
{
	// Null stands for an unset variable. An empty override counts as unset, and a relative data
	// folder is passed over in favour of the home folder.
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
		// The guards live inside the loop, so each case starts from the real environment and a
		// variable set for one cannot affect the next.
		FScopedEnv Override("VANTOREL_SAVE_DIR", Case.Override);
		FScopedEnv DataHome("XDG_DATA_HOME", Case.DataHome);
		FScopedEnv Home("HOME", Case.Home);
		EXPECT_TRUE(UGameplayStatics::GetSaveGameDirectory().Equals(FString(Case.Expected), ESearchCase::CaseSensitive)) << UGameplayStatics::GetSaveGameDirectory();
		EXPECT_TRUE(UGameplayStatics::GetSaveGameFilePath(FString(TEXT("S")), 2).Equals(FString(Case.Expected) + TEXT("/S_2.sav"), ESearchCase::CaseSensitive));
	}
}

// The folder and its variable come from the project's name, whatever project the engine runs;
// without a name there is no folder and nothing is saved.
TEST(SaveGameFolder, FollowsTheProjectName)
{
	// The project name is shared by the whole process, so it is kept here and put back before the
	// last check.
	const FString TestMainProject = FApp::GetProjectName();
	// Held as a local string because the guard further down keeps only a pointer to the
	// characters.
	const std::string SaveDirVariable = FApp::GetProjectVariableName(FString(TEXT("SAVE_DIR"))).ToUTF8();
	FScopedEnv DataHome("XDG_DATA_HOME", "/data");
	FScopedEnv Home("HOME", "/home/a");
	FScopedEnv TestMainOverride(SaveDirVariable.c_str(), "/saves/test-main");
	{
		ASSERT_TRUE(FApp::SetProjectName(FString(TEXT("Other-Game"))));
		// "Other-Game" becomes the prefix OTHER_GAME, in capitals with the dash turned into an
		// underscore. It is unset first so that a value from outside cannot decide the result.
		FScopedEnv Override("OTHER_GAME_SAVE_DIR", nullptr);
		EXPECT_EQ(UGameplayStatics::GetSaveGameDirectory().GetStdString(), u"/data/Other-Game/SaveGames") << "another project's variable is not this one's";
		FScopedEnv OwnOverride("OTHER_GAME_SAVE_DIR", "/saves/other");
		EXPECT_EQ(UGameplayStatics::GetSaveGameDirectory().GetStdString(), u"/saves/other");
	}
	ASSERT_TRUE(FApp::SetProjectName(TestMainProject));
	// The first project's override was set all along; it takes effect again once the name is back.
	EXPECT_EQ(UGameplayStatics::GetSaveGameDirectory().GetStdString(), u"/saves/test-main");
}
} // namespace

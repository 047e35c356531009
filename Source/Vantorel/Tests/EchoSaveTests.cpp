/*
 * Checks how a finished level updates the save, and how the save gets to and from its slot on
 * disk. The first half is a table of results fed to RecordResult on saves held in memory. The
 * second half uses a fixture that points VANTOREL_SAVE_DIR at a new folder for each test, so
 * LoadOrCreateSave and SaveToSlot work on real files that the tests can write, damage and count.
 * The variable has to be set before the first load or save, and it is put back afterwards because
 * the whole process shares it.
 */
#include "Kismet/GameplayStatics.h"
#include "Misc/EngineReport.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "VantorelSaveGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace
{
namespace fs = std::filesystem;

// The table fills this by position, so the order of the fields is part of every row.
struct FRecordCase
{
	// Also becomes the last part of the test's name, so gtest needs it to be unique and made of
	// letters and digits.
	const char* Name;
	int32 UnlockedBefore;
	// Empty means the level had no entry yet; in ExpectedBest it means none may exist afterwards.
	std::optional<FEchoBest> BestBefore;
	int32 LevelNumber;
	int32 Loops;
	int32 Moves;
	bool bWatched;
	int32 LevelCount;
	bool bExpectedNewBest;
	int32 ExpectedUnlocked;
	std::optional<FEchoBest> ExpectedBest;
};

// gtest finds this by its name and prints the row's title instead of the raw bytes of the struct.
void PrintTo(const FRecordCase& Case, std::ostream* Out)
{
	*Out << Case.Name;
}

class RecordResultTable : public ::testing::TestWithParam<FRecordCase>
{
};

TEST_P(RecordResultTable, UnlocksAndKeepsTheBest)
{
	const FRecordCase& Case = GetParam();
	UVantorelSaveGame* Save = NewObject<UVantorelSaveGame>();
	Save->UnlockedLevel = Case.UnlockedBefore;
	if (Case.BestBefore)
	{
		Save->Best.Add(Case.LevelNumber, *Case.BestBefore);
	}
	// An entry for a level that no row uses, there to show that recording one level leaves the
	// others alone.
	Save->Best.Add(99, FEchoBest{7, 7});

	EXPECT_EQ(Save->RecordResult(Case.LevelNumber, Case.Loops, Case.Moves, Case.bWatched, Case.LevelCount), Case.bExpectedNewBest);
	EXPECT_EQ(Save->UnlockedLevel, Case.ExpectedUnlocked);
	const FEchoBest* Best = Save->Best.Find(Case.LevelNumber);
	// Fatal, so that ExpectedBest is known to hold a value when it is read below.
	ASSERT_EQ(Best != nullptr, Case.ExpectedBest.has_value());
	if (Best)
	{
		EXPECT_EQ(Best->Loops, Case.ExpectedBest->Loops);
		EXPECT_EQ(Best->Moves, Case.ExpectedBest->Moves);
	}
	EXPECT_EQ(Save->Best.Num(), Case.ExpectedBest ? 2 : 1) << "other levels untouched";
	EXPECT_EQ(Save->Best[99], (FEchoBest{7, 7}));
	Save->MarkAsGarbage();
	// Each row makes its own save object; collecting here keeps them from piling up.
	CollectGarbage();
}

// Unlocking takes the larger of the old value and the level after the one won, limits it to the
// level count and gives at least 1: stored 7, level 2 won, 5 levels gives 5. For the best, loops
// are compared first and moves only break a tie, so 1 loop with 20 moves beats 2 loops with 9.
INSTANTIATE_TEST_SUITE_P(Save, RecordResultTable,
	::testing::Values(
		FRecordCase{"FirstWinOpensTheNextLevel", 3, std::nullopt, 3, 2, 9, false, 5, true, 4, FEchoBest{2, 9}},
		FRecordCase{"EqualResultKeepsTheOldEntry", 4, FEchoBest{2, 9}, 3, 2, 9, false, 5, false, 4, FEchoBest{2, 9}},
		FRecordCase{"FewerMovesInTheSameLoop", 4, FEchoBest{2, 9}, 3, 2, 8, false, 5, true, 4, FEchoBest{2, 8}},
		FRecordCase{"FewerLoopsBeatMoreMoves", 4, FEchoBest{2, 9}, 3, 1, 20, false, 5, true, 4, FEchoBest{1, 20}},
		FRecordCase{"MoreLoopsLoseToFewerMoves", 4, FEchoBest{2, 9}, 3, 3, 1, false, 5, false, 4, FEchoBest{2, 9}},
		FRecordCase{"KeptBestStillUnlocks", 3, FEchoBest{1, 1}, 3, 2, 2, false, 5, false, 4, FEchoBest{1, 1}},
		FRecordCase{"LastLevelStaysAtTheCount", 5, std::nullopt, 5, 1, 4, false, 5, true, 5, FEchoBest{1, 4}},
		FRecordCase{"EarlyLevelNeverLowersTheUnlock", 4, std::nullopt, 1, 1, 7, false, 5, true, 4, FEchoBest{1, 7}},
		FRecordCase{"WatchedWinChangesNothing", 3, FEchoBest{2, 9}, 3, 1, 1, true, 5, false, 3, FEchoBest{2, 9}},
		FRecordCase{"WatchedFirstWinSetsNoBest", 3, std::nullopt, 3, 1, 1, true, 5, false, 3, std::nullopt},
		FRecordCase{"NoLevelsGivesOne", 3, std::nullopt, 3, 1, 5, false, 0, true, 1, FEchoBest{1, 5}},
		FRecordCase{"FewerLevelsThanStoredLowerTheUnlock", 7, std::nullopt, 2, 1, 5, false, 5, true, 5, FEchoBest{1, 5}}),
	[](const ::testing::TestParamInfo<FRecordCase>& Info) { return std::string(Info.param.Name); });

// A save folder of its own for each test, named by $VANTOREL_SAVE_DIR.
class EchoSaveSlot : public ::testing::Test
{
protected:
	void SetUp() override
	{
		std::string Template = (fs::temp_directory_path() / "vantorel-echo-save-XXXXXX").string();
		// mkdtemp replaces the X characters in place, so it needs the string's own writable
		// buffer, which afterwards holds the folder's real name.
		ASSERT_NE(::mkdtemp(Template.data()), nullptr);
		Folder = Template;
		if (const char* Old = std::getenv("VANTOREL_SAVE_DIR"))
		{
			// Copied into a string, because the pointer from getenv may not survive the setenv
			// that follows.
			Previous = Old;
		}
		::setenv("VANTOREL_SAVE_DIR", Folder.c_str(), 1);
	}
	void TearDown() override
	{
		// An empty Previous means the variable wasn't set before, so it is removed instead of
		// being set to an empty text.
		if (Previous)
		{
			::setenv("VANTOREL_SAVE_DIR", Previous->c_str(), 1);
		}
		else
		{
			::unsetenv("VANTOREL_SAVE_DIR");
		}
		CollectGarbage();
		std::error_code Ignored;
		fs::remove_all(Folder, Ignored);
	}

	fs::path SlotFile() const { return Folder / "Vantorel.sav"; }
	// Binary mode keeps the bytes as given. The stream is a temporary that closes at the end of
	// the statement, so the file is complete before anything reads it.
	void WriteSlot(const std::string& Text) const { std::ofstream(SlotFile(), std::ios::binary) << Text; }
	// Counts everything in the folder, so leftover temporary files and kept damaged files show up
	// as well.
	int32 FilesInFolder() const
	{
		int32 Count = 0;
		for ([[maybe_unused]] const auto& Entry : fs::directory_iterator(Folder))
		{
			++Count;
		}
		return Count;
	}

	static void ExpectDefaults(const UVantorelSaveGame* Save)
	{
		ASSERT_NE(Save, nullptr);
		EXPECT_EQ(Save->UnlockedLevel, 1);
		EXPECT_TRUE(Save->Best.IsEmpty());
		EXPECT_FALSE(Save->bMuted);
	}

	fs::path Folder;
	std::optional<std::string> Previous;
};

TEST_F(EchoSaveSlot, MissingSlotGivesDefaultsAndWritesNothing)
{
	FScopedEngineReportCapture Reports;
	ExpectDefaults(LoadOrCreateSave());
	EXPECT_FALSE(fs::exists(SlotFile()));
	EXPECT_EQ(Reports.Num(), 0) << "a missing slot is normal";
}

TEST_F(EchoSaveSlot, RoundTripsEveryField)
{
	UVantorelSaveGame* Save = LoadOrCreateSave();
	Save->UnlockedLevel = 6;
	Save->Best.Add(3, FEchoBest{2, 9});
	Save->Best.Add(1, FEchoBest{1, 7});
	Save->bMuted = true;
	ASSERT_TRUE(SaveToSlot(Save));
	EXPECT_EQ(FilesInFolder(), 1) << "no temporary file left behind";

	UVantorelSaveGame* Loaded = LoadOrCreateSave();
	ASSERT_NE(Loaded, nullptr);
	// A different object shows that the values below came from the file and not from the save
	// still in memory.
	EXPECT_NE(Loaded, Save);
	EXPECT_EQ(Loaded->UnlockedLevel, 6);
	EXPECT_TRUE(Loaded->bMuted);
	ASSERT_EQ(Loaded->Best.Num(), 2);
	EXPECT_EQ(Loaded->Best[3], (FEchoBest{2, 9}));
	EXPECT_EQ(Loaded->Best[1], (FEchoBest{1, 7}));
}

// Damaged slots: a fresh save with one clear line naming the file; the next write keeps the
// damaged file aside, byte for byte, and writes the new save in the slot.
TEST_F(EchoSaveSlot, DamagedSlotReadsAsFreshAndIsKeptAsideAtTheNextWrite)
{
	UVantorelSaveGame* Good = LoadOrCreateSave();
	Good->UnlockedLevel = 4;
	Good->Best.Add(2, FEchoBest{1, 6});
	ASSERT_TRUE(SaveToSlot(Good));
	std::ifstream In(SlotFile(), std::ios::binary);
	const std::string Whole((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
	// Makes sure that half the file and its first byte are real truncations.
	ASSERT_GT(Whole.size(), 20u);

	// Two cut files, an empty one, binary noise, a value of the wrong type and a class that
	// doesn't exist. The noise gives its length because the text would otherwise end at the
	// embedded zero.
	const std::string Damages[] = {
		Whole.substr(0, Whole.size() / 2),
		Whole.substr(0, 1),
		std::string(),
		std::string("\x01\xff garbage \x00 bytes", 19),
		std::string("{\"Format\": \"SaveGame\", \"Version\": 1, \"Class\": \"UVantorelSaveGame\", \"Properties\": {\"UnlockedLevel\": \"four\"}}"),
		std::string("{\"Format\": \"SaveGame\", \"Version\": 1, \"Class\": \"UNoSuchSave\", \"Properties\": {}}"),
	};
	int32 Kept = 0;
	for (const std::string& Damage : Damages)
	{
		SCOPED_TRACE(Damage.substr(0, 40));
		WriteSlot(Damage);
		UVantorelSaveGame* Fresh = nullptr;
		{
			// Closed before the next capture opens, so the one line from loading and the one line
			// from saving are counted apart.
			FScopedEngineReportCapture LoadReports;
			Fresh = LoadOrCreateSave();
			ExpectDefaults(Fresh);
			ASSERT_EQ(LoadReports.Num(), 1);
			EXPECT_TRUE(LoadReports.Contains(FString::FromUTF8(SlotFile().string()))) << LoadReports.GetReports()[0];
		}
		Fresh->UnlockedLevel = 2;
		FScopedEngineReportCapture Reports;
		ASSERT_TRUE(SaveToSlot(Fresh));
		EXPECT_EQ(Reports.Num(), 1) << "one line naming where the damaged file was kept";
		// Over the six damages this goes 1, 2, 3, 3, 3, 3: from the fourth on, an older kept file
		// has to go when a new one arrives.
		Kept = FMath::Min(Kept + 1, 3);
		EXPECT_EQ(FilesInFolder(), 1 + Kept) << "the newest few kept files stay beside the slot";

		// The newest kept file holds exactly what could not be read.
		fs::path Newest;
		for (const auto& Entry : fs::directory_iterator(Folder))
		{
			const std::string Name = Entry.path().filename().string();
			// rfind from position 0 only tests the start of the name. The folder is listed in no
			// fixed order, so the greatest path is taken, which relies on the part after the
			// prefix sorting by age.
			if (Name.rfind(SlotFile().filename().string() + ".unreadable-", 0) == 0 && (Newest.empty() || Entry.path() > Newest))
			{
				Newest = Entry.path();
			}
		}
		ASSERT_FALSE(Newest.empty());
		std::ifstream KeptIn(Newest, std::ios::binary);
		EXPECT_EQ(std::string((std::istreambuf_iterator<char>(KeptIn)), std::istreambuf_iterator<char>()), Damage);
		UVantorelSaveGame* Again = LoadOrCreateSave();
		ASSERT_NE(Again, nullptr);
		// 2 is neither the default 1 nor the 4 of the first save, so it can only come from the
		// write just made.
		EXPECT_EQ(Again->UnlockedLevel, 2);
	}
}

TEST_F(EchoSaveSlot, SlotOfAnotherClassReadsAsFresh)
{
	// Well formed and naming a class that exists, unlike the last damage above, but not the class
	// the game's save needs.
	WriteSlot("{\"Format\": \"SaveGame\", \"Version\": 1, \"Class\": \"USaveGame\", \"Properties\": {}}");
	ExpectDefaults(LoadOrCreateSave());
}
} // namespace

/*
 * Checks which folders count as the game's, which actions FPlayerFolderGuard reports and which it
 * passes over, and that FTestSandbox gives a test an environment of its own. The guard tests run
 * against a made-up player's home in a temporary folder. They share one pattern: make a guard, act
 * on the files, then call TakeTouches, which both tells what happened and starts the guard afresh
 * for the next step. The last test works on the live sandbox of this process, ending one test and
 * beginning another by hand.
 */
#include "TestHarness/PlayerFolderGuard.h"
#include "TestHarness/TestSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using VantorelTestHarness::FPlayerFolderGuard;
using VantorelTestHarness::FTestSandbox;
using VantorelTestHarness::PlayerGameFolders;

// The lists are compared in order: the XDG data home, then Home, then the account's home, then the
// named save folder.
TEST(PlayerGameFolders, NameEveryFolderTheGameCouldUseOnce)
{
	const struct
	{
		const char* Home;
		const char* DataHome;
		const char* SaveDir;
		const char* Account;
		// In the third case the relative data home and the empty save folder are dropped, and
		// "/home/p/" counts as the same home as "/home/p", so one folder is left of four inputs.
		std::vector<fs::path> Expected;
	} Cases[] = {
		{"/home/p", nullptr, nullptr, "/home/p", {"/home/p/.local/share/Vantorel"}},
		{"/home/p", "/data", nullptr, "/home/p", {"/data/Vantorel", "/home/p/.local/share/Vantorel"}},
		{"/home/p", "relative", "", "/home/p/", {"/home/p/.local/share/Vantorel"}},
		{"/home/p", "/home/p/.local/share", "/saves/mine", "/var/p", {"/home/p/.local/share/Vantorel", "/var/p/.local/share/Vantorel", "/saves/mine"}},
		{nullptr, nullptr, nullptr, "/var/p", {"/var/p/.local/share/Vantorel"}},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(PlayerGameFolders("Vantorel", Case.Home, Case.DataHome, Case.SaveDir, Case.Account), Case.Expected) << (Case.Home ? Case.Home : "(no home)");
	}
}

TEST(PlayerGameFolders, FollowTheProjectName)
{
	EXPECT_EQ(PlayerGameFolders("OtherGame", "/home/p", "/data", "/saves/mine", "/var/p"),
		(std::vector<fs::path>{"/data/OtherGame", "/home/p/.local/share/OtherGame", "/var/p/.local/share/OtherGame", "/saves/mine"}));
	// Without a name only a named save folder is known to be the game's, never a whole data home.
	EXPECT_EQ(PlayerGameFolders("", "/home/p", "/data", "/saves/mine", "/var/p"), (std::vector<fs::path>{"/saves/mine"}));
	// With neither a project name nor a save folder there is nothing to guard, and the result is
	// empty.
	EXPECT_TRUE(PlayerGameFolders("", "/home/p", "/data", nullptr, "/var/p").empty());
}

// A file that cannot be opened reads as an empty string. The guard tests ignore the text, since
// the open itself is the touch they need.
std::string ReadFile(const fs::path& File)
{
	std::ifstream Stream(File, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
}

// Missing parent folders are made first, and an existing file is emptied before the text goes in.
// The stream is a temporary, closed at the end of its statement, so the text has reached the file
// before the caller asks a guard about it.
void WriteFile(const fs::path& File, const std::string& Text)
{
	fs::create_directories(File.parent_path());
	std::ofstream(File, std::ios::binary) << Text;
}

// A player's home of its own, with a save in the game's folder, and a sandbox beside it.
class PlayerFolderGuardTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// mkdtemp fills in the X characters in place, so it needs a string it may write to, and
		// the finished name is read back from the same string.
		std::string Template = (fs::temp_directory_path() / "vantorel-guard-XXXXXX").string();
		ASSERT_NE(::mkdtemp(Template.data()), nullptr);
		Root = Template;
		PlayerHome = Root / "player";
		Sandbox = Root / "sandbox";
		Save = PlayerHome / ".local/share/Vantorel/SaveGames/Vantorel.sav";
		WriteFile(Save, R"({"Format": "SaveGame", "Version": 1, "Class": "UVantorelSaveGame", "Properties": {"UnlockedLevel": 12, "bMuted": true}})");
		fs::create_directories(Sandbox);
	}
	void TearDown() override
	{
		// The overload with an error code does not throw, so a failed cleanup cannot fail a test.
		std::error_code Ignored;
		fs::remove_all(Root, Ignored);
	}

	// Only the home is given, so the list is the single folder PlayerHome/.local/share/Vantorel,
	// whatever the environment of the run says.
	std::vector<fs::path> Folders() const { return PlayerGameFolders("Vantorel", PlayerHome.c_str(), nullptr, nullptr, nullptr); }

	fs::path Root;
	fs::path PlayerHome;
	fs::path Sandbox;
	fs::path Save;
};

// One action to try on a fresh guard, with the outcome expected in each mode.
struct FTouchCase
{
	const char* Name;
	std::function<void(const fs::path& Home, const fs::path& Sandbox)> Do;
	// Seen by the file events (reads included) and by the comparison alone (writes only).
	bool bSeen;
	bool bSeenByComparison;
};

// Runs every case in both modes. A read changes nothing the comparison looks at, so it is the one
// case where the two expectations differ.
TEST_F(PlayerFolderGuardTest, NoticesWhateverIsDoneInThePlayersFolderByAnyPath)
{
	// Each builds its own path from the home, as a careless test would.
	const FTouchCase Cases[] = {
		{"reads the save", [](const fs::path& Home, const fs::path&) { ReadFile(Home / ".local/share/Vantorel/SaveGames/Vantorel.sav"); }, true, false},
		{"writes a new save", [](const fs::path& Home, const fs::path&) { WriteFile(Home / ".local/share/Vantorel/SaveGames/Other.sav", "x"); }, true, true},
		{"replaces the save by a rename",
			[](const fs::path& Home, const fs::path&) {
				// The new text is written beside the save, so the rename stays within one file
				// system and replaces the save in one step.
				const fs::path Folder = Home / ".local/share/Vantorel/SaveGames";
				WriteFile(Folder / ".tmp", "{}");
				fs::rename(Folder / ".tmp", Folder / "Vantorel.sav");
			},
			true, true},
		{"changes its permissions", [](const fs::path& Home, const fs::path&) { ::chmod((Home / ".local/share/Vantorel/SaveGames/Vantorel.sav").c_str(), 0600); },
			true, true},
		{"removes the game's folder", [](const fs::path& Home, const fs::path&) { fs::remove_all(Home / ".local/share/Vantorel"); }, true, true},
		{"works in the sandbox", [](const fs::path&, const fs::path& Box) { WriteFile(Box / ".local/share/Vantorel/SaveGames/Vantorel.sav", "x"); }, false, false},
		{"works beside the game's folder", [](const fs::path& Home, const fs::path&) { WriteFile(Home / ".local/share/OtherGame/save", "x"); }, false, false},
	};
	for (const FPlayerFolderGuard::EMode Mode : {FPlayerFolderGuard::EMode::EventsAndCompare, FPlayerFolderGuard::EMode::CompareOnly})
	{
		const bool bEvents = Mode == FPlayerFolderGuard::EMode::EventsAndCompare;
		for (const FTouchCase& Case : Cases)
		{
			SCOPED_TRACE(std::string(Case.Name) + (bEvents ? "" : ", comparison alone"));
			// Each case needs an untouched home, as an earlier one may have removed the game's
			// folder or changed the save. This must come before the guard is made, which takes the
			// folders as they are then for its starting point.
			TearDown();
			SetUp();
			FPlayerFolderGuard Guard(Folders(), Mode);
			if (bEvents && !Guard.HasFileEvents())
			{
				GTEST_SKIP() << "the kernel gives no file events here";
			}
			// Making the guard lists the folders, and that must not show up as a touch, or each
			// case below would seem to have been noticed.
			EXPECT_TRUE(Guard.TakeTouches().empty()) << "the guard's own look is no touch";
			Case.Do(PlayerHome, Sandbox);
			const std::vector<std::string> Touches = Guard.TakeTouches();
			EXPECT_EQ(!Touches.empty(), bEvents ? Case.bSeen : Case.bSeenByComparison) << (Touches.empty() ? std::string("(none)") : Touches[0]);
			for (const std::string& Touch : Touches)
			{
				// Each line must name a path in the game's folder, so a touch reported for the
				// sandbox or for OtherGame fails here.
				EXPECT_NE(Touch.find((PlayerHome / ".local/share/Vantorel").string()), std::string::npos) << Touch;
			}
			EXPECT_TRUE(Guard.TakeTouches().empty()) << "each touch is told once";
		}
	}
}

// The guarded folder and its parents are missing at first, so the guard has to wait further up, in
// the player's home, without reporting what else happens there.
TEST_F(PlayerFolderGuardTest, NoticesTheGamesFolderAppearing)
{
	fs::remove_all(PlayerHome / ".local");
	FPlayerFolderGuard Guard(Folders());
	WriteFile(PlayerHome / "notes.txt", "the player's own");
	// This makes the parents the guard is waiting for, but a different game's folder at the end,
	// so it must stay silent.
	fs::create_directories(PlayerHome / ".local/share/OtherGame");
	EXPECT_TRUE(Guard.TakeTouches().empty());
	fs::create_directories(PlayerHome / ".local/share/Vantorel/SaveGames");
	const std::vector<std::string> Touches = Guard.TakeTouches();
	ASSERT_FALSE(Touches.empty());
	// The lines are sorted, so the shortest path among the created ones comes first: the game's
	// folder before SaveGames in it.
	EXPECT_EQ(Touches[0], "created " + (PlayerHome / ".local/share/Vantorel").string());

	// Once there, the folder is guarded like any other.
	WriteFile(PlayerHome / ".local/share/Vantorel/SaveGames/Vantorel.sav", "{}");
	EXPECT_FALSE(Guard.TakeTouches().empty());
}

// One folder has two roles here: it is guarded itself and is also where Mine is awaited. inotify
// keeps one watch per folder, so the second role must be added to the first and not replace it.
TEST_F(PlayerFolderGuardTest, AGuardedFolderAboveAMissingOneStaysGuarded)
{
	// The player's own save folder, not made yet, inside the game's folder.
	const fs::path Mine = PlayerHome / ".local/share/Vantorel/Mine";
	const fs::path Settings = PlayerHome / ".local/share/Vantorel/Settings.ini";
	WriteFile(Settings, "[Audio]");
	FPlayerFolderGuard Guard(PlayerGameFolders("Vantorel", PlayerHome.c_str(), nullptr, Mine.c_str(), nullptr));
	// Only file events show a read, so without them the first expectation below could not hold.
	if (!Guard.HasFileEvents())
	{
		GTEST_SKIP() << "the kernel gives no file events here";
	}
	ReadFile(Settings);
	EXPECT_FALSE(Guard.TakeTouches().empty()) << "a read in the folder watched for the missing one too";
	fs::create_directories(Mine);
	const std::vector<std::string> Touches = Guard.TakeTouches();
	// Searched for and not taken as the first line, because other touches may be reported with it.
	EXPECT_NE(std::find(Touches.begin(), Touches.end(), "created " + Mine.string()), Touches.end());
}

TEST_F(PlayerFolderGuardTest, ListingAndLookingAreNotCounted)
{
	// What every guard of the concurrent test processes does to the same folders, so often
	// during one long test that the kernel's event queue overflows.
	FPlayerFolderGuard Guard(Folders());
	// A second guard in this process stands in for the one of another test process on the same
	// folders.
	FPlayerFolderGuard Other(Folders());
	for (int Round = 0; Round < 3; ++Round)
	{
		EXPECT_TRUE(Other.TakeTouches().empty());
	}
	const fs::path SaveGames = PlayerHome / ".local/share/Vantorel/SaveGames";
	for (int Round = 0; Round < 12000; ++Round)
	{
		for (const auto& Entry : fs::directory_iterator(SaveGames))
		{
			struct stat Info;
			::lstat(Entry.path().c_str(), &Info);
		}
	}
	EXPECT_TRUE(Guard.TakeTouches().empty());

	// A write after the overflow is still seen.
	WriteFile(SaveGames / "Vantorel.sav", "{}");
	EXPECT_FALSE(Guard.TakeTouches().empty());
}

// This binary runs under the harness main, as every test binary does.
TEST(TestSandbox, EachTestRunsWithAHomeAndASaveFolderOfItsOwn)
{
	FTestSandbox* Sandbox = FTestSandbox::Get();
	ASSERT_NE(Sandbox, nullptr);
	const fs::path Root = Sandbox->GetRoot();
	// True when the variable is set to a path that starts with the sandbox root. Normalizing first
	// folds any "..", so a path that climbs back out of the root does not pass.
	const auto Inside = [&Root](const char* Variable) {
		const char* Value = std::getenv(Variable);
		return Value && fs::path(Value).lexically_normal().string().rfind(Root.string(), 0) == 0;
	};
	const char* SaveDirVariable = Sandbox->GetSaveDirVariable().c_str();
	ASSERT_STRNE(SaveDirVariable, "");
	for (const char* Variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", SaveDirVariable})
	{
		EXPECT_TRUE(Inside(Variable)) << Variable << " is " << (std::getenv(Variable) ? std::getenv(Variable) : "unset");
	}
	EXPECT_EQ(fs::path(std::getenv(SaveDirVariable)), Sandbox->GetSaveDir());
	EXPECT_FALSE(fs::exists(Sandbox->GetSaveDir())) << "a save folder nothing has written yet";
	// The guarded folders were worked out before HOME was redirected. One under the root would
	// mean the guard was watching the sandbox in place of the player.
	for (const fs::path& Guarded : Sandbox->GetGuard().GetFolders())
	{
		EXPECT_NE(Guarded.string().rfind(Root.string(), 0), 0u) << Guarded << " is the player's, not the sandbox's";
	}

	// A test that changes them leaves the next one unaffected.
	const fs::path Mine = Sandbox->GetSaveDir();
	WriteFile(Mine / "Vantorel.sav", "{}");
	::setenv("HOME", "/nowhere", 1);
	::unsetenv(SaveDirVariable);
	// The save written above lies in the sandbox, so ending the test reports no touch. BeginTest
	// must follow, as it sets the changed variables again and leaves a begun test for the harness
	// to end.
	EXPECT_TRUE(Sandbox->EndTest().empty());
	Sandbox->BeginTest("TestSandbox.Next");
	EXPECT_TRUE(Inside("HOME"));
	EXPECT_TRUE(Inside(SaveDirVariable));
	EXPECT_NE(Sandbox->GetSaveDir(), Mine);
	EXPECT_FALSE(fs::exists(Mine));
	EXPECT_FALSE(fs::exists(Sandbox->GetSaveDir()));
}
} // namespace

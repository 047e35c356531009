#pragma once

#include "TestHarness/PlayerFolderGuard.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VantorelTestHarness
{
// Where the tests of one binary run, made by the test main before the first test.
//
// Made for one project (its name and its save folder's variable, "MYGAME_SAVE_DIR") from the
// environment as the run found it: the player's game folders ($HOME, $XDG_DATA_HOME, the
// account's home, a save folder of the player's named by the variable) are guarded, then
// HOME and the XDG data, config and state homes point into a fresh temporary folder, so that a
// test that builds its own path under $HOME lands there too. Each test starts with the save
// folder variable naming a save folder of its own that does not exist yet, and those
// variables set again, whatever the test before changed. $XDG_CACHE_HOME is left as the run set
// it (the harness points it at the build folder, so caches stay warm across test processes).
class FTestSandbox
{
public:
	FTestSandbox(const std::string& ProjectName, const std::string& InSaveDirVariable);
	~FTestSandbox();
	FTestSandbox(const FTestSandbox&) = delete;
	FTestSandbox& operator=(const FTestSandbox&) = delete;

	// The sandbox of this process while the test main runs the tests, else null.
	static FTestSandbox* Get();

	// False when no temporary folder could be made (the tests must not run then).
	bool IsReady() const { return !Root.empty(); }
	const std::filesystem::path& GetRoot() const { return Root; }
	const std::filesystem::path& GetHome() const { return Home; }
	// The save folder of the running test, and the variable that names it.
	const std::filesystem::path& GetSaveDir() const { return SaveDir; }
	const std::string& GetSaveDirVariable() const { return SaveDirVariable; }
	FPlayerFolderGuard& GetGuard() { return *Guard; }

	// Before each test: a new save folder (named after the test) and the variables set afresh.
	void BeginTest(const std::string& TestName);
	// After each test: its save folder goes, and what it did to the player's folders comes back.
	std::vector<std::string> EndTest();

private:
	struct FSavedVariable
	{
		std::string Name;
		std::optional<std::string> Value;
	};

	void SetVariables() const;

	std::filesystem::path Root;
	std::filesystem::path Home;
	std::filesystem::path SaveDir;
	std::string SaveDirVariable;
	int32_t TestCount = 0;
	std::unique_ptr<FPlayerFolderGuard> Guard;
	std::vector<FSavedVariable> Saved;
};
} // namespace VantorelTestHarness

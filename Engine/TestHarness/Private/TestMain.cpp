// The main of every test binary (see TestSandbox.h).

#include "Misc/App.h"
#include "TestHarness/TestSandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using VantorelTestHarness::FTestSandbox;

void PrintTouches(const char* Who, const std::vector<std::string>& Touches)
{
	std::fprintf(stderr, "%s touched the player's own game folders (or another program did meanwhile):\n", Who);
	for (const std::string& Touch : Touches)
	{
		std::fprintf(stderr, "  %s\n", Touch.c_str());
	}
	std::fflush(stderr);
}

// Runs each test in the sandbox and fails the one after which the player's folders changed.
class FSandboxListener : public ::testing::EmptyTestEventListener
{
public:
	explicit FSandboxListener(FTestSandbox& InSandbox) : Sandbox(InSandbox) {}

	void OnTestStart(const ::testing::TestInfo& Info) override { Sandbox.BeginTest(std::string(Info.test_suite_name()) + "." + Info.name()); }

	void OnTestEnd(const ::testing::TestInfo& /*Info*/) override
	{
		const std::vector<std::string> Touches = Sandbox.EndTest();
		if (Touches.empty())
		{
			return;
		}
		std::string Lines;
		for (const std::string& Touch : Touches)
		{
			Lines += "\n  " + Touch;
		}
		ADD_FAILURE() << "tests never read or write the player's own game folders; this one (or another program at the same time) did:" << Lines;
	}

private:
	FTestSandbox& Sandbox;
};
} // namespace

int main(int argc, char** argv)
{
	// A death test run again in a child process keeps the sandbox of the run that started it.
	bool bDeathTestChild = false;
	for (int Index = 1; Index < argc; ++Index)
	{
		bDeathTestChild = bDeathTestChild || std::strncmp(argv[Index], "--gtest_internal_run_death_test", 31) == 0;
	}
	::testing::InitGoogleTest(&argc, argv);
	// The project whose folders the engine under test uses and the sandbox guards (the build's
	// project name), set before anything reads them.
	if (!FApp::SetProjectName(FString::FromUTF8(VANTOREL_TEST_PROJECT_NAME)))
	{
		std::fprintf(stderr, "the project name '%s' is not a plain folder name; not running the tests\n", VANTOREL_TEST_PROJECT_NAME);
		return 1;
	}
	if (bDeathTestChild)
	{
		return RUN_ALL_TESTS();
	}
	FTestSandbox Sandbox(FApp::GetProjectName().ToUTF8(), FApp::GetProjectVariableName(FString(TEXT("SAVE_DIR"))).ToUTF8());
	if (!Sandbox.IsReady())
	{
		std::fprintf(stderr, "cannot make a temporary folder for the tests' homes and saves; not running them\n");
		return 1;
	}
	::testing::UnitTest::GetInstance()->listeners().Append(new FSandboxListener(Sandbox));
	const int Result = RUN_ALL_TESTS();

	// Anything done outside a test, in set-up or tear-down of the whole binary.
	const std::vector<std::string> Touches = Sandbox.GetGuard().TakeTouches();
	if (!Touches.empty())
	{
		PrintTouches("The test binary", Touches);
		return 1;
	}
	return Result;
}

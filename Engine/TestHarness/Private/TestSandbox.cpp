/*
 * Points the home, XDG and save-folder environment variables into a temporary folder while a guard
 * watches the player's real ones. The constructor saves the variables and builds the guard from
 * their real values before overwriting them. BeginTest then gives each test its own save folder,
 * and EndTest deletes the saves and returns what the guard noticed. The destructor restores the
 * variables and removes the folder; an exit handler removes it if the process exits without
 * destroying the sandbox.
 */
#include "TestHarness/TestSandbox.h"

#include <cstdlib>
#include <string>

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

namespace VantorelTestHarness
{
namespace fs = std::filesystem;

namespace
{
FTestSandbox*& Current()
{
	static FTestSandbox* Sandbox = nullptr;
	return Sandbox;
}

// The process that made the sandbox, and its folder, for a test that ends the process with
// exit(): a forked child (a death test) runs the same handler and must leave them alone.
pid_t& OwnerProcess()
{
	static pid_t Owner = 0;
	return Owner;
}

std::string& RootToRemoveAtExit()
{
	static std::string Root;
	return Root;
}

void RemoveAtExit()
{
	// The destructor empties the root, so after a normal teardown this does nothing.
	if (OwnerProcess() == ::getpid() && !RootToRemoveAtExit().empty())
	{
		std::error_code Ignored;
		fs::remove_all(RootToRemoveAtExit(), Ignored);
	}
}

const char* const SandboxedVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"};

// A file name from a test name: "Save/SaveGameWriteFailure.X/ReadOnly" keeps letters, digits,
// '.', '_' and '-'.
std::string FolderName(const std::string& TestName)
{
	std::string Out;
	for (const char Character : TestName)
	{
		const bool bKept = (Character >= 'a' && Character <= 'z') || (Character >= 'A' && Character <= 'Z') || (Character >= '0' && Character <= '9') ||
			Character == '.' || Character == '_' || Character == '-';
		Out += bKept ? Character : '_';
	}
	// Cutting can make two long names equal; the count BeginTest puts in front keeps their folders
	// apart.
	return Out.substr(0, 120);
}
} // namespace

FTestSandbox* FTestSandbox::Get()
{
	return Current();
}

FTestSandbox::FTestSandbox(const std::string& ProjectName, const std::string& InSaveDirVariable) : SaveDirVariable(InSaveDirVariable)
{
	std::vector<std::string> Names(std::begin(SandboxedVariables), std::end(SandboxedVariables));
	if (!SaveDirVariable.empty())
	{
		Names.push_back(SaveDirVariable);
	}
	for (const std::string& Name : Names)
	{
		const char* Value = std::getenv(Name.c_str());
		// An unset variable is stored as nullopt, not as an empty string, so the destructor can
		// unset it again.
		Saved.push_back(FSavedVariable{Name, Value ? std::optional<std::string>(Value) : std::nullopt});
	}
	const char* PlayerSaveDir = SaveDirVariable.empty() ? nullptr : std::getenv(SaveDirVariable.c_str());
	const passwd* Account = ::getpwuid(::getuid());
	// The account's home comes from the user database, so that folder is guarded even when HOME
	// points elsewhere.
	Guard = std::make_unique<FPlayerFolderGuard>(PlayerGameFolders(ProjectName, std::getenv("HOME"), std::getenv("XDG_DATA_HOME"), PlayerSaveDir,
		Account ? Account->pw_dir : nullptr));

	std::error_code Error;
	std::string Template = (fs::temp_directory_path(Error) / "vantorel-tests-XXXXXX").string();
	if (Error || !::mkdtemp(Template.data()))
	{
		// Root stays empty and the variables untouched; the other methods test for that.
		return;
	}
	Root = Template;
	Home = Root / "home";
	SaveDir = Root / "saves";
	fs::create_directories(Home / ".local/share", Error);
	SetVariables();
	Current() = this;
	// The static makes the registration happen once per process, however many sandboxes are made.
	static const bool bRegistered = std::atexit(&RemoveAtExit) == 0;
	(void)bRegistered;
	OwnerProcess() = ::getpid();
	RootToRemoveAtExit() = Root.string();
}

FTestSandbox::~FTestSandbox()
{
	if (Current() == this)
	{
		Current() = nullptr;
	}
	for (const FSavedVariable& Variable : Saved)
	{
		if (Variable.Value)
		{
			::setenv(Variable.Name.c_str(), Variable.Value->c_str(), 1);
		}
		else
		{
			::unsetenv(Variable.Name.c_str());
		}
	}
	if (!Root.empty())
	{
		std::error_code Ignored;
		fs::remove_all(Root, Ignored);
		RootToRemoveAtExit().clear();
	}
}

void FTestSandbox::SetVariables() const
{
	::setenv("HOME", Home.c_str(), 1);
	::setenv("XDG_DATA_HOME", (Home / ".local/share").c_str(), 1);
	::setenv("XDG_CONFIG_HOME", (Home / ".config").c_str(), 1);
	::setenv("XDG_STATE_HOME", (Home / ".local/state").c_str(), 1);
	if (!SaveDirVariable.empty())
	{
		::setenv(SaveDirVariable.c_str(), SaveDir.c_str(), 1);
	}
}

void FTestSandbox::BeginTest(const std::string& TestName)
{
	if (Root.empty())
	{
		return;
	}
	// If the first test is "Save/A.B", this gives saves/1-Save_A.B/SaveGames under Root. The path
	// is only set here, not created.
	SaveDir = Root / "saves" / (std::to_string(++TestCount) + "-" + FolderName(TestName)) / "SaveGames";
	SetVariables();
}

std::vector<std::string> FTestSandbox::EndTest()
{
	if (!Root.empty())
	{
		std::error_code Ignored;
		fs::remove_all(Root / "saves", Ignored);
	}
	return Guard->TakeTouches();
}
} // namespace VantorelTestHarness

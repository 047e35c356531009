#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Tests never read or write the player's own folders. The test main points every test at a
// sandbox and keeps this guard on the game's folders of the real home for the whole run.
namespace VantorelTestHarness
{
// The game's folders of a player: "<data home>/<ProjectName>" for an absolute XdgDataHome, for
// Home/.local/share and for the account's home in the password database (AccountHome), and the
// save folder itself when the player named one (SaveDir). Null or empty inputs are left out (no
// data-home folders without a project name); each folder is listed once.
std::vector<std::filesystem::path> PlayerGameFolders(const std::string& ProjectName, const char* Home, const char* XdgDataHome, const char* SaveDir,
	const char* AccountHome);

// Notices whatever is done inside a set of folders, by this process or any other: a file opened,
// read, written, created, removed, renamed or changed in its attributes, and a folder created
// where there was none. Folders that do not exist are watched for their creation.
//
// Two ways of noticing: the kernel's file events (inotify; every open is seen, reads included)
// and a comparison of every entry's inode, size, change and modification times (ctime cannot be
// set back, so no write goes unseen; an entry made or removed changes its folder's times).
// Listing a folder and looking at an entry's metadata are not counted: every guard of the
// concurrent test processes does both. The guard lists the folders when it starts and again
// only after a change; it never opens a file in them.
class FPlayerFolderGuard
{
public:
	enum class EMode
	{
		// File events and the comparison.
		EventsAndCompare,
		// The comparison alone (as when the kernel gives no file events): writes only.
		CompareOnly,
	};

	explicit FPlayerFolderGuard(std::vector<std::filesystem::path> InFolders, EMode InMode = EMode::EventsAndCompare);
	~FPlayerFolderGuard();
	FPlayerFolderGuard(const FPlayerFolderGuard&) = delete;
	FPlayerFolderGuard& operator=(const FPlayerFolderGuard&) = delete;

	const std::vector<std::filesystem::path>& GetFolders() const { return Folders; }
	// False when file events were asked for but the kernel gave none (the comparison still runs).
	bool HasFileEvents() const { return InotifyHandle >= 0; }

	// What was done in the folders since the guard was made or last asked, one line each
	// ("opened /home/p/.local/share/Vantorel/SaveGames/Vantorel.sav"), sorted; empty when
	// nothing. The guard then starts afresh from the folders as they are now.
	std::vector<std::string> TakeTouches();

private:
	struct FEntryState
	{
		unsigned Mode = 0;
		unsigned long long Inode = 0;
		long long Size = 0;
		long long ModifiedNs = 0;
		long long ChangedNs = 0;
		bool operator==(const FEntryState&) const = default;
	};
	// A folder watched: guarded itself, or above a missing guarded folder (or both).
	struct FWatch
	{
		std::filesystem::path Directory;
		bool bGuarded = false;
	};

	void Start();
	void Stop();
	static bool StateOf(const std::filesystem::path& Path, FEntryState& Out);
	void Scan(const std::filesystem::path& Path, std::map<std::string, FEntryState>& Out, bool bWatch);
	// Awaited: the first missing folder below Directory, or empty to guard Directory itself.
	void Watch(const std::filesystem::path& Directory, const std::string& Awaited);
	void ReadEvents(std::vector<std::string>& OutTouches);

	std::vector<std::filesystem::path> Folders;
	EMode Mode;
	int InotifyHandle = -1;
	std::map<int, FWatch> Watches;
	std::map<std::string, FEntryState> Snapshot;
};
} // namespace VantorelTestHarness

#include "TestHarness/PlayerFolderGuard.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VantorelTestHarness
{
namespace fs = std::filesystem;

namespace
{
// Beyond this the folder is not a game's and the comparison stops counting.
constexpr size_t MaxScannedEntries = 20000;

constexpr uint32_t GuardedEvents = IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_OPEN | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
	IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t AwaitedEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

long long Nanoseconds(const timespec& Time)
{
	return static_cast<long long>(Time.tv_sec) * 1000000000LL + Time.tv_nsec;
}

void AddUnique(std::vector<fs::path>& Out, const fs::path& Path)
{
	const fs::path Clean = Path.lexically_normal();
	if (std::find(Out.begin(), Out.end(), Clean) == Out.end())
	{
		Out.push_back(Clean);
	}
}

bool IsSet(const char* Value)
{
	return Value && *Value;
}
} // namespace

std::vector<fs::path> PlayerGameFolders(const std::string& ProjectName, const char* Home, const char* XdgDataHome, const char* SaveDir,
	const char* AccountHome)
{
	std::vector<fs::path> Out;
	if (ProjectName.empty())
	{
		Home = XdgDataHome = AccountHome = nullptr;
	}
	if (IsSet(XdgDataHome) && XdgDataHome[0] == '/')
	{
		AddUnique(Out, fs::path(XdgDataHome) / ProjectName);
	}
	if (IsSet(Home))
	{
		AddUnique(Out, fs::path(Home) / ".local/share" / ProjectName);
	}
	if (IsSet(AccountHome))
	{
		AddUnique(Out, fs::path(AccountHome) / ".local/share" / ProjectName);
	}
	if (IsSet(SaveDir))
	{
		AddUnique(Out, fs::path(SaveDir));
	}
	return Out;
}

FPlayerFolderGuard::FPlayerFolderGuard(std::vector<fs::path> InFolders, EMode InMode) : Folders(std::move(InFolders)), Mode(InMode)
{
	Start();
}

FPlayerFolderGuard::~FPlayerFolderGuard()
{
	Stop();
}

void FPlayerFolderGuard::Stop()
{
	if (InotifyHandle >= 0)
	{
		::close(InotifyHandle);
		InotifyHandle = -1;
	}
	Watches.clear();
	Snapshot.clear();
}

void FPlayerFolderGuard::Start()
{
	if (Mode == EMode::EventsAndCompare)
	{
		InotifyHandle = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	}
	for (const fs::path& Folder : Folders)
	{
		struct stat Info;
		if (::lstat(Folder.c_str(), &Info) == 0)
		{
			Scan(Folder, Snapshot, true);
			continue;
		}
		// Watch the nearest folder above for the first missing one to appear.
		fs::path Missing = Folder;
		fs::path Above = Folder.parent_path();
		while (!Above.empty() && Above != Missing && ::lstat(Above.c_str(), &Info) != 0)
		{
			Missing = Above;
			Above = Above.parent_path();
		}
		if (!Above.empty() && Above != Missing)
		{
			Watch(Above, Missing.filename().string());
		}
	}
}

void FPlayerFolderGuard::Watch(const fs::path& Directory, const std::string& Awaited)
{
	if (InotifyHandle < 0)
	{
		return;
	}
	// Added to what the folder is watched for already: it may be guarded and above another.
	const int Descriptor = ::inotify_add_watch(InotifyHandle, Directory.c_str(), (Awaited.empty() ? GuardedEvents : AwaitedEvents) | IN_MASK_ADD);
	if (Descriptor < 0)
	{
		return;
	}
	FWatch& Entry = Watches[Descriptor];
	Entry.Directory = Directory;
	Entry.bGuarded = Entry.bGuarded || Awaited.empty();
}

bool FPlayerFolderGuard::StateOf(const fs::path& Path, FEntryState& Out)
{
	struct stat Info;
	if (::lstat(Path.c_str(), &Info) != 0)
	{
		return false;
	}
	Out = FEntryState{static_cast<unsigned>(Info.st_mode), static_cast<unsigned long long>(Info.st_ino), static_cast<long long>(Info.st_size),
		Nanoseconds(Info.st_mtim), Nanoseconds(Info.st_ctim)};
	return true;
}

void FPlayerFolderGuard::Scan(const fs::path& Path, std::map<std::string, FEntryState>& Out, bool bWatch)
{
	FEntryState State;
	if (Out.size() >= MaxScannedEntries || !StateOf(Path, State))
	{
		return;
	}
	Out[Path.string()] = State;
	if (!S_ISDIR(State.Mode))
	{
		return;
	}
	if (bWatch)
	{
		Watch(Path, std::string());
	}
	DIR* Directory = ::opendir(Path.c_str());
	if (!Directory)
	{
		return;
	}
	std::vector<std::string> Names;
	while (const dirent* Entry = ::readdir(Directory))
	{
		const std::string Name = Entry->d_name;
		if (Name != "." && Name != "..")
		{
			Names.push_back(Name);
		}
	}
	::closedir(Directory);
	for (const std::string& Name : Names)
	{
		Scan(Path / Name, Out, bWatch);
	}
}

void FPlayerFolderGuard::ReadEvents(std::vector<std::string>& OutTouches)
{
	if (InotifyHandle < 0)
	{
		return;
	}
	alignas(inotify_event) char Buffer[16384];
	for (;;)
	{
		const ssize_t Length = ::read(InotifyHandle, Buffer, sizeof(Buffer));
		if (Length <= 0)
		{
			break;
		}
		for (ssize_t Offset = 0; Offset + static_cast<ssize_t>(sizeof(inotify_event)) <= Length;)
		{
			const inotify_event* Event = reinterpret_cast<const inotify_event*>(Buffer + Offset);
			Offset += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
			if (Event->mask & IN_Q_OVERFLOW)
			{
				// The queue filled (with the listings of many guards at once): what was dropped
				// is not known, and the comparison still sees every write.
				continue;
			}
			const auto Found = Watches.find(Event->wd);
			if (Found == Watches.end())
			{
				continue;
			}
			const std::string Name = Event->len > 0 ? std::string(Event->name) : std::string();
			const fs::path Where = Name.empty() ? Found->second.Directory : Found->second.Directory / Name;
			if (!Found->second.bGuarded)
			{
				// A folder on the way down is no touch yet; the guarded one appearing is (and
				// the comparison sees it even when it came in steps).
				if (std::find(Folders.begin(), Folders.end(), Where) != Folders.end())
				{
					OutTouches.push_back("created " + Where.string());
				}
				continue;
			}
			// Listing and entering folders is what every guard does.
			const uint32_t Mask = Event->mask;
			if ((Mask & IN_ISDIR) && !(Mask & (IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE)))
			{
				continue;
			}
			const char* What = (Mask & IN_OPEN)				 ? "opened "
				: (Mask & IN_ACCESS)						 ? "read "
				: (Mask & (IN_MODIFY | IN_CLOSE_WRITE))		 ? "wrote "
				: (Mask & IN_ATTRIB)						 ? "changed the attributes of "
				: (Mask & IN_CREATE)						 ? "created "
				: (Mask & IN_DELETE)						 ? "removed "
				: (Mask & IN_MOVED_FROM)					 ? "moved away "
				: (Mask & IN_MOVED_TO)						 ? "moved in "
				: (Mask & (IN_DELETE_SELF | IN_MOVE_SELF)) ? "removed or moved the folder "
															 : nullptr;
			if (What)
			{
				OutTouches.push_back(What + Where.string());
			}
		}
	}
}

std::vector<std::string> FPlayerFolderGuard::TakeTouches()
{
	std::vector<std::string> Touches;
	ReadEvents(Touches);

	// Whatever the events missed shows in the entries themselves. Only their metadata is looked
	// at: an entry made or removed changes its folder's times, so no folder is listed again
	// unless something changed (the listings of every guard are what other guards hear).
	bool bChanged = false;
	for (const auto& [Path, State] : Snapshot)
	{
		FEntryState Now;
		if (!StateOf(Path, Now))
		{
			Touches.push_back("removed " + Path);
			bChanged = true;
		}
		else if (!(Now == State))
		{
			Touches.push_back("changed " + Path);
			bChanged = true;
		}
	}
	for (const fs::path& Folder : Folders)
	{
		FEntryState Now;
		if (Snapshot.find(Folder.string()) == Snapshot.end() && StateOf(Folder, Now))
		{
			bChanged = true;
		}
	}
	if (bChanged || !Touches.empty())
	{
		// Name what is new, then start afresh from the folders as they are now.
		std::map<std::string, FEntryState> Now;
		for (const fs::path& Folder : Folders)
		{
			Scan(Folder, Now, false);
		}
		for (const auto& [Path, State] : Now)
		{
			if (Snapshot.find(Path) == Snapshot.end())
			{
				Touches.push_back("created " + Path);
			}
		}
		Stop();
		Start();
	}

	std::sort(Touches.begin(), Touches.end());
	Touches.erase(std::unique(Touches.begin(), Touches.end()), Touches.end());
	return Touches;
}
} // namespace VantorelTestHarness

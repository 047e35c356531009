/*
 * Stores save objects as JSON files chosen by slot and user, and reads them back. Saving builds
 * the text in memory, checks whether the file now in the slot can be read, writes and flushes a
 * temporary file beside it, moves an unreadable old file aside and renames the new one into place.
 * ReadSlotFile serves both loading and that check, and hands back its reason as text so that the
 * caller decides what to report. Write failures are remembered per file, so a repeated cause is
 * reported once until a write succeeds.
 */
#include "Kismet/GameplayStatics.h"

#include "GameFramework/SaveGame.h"
#include "Misc/App.h"
#include "Misc/EngineReport.h"
#include "UObject/AssetLoading.h"
#include "UObject/Package.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_CLASS(UGameplayStatics)
{
}

namespace
{
using FJson = nlohmann::ordered_json;

constexpr const char* SaveFormatTag = "SaveGame";
constexpr int64 SaveFormatVersion = 1;
// Leaves room for "_<user>.sav" and the temporary or kept-aside suffix within a 255-byte file name.
constexpr size_t MaxSlotNameBytes = 200;
// Far beyond any real save; a bigger file is not read into memory.
constexpr std::uintmax_t MaxSaveFileBytes = 64u << 20;
// "<slot file>.unreadable-20250131T235959Z", then "-2", "-3" within the same second.
constexpr const char* UnreadableInfix = ".unreadable-";
// Eight date digits, 'T', six time digits and 'Z' make 16.
constexpr size_t StampLength = 16;

FString ErrnoText(int Error)
{
	return FString::FromUTF8(std::strerror(Error));
}

// Why a write failed: the message, and the cause it is reported once for.
struct FWriteFailure
{
	FString Why;
	FString Cause;

	bool IsSet() const { return !Why.IsEmpty(); }
	// Cause leaves out the step, so a full disk met once in the write and later in the flush is
	// one cause, not two.
	static FWriteFailure Errno(const TCHAR* Step, int Error)
	{
		const FString Text = ErrnoText(Error);
		return FWriteFailure{FString(Step) + TEXT(": ") + Text, Text};
	}
	static FWriteFailure Plain(const FString& Why) { return FWriteFailure{Why, Why}; }
};

// Causes already reported per slot file; a successful write of the file forgets them.
std::unordered_map<std::u16string, std::unordered_set<std::u16string>>& ReportedWriteFailures()
{
	static std::unordered_map<std::u16string, std::unordered_set<std::u16string>> Reported;
	return Reported;
}

void ReportLoadFailure(const FString& File, const FString& Why)
{
	EngineReport(FString::Printf(TEXT("Save game '%s' cannot be loaded: %s"), *File, *Why));
}

// Once per slot file and cause: a game that saves on every change and finds the disk full says
// so once, not at every change.
void ReportSaveFailure(const FString& What, const FWriteFailure& Failure)
{
	// The second member of insert's result is false for a cause already in the set, which silences
	// the repeat.
	if (ReportedWriteFailures()[What.GetStdString()].insert(Failure.Cause.GetStdString()).second)
	{
		EngineReport(FString::Printf(TEXT("Save game '%s' cannot be written: %s"), *What, *Failure.Why));
	}
}

// write may take part of the buffer: if the first call takes 60 of 100 bytes, the next starts at
// offset 60. A call interrupted by a signal is repeated; another error returns false with errno
// still set for the caller.
bool WriteAll(int File, const std::string& Bytes)
{
	size_t Written = 0;
	while (Written < Bytes.size())
	{
		const ssize_t Step = ::write(File, Bytes.data() + Written, Bytes.size() - Written);
		if (Step < 0)
		{
			if (errno == EINTR)
			{
				continue;
			}
			return false;
		}
		Written += static_cast<size_t>(Step);
	}
	return true;
}

// A temporary file beside Target holding Bytes, flushed to disk. On failure nothing is left.
FWriteFailure WriteTemporary(const std::filesystem::path& Target, const std::string& Bytes, std::string& OutTemporary)
{
	// It sits in Target's folder because rename cannot cross file systems. mkstemp fills in the
	// X's in place, so OutTemporary then holds the real name.
	OutTemporary = (Target.parent_path() / ("." + Target.filename().string() + ".XXXXXX")).string();
	const int File = ::mkstemp(OutTemporary.data());
	if (File < 0)
	{
		return FWriteFailure::Errno(TEXT("cannot create a temporary file"), errno);
	}
	FWriteFailure Failure;
	if (!WriteAll(File, Bytes))
	{
		Failure = FWriteFailure::Errno(TEXT("cannot write"), errno);
	}
	else if (::fsync(File) != 0)
	{
		Failure = FWriteFailure::Errno(TEXT("cannot flush to disk"), errno);
	}
	// The file is closed whether or not the write worked, but an earlier failure is kept, since it
	// is the first cause.
	if (::close(File) != 0 && !Failure.IsSet())
	{
		Failure = FWriteFailure::Errno(TEXT("cannot close"), errno);
	}
	if (Failure.IsSet())
	{
		::unlink(OutTemporary.c_str());
	}
	return Failure;
}

// Flushes the folder so a rename in it survives a crash.
void FlushFolder(const std::filesystem::path& Folder)
{
	// Best effort: if the folder cannot be opened or flushed, the save still counts as done.
	const int Handle = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (Handle >= 0)
	{
		::fsync(Handle);
		::close(Handle);
	}
}

// Missing is kept apart from Unreadable because an empty slot is no error when loading and leaves
// nothing to keep aside when saving.
enum class ESlotFile : uint8
{
	Missing,
	Loaded,
	Unreadable,
};

// The save in the slot file, or why it cannot be read. Reports nothing and runs no PostLoad.
ESlotFile ReadSlotFile(const FString& Path, USaveGame*& OutSave, FString& OutWhy)
{
	OutSave = nullptr;
	const std::filesystem::path FilePath(Path.ToUTF8());
	std::error_code Error;
	const std::filesystem::file_status Status = std::filesystem::status(FilePath, Error);
	// Tested before Error, because a missing file can set the error code as well.
	if (Status.type() == std::filesystem::file_type::not_found)
	{
		return ESlotFile::Missing;
	}
	if (Error)
	{
		OutWhy = FString(TEXT("cannot look at the file: ")) + FString::FromUTF8(Error.message());
		return ESlotFile::Unreadable;
	}
	if (Status.type() != std::filesystem::file_type::regular)
	{
		OutWhy = FString(TEXT("not a file"));
		return ESlotFile::Unreadable;
	}
	const std::uintmax_t Size = std::filesystem::file_size(FilePath, Error);
	// If the size cannot be found, the code goes on to open the file and lets that step give the
	// reason.
	if (!Error && Size > MaxSaveFileBytes)
	{
		OutWhy = FString::Printf(TEXT("the file is %llu bytes, more than a save game holds"), static_cast<unsigned long long>(Size));
		return ESlotFile::Unreadable;
	}
	std::ifstream File(FilePath, std::ios::binary);
	if (!File)
	{
		OutWhy = FString(TEXT("cannot open the file: ")) + ErrnoText(errno);
		return ESlotFile::Unreadable;
	}
	const std::string Text((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
	if (File.bad())
	{
		OutWhy = FString(TEXT("cannot read the file"));
		return ESlotFile::Unreadable;
	}

	FJson Document;
	try
	{
		Document = FJson::parse(Text);
	}
	catch (const FJson::exception& Exception)
	{
		std::string Reason = Exception.what();
		// Strips the library's tag: "[json.exception.parse_error.101] parse error" becomes "parse
		// error".
		if (const size_t Tag = Reason.find("] "); Reason.rfind("[json.exception", 0) == 0 && Tag != std::string::npos)
		{
			Reason = Reason.substr(Tag + 2);
		}
		OutWhy = FString(TEXT("corrupt or truncated (")) + FString::FromUTF8(Reason) + TEXT(")");
		return ESlotFile::Unreadable;
	}

	const auto Format = Document.is_object() ? Document.find("Format") : Document.end();
	// The tests run left to right, so Format is read only once it is known to exist and to be a
	// string.
	if (!Document.is_object() || Format == Document.end() || !Format->is_string() || Format->get<std::string>() != SaveFormatTag)
	{
		OutWhy = FString(TEXT("not a save game file"));
		return ESlotFile::Unreadable;
	}
	const auto Version = Document.find("Version");
	// The version must be the JSON integer 1; 1.0 and "1" are both refused.
	if (Version == Document.end() || !Version->is_number_integer() || Version->get<int64>() != SaveFormatVersion)
	{
		OutWhy = FString(TEXT("unsupported save game version"));
		return ESlotFile::Unreadable;
	}
	const auto ClassName = Document.find("Class");
	if (ClassName == Document.end() || !ClassName->is_string())
	{
		OutWhy = FString(TEXT("no class named"));
		return ESlotFile::Unreadable;
	}
	UClass* Class = UClass::FindClass(FString::FromUTF8(ClassName->get<std::string>()));
	// The name comes from the file, so it must lead to a concrete class derived from USaveGame
	// before an object is made from it.
	if (!Class || !Class->IsChildOf(USaveGame::StaticClass()) || Class->IsAbstract())
	{
		OutWhy = FString::Printf(TEXT("unknown save game class \"%s\""), ClassName->get<std::string>().c_str());
		return ESlotFile::Unreadable;
	}
	const auto Properties = Document.find("Properties");
	if (Properties == Document.end() || !Properties->is_object())
	{
		OutWhy = FString(TEXT("no properties"));
		return ESlotFile::Unreadable;
	}

	// Stored properties the class has no more (or no longer stores) are left out.
	FJson Known = FJson::object();
	for (auto It = Properties->begin(); It != Properties->end(); ++It)
	{
		const FProperty* Property = Class->FindPropertyByName(FName(FString::FromUTF8(It.key())));
		if (Property && !Property->HasAnyPropertyFlags(CPF_Transient))
		{
			Known[It.key()] = It.value();
		}
	}

	USaveGame* SaveGame = NewObject<USaveGame>(GetTransientPackage(), Class);
	FPropertyImportContext Context;
	Context.SourceName = Path;
	// References stored in a save game are asset paths.
	Context.ResolveObject = [](const FString& Reference, UClass* ExpectedClass) -> UObject* {
		return StaticLoadObject(ExpectedClass, nullptr, *Reference, nullptr, LOAD_NoWarn | LOAD_Quiet);
	};
	if (!SaveGame || !ImportObjectProperties(SaveGame, Known, Context))
	{
		FString Reason;
		for (const FString& Line : Context.Errors)
		{
			Reason += Reason.IsEmpty() ? FString() : FString(TEXT("; "));
			Reason += Line;
		}
		OutWhy = Reason.IsEmpty() ? FString(TEXT("its values cannot be read")) : Reason;
		if (SaveGame)
		{
			// The import may have filled in some values before it failed, so the object is given
			// up and OutSave stays null.
			SaveGame->MarkAsGarbage();
		}
		return ESlotFile::Unreadable;
	}
	OutSave = SaveGame;
	return ESlotFile::Loaded;
}

// "20250131T235959Z"
std::string UtcStamp()
{
	const std::time_t Now = std::time(nullptr);
	std::tm Utc{};
	::gmtime_r(&Now, &Utc);
	char Text[32];
	const size_t Length = std::strftime(Text, sizeof(Text), "%Y%m%dT%H%M%SZ", &Utc);
	// The fallback has the same width and shape, so ParseKeptName still accepts the file name
	// built from it.
	return Length == StampLength ? std::string(Text, Length) : std::string("00000000T000000Z");
}

// A kept file's place in time: its stamp, then its number within the second (1 for none).
struct FKeptName
{
	std::string Stamp;
	int64 Number = 1;
	std::filesystem::path Path;

	// Stamps have equal width, so text order is time order. The number is compared as a number,
	// because as text "10" would sort before "2".
	bool operator<(const FKeptName& Other) const { return Stamp != Other.Stamp ? Stamp < Other.Stamp : Number < Other.Number; }
};

// Accepts the prefix, a stamp and then either nothing or '-' with digits. Other names are refused,
// which keeps them out of the list KeepAside deletes from. Out is untouched on failure.
bool ParseKeptName(const std::string& Name, const std::string& Prefix, FKeptName& Out)
{
	if (Name.size() < Prefix.size() + StampLength || Name.compare(0, Prefix.size(), Prefix) != 0)
	{
		return false;
	}
	const std::string Stamp = Name.substr(Prefix.size(), StampLength);
	for (size_t Index = 0; Index < StampLength; ++Index)
	{
		// Positions 8 and 15 hold 'T' and 'Z' and the rest are digits. This checks the shape, not
		// whether the month or hour exists.
		const bool bLetter = Index == 8 || Index == 15;
		if (bLetter ? Stamp[Index] != (Index == 8 ? 'T' : 'Z') : (Stamp[Index] < '0' || Stamp[Index] > '9'))
		{
			return false;
		}
	}
	const std::string Rest = Name.substr(Prefix.size() + StampLength);
	int64 Number = 1;
	if (!Rest.empty())
	{
		// At most nine digits follow the '-', so the largest number is 999999999 and stoll cannot
		// overflow.
		if (Rest.size() < 2 || Rest.size() > 10 || Rest[0] != '-' || Rest.find_first_not_of("0123456789", 1) != std::string::npos)
		{
			return false;
		}
		Number = std::stoll(Rest.substr(1));
	}
	Out = FKeptName{Stamp, Number, {}};
	return true;
}

// The files kept aside for Target, oldest first.
std::vector<FKeptName> KeptFilesOf(const std::filesystem::path& Target)
{
	const std::string Prefix = Target.filename().string() + UnreadableInfix;
	std::vector<FKeptName> Kept;
	std::error_code Error;
	// With Error passed in, a folder that cannot be opened gives an empty list instead of an
	// exception.
	for (const auto& Entry : std::filesystem::directory_iterator(Target.parent_path(), Error))
	{
		FKeptName Name;
		if (ParseKeptName(Entry.path().filename().string(), Prefix, Name))
		{
			Name.Path = Entry.path();
			Kept.push_back(std::move(Name));
		}
	}
	std::sort(Kept.begin(), Kept.end());
	return Kept;
}

// Renames the unreadable Target to a name beside it that says so and when, newer than every
// file kept before it, never replacing one; then drops the oldest beyond the few kept.
FWriteFailure KeepAside(const std::filesystem::path& Target, std::filesystem::path& OutKept)
{
	const std::string Prefix = Target.filename().string() + UnreadableInfix;
	std::string Stamp = UtcStamp();
	int64 Number = 1;
	if (const std::vector<FKeptName> Earlier = KeptFilesOf(Target); !Earlier.empty() && !(Earlier.back().Stamp < Stamp))
	{
		// The same second, or a clock set back: still sorts after the newest kept so far.
		Stamp = Earlier.back().Stamp;
		// If the newest kept file ends in "-2", the search for a free name starts at 3.
		Number = Earlier.back().Number + 1;
	}
	int Error = EEXIST;
	// A taken name moves on to the next number; another error, or success, ends the loop. After
	// 100 taken names the EEXIST is returned as the failure.
	for (int32 Attempt = 0; Attempt < 100 && Error == EEXIST; ++Attempt, ++Number)
	{
		OutKept = Target.parent_path() / (Prefix + Stamp + (Number > 1 ? "-" + std::to_string(Number) : std::string()));
		// RENAME_NOREPLACE has the kernel test for the name and rename in one step, so an earlier
		// kept file is not overwritten.
		Error = ::renameat2(AT_FDCWD, Target.c_str(), AT_FDCWD, OutKept.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
		if (Error == EINVAL || Error == ENOSYS)
		{
			// A file system that cannot refuse to replace: look first.
			std::error_code Ignored;
			Error = std::filesystem::exists(std::filesystem::symlink_status(OutKept, Ignored)) ? EEXIST
				: ::rename(Target.c_str(), OutKept.c_str()) == 0							   ? 0
																							   : errno;
		}
	}
	if (Error != 0)
	{
		return FWriteFailure::Errno(TEXT("cannot keep the unreadable save aside"), Error);
	}
	// Listed again so that the file just moved is counted. The list is oldest first: were the
	// limit 3, five files would lose indexes 0 and 1. A file that cannot be removed is passed
	// over, and the next KeepAside tries it again.
	const std::vector<FKeptName> Kept = KeptFilesOf(Target);
	for (size_t Index = 0; Index + static_cast<size_t>(UGameplayStatics::MaxUnreadableSavesKept) < Kept.size(); ++Index)
	{
		std::error_code Ignored;
		std::filesystem::remove(Kept[Index].Path, Ignored);
	}
	return FWriteFailure();
}
} // namespace

// The name becomes part of a file name, so separators, control characters and ".." are refused.
// The limit counts UTF-8 bytes, not characters: 70 characters of three bytes each make 210 and are
// refused.
bool UGameplayStatics::IsValidSaveSlotName(const FString& SlotName)
{
	if (SlotName.IsEmpty() || SlotName.Contains(FString(TEXT(".."))))
	{
		return false;
	}
	for (const TCHAR Character : SlotName)
	{
		if (Character < 0x20 || Character == 0x7f || Character == u'/' || Character == u'\\')
		{
			return false;
		}
	}
	return SlotName.ToUTF8().size() <= MaxSlotNameBytes;
}

// The first usable source wins: the project's SAVE_DIR variable, taken as it stands, then
// XDG_DATA_HOME if it is an absolute path, then HOME, then the home folder in the user database.
// With HOME=/home/u and a project P, the result is /home/u/.local/share/P/SaveGames. Empty means
// no folder was found.
FString UGameplayStatics::GetSaveGameDirectory()
{
	// Both come from the project's name; without one there is no save folder.
	const FString Project = FApp::GetProjectName();
	if (Project.IsEmpty())
	{
		return FString();
	}
	if (const char* Override = std::getenv(FApp::GetProjectVariableName(FString(TEXT("SAVE_DIR"))).ToUTF8().c_str()); Override && *Override)
	{
		return FString::FromUTF8(Override);
	}
	const FString Below = Project / FString(TEXT("SaveGames"));
	if (const char* DataHome = std::getenv("XDG_DATA_HOME"); DataHome && DataHome[0] == '/')
	{
		return FString::FromUTF8(DataHome) / Below;
	}
	const char* Home = std::getenv("HOME");
	if (!Home || !*Home)
	{
		const passwd* User = ::getpwuid(::getuid());
		Home = User ? User->pw_dir : nullptr;
	}
	if (!Home || !*Home)
	{
		return FString();
	}
	return FString::FromUTF8(Home) / FString(TEXT(".local/share")) / Below;
}

// An empty result means that the slot, the user or the folder was refused, and callers must test
// for it. User 0 gets no suffix: slot "A" gives A.sav for user 0 and A_2.sav for user 2.
FString UGameplayStatics::GetSaveGameFilePath(const FString& SlotName, const int32 UserIndex)
{
	const FString Directory = GetSaveGameDirectory();
	if (!IsValidSaveSlotName(SlotName) || UserIndex < 0 || Directory.IsEmpty())
	{
		return FString();
	}
	const FString File = UserIndex == 0 ? SlotName + TEXT(".sav") : FString::Printf(TEXT("%s_%d.sav"), *SlotName, UserIndex);
	return Directory / File;
}

bool UGameplayStatics::DoesSaveGameExist(const FString& SlotName, const int32 UserIndex)
{
	const FString Path = GetSaveGameFilePath(SlotName, UserIndex);
	std::error_code Error;
	// An error while looking counts as no save. True does not promise that the file can be loaded.
	return !Path.IsEmpty() && std::filesystem::is_regular_file(std::filesystem::path(Path.ToUTF8()), Error);
}

USaveGame* UGameplayStatics::CreateSaveGameObject(TSubclassOf<USaveGame> SaveGameClass)
{
	UClass* Class = SaveGameClass.Get();
	if (!Class || Class->IsAbstract())
	{
		return nullptr;
	}
	return NewObject<USaveGame>(GetTransientPackage(), Class);
}

// Returns true once the new file has taken the slot's name. Each failure goes through
// ReportSaveFailure, so a repeated one may return false without a new report.
bool UGameplayStatics::SaveGameToSlot(USaveGame* SaveGameObject, const FString& SlotName, const int32 UserIndex)
{
	const FString Path = GetSaveGameFilePath(SlotName, UserIndex);
	if (Path.IsEmpty())
	{
		// An empty path has several causes, so they are told apart again here; the folder message
		// is used when the slot and user are valid.
		const FString NoFolder = FApp::GetProjectName().IsEmpty() ? FString(TEXT("no save folder (no project name is set)")) : FString(TEXT("no save folder (HOME is not set)"));
		ReportSaveFailure(SlotName, FWriteFailure::Plain(IsValidSaveSlotName(SlotName) && UserIndex >= 0 ? NoFolder : FString(TEXT("the slot name or user index is refused"))));
		return false;
	}
	if (!IsValid(SaveGameObject))
	{
		ReportSaveFailure(Path, FWriteFailure::Plain(FString(TEXT("no save game object"))));
		return false;
	}
	FJson Document = FJson::object();
	Document["Format"] = SaveFormatTag;
	Document["Version"] = SaveFormatVersion;
	Document["Class"] = SaveGameObject->GetClass()->GetCppName().ToUTF8();
	ExportObjectProperties(SaveGameObject, Document["Properties"]);
	// The whole text exists before the disk is touched, so export and formatting are over by the
	// time files change.
	const std::string Bytes = Document.dump(1, '\t') + "\n";

	const std::filesystem::path Target(Path.ToUTF8());
	std::error_code Error;
	std::filesystem::create_directories(Target.parent_path(), Error);
	if (Error)
	{
		ReportSaveFailure(Path, FWriteFailure{FString(TEXT("cannot create the folder: ")) + FString::FromUTF8(Error.message()), FString::FromUTF8(Error.message())});
		return false;
	}

	// What the slot holds now is written over only when it can be read.
	USaveGame* Existing = nullptr;
	FString Unreadable;
	// This is the full load, with class lookup and property import, so a file that parses but
	// cannot be imported is kept aside too.
	const bool bKeepAside = ReadSlotFile(Path, Existing, Unreadable) == ESlotFile::Unreadable;
	if (Existing)
	{
		// The object was built just to prove that the old file loads.
		Existing->MarkAsGarbage();
	}

	// The new save is on disk before the old file moves, so a failure leaves the slot as it was.
	std::string Temporary;
	FWriteFailure Failure = WriteTemporary(Target, Bytes, Temporary);
	const bool bTemporaryWritten = !Failure.IsSet();
	// Has to come before the rename below, which replaces whatever still has the slot's name.
	if (!Failure.IsSet() && bKeepAside)
	{
		std::filesystem::path Kept;
		Failure = KeepAside(Target, Kept);
		if (!Failure.IsSet())
		{
			EngineReport(FString::Printf(TEXT("Save game '%s' cannot be read (%s): kept it as '%s' and wrote the new save in its place"), *Path,
				*Unreadable, *FString::FromUTF8(Kept.string())));
		}
	}
	// rename swaps the name in one step, so a reader does not meet a half-written slot file.
	if (!Failure.IsSet() && ::rename(Temporary.c_str(), Target.c_str()) != 0)
	{
		Failure = FWriteFailure::Errno(TEXT("cannot replace the slot"), errno);
	}
	if (Failure.IsSet())
	{
		// WriteTemporary removes its own file when it fails, so there is one to delete here only
		// if a later step failed.
		if (bTemporaryWritten)
		{
			::unlink(Temporary.c_str());
		}
		ReportSaveFailure(Path, Failure);
		return false;
	}
	FlushFolder(Target.parent_path());
	// Once a save has worked, the next failure is reported again even if its cause is an old one.
	ReportedWriteFailures().erase(Path.GetStdString());
	return true;
}

USaveGame* UGameplayStatics::LoadGameFromSlot(const FString& SlotName, const int32 UserIndex)
{
	const FString Path = GetSaveGameFilePath(SlotName, UserIndex);
	if (Path.IsEmpty())
	{
		return nullptr;
	}
	USaveGame* SaveGame = nullptr;
	FString Why;
	// A missing file passes this test with SaveGame still null, so an empty slot returns null
	// without a report.
	if (ReadSlotFile(Path, SaveGame, Why) == ESlotFile::Unreadable)
	{
		ReportLoadFailure(Path, Why);
		return nullptr;
	}
	if (SaveGame)
	{
		// Called here and not in ReadSlotFile, so the trial read in SaveGameToSlot does not run
		// it.
		SaveGame->PostLoad();
	}
	return SaveGame;
}

bool UGameplayStatics::DeleteGameInSlot(const FString& SlotName, const int32 UserIndex)
{
	const FString Path = GetSaveGameFilePath(SlotName, UserIndex);
	if (Path.IsEmpty())
	{
		return false;
	}
	std::error_code Error;
	// False when there was no file or it could not be removed. Unreadable copies kept aside for
	// the slot stay on disk.
	return std::filesystem::remove(std::filesystem::path(Path.ToUTF8()), Error);
}

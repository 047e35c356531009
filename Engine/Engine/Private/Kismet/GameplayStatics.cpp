#include "Kismet/GameplayStatics.h"

#include "GameFramework/SaveGame.h"
#include "Misc/EngineReport.h"
#include "UObject/AssetLoading.h"
#include "UObject/Package.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
// Leaves room for "_<user>.sav" and the temporary suffix within a 255-byte file name.
constexpr size_t MaxSlotNameBytes = 200;

FString ErrnoText(int Error)
{
	return FString::FromUTF8(std::strerror(Error));
}

void ReportLoadFailure(const FString& File, const FString& Why)
{
	EngineReport(FString::Printf(TEXT("Save game '%s' cannot be loaded: %s"), *File, *Why));
}

void ReportSaveFailure(const FString& What, const FString& Why)
{
	EngineReport(FString::Printf(TEXT("Save game '%s' cannot be written: %s"), *What, *Why));
}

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

// Temporary file in the folder of Target, flushed to disk, renamed over Target, then the folder
// flushed so the rename itself survives a crash. Empty on success, else why not.
FString WriteFileAtomically(const std::filesystem::path& Target, const std::string& Bytes)
{
	std::string Template = (Target.parent_path() / ("." + Target.filename().string() + ".XXXXXX")).string();
	const int File = ::mkstemp(Template.data());
	if (File < 0)
	{
		return FString(TEXT("cannot create a temporary file: ")) + ErrnoText(errno);
	}
	FString Failure;
	if (!WriteAll(File, Bytes))
	{
		Failure = FString(TEXT("cannot write: ")) + ErrnoText(errno);
	}
	else if (::fsync(File) != 0)
	{
		Failure = FString(TEXT("cannot flush to disk: ")) + ErrnoText(errno);
	}
	if (::close(File) != 0 && Failure.IsEmpty())
	{
		Failure = FString(TEXT("cannot close: ")) + ErrnoText(errno);
	}
	if (Failure.IsEmpty() && ::rename(Template.c_str(), Target.c_str()) != 0)
	{
		Failure = FString(TEXT("cannot replace the slot: ")) + ErrnoText(errno);
	}
	if (!Failure.IsEmpty())
	{
		::unlink(Template.c_str());
		return Failure;
	}
	const int Folder = ::open(Target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (Folder >= 0)
	{
		::fsync(Folder);
		::close(Folder);
	}
	return FString();
}
} // namespace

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

FString UGameplayStatics::GetSaveGameDirectory()
{
	if (const char* Override = std::getenv("VANTOREL_SAVE_DIR"); Override && *Override)
	{
		return FString::FromUTF8(Override);
	}
	// The save folder of the game this engine ships with.
	const FString Below(TEXT("Vantorel/SaveGames"));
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

bool UGameplayStatics::SaveGameToSlot(USaveGame* SaveGameObject, const FString& SlotName, const int32 UserIndex)
{
	const FString Path = GetSaveGameFilePath(SlotName, UserIndex);
	if (Path.IsEmpty())
	{
		ReportSaveFailure(SlotName, IsValidSaveSlotName(SlotName) && UserIndex >= 0 ? FString(TEXT("no save folder (HOME is not set)"))
																					: FString(TEXT("the slot name or user index is refused")));
		return false;
	}
	if (!IsValid(SaveGameObject))
	{
		ReportSaveFailure(Path, FString(TEXT("no save game object")));
		return false;
	}
	FJson Document = FJson::object();
	Document["Format"] = SaveFormatTag;
	Document["Version"] = SaveFormatVersion;
	Document["Class"] = SaveGameObject->GetClass()->GetCppName().ToUTF8();
	ExportObjectProperties(SaveGameObject, Document["Properties"]);
	const std::string Bytes = Document.dump(1, '\t') + "\n";

	const std::filesystem::path Target(Path.ToUTF8());
	std::error_code Error;
	std::filesystem::create_directories(Target.parent_path(), Error);
	if (Error)
	{
		ReportSaveFailure(Path, FString(TEXT("cannot create the folder: ")) + FString::FromUTF8(Error.message()));
		return false;
	}
	const FString Failure = WriteFileAtomically(Target, Bytes);
	if (!Failure.IsEmpty())
	{
		ReportSaveFailure(Path, Failure);
		return false;
	}
	return true;
}

USaveGame* UGameplayStatics::LoadGameFromSlot(const FString& SlotName, const int32 UserIndex)
{
	const FString Path = GetSaveGameFilePath(SlotName, UserIndex);
	if (Path.IsEmpty())
	{
		return nullptr;
	}
	const std::filesystem::path FilePath(Path.ToUTF8());
	std::error_code Error;
	if (!std::filesystem::exists(FilePath, Error))
	{
		return nullptr;
	}
	std::ifstream File(FilePath, std::ios::binary);
	if (!File)
	{
		ReportLoadFailure(Path, FString(TEXT("cannot open the file: ")) + ErrnoText(errno));
		return nullptr;
	}
	const std::string Text((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
	if (File.bad())
	{
		ReportLoadFailure(Path, FString(TEXT("cannot read the file")));
		return nullptr;
	}

	FJson Document;
	try
	{
		Document = FJson::parse(Text);
	}
	catch (const FJson::parse_error& Exception)
	{
		std::string Reason = Exception.what();
		if (const size_t Tag = Reason.find("] "); Reason.rfind("[json.exception", 0) == 0 && Tag != std::string::npos)
		{
			Reason = Reason.substr(Tag + 2);
		}
		ReportLoadFailure(Path, FString(TEXT("corrupt or truncated (")) + FString::FromUTF8(Reason) + TEXT(")"));
		return nullptr;
	}

	const auto Format = Document.is_object() ? Document.find("Format") : Document.end();
	if (!Document.is_object() || Format == Document.end() || !Format->is_string() || Format->get<std::string>() != SaveFormatTag)
	{
		ReportLoadFailure(Path, FString(TEXT("not a save game file")));
		return nullptr;
	}
	const auto Version = Document.find("Version");
	if (Version == Document.end() || !Version->is_number_integer() || Version->get<int64>() != SaveFormatVersion)
	{
		ReportLoadFailure(Path, FString(TEXT("unsupported save game version")));
		return nullptr;
	}
	const auto ClassName = Document.find("Class");
	if (ClassName == Document.end() || !ClassName->is_string())
	{
		ReportLoadFailure(Path, FString(TEXT("no class named")));
		return nullptr;
	}
	UClass* Class = UClass::FindClass(FString::FromUTF8(ClassName->get<std::string>()));
	if (!Class || !Class->IsChildOf(USaveGame::StaticClass()) || Class->IsAbstract())
	{
		ReportLoadFailure(Path, FString::Printf(TEXT("unknown save game class \"%s\""), ClassName->get<std::string>().c_str()));
		return nullptr;
	}
	const auto Properties = Document.find("Properties");
	if (Properties == Document.end() || !Properties->is_object())
	{
		ReportLoadFailure(Path, FString(TEXT("no properties")));
		return nullptr;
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
		ReportLoadFailure(Path, Reason.IsEmpty() ? FString(TEXT("its values cannot be read")) : Reason);
		if (SaveGame)
		{
			SaveGame->MarkAsGarbage();
		}
		return nullptr;
	}
	SaveGame->PostLoad();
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
	return std::filesystem::remove(std::filesystem::path(Path.ToUTF8()), Error);
}

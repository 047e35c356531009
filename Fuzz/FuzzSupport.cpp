/*
 * Gives fuzz targets a scratch content folder, file helpers, captured engine reports and a way to
 * drop leftover objects between inputs. MakeContentFolder copies shipped folders in, points the
 * engine at the result and records the objects alive at that moment. ForgetEverything later
 * collects what is neither rooted nor in that record, so the set-up must come first. Set-up and
 * write failures abort, while Broken traps.
 */
#include "FuzzSupport.h"

#include "Engine/AssetImport.h"
#include "Misc/EngineReport.h"
#include "UObject/AssetLoading.h"
#include "UObject/Object.h"
#include "UObject/UObjectArray.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include <unistd.h>

extern "C" const char* __ubsan_default_options()
{
	return "halt_on_error=1:print_stacktrace=1";
}

namespace FuzzSupport
{
namespace fs = std::filesystem;

namespace
{
struct FScratch
{
	fs::path Path;
	FScratch()
	{
		std::error_code Error;
		const fs::path Base = fs::is_directory("/dev/shm", Error) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
		std::string Template = (Base / "vantorel-fuzz-XXXXXX").string();
		// mkdtemp writes the chosen name over the X characters in place, so it needs a writable
		// string.
		if (!::mkdtemp(Template.data()))
		{
			std::fprintf(stderr, "fuzz: cannot make a scratch folder in %s\n", Base.c_str());
			std::abort();
		}
		Path = Template;
	}
	~FScratch()
	{
		// The overload with an error code is used because a destructor must not throw.
		std::error_code Ignored;
		fs::remove_all(Path, Ignored);
	}
};

// Each entry pairs a slot index with its serial, so a newer object in a reused slot is not taken
// for the kept one.
std::set<std::pair<int32, int32>>& KeptObjects()
{
	static std::set<std::pair<int32, int32>> Kept;
	return Kept;
}

fs::path ShippedContent()
{
	// A variable that is set but empty counts as not set.
	if (const char* FromEnvironment = std::getenv("VANTOREL_CONTENT_DIR"); FromEnvironment && *FromEnvironment)
	{
		return FromEnvironment;
	}
	return fs::path(VANTOREL_SOURCE_CONTENT_DIR);
}
} // namespace

void Broken(const char* Condition, const char* File, int Line)
{
	std::fprintf(stderr, "fuzz: broken: %s (%s:%d)\n", Condition, File, Line);
	std::fflush(stderr);
	__builtin_trap();
}

const fs::path& ScratchFolder()
{
	// Made on the first call and removed at normal exit. An abort or a trap skips the destructor
	// and leaves the folder behind.
	static FScratch Scratch;
	return Scratch.Path;
}

fs::path MakeContentFolder(std::initializer_list<const char*> ShippedFolders)
{
	const fs::path Content = ScratchFolder() / "Content";
	fs::create_directories(Content);
	for (const char* Relative : ShippedFolders)
	{
		std::error_code Error;
		fs::create_directories(Content / Relative);
		fs::copy(ShippedContent() / Relative, Content / Relative, fs::copy_options::recursive | fs::copy_options::overwrite_existing, Error);
		if (Error)
		{
			std::fprintf(stderr, "fuzz: cannot copy the shipped %s: %s\n", Relative, Error.message().c_str());
			std::abort();
		}
	}
	RegisterEngineBuiltinAssets();
	SetContentDir(FString::FromUTF8(Content.string()));
	// Comes after the built-in assets are registered, so they are among the objects kept.
	KeepLiveObjects();
	return Content;
}

void WriteFile(const fs::path& File, const uint8_t* Data, size_t Size)
{
	std::ofstream Stream(File, std::ios::binary | std::ios::trunc);
	Stream.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
	if (!Stream.flush())
	{
		std::fprintf(stderr, "fuzz: cannot write %s\n", File.c_str());
		std::abort();
	}
}

std::string ReadFile(const fs::path& File)
{
	std::ifstream Stream(File, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
}

namespace
{
bool Verbose()
{
	static const bool bVerbose = std::getenv("VANTOREL_FUZZ_VERBOSE") != nullptr;
	return bVerbose;
}
} // namespace

void SayWhy(const FString& Error)
{
	if (Verbose() && !Error.IsEmpty())
	{
		std::fprintf(stderr, "fuzz: refused: %s\n", Error.ToUTF8().c_str());
	}
}

FReports::FReports()
{
	// The hook captures this object, so it must stay in place while hooked. Destroying it clears
	// the hook.
	SetEngineReportHook([this](const FString& Message) {
		++Count;
		LastReport = Message;
		if (Verbose())
		{
			std::fprintf(stderr, "Engine: %s\n", Message.ToUTF8().c_str());
		}
	});
}

FReports::~FReports()
{
	SetEngineReportHook(FEngineReportHook());
}

void KeepLiveObjects()
{
	const FUObjectArray& Array = FUObjectArray::Get();
	for (int32 Index = 0; Index < Array.GetSlotCount(); ++Index)
	{
		if (Array.GetSlot(Index).Object)
		{
			KeptObjects().insert({Index, Array.GetSlot(Index).Serial});
		}
	}
}

void ForgetEverything()
{
	ResetLoadedAssetsForTests();
	FUObjectArray& Array = FUObjectArray::Get();
	for (int32 Index = 0; Index < Array.GetSlotCount(); ++Index)
	{
		const FUObjectArray::FSlot& Slot = Array.GetSlot(Index);
		if (Slot.Object && !Slot.bRooted && !Slot.bGarbage && !KeptObjects().count({Index, Slot.Serial}))
		{
			Slot.Object->MarkAsGarbage();
		}
	}
	CollectGarbage();
}
} // namespace FuzzSupport

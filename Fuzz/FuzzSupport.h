#pragma once

// What the file-reader fuzzers share: a scratch folder, the engine's reports counted, and a
// check that stops the run with the reason.

#include "CoreMinimal.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#define FUZZ_CHECK(Condition)                                                                      \
	do                                                                                             \
	{                                                                                              \
		if (!(Condition))                                                                          \
		{                                                                                          \
			FuzzSupport::Broken(#Condition, __FILE__, __LINE__);                                   \
		}                                                                                          \
	} while (false)

namespace FuzzSupport
{
[[noreturn]] void Broken(const char* Condition, const char* File, int Line);

// A folder of this process for the files the readers are given, in memory when the machine has
// /dev/shm (saves flush to disk at every write). Removed at exit.
const std::filesystem::path& ScratchFolder();

// A content folder in the scratch folder, "/Game/" pointed at it, the engine's loaders
// registered, and the shipped files under Content/<Relative> copied in for each Relative given
// (so that references between assets resolve). Call once, from LLVMFuzzerInitialize.
std::filesystem::path MakeContentFolder(std::initializer_list<const char*> ShippedFolders);

void WriteFile(const std::filesystem::path& File, const uint8_t* Data, size_t Size);
// Prints why an import refused its input when $VANTOREL_FUZZ_VERBOSE is set (to look at seeds).
void SayWhy(const FString& Error);
std::string ReadFile(const std::filesystem::path& File);

// The engine's reports made while it lives, counted instead of printed (printed as well when
// $VANTOREL_FUZZ_VERBOSE is set).
class FReports
{
public:
	FReports();
	~FReports();
	FReports(const FReports&) = delete;
	FReports& operator=(const FReports&) = delete;

	int32 Num() const { return Count; }
	const FString& Last() const { return LastReport; }
	bool LastContains(const FString& Text) const { return LastReport.Contains(Text); }

private:
	int32 Count = 0;
	FString LastReport;
};

// The objects alive now stay through ForgetEverything. MakeContentFolder calls it; a target
// without content calls it from LLVMFuzzerInitialize.
void KeepLiveObjects();

// After each input: every asset forgotten, and every object made since KeepLiveObjects that is
// not rooted marked as garbage and collected (collection frees only what is marked).
void ForgetEverything();
} // namespace FuzzSupport

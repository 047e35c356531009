/*
 * Gives a test its own throw-away directory, with helpers to write and read files in it, and a
 * fixture that makes that directory the engine's content root. SetUp remembers the old root before
 * replacing it; TearDown drops loaded assets and restores that root before it deletes the files.
 */
#pragma once

#include "CoreMinimal.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace AssetTestFolder
{
namespace fs = std::filesystem;

// A temporary folder for one test, removed afterwards.
inline fs::path MakeTempFolder(const char* Prefix)
{
	std::string Template = (fs::temp_directory_path() / (std::string(Prefix) + "-XXXXXX")).string();
	// mkdtemp replaces the six X characters inside Template itself, so the string afterwards holds
	// the real folder name. On failure the caller gets an empty path.
	if (!::mkdtemp(Template.data()))
	{
		return {};
	}
	return fs::path(Template);
}

inline fs::path WriteText(const fs::path& File, const std::string& Text)
{
	fs::create_directories(File.parent_path());
	std::ofstream(File, std::ios::binary) << Text;
	return File;
}

inline std::string ReadText(const fs::path& File)
{
	std::ifstream Stream(File, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
}

// Points "/Game/" at a fresh content folder for the test, and back afterwards.
class FContentFolderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Content = MakeTempFolder("vantorel-content");
		ASSERT_FALSE(Content.empty());
		Previous = GetContentDir();
		SetContentDir(FString::FromUTF8(Content.string()));
	}
	void TearDown() override
	{
		ResetLoadedAssetsForTests();
		SetContentDir(Previous);
		CollectGarbage();
		std::error_code Ignored;
		fs::remove_all(Content, Ignored);
	}

	fs::path Write(const std::string& Relative, const std::string& Text) { return WriteText(Content / Relative, Text); }

	fs::path Content;
	FString Previous;
};
} // namespace AssetTestFolder

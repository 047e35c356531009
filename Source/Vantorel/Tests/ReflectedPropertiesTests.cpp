// Everything the game reads or writes by name goes through the reflection registered by hand in
// IMPLEMENT_CLASS and IMPLEMENT_STRUCT_REFLECTION (the UPROPERTY markers do nothing). A name
// that is not registered loads as a default or is dropped from a save, so these check that
// every such name has its property.

#include "EchoLevelAsset.h"
#include "ShippedContent.h"
#include "UObject/Class.h"
#include "UObject/PropertyJson.h"
#include "VantorelSaveGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using FJson = nlohmann::ordered_json;

const FProperty* FindClassProperty(const UClass* Class, const char* Name)
{
	return Class ? Class->FindPropertyByName(FName(FString::FromUTF8(Name))) : nullptr;
}

const FProperty* FindStructProperty(const UScriptStruct* Struct, const char* Name)
{
	return Struct ? Struct->FindPropertyByName(FName(FString::FromUTF8(Name))) : nullptr;
}

// The shipped files of one content folder with the extension, in name order.
std::vector<fs::path> ContentFiles(const char* Folder)
{
	std::vector<fs::path> Files;
	std::error_code Error;
	for (const fs::directory_entry& Entry : fs::directory_iterator(ShippedContentPath() / Folder, Error))
	{
		if (Entry.path().extension() == ".json")
		{
			Files.push_back(Entry.path());
		}
	}
	std::sort(Files.begin(), Files.end());
	return Files;
}

FJson ReadJson(const fs::path& File)
{
	std::ifstream Stream(File);
	return FJson::parse(Stream, nullptr, false);
}

TEST(ReflectedProperties, TheLevelAssetAndItsRecordAreRegistered)
{
	for (const char* Name : {"LevelNumber", "Def"})
	{
		EXPECT_NE(FindClassProperty(UEchoLevelAsset::StaticClass(), Name), nullptr) << "UEchoLevelAsset." << Name;
	}
	const UScriptStruct* Def = TStructReflection<FEchoLevelDef>::Get();
	ASSERT_NE(Def, nullptr);
	for (const char* Name : {"Name", "Hint", "LoopTicks", "MaxEchoes", "Map", "Links", "Solution"})
	{
		EXPECT_NE(FindStructProperty(Def, Name), nullptr) << "FEchoLevelDef." << Name;
	}
	// The look-up finds only what is registered, so the checks here and below can fail.
	EXPECT_EQ(FindClassProperty(UEchoLevelAsset::StaticClass(), "Solution"), nullptr);
	EXPECT_EQ(FindStructProperty(Def, "LevelNumber"), nullptr);
}

// What a save keeps: every property not marked transient is written, and read back by name.
TEST(ReflectedProperties, TheSaveGameKeepsItsProgressBestsAndMute)
{
	for (const char* Name : {"UnlockedLevel", "Best", "bMuted"})
	{
		const FProperty* Property = FindClassProperty(UVantorelSaveGame::StaticClass(), Name);
		ASSERT_NE(Property, nullptr) << "UVantorelSaveGame." << Name;
		EXPECT_FALSE(Property->HasAnyPropertyFlags(CPF_Transient)) << Name << " would not be saved";
	}
}

// Every key of every shipped level file names a property of its class or of the level record.
TEST(ReflectedProperties, EveryNameInTheLevelFilesIsRegistered)
{
	const std::vector<fs::path> Files = ContentFiles("Vantorel/Levels");
	ASSERT_FALSE(Files.empty());
	const UScriptStruct* Def = TStructReflection<FEchoLevelDef>::Get();
	for (const fs::path& File : Files)
	{
		const FJson Level = ReadJson(File);
		ASSERT_TRUE(Level.is_object()) << File;
		ASSERT_TRUE(Level.contains("Class") && Level["Class"].is_string()) << File;
		const UClass* Class = UClass::FindClass(FString::FromUTF8(Level["Class"].get<std::string>()));
		ASSERT_NE(Class, nullptr) << File << ": class " << Level["Class"];
		EXPECT_TRUE(Class->IsChildOf(UEchoLevelAsset::StaticClass())) << File;
		for (const auto& [Key, Value] : Level.items())
		{
			EXPECT_TRUE(Key == "Class" || FindClassProperty(Class, Key.c_str())) << File << ": " << Key;
		}
		ASSERT_TRUE(Level.contains("Def") && Level["Def"].is_object()) << File;
		for (const auto& [Key, Value] : Level["Def"].items())
		{
			EXPECT_NE(FindStructProperty(Def, Key.c_str()), nullptr) << File << ": Def." << Key;
		}
	}
}

// Every class a map names exists, and every property it sets on an actor is one of the class's.
TEST(ReflectedProperties, EveryNameInTheMapsIsRegistered)
{
	const std::vector<fs::path> Files = ContentFiles("Vantorel/Maps");
	ASSERT_FALSE(Files.empty());
	int32 PropertiesChecked = 0;
	for (const fs::path& File : Files)
	{
		const FJson Map = ReadJson(File);
		ASSERT_TRUE(Map.is_object()) << File;
		if (Map.contains("GameMode"))
		{
			ASSERT_TRUE(Map["GameMode"].is_string()) << File;
			EXPECT_NE(UClass::FindClass(FString::FromUTF8(Map["GameMode"].get<std::string>())), nullptr) << File << ": game mode " << Map["GameMode"];
		}
		ASSERT_TRUE(Map.contains("Actors") && Map["Actors"].is_array()) << File;
		for (const FJson& Actor : Map["Actors"])
		{
			ASSERT_TRUE(Actor.is_object() && Actor.contains("Class") && Actor["Class"].is_string()) << File;
			const UClass* Class = UClass::FindClass(FString::FromUTF8(Actor["Class"].get<std::string>()));
			ASSERT_NE(Class, nullptr) << File << ": class " << Actor["Class"];
			if (!Actor.contains("Properties"))
			{
				continue;
			}
			ASSERT_TRUE(Actor["Properties"].is_object()) << File;
			for (const auto& [Key, Value] : Actor["Properties"].items())
			{
				EXPECT_NE(FindClassProperty(Class, Key.c_str()), nullptr) << File << ": " << Actor["Class"] << "." << Key;
				++PropertiesChecked;
			}
		}
	}
	EXPECT_GT(PropertiesChecked, 0) << "the maps set no property at all";
}
} // namespace

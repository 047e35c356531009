/*
 * Checks which project names FApp accepts, how an accepted name becomes the prefix of a variable
 * name, and that a refused one changes nothing. The name outlives a single test, so each test that
 * sets it first creates a restorer, which saves the current name and puts it back on leaving.
 */
#include "CoreMinimal.h"
#include "Misc/App.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Puts back the name the test main set.
struct FProjectNameRestorer
{
	FString Saved = FApp::GetProjectName();
	// Runs on early exits too, such as a failed ASSERT inside the loop.
	~FProjectNameRestorer()
	{
		if (!FApp::SetProjectName(Saved))
		{
			ADD_FAILURE() << "the test main's project name cannot be put back";
		}
	}
};

TEST(ProjectName, TheTestMainNamesTheProject)
{
	EXPECT_FALSE(FApp::GetProjectName().IsEmpty());
	EXPECT_FALSE(FApp::GetProjectVariableName(FString(TEXT("SAVE_DIR"))).IsEmpty());
}

TEST(ProjectName, NamesTheProjectVariables)
{
	FProjectNameRestorer Restorer;
	const struct
	{
		const char16_t* Name;
		const char16_t* Variable;
	} Cases[] = {
		{u"MyGame", u"MYGAME_SAVE_DIR"},
		{u"my-game_2", u"MY_GAME_2_SAVE_DIR"},
		{u"X", u"X_SAVE_DIR"},
	};
	for (const auto& Case : Cases)
	{
		ASSERT_TRUE(FApp::SetProjectName(FString(Case.Name)));
		EXPECT_EQ(FApp::GetProjectName().GetStdString(), std::u16string(Case.Name));
		EXPECT_EQ(FApp::GetProjectVariableName(FString(TEXT("SAVE_DIR"))).GetStdString(), std::u16string(Case.Variable));
	}
}

// A name becomes a folder and part of a variable: paths, spaces and odd characters are refused
// and the name set before stays.
TEST(ProjectName, RefusesWhatIsNotAPlainFolderName)
{
	FProjectNameRestorer Restorer;
	ASSERT_TRUE(FApp::SetProjectName(FString(TEXT("Before"))));
	// One character over the limit: the last check accepts 64.
	const std::u16string TooLong(65, u'a');
	// The explicit length 3 keeps the embedded null, which would otherwise end the string after
	// the a.
	const std::u16string Refused[] = {u"", u"..", u".", u"a/b", u"a\\b", u"My Game", u"-game", u"Game.", u"Gäme", std::u16string(u"a\0b", 3), u"a\n", TooLong};
	for (const std::u16string& Name : Refused)
	{
		EXPECT_FALSE(FApp::SetProjectName(FString(Name))) << FString(Name);
		EXPECT_EQ(FApp::GetProjectName().GetStdString(), u"Before");
	}
	EXPECT_TRUE(FApp::SetProjectName(FString(std::u16string(64, u'a'))));
}
} // namespace

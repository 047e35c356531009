/*
 * Holds one process-wide project name, accepted only after validation, and derives variable names
 * from it. The name is empty until a valid one is set, and a rejected name leaves the previous one
 * in place.
 */
#include "Misc/App.h"

namespace
{
constexpr int32 MaxProjectNameLength = 64;

FString& ProjectName()
{
	static FString Name;
	return Name;
}

bool IsProjectNameCharacter(const TCHAR Character)
{
	return (Character >= u'a' && Character <= u'z') || (Character >= u'A' && Character <= u'Z') || (Character >= u'0' && Character <= u'9') ||
		Character == u'_' || Character == u'-';
}
} // namespace

bool FApp::SetProjectName(const FString& InProjectName)
{
	if (InProjectName.IsEmpty() || InProjectName.Len() > MaxProjectNameLength || InProjectName[0] == u'-')
	{
		return false;
	}
	for (const TCHAR Character : InProjectName)
	{
		if (!IsProjectNameCharacter(Character))
		{
			return false;
		}
	}
	ProjectName() = InProjectName;
	return true;
}

const FString& FApp::GetProjectName()
{
	return ProjectName();
}

// Uppercases a-z and turns dashes into underscores: "my-game" with suffix "DIR" gives
// "MY_GAME_DIR". Without a project name the result is empty.
FString FApp::GetProjectVariableName(const FString& Suffix)
{
	if (ProjectName().IsEmpty())
	{
		return FString();
	}
	FString Variable;
	for (const TCHAR Character : ProjectName())
	{
		Variable.AppendChar(Character == u'-' ? u'_' : (Character >= u'a' && Character <= u'z' ? static_cast<TCHAR>(Character - u'a' + u'A') : Character));
	}
	return Variable + TEXT("_") + Suffix;
}

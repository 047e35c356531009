/*
 * Maps enumerator names to values and back, numbering the names from zero in list order. The list
 * must therefore follow the enum's declaration order, and explicit values in the enum are not
 * represented.
 */
#include "Reflection/EnumInfo.h"

FEnumInfo::FEnumInfo(const TCHAR* InName, const TCHAR* CommaSeparatedEnumerators) : Name(InName)
{
	TArray<FString> Pieces;
	FString(CommaSeparatedEnumerators).ParseIntoArray(Pieces, TEXT(","), true);
	int64 Value = 0;
	for (const FString& Piece : Pieces)
	{
		const FString Trimmed = Piece.TrimStartAndEnd();
		// A blank piece takes no number: "Red, ,Blue" makes Blue 1.
		if (!Trimmed.IsEmpty())
		{
			Entries.Add(TPair<FString, int64>(Trimmed, Value++));
		}
	}
}

FString FEnumInfo::GetAuthoredNameStringByValue(int64 Value) const
{
	for (const auto& Entry : Entries)
	{
		if (Entry.Value == Value)
		{
			return Entry.Key;
		}
	}
	return FString();
}

FString FEnumInfo::GetNameStringByValue(int64 Value) const
{
	const FString Authored = GetAuthoredNameStringByValue(Value);
	return Authored.IsEmpty() ? Authored : Name + TEXT("::") + Authored;
}

// Accepts both "Name::Entry" and "Entry", case-sensitively, and returns INDEX_NONE for an unknown
// name.
int64 FEnumInfo::GetValueByNameString(const FString& EnumeratorName) const
{
	const FString Prefix = Name + TEXT("::");
	const FString Bare = EnumeratorName.StartsWith(Prefix, ESearchCase::CaseSensitive) ? EnumeratorName.RightChop(Prefix.Len()) : EnumeratorName;
	for (const auto& Entry : Entries)
	{
		if (Entry.Key.Equals(Bare, ESearchCase::CaseSensitive))
		{
			return Entry.Value;
		}
	}
	return INDEX_NONE;
}

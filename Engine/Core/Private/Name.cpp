/*
 * Stores each name as an index into one shared, mutex-guarded string table plus a numeric suffix.
 * Construction splits off the suffix and interns the base; ToString looks the base up and puts the
 * suffix back. Entries are not removed, so an index stays valid.
 */
#include "Misc/Name.h"

#include <deque>
#include <mutex>
#include <ostream>
#include <unordered_map>

namespace
{
struct FNameHash
{
	size_t operator()(const FString& Name) const { return GetTypeHash(Name); }
};
// Must ignore case just as GetTypeHash does, or equal keys could land in different buckets. The
// spelling interned first is the one shown later.
struct FNameEqual
{
	bool operator()(const FString& A, const FString& B) const { return A.Equals(B, ESearchCase::IgnoreCase); }
};

// Entry 0 is "None". The deque keeps entries in place as the table grows.
struct FNameTable
{
	std::mutex Lock;
	std::deque<FString> Entries{FString(TEXT("None"))};
	std::unordered_map<FString, uint32, FNameHash, FNameEqual> Lookup{{FString(TEXT("None")), 0u}};

	static FNameTable& Get()
	{
		// Built on first use, so names made during static initialisation find a ready table.
		static FNameTable Table;
		return Table;
	}

	uint32 Intern(const FString& Name)
	{
		if (Name.IsEmpty())
		{
			return 0;
		}
		// One lock spans the search and the insertion, so two threads cannot add the same name
		// twice.
		std::lock_guard<std::mutex> Guard(Lock);
		const auto Found = Lookup.find(Name);
		if (Found != Lookup.end())
		{
			return Found->second;
		}
		const uint32 Index = static_cast<uint32>(Entries.size());
		Entries.push_back(Name);
		Lookup.emplace(Name, Index);
		return Index;
	}

	// Returns a copy, so the caller needs no lock; an index out of range reads as "None".
	FString Resolve(uint32 Index)
	{
		std::lock_guard<std::mutex> Guard(Lock);
		return Index < Entries.size() ? Entries[Index] : Entries[0];
	}
};
} // namespace

FName::FName(const TCHAR* Name)
{
	Init(FString(Name));
}

FName::FName(const FString& Name)
{
	Init(Name);
}

FName::FName(const char* Utf8Name)
{
	Init(FString(Utf8Name));
}

void FName::Init(const FString& Name)
{
	// Split "Base_<digits>" when the digits have no leading zero and fit.
	const int32 Length = Name.Len();
	int32 FirstDigit = Length;
	while (FirstDigit > 0 && Name[FirstDigit - 1] >= '0' && Name[FirstDigit - 1] <= '9')
	{
		--FirstDigit;
	}
	const int32 DigitCount = Length - FirstDigit;
	// Nine digits keep Value + 1 within int32. "Rock_007" stays whole because its zeros would be
	// lost in ToString, and "_5" stays whole because it has no base.
	if (DigitCount > 0 && DigitCount <= 9 && FirstDigit >= 2 && Name[FirstDigit - 1] == '_'
		&& (DigitCount == 1 || Name[FirstDigit] != '0'))
	{
		int32 Value = 0;
		for (int32 Digit = FirstDigit; Digit < Length; ++Digit)
		{
			Value = Value * 10 + (Name[Digit] - '0');
		}
		Index = FNameTable::Get().Intern(Name.Left(FirstDigit - 1));
		// Stored one higher so that 0 can mean no suffix: "Rock_12" holds 13, and "Rock_0" differs
		// from "Rock".
		Number = Value + 1;
		return;
	}
	Index = FNameTable::Get().Intern(Name);
	Number = 0;
}

FString FName::ToString() const
{
	FString Base = FNameTable::Get().Resolve(Index);
	if (Number > 0)
	{
		Base += FString::Printf(TEXT("_%d"), Number - 1);
	}
	return Base;
}

std::ostream& operator<<(std::ostream& Stream, const FName& Name)
{
	return Stream << Name.ToString();
}

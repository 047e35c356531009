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
		static FNameTable Table;
		return Table;
	}

	uint32 Intern(const FString& Name)
	{
		if (Name.IsEmpty())
		{
			return 0;
		}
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

	FString Resolve(uint32 Index)
	{
		std::lock_guard<std::mutex> Guard(Lock);
		return Index < Entries.size() ? Entries[Index] : Entries[0];
	}
};
} // namespace

FName::FName(const TCHAR* Name) : Index(FNameTable::Get().Intern(FString(Name)))
{
}

FName::FName(const FString& Name) : Index(FNameTable::Get().Intern(Name))
{
}

FName::FName(const char* Utf8Name) : Index(FNameTable::Get().Intern(FString(Utf8Name)))
{
}

FString FName::ToString() const
{
	return FNameTable::Get().Resolve(Index);
}

std::ostream& operator<<(std::ostream& Stream, const FName& Name)
{
	return Stream << Name.ToString();
}

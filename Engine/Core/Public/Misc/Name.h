#pragma once

#include "Containers/String.h"

enum EName
{
	NAME_None = 0,
};

// An interned name. Names compare and hash without regard to case; a name keeps the spelling it
// was first made with. A trailing "_<n>" (no leading zero) is kept apart as a number, so that
// "Actor_0" to "Actor_99999" share one table entry.
class FName
{
public:
	constexpr FName() = default;
	constexpr FName(EName) {}
	FName(const TCHAR* Name);
	FName(const FString& Name);
	explicit FName(const char* Utf8Name);
	// Base with the suffix "_<InNumber - 1>"; InNumber 0 is the plain base.
	FName(const FName& Base, int32 InNumber) : Index(Base.Index), Number(Base.Index ? InNumber : 0) {}

	bool IsNone() const { return Index == 0; }
	FString ToString() const;
	uint32 GetComparisonIndex() const { return Index; }
	int32 GetNumber() const { return Number; }

	bool operator==(const FName& Other) const { return Index == Other.Index && Number == Other.Number; }
	bool operator==(EName) const { return Index == 0; }
	bool operator<(const FName& Other) const { return ToString() < Other.ToString(); }

private:
	void Init(const FString& Name);

	uint32 Index = 0;
	int32 Number = 0;
};

inline uint32 GetTypeHash(const FName& Name)
{
	return MixHash32(Name.GetComparisonIndex() ^ (static_cast<uint32>(Name.GetNumber()) * 0x9E3779B9u));
}

std::ostream& operator<<(std::ostream& Stream, const FName& Name);

#pragma once

#include "Containers/String.h"

enum EName
{
	NAME_None = 0,
};

// An interned name. Names compare and hash without regard to case; a name keeps the spelling it
// was first made with.
class FName
{
public:
	constexpr FName() = default;
	constexpr FName(EName) {}
	FName(const TCHAR* Name);
	FName(const FString& Name);
	explicit FName(const char* Utf8Name);

	bool IsNone() const { return Index == 0; }
	FString ToString() const;
	uint32 GetComparisonIndex() const { return Index; }

	bool operator==(const FName& Other) const { return Index == Other.Index; }
	bool operator==(EName) const { return Index == 0; }
	bool operator<(const FName& Other) const { return ToString() < Other.ToString(); }

private:
	uint32 Index = 0;
};

inline uint32 GetTypeHash(const FName& Name)
{
	return MixHash32(Name.GetComparisonIndex());
}

std::ostream& operator<<(std::ostream& Stream, const FName& Name);

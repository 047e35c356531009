#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Templates/Pair.h"

// What reflection knows of an enumeration: its name and its enumerators, in declaration order,
// under qualified names such as "EExample::Value".
class FEnumInfo
{
public:
	FEnumInfo(const TCHAR* InName, const TCHAR* CommaSeparatedEnumerators);

	const FString& GetName() const { return Name; }
	int32 NumEnums() const { return Entries.Num(); }
	// "EExample::Value", or an empty string for a value with no enumerator.
	FString GetNameStringByValue(int64 Value) const;
	// The enumerator without its qualifier ("Value").
	FString GetAuthoredNameStringByValue(int64 Value) const;
	// Accepts the qualified or the bare name; INDEX_NONE when unknown.
	int64 GetValueByNameString(const FString& EnumeratorName) const;
	bool IsValidEnumValue(int64 Value) const { return !GetNameStringByValue(Value).IsEmpty(); }

private:
	FString Name;
	TArray<TPair<FString, int64>> Entries;
};

template <typename EnumType>
const FEnumInfo* StaticEnum();

// True for enums registered with VANTOREL_REFLECT_ENUM.
template <typename EnumType>
struct TIsReflectedEnum
{
	static constexpr bool Value = false;
};

// Registers an enum whose enumerators count from 0 in the order given.
#define VANTOREL_REFLECT_ENUM(EnumType, ...)                                                      \
	template <>                                                                                    \
	struct TIsReflectedEnum<EnumType>                                                              \
	{                                                                                              \
		static constexpr bool Value = true;                                                        \
	};                                                                                             \
	template <>                                                                                    \
	inline const FEnumInfo* StaticEnum<EnumType>()                                                 \
	{                                                                                              \
		static const FEnumInfo Info(TEXT(#EnumType), TEXT(#__VA_ARGS__));                          \
		return &Info;                                                                              \
	}

template <typename EnumType>
FString UEnumValueAsString(EnumType Value)
{
	return StaticEnum<EnumType>()->GetNameStringByValue(static_cast<int64>(Value));
}

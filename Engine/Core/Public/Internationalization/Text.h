/*
 * Wraps one FString behind a value type whose only way to hold given words is a named factory,
 * since the converting constructor is private.
 */
#pragma once

#include "Containers/String.h"

// Display text. Not localised: it carries the string it was made from.
class FText
{
public:
	FText() = default;

	static FText FromString(const FString& String) { return FText(String); }
	static FText FromString(FString&& String) { return FText(std::move(String)); }
	static const FText& GetEmpty();
	static FText AsNumber(int64 Value) { return FText(FString::FromInt(Value)); }

	const FString& ToString() const { return Source; }
	bool IsEmpty() const { return Source.IsEmpty(); }
	bool EqualTo(const FText& Other) const { return Source.Equals(Other.Source, ESearchCase::CaseSensitive); }

private:
	explicit FText(FString InSource) : Source(std::move(InSource)) {}

	FString Source;
};

// The key is dropped during preprocessing, so texts built under different keys from the same words
// compare equal.
#define LOCTEXT(Key, Text) FText::FromString(FString(TEXT(Text)))
#define NSLOCTEXT(Namespace, Key, Text) FText::FromString(FString(TEXT(Text)))

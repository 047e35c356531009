/*
 * Stores two values side by side, copied, moved or forwarded in, and compares them member by
 * member.
 */
#pragma once

#include <utility>

// A key and its value, as TMap stores and iterates them.
template <typename KeyType, typename ValueType>
struct TPair
{
	KeyType Key;
	ValueType Value;

	// Members of built-in type stay uninitialised here unless the pair is value-initialised with
	// braces.
	TPair() = default;
	TPair(const KeyType& InKey, const ValueType& InValue) : Key(InKey), Value(InValue) {}
	TPair(KeyType&& InKey, ValueType&& InValue) : Key(std::move(InKey)), Value(std::move(InValue)) {}
	template <typename K, typename V>
	TPair(K&& InKey, V&& InValue) : Key(std::forward<K>(InKey)), Value(std::forward<V>(InValue))
	{
	}

	bool operator==(const TPair& Other) const { return Key == Other.Key && Value == Other.Value; }
};

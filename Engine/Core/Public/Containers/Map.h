/*
 * Maps keys to values on top of TOrderedHashTable, storing each pair as one element of the table.
 * Lookups turn a key into an index, and the value is then reached through that index. Insertion
 * searches first and appends only when the key is absent, which is what keeps keys unique. Values
 * live in a contiguous vector, so adding or removing a pair can invalidate pointers and references
 * handed out earlier.
 */
#pragma once

#include "Containers/Array.h"
#include "Containers/OrderedHashTable.h"
#include "Templates/Pair.h"

#include <initializer_list>

// Tells the table which part of a stored pair is the key, so that values take no part in hashing
// or lookup.
template <typename KeyType_, typename ValueType>
struct TMapKeyFuncs
{
	using KeyType = KeyType_;
	static const KeyType& GetKey(const TPair<KeyType_, ValueType>& Pair) { return Pair.Key; }
};

// A map that iterates its pairs in the order their keys were first added. Adding a present key
// replaces its value in place. Keys compare with their own operator== and hash with GetTypeHash,
// so FString keys ignore letter case.
template <typename KeyType, typename ValueType>
class TMap
{
public:
	using ElementType = TPair<KeyType, ValueType>;

	TMap() = default;
	// When a key is repeated in the list, the last value wins but the pair keeps the place of the
	// first.
	TMap(std::initializer_list<ElementType> Init)
	{
		for (const ElementType& Pair : Init)
		{
			Add(Pair.Key, Pair.Value);
		}
	}

	ValueType& Add(const KeyType& Key, const ValueType& Value) { return Emplace(Key, Value); }
	ValueType& Add(const KeyType& Key, ValueType&& Value) { return Emplace(Key, std::move(Value)); }
	ValueType& Add(KeyType&& Key, ValueType&& Value) { return Emplace(std::move(Key), std::move(Value)); }
	// Resets the value of a present key to a default one; FindOrAdd leaves it as it is.
	ValueType& Add(const KeyType& Key) { return Emplace(Key, ValueType()); }

	template <typename K, typename V>
	ValueType& Emplace(K&& Key, V&& Value)
	{
		const int32 Existing = Table.FindIndex(Key);
		if (Existing != INDEX_NONE)
		{
			ValueType& Slot = Table.At(Existing).Value;
			// The new value is complete before the assignment starts, so Value may refer to
			// something inside the old one.
			Slot = ValueType(std::forward<V>(Value));
			return Slot;
		}
		// Key and value are built as temporaries before the table grows, so arguments that refer
		// into this map are read before its storage moves.
		return Table.At(Table.AppendNew(KeyType(std::forward<K>(Key)), ValueType(std::forward<V>(Value)))).Value;
	}

	ValueType& FindOrAdd(const KeyType& Key)
	{
		const int32 Existing = Table.FindIndex(Key);
		return Existing != INDEX_NONE ? Table.At(Existing).Value : Table.At(Table.AppendNew(Key, ValueType())).Value;
	}
	// Default is used only when the key is absent; a present value is returned unchanged.
	ValueType& FindOrAdd(const KeyType& Key, const ValueType& Default)
	{
		const int32 Existing = Table.FindIndex(Key);
		return Existing != INDEX_NONE ? Table.At(Existing).Value : Table.At(Table.AppendNew(Key, Default)).Value;
	}

	// The pointer is good until pairs are next added or removed.
	ValueType* Find(const KeyType& Key)
	{
		const int32 Index = Table.FindIndex(Key);
		return Index == INDEX_NONE ? nullptr : &Table.At(Index).Value;
	}
	const ValueType* Find(const KeyType& Key) const
	{
		const int32 Index = Table.FindIndex(Key);
		return Index == INDEX_NONE ? nullptr : &Table.At(Index).Value;
	}
	// The value, or a default-constructed one when the key is absent.
	ValueType FindRef(const KeyType& Key) const
	{
		const ValueType* Value = Find(Key);
		return Value ? *Value : ValueType();
	}
	ValueType& FindChecked(const KeyType& Key)
	{
		ValueType* Value = Find(Key);
		check(Value != nullptr);
		return *Value;
	}
	const ValueType& FindChecked(const KeyType& Key) const
	{
		const ValueType* Value = Find(Key);
		check(Value != nullptr);
		return *Value;
	}
	// The key must be present: unlike std::map, indexing does not insert.
	ValueType& operator[](const KeyType& Key) { return FindChecked(Key); }
	const ValueType& operator[](const KeyType& Key) const { return FindChecked(Key); }
	bool Contains(const KeyType& Key) const { return Table.FindIndex(Key) != INDEX_NONE; }

	int32 Remove(const KeyType& Key)
	{
		const int32 Index = Table.FindIndex(Key);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		// Shifts the later pairs down and rebuilds the index if there is one, so the cost grows
		// with the size of the map.
		Table.RemoveIndex(Index);
		return 1;
	}
	bool RemoveAndCopyValue(const KeyType& Key, ValueType& OutValue)
	{
		const int32 Index = Table.FindIndex(Key);
		if (Index == INDEX_NONE)
		{
			return false;
		}
		// The value must be taken before RemoveIndex, which erases the pair. OutValue stays
		// untouched when the key is absent.
		OutValue = std::move(Table.At(Index).Value);
		Table.RemoveIndex(Index);
		return true;
	}

	int32 Num() const { return Table.Num(); }
	bool IsEmpty() const { return Table.IsEmpty(); }
	void Reset() { Table.Reset(); }
	void Empty(int32 Slack = 0) { Table.Empty(Slack); }
	void Reserve(int32 Number) { Table.Reserve(Number); }

	int32 GetKeys(TArray<KeyType>& OutKeys) const
	{
		// Earlier contents of OutKeys are dropped, not appended to.
		OutKeys.Reset();
		for (const ElementType& Pair : *this)
		{
			OutKeys.Add(Pair.Key);
		}
		return OutKeys.Num();
	}
	void GenerateKeyArray(TArray<KeyType>& OutKeys) const { GetKeys(OutKeys); }
	// Uses the same order as GenerateKeyArray, so entry N of both arrays belongs to the same pair.
	void GenerateValueArray(TArray<ValueType>& OutValues) const
	{
		OutValues.Reset();
		for (const ElementType& Pair : *this)
		{
			OutValues.Add(Pair.Value);
		}
	}

	// Same keys with equal values; order does not matter.
	bool operator==(const TMap& Other) const
	{
		// Keys are unique, so with equal counts it is enough to find each pair of this map in the
		// other.
		if (Num() != Other.Num())
		{
			return false;
		}
		for (const ElementType& Pair : *this)
		{
			const ValueType* OtherValue = Other.Find(Pair.Key);
			if (!OtherValue || !(*OtherValue == Pair.Value))
			{
				return false;
			}
		}
		return true;
	}

	// Iteration yields TPair references; changing a Key while iterating is not allowed.
	auto begin() { return Table.begin(); }
	// Adding or removing pairs inside a loop can invalidate the iterators.
	auto end() { return Table.end(); }
	auto begin() const { return Table.begin(); }
	auto end() const { return Table.end(); }

private:
	// AppendNew does not test for duplicates itself; each insertion path in this class calls
	// FindIndex first.
	TOrderedHashTable<ElementType, TMapKeyFuncs<KeyType, ValueType>> Table;
};

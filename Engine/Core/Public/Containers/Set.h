/*
 * Keeps unique elements by using the whole element as the key of a TOrderedHashTable. Add looks
 * for an equal element and appends only if there is none, and the bulk constructors, Append and
 * the set operations build on it. Elements are exposed as const, because changing one in place
 * could leave it filed under a stale hash.
 */
#pragma once

#include "Containers/Array.h"
#include "Containers/OrderedHashTable.h"

#include <initializer_list>

template <typename ElementType>
struct TSetKeyFuncs
{
	using KeyType = ElementType;
	// Returns a reference to the element itself, so a lookup copies nothing.
	static const KeyType& GetKey(const ElementType& Element) { return Element; }
};

// A set of unique elements that iterates in insertion order.
template <typename ElementType>
class TSet
{
public:
	TSet() = default;
	TSet(std::initializer_list<ElementType> Init)
	{
		for (const ElementType& Element : Init)
		{
			Add(Element);
		}
	}
	explicit TSet(const TArray<ElementType>& Array)
	{
		for (const ElementType& Element : Array)
		{
			Add(Element);
		}
	}

	// Adds the element unless an equal one is present. Returns its position in the order.
	int32 Add(const ElementType& Element, bool* bIsAlreadyInSetPtr = nullptr)
	{
		// The search comes first because AppendNew relies on the key being absent.
		const int32 Existing = Table.FindIndex(Element);
		if (bIsAlreadyInSetPtr)
		{
			*bIsAlreadyInSetPtr = Existing != INDEX_NONE;
		}
		return Existing != INDEX_NONE ? Existing : Table.AppendNew(Element);
	}
	// An element that is already present is not moved from, so the caller's object keeps its
	// value.
	int32 Add(ElementType&& Element, bool* bIsAlreadyInSetPtr = nullptr)
	{
		const int32 Existing = Table.FindIndex(Element);
		if (bIsAlreadyInSetPtr)
		{
			*bIsAlreadyInSetPtr = Existing != INDEX_NONE;
		}
		return Existing != INDEX_NONE ? Existing : Table.AppendNew(std::move(Element));
	}
	// The element has to be built before the lookup can compare it, so it is constructed even when
	// it turns out to be a duplicate.
	template <typename... ArgTypes>
	int32 Emplace(ArgTypes&&... Args)
	{
		return Add(ElementType(std::forward<ArgTypes>(Args)...));
	}
	// Elements already here keep their position; new ones follow in the order of Other.
	void Append(const TSet& Other)
	{
		for (const ElementType& Element : Other)
		{
			Add(Element);
		}
	}
	void Append(const TArray<ElementType>& Other)
	{
		for (const ElementType& Element : Other)
		{
			Add(Element);
		}
	}

	bool Contains(const ElementType& Element) const { return Table.FindIndex(Element) != INDEX_NONE; }
	// Returns the stored element, which may differ from the argument where equality is loose: an
	// FString set holding "Abc" returns that for "abc".
	const ElementType* Find(const ElementType& Element) const
	{
		const int32 Index = Table.FindIndex(Element);
		return Index == INDEX_NONE ? nullptr : &Table.At(Index);
	}
	int32 Remove(const ElementType& Element)
	{
		const int32 Index = Table.FindIndex(Element);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		// Later elements move down by one, so positions returned earlier by Add no longer hold for
		// them.
		Table.RemoveIndex(Index);
		return 1;
	}

	int32 Num() const { return Table.Num(); }
	bool IsEmpty() const { return Table.IsEmpty(); }
	void Reset() { Table.Reset(); }
	void Empty(int32 Slack = 0) { Table.Empty(Slack); }
	void Reserve(int32 Number) { Table.Reserve(Number); }

	// True when every element of Other is in this set.
	bool Includes(const TSet& Other) const
	{
		// An empty Other is included in every set.
		for (const ElementType& Element : Other)
		{
			if (!Contains(Element))
			{
				return false;
			}
		}
		return true;
	}
	// The result takes its elements and their order from this set, not from Other.
	TSet Intersect(const TSet& Other) const
	{
		TSet Result;
		for (const ElementType& Element : *this)
		{
			if (Other.Contains(Element))
			{
				Result.Add(Element);
			}
		}
		return Result;
	}
	// Starts from a copy of this set, so its elements come first and win over equal ones in Other.
	TSet Union(const TSet& Other) const
	{
		TSet Result = *this;
		Result.Append(Other);
		return Result;
	}
	// Not symmetric: {1, 2, 3} minus {2, 4} gives {1, 3}, and the 4 is ignored.
	TSet Difference(const TSet& Other) const
	{
		TSet Result;
		for (const ElementType& Element : *this)
		{
			if (!Other.Contains(Element))
			{
				Result.Add(Element);
			}
		}
		return Result;
	}
	TArray<ElementType> Array() const
	{
		TArray<ElementType> Result;
		// Makes room once, so the loop does not reallocate.
		Result.Reserve(Num());
		for (const ElementType& Element : *this)
		{
			Result.Add(Element);
		}
		return Result;
	}

	// Equal when both hold the same elements, whatever their order.
	bool operator==(const TSet& Other) const { return Num() == Other.Num() && Includes(Other); }

	auto begin() const { return Table.begin(); }
	auto end() const { return Table.end(); }

private:
	// Holds the elements in insertion order; the position Add returns is an index into it.
	TOrderedHashTable<ElementType, TSetKeyFuncs<ElementType>> Table;
};

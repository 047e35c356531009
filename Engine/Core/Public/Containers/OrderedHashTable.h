#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Templates/TypeHash.h"

#include <utility>
#include <vector>

// Storage shared by TSet and TMap: elements live densely in insertion order and an open-addressed
// index finds them by key. Small tables skip the index and scan, which is faster for the handful
// of keys a grid level has. Removing an element keeps the order of the others.
template <typename ElementType, typename KeyFuncs>
class TOrderedHashTable
{
public:
	using KeyType = typename KeyFuncs::KeyType;

	TOrderedHashTable() = default;
	TOrderedHashTable(const TOrderedHashTable&) = default;
	TOrderedHashTable& operator=(const TOrderedHashTable&) = default;
	TOrderedHashTable(TOrderedHashTable&& Other) noexcept
		: Elements(std::move(Other.Elements)), Buckets(std::move(Other.Buckets))
	{
		Other.Elements.clear();
		Other.Buckets.clear();
	}
	TOrderedHashTable& operator=(TOrderedHashTable&& Other) noexcept
	{
		if (this != &Other)
		{
			Elements = std::move(Other.Elements);
			Buckets = std::move(Other.Buckets);
			Other.Elements.clear();
			Other.Buckets.clear();
		}
		return *this;
	}

	int32 Num() const { return static_cast<int32>(Elements.size()); }
	bool IsEmpty() const { return Elements.empty(); }

	int32 FindIndex(const KeyType& Key) const
	{
		if (Buckets.empty())
		{
			for (size_t Index = 0; Index < Elements.size(); ++Index)
			{
				if (KeyFuncs::GetKey(Elements[Index]) == Key)
				{
					return static_cast<int32>(Index);
				}
			}
			return INDEX_NONE;
		}
		const size_t Mask = Buckets.size() - 1;
		for (size_t Slot = GetTypeHash(Key) & Mask;; Slot = (Slot + 1) & Mask)
		{
			const int32 Index = Buckets[Slot];
			if (Index == INDEX_NONE)
			{
				return INDEX_NONE;
			}
			if (KeyFuncs::GetKey(Elements[static_cast<size_t>(Index)]) == Key)
			{
				return Index;
			}
		}
	}

	// Appends a new element; the caller has checked that its key is absent.
	template <typename... ArgTypes>
	int32 AppendNew(ArgTypes&&... Args)
	{
		Elements.emplace_back(std::forward<ArgTypes>(Args)...);
		const int32 Index = Num() - 1;
		if (!Buckets.empty() || Elements.size() > LinearLimit)
		{
			if (Elements.size() * 2 > Buckets.size())
			{
				Rebuild();
			}
			else
			{
				Insert(Index);
			}
		}
		return Index;
	}

	void RemoveIndex(int32 Index)
	{
		check(Index >= 0 && Index < Num());
		Elements.erase(Elements.begin() + Index);
		if (!Buckets.empty())
		{
			Rebuild();
		}
	}

	// Drops every element; keeps the memory.
	void Reset()
	{
		Elements.clear();
		Buckets.clear();
	}
	// Drops every element and frees the memory, or keeps room for Slack elements.
	void Empty(int32 Slack = 0)
	{
		std::vector<ElementType> FreshElements;
		std::vector<int32> FreshBuckets;
		if (Slack > 0)
		{
			FreshElements.reserve(static_cast<size_t>(Slack));
		}
		Elements.swap(FreshElements);
		Buckets.swap(FreshBuckets);
	}
	void Reserve(int32 Number)
	{
		if (Number > 0)
		{
			Elements.reserve(static_cast<size_t>(Number));
		}
	}

	ElementType& At(int32 Index) { return Elements[static_cast<size_t>(Index)]; }
	const ElementType& At(int32 Index) const { return Elements[static_cast<size_t>(Index)]; }

	auto begin() { return Elements.begin(); }
	auto end() { return Elements.end(); }
	auto begin() const { return Elements.begin(); }
	auto end() const { return Elements.end(); }

private:
	static constexpr size_t LinearLimit = 8;

	void Insert(int32 Index)
	{
		const size_t Mask = Buckets.size() - 1;
		size_t Slot = GetTypeHash(KeyFuncs::GetKey(Elements[static_cast<size_t>(Index)])) & Mask;
		while (Buckets[Slot] != INDEX_NONE)
		{
			Slot = (Slot + 1) & Mask;
		}
		Buckets[Slot] = Index;
	}

	void Rebuild()
	{
		if (Elements.size() <= LinearLimit)
		{
			Buckets.clear();
			return;
		}
		size_t Size = 16;
		while (Size < Elements.size() * 2)
		{
			Size *= 2;
		}
		Buckets.assign(Size, INDEX_NONE);
		for (int32 Index = 0; Index < Num(); ++Index)
		{
			Insert(Index);
		}
	}

	std::vector<ElementType> Elements;
	std::vector<int32> Buckets;
};

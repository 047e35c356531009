/*
 * Wraps a std::vector in an array that counts and indexes with int32 and reports a failed search
 * as INDEX_NONE. Add and Emplace return the index of the new element, while the searches scan
 * linearly with the element's own operator== or a caller's predicate. Indexed access is checked,
 * and Last and Top go through that same access. Pointers, references and iterators come straight
 * from the vector, so growth, insertion or removal can invalidate them.
 */
#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Templates/TypeHash.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

// A contiguous, growable array. Copies are deep; a move hands the buffer over and leaves the
// source empty. `Reset` keeps capacity, `Empty` frees it (or reallocates to the slack asked for).
template <typename ElementType>
class TArray
{
public:
	using ElementT = ElementType;
	using Iterator = typename std::vector<ElementType>::iterator;
	using ConstIterator = typename std::vector<ElementType>::const_iterator;

	TArray() = default;
	TArray(std::initializer_list<ElementType> Init) : Data(Init) {}
	// Ptr must point to at least Count elements and Count must not be negative; a null Ptr with
	// Count 0 gives an empty array.
	TArray(const ElementType* Ptr, int32 Count) : Data(Ptr, Ptr + Count) {}
	TArray(const TArray&) = default;
	TArray& operator=(const TArray&) = default;
	// Being noexcept lets a std::vector of arrays move them when it grows instead of copying each
	// one.
	TArray(TArray&& Other) noexcept : Data(std::move(Other.Data)) { Other.Data.clear(); }
	TArray& operator=(TArray&& Other) noexcept
	{
		// Without this test a self-move would reach the clear below and lose the contents.
		if (this != &Other)
		{
			Data = std::move(Other.Data);
			Other.Data.clear();
		}
		return *this;
	}

	int32 Num() const { return static_cast<int32>(Data.size()); }
	int32 Max() const { return static_cast<int32>(Data.capacity()); }
	bool IsEmpty() const { return Data.empty(); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(); }
	ElementType* GetData() { return Data.data(); }
	const ElementType* GetData() const { return Data.data(); }

	ElementType& operator[](int32 Index)
	{
		check(IsValidIndex(Index));
		return Data[static_cast<size_t>(Index)];
	}
	const ElementType& operator[](int32 Index) const
	{
		check(IsValidIndex(Index));
		return Data[static_cast<size_t>(Index)];
	}
	// With 4 elements, Last(1) reads index 4 - 1 - 1 = 2. On an empty array the index becomes -1,
	// which fails the check in operator[].
	ElementType& Last(int32 IndexFromEnd = 0) { return (*this)[Num() - 1 - IndexFromEnd]; }
	const ElementType& Last(int32 IndexFromEnd = 0) const { return (*this)[Num() - 1 - IndexFromEnd]; }
	ElementType& Top() { return Last(); }
	const ElementType& Top() const { return Last(); }

	int32 Add(const ElementType& Item)
	{
		Data.push_back(Item);
		return Num() - 1;
	}
	int32 Add(ElementType&& Item)
	{
		Data.push_back(std::move(Item));
		return Num() - 1;
	}
	template <typename... ArgTypes>
	int32 Emplace(ArgTypes&&... Args)
	{
		Data.emplace_back(std::forward<ArgTypes>(Args)...);
		return Num() - 1;
	}
	// The reference holds only until the array next reallocates or shifts this element.
	template <typename... ArgTypes>
	ElementType& Emplace_GetRef(ArgTypes&&... Args)
	{
		return Data.emplace_back(std::forward<ArgTypes>(Args)...);
	}
	ElementType& Add_GetRef(const ElementType& Item) { return Data.emplace_back(Item); }
	// Scans the whole array before adding, so the cost grows with its length. Returns the index of
	// the equal element or of the new one.
	int32 AddUnique(const ElementType& Item)
	{
		const int32 Existing = Find(Item);
		return Existing != INDEX_NONE ? Existing : Add(Item);
	}
	// Value-initializes the new elements and returns the index of the first: with 3 present,
	// AddDefaulted(2) fills 3 and 4 and returns 3.
	int32 AddDefaulted(int32 Count = 1)
	{
		const int32 First = Num();
		Data.resize(Data.size() + static_cast<size_t>(Count));
		return First;
	}
	// Value-initialization already zeroes plain numbers and pointers; a class with its own default
	// constructor gets that constructor's result instead.
	int32 AddZeroed(int32 Count = 1) { return AddDefaulted(Count); }
	void Push(const ElementType& Item) { Add(Item); }
	void Push(ElementType&& Item) { Add(std::move(Item)); }

	// Removes the last element and hands it back by move.
	ElementType Pop()
	{
		check(!IsEmpty());
		// The value has to be moved out first, since pop_back destroys the element.
		ElementType Result = std::move(Data.back());
		Data.pop_back();
		return Result;
	}

	void Append(const TArray& Other) { Data.insert(Data.end(), Other.Data.begin(), Other.Data.end()); }
	void Append(TArray&& Other)
	{
		Data.insert(Data.end(), std::make_move_iterator(Other.Data.begin()), std::make_move_iterator(Other.Data.end()));
		// The elements were moved from one by one but still exist in Other; clearing drops these
		// leftovers.
		Other.Data.clear();
	}
	void Append(std::initializer_list<ElementType> Init) { Data.insert(Data.end(), Init); }

	void Insert(const ElementType& Item, int32 Index)
	{
		// Index may equal Num(), which appends.
		check(Index >= 0 && Index <= Num());
		Data.insert(Data.begin() + Index, Item);
	}
	void Insert(ElementType&& Item, int32 Index)
	{
		check(Index >= 0 && Index <= Num());
		Data.insert(Data.begin() + Index, std::move(Item));
	}

	// Removes Count elements at Index; later elements move down and keep their order.
	void RemoveAt(int32 Index, int32 Count = 1)
	{
		check(Count >= 0 && Index >= 0 && Index + Count <= Num());
		Data.erase(Data.begin() + Index, Data.begin() + Index + Count);
	}
	// Fills the gap with the last element instead of shifting the rest, so order is lost: removing
	// index 1 from A B C D leaves A D C.
	void RemoveAtSwap(int32 Index)
	{
		check(IsValidIndex(Index));
		// The last element needs no filling, and skipping it avoids moving an element onto itself.
		if (Index != Num() - 1)
		{
			Data[static_cast<size_t>(Index)] = std::move(Data.back());
		}
		Data.pop_back();
	}
	int32 Remove(const ElementType& Item)
	{
		// Types that cannot be copied skip this guard. The std comparison objects order even
		// unrelated pointers, which the built-in operators do not promise.
		if constexpr (std::is_copy_constructible_v<ElementType>)
		{
			// Item may be one of our elements, which the removal moves over: compare against a copy.
			if (std::less_equal<>()(Data.data(), &Item) && std::less<>()(&Item, Data.data() + Data.size()))
			{
				const ElementType Copy = Item;
				// Recurses only once, because Copy lies outside the buffer.
				return Remove(Copy);
			}
		}
		const size_t Before = Data.size();
		// std::remove packs the kept elements to the front in order, and erase cuts off the tail
		// it leaves.
		Data.erase(std::remove(Data.begin(), Data.end(), Item), Data.end());
		return static_cast<int32>(Before - Data.size());
	}
	// Removes the first match only. Item is not read after Find, so it may refer to an element of
	// this array.
	int32 RemoveSingle(const ElementType& Item)
	{
		const int32 Index = Find(Item);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveAt(Index);
		return 1;
	}
	template <typename Predicate>
	int32 RemoveAll(Predicate Pred)
	{
		const size_t Before = Data.size();
		Data.erase(std::remove_if(Data.begin(), Data.end(), Pred), Data.end());
		return static_cast<int32>(Before - Data.size());
	}

	// Destroys every element; keeps the allocation when it holds at least NewSize, otherwise
	// replaces it with one of exactly NewSize.
	void Reset(int32 NewSize = 0)
	{
		Data.clear();
		// With capacity 4, Reset(3) keeps the buffer and Reset(10) swaps in a new one; the old
		// buffer is freed with Fresh.
		if (Max() < NewSize)
		{
			std::vector<ElementType> Fresh;
			Fresh.reserve(static_cast<size_t>(NewSize));
			Data.swap(Fresh);
		}
	}
	// Destroys every element and reallocates to exactly Slack (no allocation for 0).
	void Empty(int32 Slack = 0)
	{
		// Swapping with a new vector releases the old memory, which clear would keep.
		std::vector<ElementType> Fresh;
		if (Slack > 0)
		{
			Fresh.reserve(static_cast<size_t>(Slack));
		}
		Data.swap(Fresh);
	}
	void Reserve(int32 Number)
	{
		// A negative Number would turn into a huge size_t, so it is ignored like zero.
		if (Number > 0)
		{
			Data.reserve(static_cast<size_t>(Number));
		}
	}
	// Growing value-initializes the new elements; shrinking destroys the tail but keeps the
	// capacity.
	void SetNum(int32 NewNum)
	{
		check(NewNum >= 0);
		Data.resize(static_cast<size_t>(NewNum));
	}
	void SetNumZeroed(int32 NewNum) { SetNum(NewNum); }
	void Init(const ElementType& Element, int32 Number)
	{
		check(Number >= 0);
		Data.assign(static_cast<size_t>(Number), Element);
	}
	void Shrink() { Data.shrink_to_fit(); }

	// Returns the first match. Equality is the element's own, so an array of FString is searched
	// without regard to letter case.
	int32 Find(const ElementType& Item) const
	{
		const auto It = std::find(Data.begin(), Data.end(), Item);
		return It == Data.end() ? INDEX_NONE : static_cast<int32>(It - Data.begin());
	}
	// OutIndex is written on failure too, with INDEX_NONE.
	bool Find(const ElementType& Item, int32& OutIndex) const
	{
		OutIndex = Find(Item);
		return OutIndex != INDEX_NONE;
	}
	// Key can be of any type the elements compare with, so no temporary element has to be built by
	// the caller.
	template <typename KeyType>
	int32 IndexOfByKey(const KeyType& Key) const
	{
		for (int32 Index = 0; Index < Num(); ++Index)
		{
			if (Data[static_cast<size_t>(Index)] == Key)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	template <typename Predicate>
	int32 IndexOfByPredicate(Predicate Pred) const
	{
		const auto It = std::find_if(Data.begin(), Data.end(), Pred);
		return It == Data.end() ? INDEX_NONE : static_cast<int32>(It - Data.begin());
	}
	template <typename Predicate>
	ElementType* FindByPredicate(Predicate Pred)
	{
		const auto It = std::find_if(Data.begin(), Data.end(), Pred);
		// Dereferencing and taking the address turns the iterator into a plain pointer; end() must
		// not be dereferenced, hence the test.
		return It == Data.end() ? nullptr : &*It;
	}
	template <typename Predicate>
	const ElementType* FindByPredicate(Predicate Pred) const
	{
		const auto It = std::find_if(Data.begin(), Data.end(), Pred);
		return It == Data.end() ? nullptr : &*It;
	}
	bool Contains(const ElementType& Item) const { return Find(Item) != INDEX_NONE; }
	template <typename Predicate>
	bool ContainsByPredicate(Predicate Pred) const
	{
		return std::any_of(Data.begin(), Data.end(), Pred);
	}

	// Equal elements may change their relative order; use StableSort where that matters. A
	// predicate must return true only when its first argument belongs strictly before the second.
	void Sort() { std::sort(Data.begin(), Data.end()); }
	template <typename Predicate>
	void Sort(Predicate Pred)
	{
		std::sort(Data.begin(), Data.end(), Pred);
	}
	void StableSort() { std::stable_sort(Data.begin(), Data.end()); }
	template <typename Predicate>
	void StableSort(Predicate Pred)
	{
		std::stable_sort(Data.begin(), Data.end(), Pred);
	}
	void Swap(int32 A, int32 B)
	{
		check(IsValidIndex(A) && IsValidIndex(B));
		std::swap(Data[static_cast<size_t>(A)], Data[static_cast<size_t>(B)]);
	}

	// Equal means the same length and equal elements at each position.
	bool operator==(const TArray& Other) const { return Data == Other.Data; }

	Iterator begin() { return Data.begin(); }
	Iterator end() { return Data.end(); }
	ConstIterator begin() const { return Data.begin(); }
	ConstIterator end() const { return Data.end(); }

private:
	std::vector<ElementType> Data;
};

// Folds the element hashes in array order, and an empty array hashes to 0. Equal arrays hash alike
// as long as equal elements do, which a hashed key needs.
template <typename T>
uint32 GetTypeHash(const TArray<T>& Array)
{
	uint32 Hash = 0;
	for (const T& Element : Array)
	{
		Hash = HashCombine(Hash, GetTypeHash(Element));
	}
	return Hash;
}

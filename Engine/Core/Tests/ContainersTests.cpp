/*
 * Exercises the engine's array, map, set, optional and integer point through their public calls.
 * The array tests watch element lifetimes with a counting type and compare buffer addresses to
 * tell a move from a copy. The map and set tests run the same steps for several key types and
 * sizes: MakeKey turns an index into a key, a plain vector of indexes and values records the
 * expected order, and ExpectMapOrder compares the two. Death tests cover the accesses that must
 * stop the program.
 */
#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Counts live instances and copies, to see what a container constructs, copies and destroys.
struct FTracked
{
	// Shared by all instances and carried from one test to the next, so the fixture clears both
	// counters before each test.
	static inline int32 Live = 0;
	static inline int32 Copies = 0;

	int32 Value = 0;

	FTracked() { ++Live; }
	explicit FTracked(int32 InValue) : Value(InValue) { ++Live; }
	FTracked(const FTracked& Other) : Value(Other.Value)
	{
		++Live;
		++Copies;
	}
	FTracked(FTracked&& Other) noexcept : Value(Other.Value)
	{
		// Marks the source as moved from, so a container that reads an element after moving it out
		// shows -1. The source still counts as live until its destructor runs.
		Other.Value = -1;
		++Live;
	}
	FTracked& operator=(const FTracked& Other)
	{
		Value = Other.Value;
		++Copies;
		return *this;
	}
	FTracked& operator=(FTracked&& Other) noexcept
	{
		Value = Other.Value;
		Other.Value = -1;
		return *this;
	}
	~FTracked() { --Live; }

	bool operator==(const FTracked& Other) const { return Value == Other.Value; }
};

// Gives each test fresh counters and checks the balance afterwards. TearDown runs once the test
// body has returned, when its local arrays are gone, so Live must be 0: a positive count is a
// leak, a negative one a double destruction.
class ArrayTrackedTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		FTracked::Live = 0;
		FTracked::Copies = 0;
	}
	void TearDown() override { EXPECT_EQ(FTracked::Live, 0) << "an element was leaked or destroyed twice"; }
};

// Copies the elements out so that a test can compare the whole content with a vector literal in
// one expectation.
template <typename T>
std::vector<T> ToVector(const TArray<T>& Array)
{
	return std::vector<T>(Array.begin(), Array.end());
}

// A key whose hash sends most keys to the same few slots, so the index has to probe.
struct FCollidingKey
{
	int32 Value = 0;
	bool operator==(const FCollidingKey& Other) const = default;
};
// Has to stay in the key's own namespace, where argument-dependent lookup finds it. Keys that are
// not negative give only the hashes 0, 1 and 2.
uint32 GetTypeHash(const FCollidingKey& Key)
{
	return static_cast<uint32>(Key.Value % 3);
}
} // namespace

// --- TArray ---------------------------------------------------------------------------------

TEST_F(ArrayTrackedTest, ResetKeepsCapacityWhenLargeEnoughElseReallocatesToExactlyNewSize)
{
	struct FCase
	{
		int32 Capacity;
		int32 NewSize;
		int32 ExpectedMax;
	};
	// Reset(4) on a capacity of 10 keeps 10, while Reset(11) does not fit and ends at exactly 11,
	// with no growth margin on top.
	const FCase Cases[] = {{10, 0, 10}, {10, 4, 10}, {10, 10, 10}, {10, 11, 11}, {10, 25, 25}, {0, 0, 0}, {0, 3, 3}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "capacity " << Case.Capacity << ", Reset(" << Case.NewSize << ")");
		TArray<FTracked> Array;
		Array.Reserve(Case.Capacity);
		// Filling half the capacity leaves live elements for Reset to destroy without making the
		// array grow first.
		for (int32 Index = 0; Index < Case.Capacity / 2; ++Index)
		{
			Array.Emplace(Index);
		}
		const FTracked* Buffer = Array.GetData();
		Array.Reset(Case.NewSize);
		EXPECT_EQ(Array.Num(), 0);
		EXPECT_EQ(FTracked::Live, 0);
		EXPECT_EQ(Array.Max(), Case.ExpectedMax);
		// With no capacity there is no buffer whose address could be compared, and a larger size
		// must reallocate, so both cases are left out.
		if (Case.Capacity > 0 && Case.NewSize <= Case.Capacity)
		{
			EXPECT_EQ(Array.GetData(), Buffer) << "the allocation should have been kept";
		}
		// The array must still accept elements after the reset, even where its capacity is now 0.
		Array.Emplace(7);
		EXPECT_EQ(Array.Num(), 1);
		EXPECT_EQ(Array[0].Value, 7);
	}
}

// Unlike Reset, Empty also shrinks: with a capacity of 10, Empty(4) leaves 4 where Reset(4) keeps
// 10.
TEST_F(ArrayTrackedTest, EmptyReallocatesToExactlySlack)
{
	struct FCase
	{
		int32 Capacity;
		int32 Slack;
	};
	const FCase Cases[] = {{10, 0}, {10, 4}, {10, 10}, {10, 25}, {0, 0}, {0, 7}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "capacity " << Case.Capacity << ", Empty(" << Case.Slack << ")");
		TArray<FTracked> Array;
		Array.Reserve(Case.Capacity);
		for (int32 Index = 0; Index < Case.Capacity; ++Index)
		{
			Array.Emplace(Index);
		}
		Array.Empty(Case.Slack);
		EXPECT_EQ(Array.Num(), 0);
		EXPECT_EQ(FTracked::Live, 0);
		EXPECT_EQ(Array.Max(), Case.Slack);
	}
}

TEST(ArrayTest, CopyIsDeepThroughNestedArraysAndStrings)
{
	struct FRecord
	{
		FString Name;
		TArray<TArray<int32>> Steps;
	};
	TArray<FRecord> Original;
	Original.Add({FString(TEXT("first")), {{1, 2}, {3}}});
	Original.Add({FString(TEXT("second")), {}});

	TArray<FRecord> Copy = Original;
	// The edits touch each level in turn: a string, the length of an inner array, an element
	// inside one, and an inner array that was empty. A shallow copy at any level would change the
	// original too.
	Copy[0].Name.AppendChar(u'!');
	Copy[0].Steps[0].Add(9);
	Copy[0].Steps[1][0] = 7;
	Copy[1].Steps.Add({5});

	EXPECT_EQ(Original[0].Name.GetStdString(), u"first");
	EXPECT_EQ(ToVector(Original[0].Steps[0]), (std::vector<int32>{1, 2}));
	EXPECT_EQ(ToVector(Original[0].Steps[1]), (std::vector<int32>{3}));
	EXPECT_TRUE(Original[1].Steps.IsEmpty());
	EXPECT_NE(Copy[0].Steps[0].GetData(), Original[0].Steps[0].GetData());

	TArray<FRecord> Assigned;
	// The target starts with an element of its own, so the assignment has to replace content and
	// not merely fill an empty array.
	Assigned.Add({FString(TEXT("old")), {}});
	Assigned = Original;
	Assigned[0].Steps[0][0] = 100;
	EXPECT_EQ(Original[0].Steps[0][0], 1);
	EXPECT_EQ(Assigned[1].Name.GetStdString(), u"second");
}

TEST_F(ArrayTrackedTest, MoveHandsTheBufferOverAndLeavesTheSourceEmpty)
{
	TArray<FTracked> Source;
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Source.Emplace(Index);
	}
	// The same address after the move proves that the whole allocation changed hands and the
	// elements were not moved one by one.
	const FTracked* Buffer = Source.GetData();

	TArray<FTracked> Moved(std::move(Source));
	EXPECT_EQ(Moved.GetData(), Buffer);
	EXPECT_EQ(Moved.Num(), 4);
	EXPECT_EQ(Moved[3].Value, 3);
	EXPECT_TRUE(Source.IsEmpty()); // NOLINT(bugprone-use-after-move)
	EXPECT_EQ(FTracked::Live, 4);
	EXPECT_EQ(FTracked::Copies, 0);

	TArray<FTracked> Target;
	// This element must be destroyed by the move assignment. If it survived, Live would read 5
	// instead of 4 below.
	Target.Emplace(99);
	Target = std::move(Moved);
	EXPECT_EQ(Target.GetData(), Buffer);
	EXPECT_EQ(Target.Num(), 4);
	EXPECT_TRUE(Moved.IsEmpty()); // NOLINT(bugprone-use-after-move)
	EXPECT_EQ(FTracked::Live, 4) << "the target's old element should be gone";

	// A moved-from array is still usable.
	Moved.Emplace(5);
	EXPECT_EQ(Moved.Num(), 1);
	EXPECT_EQ(FTracked::Copies, 0);
}

TEST(ArrayTest, RemoveAtShiftsLaterElementsDownInOrder)
{
	TArray<FString> Queue = {FString(TEXT("a")), FString(TEXT("b")), FString(TEXT("c")), FString(TEXT("d"))};
	Queue.RemoveAt(0);
	ASSERT_EQ(Queue.Num(), 3);
	EXPECT_EQ(Queue[0].GetStdString(), u"b");
	EXPECT_EQ(Queue[1].GetStdString(), u"c");
	EXPECT_EQ(Queue[2].GetStdString(), u"d");

	TArray<int32> Numbers = {0, 1, 2, 3, 4, 5};
	// The arguments are the start index and the count: the elements 1 and 2 go, and 3, 4 and 5
	// slide down behind the 0.
	Numbers.RemoveAt(1, 2);
	EXPECT_EQ(ToVector(Numbers), (std::vector<int32>{0, 3, 4, 5}));
	// Index 3 is the last element now, so nothing has to shift.
	Numbers.RemoveAt(3);
	EXPECT_EQ(ToVector(Numbers), (std::vector<int32>{0, 3, 4}));
	Numbers.RemoveAt(0, 3);
	EXPECT_TRUE(Numbers.IsEmpty());
}

TEST_F(ArrayTrackedTest, PopReturnsTheLastElementByMove)
{
	TArray<FTracked> Array;
	Array.Emplace(1);
	Array.Emplace(2);
	const FTracked Popped = Array.Pop();
	EXPECT_EQ(Popped.Value, 2);
	EXPECT_EQ(FTracked::Copies, 0);
	EXPECT_EQ(Array.Num(), 1);
	// One element remains in the array and one is held by Popped. A third would mean that the
	// popped slot was never destroyed.
	EXPECT_EQ(FTracked::Live, 2);

	// A nested array comes out with its own buffer, so nothing was copied.
	TArray<TArray<int32>> History;
	History.Add({1, 2, 3});
	History.Add({4, 5});
	const int32* InnerBuffer = History.Last().GetData();
	const TArray<int32> Run = History.Pop();
	EXPECT_EQ(Run.GetData(), InnerBuffer);
	EXPECT_EQ(ToVector(Run), (std::vector<int32>{4, 5}));
	EXPECT_EQ(History.Num(), 1);

	// Move-only elements work too.
	TArray<std::unique_ptr<int32>> Owners;
	Owners.Add(std::make_unique<int32>(42));
	// A unique_ptr cannot be copied, so this compiles only as long as Pop moves the element out.
	const std::unique_ptr<int32> Owner = Owners.Pop();
	ASSERT_NE(Owner, nullptr);
	EXPECT_EQ(*Owner, 42);
	EXPECT_TRUE(Owners.IsEmpty());
}

TEST(ArrayTest, InitAndSetNumFillAndResize)
{
	TArray<FIntPoint> Echoes = {FIntPoint(9, 9)};
	// Init replaces the content: the (9, 9) is gone and four copies of the value remain.
	Echoes.Init(FIntPoint(2, 3), 4);
	ASSERT_EQ(Echoes.Num(), 4);
	for (const FIntPoint& Echo : Echoes)
	{
		EXPECT_EQ(Echo, FIntPoint(2, 3));
	}
	// Growing from 4 to 6 keeps the old elements and fills the new places with (0, 0).
	Echoes.SetNum(6);
	EXPECT_EQ(Echoes[3], FIntPoint(2, 3));
	EXPECT_EQ(Echoes[5], FIntPoint(0, 0));
	// Shrinking drops elements from the end, so the first one stays.
	Echoes.SetNum(1);
	EXPECT_EQ(Echoes.Num(), 1);
	EXPECT_EQ(Echoes[0], FIntPoint(2, 3));
	Echoes.Init(FIntPoint(1, 1), 0);
	EXPECT_TRUE(Echoes.IsEmpty());
}

TEST(ArrayTest, ElementsOfTheSameArrayCanBePassedBack)
{
	// Remove compares against the value it was given, even as the elements move under it.
	TArray<int32> Numbers = {1, 2, 1, 3, 1};
	// The argument is a reference into the array. Once the 2 has slid into slot 0, comparing
	// through that reference would look for 2 instead of 1.
	EXPECT_EQ(Numbers.Remove(Numbers[0]), 3);
	EXPECT_EQ(ToVector(Numbers), (std::vector<int32>{2, 3}));

	TArray<FString> Names = {FString(TEXT("a")), FString(TEXT("b")), FString(TEXT("a"))};
	EXPECT_EQ(Names.Remove(Names.Last()), 2);
	ASSERT_EQ(Names.Num(), 1);
	EXPECT_EQ(Names[0].GetStdString(), u"b");

	// Adding or inserting an element of the array itself, also when the buffer has to grow.
	TArray<FString> Grow = {FString(TEXT("x")), FString(TEXT("y"))};
	// Drops the spare capacity, so the Add below has to grow the buffer while its argument still
	// refers to an element in the old one.
	Grow.Shrink();
	Grow.Add(Grow[0]);
	// The array is x, y, x here. Making room at the front also shifts the element being inserted,
	// and the result must be x, x, y, x.
	Grow.Insert(Grow.Last(), 0);
	ASSERT_EQ(Grow.Num(), 4);
	EXPECT_EQ(Grow[0].GetStdString(), u"x");
	EXPECT_EQ(Grow[1].GetStdString(), u"x");
	EXPECT_EQ(Grow[2].GetStdString(), u"y");
	EXPECT_EQ(Grow[3].GetStdString(), u"x");
}

TEST(ArrayTest, SearchesAndRangeForSeeEveryElementInOrder)
{
	TArray<TCHAR> Queue;
	for (const TCHAR Letter : FString(TEXT("abca")))
	{
		Queue.Add(Letter);
	}
	EXPECT_EQ(Queue.Find(u'a'), 0);
	EXPECT_EQ(Queue.Find(u'c'), 2);
	EXPECT_EQ(Queue.Find(u'z'), INDEX_NONE);
	EXPECT_TRUE(Queue.Contains(u'b'));
	EXPECT_EQ(Queue.IndexOfByPredicate([](TCHAR C) { return C > u'b'; }), 2);
	// Removes only the first match: a, b, c, a becomes b, c, a, which puts the remaining a at
	// index 2.
	EXPECT_EQ(Queue.RemoveSingle(u'a'), 1);
	EXPECT_EQ(Queue.Num(), 3);
	EXPECT_EQ(Queue[2], u'a');
	EXPECT_TRUE(Queue.IsValidIndex(2));
	EXPECT_FALSE(Queue.IsValidIndex(3));
	EXPECT_FALSE(Queue.IsValidIndex(-1));

	TArray<TOptional<FIntPoint>> Cells = {FIntPoint(1, 2), TOptional<FIntPoint>()};
	TArray<TOptional<FIntPoint>> Same = Cells;
	EXPECT_TRUE(Cells == Same);
	// The value equals a default point, yet a set cell must differ from an unset one.
	Same[1] = FIntPoint(0, 0);
	EXPECT_FALSE(Cells == Same);
}

// Each EXPECT_DEATH runs its statement in a child process and looks for the text in its error
// output, so the arrays here stay as they were for the next check.
TEST(ArrayDeathTest, OutOfRangeAccessIsFatal)
{
	TArray<int32> Array = {1, 2};
	EXPECT_DEATH((void)Array[2], "check failed");
	EXPECT_DEATH((void)Array[-1], "check failed");
	// The start index is valid but the range is not: 1 + 2 reaches past the two elements.
	EXPECT_DEATH(Array.RemoveAt(1, 2), "check failed");
	TArray<int32> Empty;
	EXPECT_DEATH((void)Empty.Pop(), "check failed");
	EXPECT_DEATH((void)Empty.Last(), "check failed");
}

// --- TMap and TSet: insertion order across the size where the index switches on -------------

namespace
{
// Only declared here, so each key type needs its own specialisation. Distinct indexes must give
// distinct keys up to 102, the highest index the tests use, or the expected orders no longer hold.
template <typename KeyType>
KeyType MakeKey(int32 Index);

// Keys are scrambled so that insertion order differs from any sorted or hashed order.
template <>
int32 MakeKey<int32>(int32 Index)
{
	// The multiplier is odd, so the product modulo 2^32 differs for each index. Unsigned
	// arithmetic makes the wrap well defined: indexes 0 and 1 give -1640531535 and 1013904226.
	return static_cast<int32>(static_cast<uint32>(Index + 1) * 2654435761u);
}
template <>
FString MakeKey<FString>(int32 Index)
{
	// The first number scatters the order but repeats after 101 indexes, as in Key0_0 and
	// Key0_101. The index at the end keeps the keys distinct.
	return FString::Printf(TEXT("Key%d_%d"), (Index * 37) % 101, Index);
}
template <>
FIntPoint MakeKey<FIntPoint>(int32 Index)
{
	// Since 7 and 10 share no factor, ten indexes in a row visit ten different X values from -5 to
	// 4, then Y drops by one. Index 1 gives (2, 4) and index 10 gives (-5, 3).
	return FIntPoint((Index * 7) % 10 - 5, 4 - Index / 10);
}
template <>
TCHAR MakeKey<TCHAR>(int32 Index)
{
	// Counts down from code 126, so insertion order is the reverse of sorted order. Index 102
	// still gives 24, above zero.
	return static_cast<TCHAR>(u'~' - Index);
}
template <>
FCollidingKey MakeKey<FCollidingKey>(int32 Index)
{
	// Indexes 0, 1 and 2 give the values 1, 6 and 11, whose hashes are 1, 0 and 2. A hundred keys
	// therefore share three hashes.
	return FCollidingKey{Index * 5 + 1};
}

// Sizes on both sides of the point where lookups stop scanning and use the index.
constexpr int32 Sizes[] = {1, 7, 8, 9, 10, 16, 17, 33, 100};

// Adds the indexes from 0 to Count - 1 in order, each with ten times its index as value.
// InsertedPairs must follow the same rule, since the tests compare the two.
template <typename KeyType>
TMap<KeyType, int32> MakeMap(int32 Count)
{
	TMap<KeyType, int32> Map;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Map.Add(MakeKey<KeyType>(Index), Index * 10);
	}
	return Map;
}

// The map iterates exactly Expected (key indices with their values), and finds each of them.
template <typename KeyType>
void ExpectMapOrder(const TMap<KeyType, int32>& Map, const std::vector<std::pair<int32, int32>>& Expected)
{
	ASSERT_EQ(Map.Num(), static_cast<int32>(Expected.size()));
	size_t Position = 0;
	for (const auto& Pair : Map)
	{
		// Keeps the vector access below in range should the map yield more pairs than its Num
		// reports.
		ASSERT_LT(Position, Expected.size());
		EXPECT_TRUE(Pair.Key == MakeKey<KeyType>(Expected[Position].first)) << "at position " << Position;
		EXPECT_EQ(Pair.Value, Expected[Position].second) << "at position " << Position;
		++Position;
	}
	for (const auto& [KeyIndex, Value] : Expected)
	{
		const int32* Found = Map.Find(MakeKey<KeyType>(KeyIndex));
		ASSERT_NE(Found, nullptr) << "key " << KeyIndex << " not found";
		EXPECT_EQ(*Found, Value);
	}
}

std::vector<std::pair<int32, int32>> InsertedPairs(int32 Count)
{
	std::vector<std::pair<int32, int32>> Pairs;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Pairs.emplace_back(Index, Index * 10);
	}
	return Pairs;
}

// Each typed test on this suite runs once per type in MapKeyTypes, with that type as TypeParam. A
// type added there also needs a MakeKey specialisation and a GetTypeHash.
template <typename KeyType>
class OrderedMapTest : public ::testing::Test
{
};
using MapKeyTypes = ::testing::Types<int32, FString, FIntPoint, TCHAR, FCollidingKey>;
TYPED_TEST_SUITE(OrderedMapTest, MapKeyTypes);
} // namespace

TYPED_TEST(OrderedMapTest, IteratesInFirstInsertionOrder)
{
	for (const int32 Count : Sizes)
	{
		SCOPED_TRACE(testing::Message() << Count << " keys");
		const TMap<TypeParam, int32> Map = MakeMap<TypeParam>(Count);
		ExpectMapOrder(Map, InsertedPairs(Count));
		// Index Count is the first one that was not inserted, so its key must be missing.
		EXPECT_EQ(Map.Find(MakeKey<TypeParam>(Count)), nullptr);
		EXPECT_FALSE(Map.Contains(MakeKey<TypeParam>(Count)));
	}
}

TYPED_TEST(OrderedMapTest, AddingAPresentKeyReplacesTheValueInPlace)
{
	for (const int32 Count : Sizes)
	{
		SCOPED_TRACE(testing::Message() << Count << " keys");
		TMap<TypeParam, int32> Map = MakeMap<TypeParam>(Count);
		std::vector<std::pair<int32, int32>> Expected = InsertedPairs(Count);
		// First, middle and last position. With a single key all three are 0, and the same value
		// is written three times.
		for (const int32 Position : {0, Count / 2, Count - 1})
		{
			// The new values are negative and so cannot be mistaken for the original ones, which
			// start at 0.
			Map.Add(MakeKey<TypeParam>(Position), -Position - 1);
			Expected[static_cast<size_t>(Position)].second = -Position - 1;
		}
		// FindOrAdd of a present key hands back its value and adds nothing.
		Map.FindOrAdd(MakeKey<TypeParam>(Count - 1)) += 1000;
		// With 7 keys the last value was set to -7 above and is now 993.
		Expected.back().second += 1000;
		ExpectMapOrder(Map, Expected);
	}
}

TYPED_TEST(OrderedMapTest, RemovedKeyComesBackAtTheEnd)
{
	for (const int32 Count : Sizes)
	{
		SCOPED_TRACE(testing::Message() << Count << " keys");
		TMap<TypeParam, int32> Map = MakeMap<TypeParam>(Count);
		std::vector<std::pair<int32, int32>> Expected = InsertedPairs(Count);
		// With a single key this is index 0, so the removal leaves an empty map and the later
		// steps start from there.
		const int32 Removed = Count / 2;

		EXPECT_EQ(Map.Remove(MakeKey<TypeParam>(Removed)), 1);
		EXPECT_EQ(Map.Remove(MakeKey<TypeParam>(Removed)), 0);
		Expected.erase(Expected.begin() + Removed);
		ExpectMapOrder(Map, Expected);
		EXPECT_FALSE(Map.Contains(MakeKey<TypeParam>(Removed)));

		// The key must not return to its old place. With 7 keys the order becomes 0, 1, 2, 4, 5,
		// 6, 3, and index 7 follows.
		Map.Add(MakeKey<TypeParam>(Removed), 5);
		Expected.emplace_back(Removed, 5);
		ExpectMapOrder(Map, Expected);

		// Growing past the point again after the removal.
		Map.Add(MakeKey<TypeParam>(Count), 6);
		Expected.emplace_back(Count, 6);
		ExpectMapOrder(Map, Expected);
	}
}

TYPED_TEST(OrderedMapTest, AfterResetOrEmptyNewKeysIterateInTheirOwnOrder)
{
	for (const int32 Count : Sizes)
	{
		SCOPED_TRACE(testing::Message() << Count << " keys");
		for (const bool bEmpty : {false, true})
		{
			TMap<TypeParam, int32> Map = MakeMap<TypeParam>(Count);
			bEmpty ? Map.Empty() : Map.Reset();
			EXPECT_TRUE(Map.IsEmpty());
			EXPECT_EQ(Map.Find(MakeKey<TypeParam>(0)), nullptr);

			std::vector<std::pair<int32, int32>> Expected;
			// Adds even indexes in falling order, for example 8, 6, 4, 2, 0 after a map of 7 keys.
			// Old keys come back in a different order among new ones, so leftovers of the earlier
			// content would show.
			for (int32 Index = (Count / 2 + 1) * 2; Index >= 0; Index -= 2)
			{
				Map.Add(MakeKey<TypeParam>(Index), Index);
				Expected.emplace_back(Index, Index);
			}
			ExpectMapOrder(Map, Expected);
			// Odd indexes are not added again, so key 1 would be found only through a stale entry.
			EXPECT_FALSE(Map.Contains(MakeKey<TypeParam>(1)));
		}
	}
}

TYPED_TEST(OrderedMapTest, CopyIsIndependentAndMoveLeavesTheSourceEmpty)
{
	for (const int32 Count : Sizes)
	{
		SCOPED_TRACE(testing::Message() << Count << " keys");
		const TMap<TypeParam, int32> Original = MakeMap<TypeParam>(Count);

		TMap<TypeParam, int32> Copy = Original;
		// Replaces, removes and adds in the copy, so shared storage would show in the original.
		// With one key, the first two calls hit the same entry.
		Copy.Add(MakeKey<TypeParam>(0), -1);
		Copy.Remove(MakeKey<TypeParam>(Count - 1));
		Copy.Add(MakeKey<TypeParam>(Count), 1);
		ExpectMapOrder(Original, InsertedPairs(Count));
		EXPECT_FALSE(Original.Contains(MakeKey<TypeParam>(Count)));
		EXPECT_TRUE(Copy.Contains(MakeKey<TypeParam>(Count)));
		EXPECT_FALSE(Copy.Contains(MakeKey<TypeParam>(Count - 1)));

		TMap<TypeParam, int32> Source = Original;
		TMap<TypeParam, int32> Moved = std::move(Source);
		ExpectMapOrder(Moved, InsertedPairs(Count));
		EXPECT_TRUE(Source.IsEmpty()); // NOLINT(bugprone-use-after-move)
		EXPECT_FALSE(Source.Contains(MakeKey<TypeParam>(0)));
		// Refilling the moved-from map checks that its lookup state was cleared along with its
		// pairs.
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Source.Add(MakeKey<TypeParam>(Index), Index * 10);
		}
		ExpectMapOrder(Source, InsertedPairs(Count));
	}
}

TYPED_TEST(OrderedMapTest, SetKeepsOneOfEachInFirstInsertionOrder)
{
	for (const int32 Count : Sizes)
	{
		SCOPED_TRACE(testing::Message() << Count << " elements");
		TSet<TypeParam> Set;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			// Add returns the element's position, which for a new element is the number of
			// elements before it.
			EXPECT_EQ(Set.Add(MakeKey<TypeParam>(Index)), Index);
		}
		bool bAlreadyInSet = false;
		// A present element reports the position it already has and sets the flag.
		EXPECT_EQ(Set.Add(MakeKey<TypeParam>(Count / 2), &bAlreadyInSet), Count / 2);
		EXPECT_TRUE(bAlreadyInSet);
		Set.Add(MakeKey<TypeParam>(0));
		EXPECT_EQ(Set.Num(), Count);

		EXPECT_EQ(Set.Remove(MakeKey<TypeParam>(0)), 1);
		// The flag is still true from the earlier call, so Add has to write false itself for the
		// next check to pass.
		Set.Add(MakeKey<TypeParam>(0), &bAlreadyInSet);
		EXPECT_FALSE(bAlreadyInSet);

		// Element 0 was removed and added again, so it now comes last: 1, 2 and so on up to Count
		// - 1, then 0.
		std::vector<int32> Expected;
		for (int32 Index = 1; Index < Count; ++Index)
		{
			Expected.push_back(Index);
		}
		Expected.push_back(0);
		size_t Position = 0;
		for (const TypeParam& Element : Set)
		{
			ASSERT_LT(Position, Expected.size());
			EXPECT_TRUE(Element == MakeKey<TypeParam>(Expected[Position])) << "at position " << Position;
			++Position;
		}
		EXPECT_EQ(Position, Expected.size());
		// Goes one past the last element on purpose: index Count was not added and must be
		// missing.
		for (int32 Index = 0; Index <= Count; ++Index)
		{
			EXPECT_EQ(Set.Contains(MakeKey<TypeParam>(Index)), Index < Count) << "element " << Index;
		}

		const TSet<TypeParam> Copy = Set;
		Set.Reset();
		EXPECT_TRUE(Set.IsEmpty());
		EXPECT_FALSE(Set.Contains(MakeKey<TypeParam>(0)));
		EXPECT_EQ(Copy.Num(), Count);
		EXPECT_TRUE(Copy.Contains(MakeKey<TypeParam>(0)));
	}
}

TEST(MapTest, HundredCollidingKeysSurviveRemovalsAndReAdds)
{
	// Heavy removal churn through the index, with keys that collide in it.
	TMap<FCollidingKey, int32> Map;
	std::vector<std::pair<int32, int32>> Expected;
	for (int32 Index = 0; Index < 100; ++Index)
	{
		Map.Add(MakeKey<FCollidingKey>(Index), Index * 10);
	}
	// The removed indexes 0, 3, 6 and so on are exactly the 34 keys with hash 1, such as 1 and 16.
	// One whole group of colliding keys disappears while the other two must stay reachable.
	for (int32 Index = 0; Index < 100; ++Index)
	{
		if (Index % 3 == 0)
		{
			EXPECT_EQ(Map.Remove(MakeKey<FCollidingKey>(Index)), 1);
		}
		else
		{
			Expected.emplace_back(Index, Index * 10);
		}
	}
	ExpectMapOrder(Map, Expected);
	for (int32 Index = 0; Index < 100; Index += 3)
	{
		EXPECT_FALSE(Map.Contains(MakeKey<FCollidingKey>(Index))) << "key " << Index;
	}
	for (int32 Index = 0; Index < 100; Index += 3)
	{
		// The re-added keys follow the 66 that stayed, again in rising order of index.
		Map.Add(MakeKey<FCollidingKey>(Index), -Index);
		Expected.emplace_back(Index, -Index);
	}
	ExpectMapOrder(Map, Expected);
}

// --- Map and set details --------------------------------------------------------------------

TEST(MapTest, StringKeysIgnoreLetterCase)
{
	// A small and a larger map, because lookups change their method with size and both ways have
	// to ignore case.
	for (const int32 Count : {3, 20})
	{
		SCOPED_TRACE(testing::Message() << Count << " keys");
		TMap<FString, FString> Links;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Links.Add(FString::Printf(TEXT("link%c%d"), static_cast<TCHAR>(u'a' + Index % 26), Index), FString::Printf(TEXT("%d"), Index));
		}
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const FString Upper = FString::Printf(TEXT("LINK%c%d"), static_cast<TCHAR>(u'A' + Index % 26), Index);
			const FString* Found = Links.Find(Upper);
			ASSERT_NE(Found, nullptr) << Upper;
			EXPECT_EQ(*Found, FString::Printf(TEXT("%d"), Index));
		}
		// Matches linkb1, the second key inserted, so the count stays the same and the new value
		// appears at position 1.
		Links.Add(TEXT("LiNkB1"), TEXT("replaced"));
		EXPECT_EQ(Links.Num(), Count);
		int32 Position = 0;
		for (const auto& Pair : Links)
		{
			if (Position == 1)
			{
				EXPECT_EQ(Pair.Value.GetStdString(), u"replaced");
			}
			++Position;
		}

		// A one-character key made from a plate letter finds the lower-case entry.
		Links.Add(FString::Chr(u'q'), TEXT("Q"));
		const TCHAR Plate = u'Q';
		// The string is built from a count and a pointer, as a single character has no terminator
		// to stop at.
		EXPECT_TRUE(Links.Contains(FString(1, &Plate)));
		EXPECT_EQ(Links.FindRef(FString::Chr(Plate)).GetStdString(), u"Q");
	}

	TSet<FString> Names;
	Names.Add(TEXT("Color"));
	Names.Add(TEXT("COLOR"));
	Names.Add(TEXT("color"));
	EXPECT_EQ(Names.Num(), 1);
	// The spelling added first is the one kept; later variants count as the same element.
	EXPECT_EQ(Names.begin()->GetStdString(), u"Color");
}

TEST(MapTest, LookupsOfMissingKeys)
{
	int32 Target = 5;
	TMap<FIntPoint, int32*> Roots;
	Roots.Add(FIntPoint(1, 1), &Target);
	EXPECT_EQ(Roots.FindRef(FIntPoint(1, 1)), &Target);
	// A missing key gives a default value, which for a pointer is null.
	EXPECT_EQ(Roots.FindRef(FIntPoint(2, 2)), nullptr);
	EXPECT_EQ(Roots.Num(), 1) << "FindRef must not add";

	TMap<TCHAR, TArray<FIntPoint>> Plates;
	Plates.FindOrAdd(u'b').Add(FIntPoint(0, 0));
	Plates.FindOrAdd(u'a').Add(FIntPoint(1, 0));
	// Reaches the array created for b two lines above, so b ends up with two points and keeps its
	// place in front of a.
	Plates.FindOrAdd(u'b').Add(FIntPoint(2, 0));
	ASSERT_EQ(Plates.Num(), 2);
	EXPECT_EQ(Plates.begin()->Key, u'b');
	EXPECT_EQ(Plates[u'b'].Num(), 2);
	EXPECT_EQ(Plates[u'a'][0], FIntPoint(1, 0));
	EXPECT_EQ(Plates.Find(u'c'), nullptr);

	TMap<int32, FString> Best;
	EXPECT_TRUE(Best.FindOrAdd(3).IsEmpty());
	EXPECT_TRUE(Best.Contains(3));
}

TEST(MapDeathTest, BracketsOnAMissingKeyIsFatal)
{
	TMap<int32, int32> Map;
	Map.Add(1, 2);
	// Brackets demand a present key and do not insert a default as std::map does.
	EXPECT_DEATH((void)Map[2], "check failed");
}

TEST(SetTest, ComparesAndDiffersRegardlessOfOrder)
{
	const TSet<TCHAR> Old = {u'a', u'b'};
	const TSet<TCHAR> New = {u'd', u'b', u'c'};
	// Keeps the elements of New that Old lacks, in the order of New: b drops out, and d and c
	// remain.
	const TSet<TCHAR> Opened = New.Difference(Old);
	EXPECT_EQ(Opened.Array(), (TArray<TCHAR>{u'd', u'c'}));
	EXPECT_TRUE((TSet<TCHAR>{u'c', u'd'}) == Opened);
	EXPECT_FALSE(Old == New);
	EXPECT_EQ(New.Intersect(Old).Array(), (TArray<TCHAR>{u'b'}));
	EXPECT_TRUE(Old.Union(New).Includes(New));
	// The b that both sets hold counts once: a, b, d and c.
	EXPECT_EQ(Old.Union(New).Num(), 4);
}

// --- TOptional and FIntPoint ----------------------------------------------------------------

TEST(OptionalTest, EqualWhenBothUnsetOrBothSetToEqualValues)
{
	const TOptional<FIntPoint> Unset;
	const TOptional<FIntPoint> AlsoUnset;
	const TOptional<FIntPoint> One = FIntPoint(1, 2);
	const TOptional<FIntPoint> Same = FIntPoint(1, 2);
	const TOptional<FIntPoint> Other = FIntPoint(2, 1);
	EXPECT_FALSE(Unset.IsSet());
	EXPECT_TRUE(Unset == AlsoUnset);
	EXPECT_TRUE(One == Same);
	EXPECT_FALSE(One == Other);
	EXPECT_FALSE(One == Unset);
	EXPECT_FALSE(Unset == One);
	EXPECT_TRUE(One != Unset);
}

TEST(OptionalTest, AssignResetAndCopy)
{
	TOptional<FIntPoint> NextPos;
	NextPos = FIntPoint(3, 4);
	ASSERT_TRUE(NextPos.IsSet());
	EXPECT_EQ(NextPos.GetValue(), FIntPoint(3, 4));
	EXPECT_EQ(*NextPos, FIntPoint(3, 4));
	EXPECT_EQ(NextPos->Y, 4);

	TOptional<FIntPoint> Copy = NextPos;
	NextPos.Reset();
	EXPECT_FALSE(NextPos.IsSet());
	EXPECT_TRUE(Copy.IsSet());
	EXPECT_EQ(Copy.Get(FIntPoint(0, 0)), FIntPoint(3, 4));
	EXPECT_EQ(NextPos.Get(FIntPoint(7, 7)), FIntPoint(7, 7));
	EXPECT_EQ(NextPos.GetPtrOrNull(), nullptr);

	enum class EStep : uint8
	{
		Up,
		Down,
	};
	TOptional<EStep> Queued = EStep::Up;
	EXPECT_TRUE(Queued.IsSet());
	// Up has the underlying value 0, so whether a value is present cannot be judged from the value
	// itself.
	EXPECT_TRUE(Queued.GetValue() == EStep::Up) << "a zero value is still set";
	Queued = EStep::Down;
	EXPECT_TRUE(Queued == TOptional<EStep>(EStep::Down));
}

TEST(OptionalDeathTest, ReadingAnUnsetValueIsFatal)
{
	const TOptional<FIntPoint> Unset;
	EXPECT_DEATH((void)Unset.GetValue(), "check failed");
}

TEST(IntPointTest, ArithmeticAndComparison)
{
	const FIntPoint Cell(2, -3);
	EXPECT_EQ(Cell + FIntPoint(0, 1), FIntPoint(2, -2));
	EXPECT_EQ(Cell - FIntPoint(2, -3), FIntPoint::ZeroValue);
	EXPECT_EQ(-Cell, FIntPoint(-2, 3));
	EXPECT_EQ(Cell * 2, FIntPoint(4, -6));
	EXPECT_NE(FIntPoint(1, 2), FIntPoint(2, 1));
	FIntPoint Moving = Cell;
	Moving += FIntPoint(1, 1);
	Moving -= FIntPoint(0, 2);
	// (2, -3) becomes (3, -2) after the addition and (3, -4) after the subtraction.
	EXPECT_EQ(Moving, FIntPoint(3, -4));
	EXPECT_EQ(FIntPoint::NoneValue, FIntPoint(INDEX_NONE, INDEX_NONE));
}

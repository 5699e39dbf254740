/*
 * Tests TArray, TDeletingArray and TStaticArray by what can be observed from outside: the element
 * count, the capacity from Max(), the storage pointer from Data(), and how many elements are
 * alive. The Counting and Values helpers build small int arrays and turn them into std::vector so
 * whole contents can be compared at once. Tracked counts live objects through a static counter.
 * That counter is never reset, so each test that uses Tracked must finish with Live back at zero.
 * Storage accounting is checked through GC::AllocBytes, which must return to its starting value
 * once the arrays are gone.
 */
#include "core/tarray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Counts constructions and destructions, to see which elements the array
// creates and destroys.
struct Tracked
{
	// Objects currently alive. Every constructor raises it and the destructor lowers it, so it
	// shows exactly which elements the array created or destroyed.
	static int Live;
	static int Constructed;
	int Value = -1;

	Tracked() { Live++, Constructed++; }
	Tracked(int value) : Value(value) { Live++, Constructed++; }
	Tracked(const Tracked &other) : Value(other.Value) { Live++, Constructed++; }
	// Assignment leaves both counters unchanged, so overwriting an existing element never looks
	// like a new element.
	Tracked &operator=(const Tracked &) = default;
	~Tracked() { Live--; }
	bool operator==(const Tracked &other) const { return Value == other.Value; }
};
int Tracked::Live = 0;
int Tracked::Constructed = 0;
}

// Marks Tracked as movable by copying bytes. Growth then moves elements without running
// constructors or destructors, so Live changes only when the array really adds or removes
// elements.
template<> struct IsRelocatable<Tracked> : std::true_type {};

namespace
{
std::vector<int> Values(const TArray<int> &array)
{
	return std::vector<int>(array.begin(), array.end());
}

// Pushes 0 to count-1. Up to 16 values the capacity is 16; 20 values give a capacity of 24.
TArray<int> Counting(int count)
{
	TArray<int> array;
	for (int i = 0; i < count; i++)
		array.Push(i);
	return array;
}

TEST(TArray, EmptyArrayHasNoStorage)
{
	TArray<int> array;
	EXPECT_EQ(array.Data(), nullptr);
	EXPECT_EQ(array.Size(), 0u);
	EXPECT_EQ(array.Max(), 0u);
}

TEST(TArray, PushGrowsToSixteenThenByHalf)
{
	TArray<int> array;
	std::vector<unsigned> capacities;
	for (int i = 0; i < 200; i++)
	{
		EXPECT_EQ(array.Push(i * 3), unsigned(i));
		// Records the capacity only when it changes, so the vector holds each growth step once.
		if (capacities.empty() || capacities.back() != array.Max())
			capacities.push_back(array.Max());
	}
	// After the first 16 the capacity grows by half, using integer division: 54 + 27 = 81, 81 + 40
	// = 121, 121 + 60 = 181, 181 + 90 = 271.
	EXPECT_EQ(capacities, (std::vector<unsigned>{ 16, 24, 36, 54, 81, 121, 181, 271 }));
	for (int i = 0; i < 200; i++)
		ASSERT_EQ(array[i], i * 3);
	EXPECT_EQ(array.Last(), 199 * 3);
}

TEST(TArray, GrowthNeverFallsShortOfTheRequest)
{
	const struct { unsigned pushes, grow, expectedMax; } cases[] = {
		{ 0, 1, 16 },     // 15 or less becomes 16
		{ 0, 100, 100 },  // past 16: exactly the request
		{ 16, 1, 24 },    // half again
		{ 16, 20, 36 },   // count + 20 = 36, half again is 24: the request wins
		{ 16, 0, 16 },    // fits: nothing changes
		{ 5, 11, 16 },    // count + 11 = 16 fits
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.pushes << " then Grow " << c.grow);
		TArray<int> array = Counting(c.pushes);
		unsigned count = array.Size();
		array.Grow(c.grow);
		EXPECT_EQ(array.Max(), c.expectedMax);
		EXPECT_EQ(array.Size(), count);
	}
}

TEST(TArray, ReserveOnEmptyTakesExactlyWhatIsAsked)
{
	TArray<FString> array;
	// Reserve returns the count from before the call. On an empty array it allocates exactly the
	// amount asked for, with no rounding up to 16.
	EXPECT_EQ(array.Reserve(100), 0u);
	EXPECT_EQ(array.Max(), 100u);
	EXPECT_EQ(array.Size(), 100u);
	for (const FString &s : array)
		EXPECT_EQ(s.GetChars(), FString::NullString.Nothing);

	array[99] = "last";
	// The array is full at 100, so adding 3 grows it by half to 150, not to 103. The element
	// stored before the growth keeps its value.
	EXPECT_EQ(array.Reserve(3), 100u);
	EXPECT_EQ(array.Size(), 103u);
	EXPECT_EQ(array.Max(), 150u);
	EXPECT_STREQ(array[99].GetChars(), "last");
}

TEST(TArray, DeleteOfTheOnlyElementKeepsCapacity)
{
	TArray<int> array;
	array.Push(7);
	array.Delete(0);
	EXPECT_EQ(array.Size(), 0u);
	// Deleting down to zero elements keeps the allocation; only ShrinkToFit releases it.
	EXPECT_EQ(array.Max(), 16u);
	EXPECT_NE(array.Data(), nullptr);
}

TEST(TArray, DeleteOne)
{
	const struct { unsigned index; std::vector<int> expected; } cases[] = {
		{ 0, { 1, 2, 3, 4 } },
		{ 2, { 0, 1, 3, 4 } },
		{ 4, { 0, 1, 2, 3 } },
		{ 5, { 0, 1, 2, 3, 4 } },  // past the end: nothing
		{ 99, { 0, 1, 2, 3, 4 } },
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.index);
		TArray<int> array = Counting(5);
		array.Delete(c.index);
		EXPECT_EQ(Values(array), c.expected);
	}
}

TEST(TArray, DeleteRangeIsCutAtTheCount)
{
	const struct { unsigned index; int count; std::vector<int> expected; } cases[] = {
		{ 1, 2, { 0, 3, 4 } },
		{ 3, 10, { 0, 1, 2 } },       // cut to the end
		{ 0, 5, {} },
		{ 5, 1, { 0, 1, 2, 3, 4 } },  // starts at the count
		{ 9, 3, { 0, 1, 2, 3, 4 } },  // starts past it
		{ 2, 0, { 0, 1, 2, 3, 4 } },
		{ 2, -3, { 0, 1, 2, 3, 4 } },
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.index << ", " << c.count);
		TArray<int> array = Counting(5);
		array.Delete(c.index, c.count);
		EXPECT_EQ(Values(array), c.expected);
		// No delete case ever reallocates, including the ones that do nothing.
		EXPECT_EQ(array.Max(), 16u);
	}
}

TEST(TArray, DeleteDestroysExactlyTheRemovedElements)
{
	{
		TArray<Tracked> array;
		for (int i = 0; i < 6; i++)
			array.Push(Tracked(i));
		ASSERT_EQ(Tracked::Live, 6);
		// Removes the values 1, 2 and 3. The values 4 and 5 shift down into slots 1 and 2.
		array.Delete(1, 3);
		EXPECT_EQ(Tracked::Live, 3);
		EXPECT_EQ(array[0].Value, 0);
		EXPECT_EQ(array[1].Value, 4);
		EXPECT_EQ(array[2].Value, 5);
		array.Delete(0);
		EXPECT_EQ(Tracked::Live, 2);
	}
	EXPECT_EQ(Tracked::Live, 0);
}

TEST(TArray, InsertPastTheEndFillsTheGap)
{
	TArray<FString> array;
	array.Insert(5, "five");
	EXPECT_EQ(array.Size(), 6u);
	EXPECT_STREQ(array[5].GetChars(), "five");
	for (unsigned i = 0; i < 5; i++)
		EXPECT_TRUE(array[i].IsEmpty()) << i;
}

TEST(TArray, InsertInsideShiftsUp)
{
	const struct { unsigned index; std::vector<int> expected; } cases[] = {
		{ 0, { 99, 0, 1, 2 } },
		{ 1, { 0, 99, 1, 2 } },
		{ 2, { 0, 1, 99, 2 } },
		{ 3, { 0, 1, 2, 99 } },  // at the count: appends
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.index);
		TArray<int> array = Counting(3);
		array.Insert(c.index, 99);
		EXPECT_EQ(Values(array), c.expected);
	}
}

TEST(TArray, InsertPastTheEndDefaultConstructsTheGap)
{
	{
		TArray<Tracked> array;
		array.Insert(3, Tracked(42));
		// Three default-constructed fillers plus the copy of 42 make 4; the temporary has already
		// been destroyed.
		EXPECT_EQ(Tracked::Live, 4);
		EXPECT_EQ(array[0].Value, -1);
		EXPECT_EQ(array[2].Value, -1);
		EXPECT_EQ(array[3].Value, 42);
	}
	EXPECT_EQ(Tracked::Live, 0);
}

// An element of the array itself is a valid argument, even when the storage
// moves while the element is being added.
TEST(TArray, AddingOwnElementsSurvivesGrowth)
{
	TArray<FString> array;
	for (int i = 0; i < 16; i++)
		array.Push(FStringf("item %d", i));
	ASSERT_EQ(array.Size(), array.Max());

	// The array is exactly full, so this Push reallocates while its argument still refers into the
	// old storage.
	array.Push(array[3]);
	EXPECT_STREQ(array.Last().GetChars(), "item 3");

	TArray<FString> full = array;  // exactly full again
	ASSERT_EQ(full.Size(), full.Max());
	// Inserting at 0 shifts every element up, so full[5] becomes item 5 at index 0 and also stays
	// at index 6.
	full.Insert(0, full[5]);
	EXPECT_STREQ(full[0].GetChars(), "item 5");
	EXPECT_STREQ(full[6].GetChars(), "item 5");

	// After the insert above, full[2] holds item 1. Index 40 is past the end, so the gap is filled
	// with empty strings.
	full.Insert(40, full[2]);
	EXPECT_STREQ(full[40].GetChars(), "item 1");

	TArray<FString> shifted = array;
	// This gives item 0, item 0, item 1 and so on. The next line then inserts shifted[2], which is
	// item 1, at the front.
	shifted.Insert(1, shifted[0]);
	shifted.Insert(0, shifted[2]);
	EXPECT_STREQ(shifted[0].GetChars(), "item 1");
	EXPECT_STREQ(shifted[1].GetChars(), "item 0");
	EXPECT_STREQ(shifted[2].GetChars(), "item 0");
	EXPECT_STREQ(shifted[3].GetChars(), "item 1");
}

TEST(TArray, FindGivesTheFirstMatchOrTheCount)
{
	TArray<int> array;
	for (int v : { 5, 7, 5 })
		array.Push(v);
	EXPECT_EQ(array.Find(5), 0u);
	EXPECT_EQ(array.Find(7), 1u);
	EXPECT_EQ(array.Find(6), 3u);
	EXPECT_EQ(TArray<int>().Find(1), 0u);
}

TEST(TArray, PopOnEmptyReportsFalse)
{
	TArray<int> array;
	EXPECT_FALSE(array.Pop());
	int item = 12;
	EXPECT_FALSE(array.Pop(item));
	EXPECT_EQ(item, 12);

	array.Push(1);
	array.Push(2);
	EXPECT_TRUE(array.Pop(item));
	EXPECT_EQ(item, 2);
	EXPECT_TRUE(array.Pop());
	EXPECT_EQ(array.Size(), 0u);
	EXPECT_EQ(array.Max(), 16u);
}

TEST(TArray, ClearDestroysButKeepsStorage)
{
	TArray<Tracked> array;
	for (int i = 0; i < 20; i++)
		array.Push(Tracked(i));
	Tracked *storage = array.Data();
	array.Clear();
	EXPECT_EQ(Tracked::Live, 0);
	EXPECT_EQ(array.Size(), 0u);
	// Twenty pushes grew the capacity from 16 to 24. Clear destroys all 20 elements but keeps that
	// allocation.
	EXPECT_EQ(array.Max(), 24u);
	EXPECT_EQ(array.Data(), storage);
}

TEST(TArray, ResizeConstructsAndDestroysButNeverShrinks)
{
	{
		TArray<Tracked> array;
		array.Resize(10);
		EXPECT_EQ(Tracked::Live, 10);
		EXPECT_EQ(array.Size(), 10u);
		EXPECT_EQ(array.Max(), 16u);
		// This marks slot 9 so the later check can show that shrinking and regrowing made a fresh
		// element there.
		array[9].Value = 9;

		array.Resize(4);
		EXPECT_EQ(Tracked::Live, 4);
		EXPECT_EQ(array.Max(), 16u);

		array.Resize(17);
		EXPECT_EQ(Tracked::Live, 17);
		// 17 is more than 16, so the capacity grows by half to 24; Resize never lowers the
		// capacity.
		EXPECT_EQ(array.Max(), 24u);
		EXPECT_EQ(array[9].Value, -1);  // a new element, not the old one
	}
	EXPECT_EQ(Tracked::Live, 0);
}

TEST(TArray, ShrinkToFit)
{
	size_t before = GC::AllocBytes;
	TArray<int> array = Counting(5);
	array.Push(5);
	ASSERT_EQ(array.Max(), 16u);
	array.ShrinkToFit();
	// ShrinkToFit reallocates to exactly the count, keeping the values.
	EXPECT_EQ(array.Max(), 6u);
	EXPECT_EQ(Values(array), (std::vector<int>{ 0, 1, 2, 3, 4, 5 }));

	array.Clear();
	array.ShrinkToFit();
	EXPECT_EQ(array.Data(), nullptr);
	EXPECT_EQ(array.Max(), 0u);
	// With nothing left, the storage is freed and the counted bytes return to what they were
	// before the array existed.
	EXPECT_EQ(GC::AllocBytes, before);

	array.Push(1);  // usable again
	EXPECT_EQ(array.Max(), 16u);
}

TEST(TArray, CopyHoldsExactlyTheElements)
{
	TArray<FString> source;
	for (const char *text : { "a", "bb", "ccc" })
		source.Push(text);
	TArray<FString> copy;
	copy.Push("old");
	copy = source;
	EXPECT_EQ(copy.Size(), 3u);
	// A copy allocates exactly the source's count, not the source's capacity. The old element
	// "old" is dropped.
	EXPECT_EQ(copy.Max(), 3u);
	EXPECT_NE(copy.Data(), source.Data());
	EXPECT_STREQ(copy[2].GetChars(), "ccc");
	EXPECT_EQ(copy[2].GetChars(), source[2].GetChars());  // strings share buffers

	copy[0] = "changed";
	EXPECT_STREQ(source[0].GetChars(), "a");

	TArray<FString> &self = copy;
	FString *storage = copy.Data();
	// Assigning an array to itself keeps the same storage and count.
	copy = self;
	EXPECT_EQ(copy.Data(), storage);
	EXPECT_EQ(copy.Size(), 3u);

	// Assigning an empty array frees the target's storage completely.
	copy = TArray<FString>();
	EXPECT_EQ(copy.Data(), nullptr);
	EXPECT_EQ(copy.Max(), 0u);

	TArray<FString> constructed(source);
	EXPECT_EQ(constructed.Max(), 3u);
	EXPECT_STREQ(constructed[1].GetChars(), "bb");
}

TEST(TArray, MoveTakesTheStorageAndEmptiesTheSource)
{
	TArray<int> source = Counting(20);
	int *storage = source.Data();
	TArray<int> target = Counting(3);
	target = std::move(source);
	EXPECT_EQ(target.Data(), storage);
	EXPECT_EQ(target.Size(), 20u);
	// The target's own storage for 3 elements is released and replaced by the source's capacity of
	// 24.
	EXPECT_EQ(target.Max(), 24u);
	EXPECT_EQ(source.Data(), nullptr);
	EXPECT_EQ(source.Size(), 0u);
	EXPECT_EQ(source.Max(), 0u);
}

TEST(TArray, StorageIsCountedAndGivenBack)
{
	size_t before = GC::AllocBytes;
	{
		TArray<TArray<FString>> nested;
		for (int i = 0; i < 40; i++)
		{
			// Each Reserve(1) appends one empty inner array, which Last() then fills with i + 1
			// strings.
			nested.Reserve(1);
			for (int j = 0; j <= i; j++)
				nested.Last().Push(FStringf("%d.%d", i, j));
		}
		EXPECT_GT(GC::AllocBytes, before);
		EXPECT_STREQ(nested[39][39].GetChars(), "39.39");
		// Inner arrays are relocatable, so deleting shifts them by bytes. The array built at i =
		// 20, which has 21 strings, ends up at index 0.
		nested.Delete(0, 20);
		EXPECT_STREQ(nested[0][20].GetChars(), "20.20");
	}
	EXPECT_EQ(GC::AllocBytes, before);
}

TEST(TArray, RelocatableTypes)
{
	EXPECT_TRUE(IsRelocatable<int>::value);
	EXPECT_TRUE(IsRelocatable<FName>::value);
	EXPECT_TRUE(IsRelocatable<FString>::value);
	EXPECT_TRUE(IsRelocatable<TArray<FString>>::value);
	EXPECT_TRUE((IsRelocatable<TMap<FName, FString>>::value));
	// libstdc++ strings point into themselves and break when moved by bytes.
	EXPECT_FALSE(IsRelocatable<std::string>::value);
}

struct Base
{
	// Counts Derived destructions. The virtual destructor makes deleting through a Base pointer
	// reach ~Derived.
	static int Deleted;
	virtual ~Base() = default;
};
int Base::Deleted = 0;

struct Derived : Base
{
	~Derived() override { Deleted++; }
};

TEST(TDeletingArray, DeletesEveryElement)
{
	Base::Deleted = 0;
	{
		TDeletingArray<Base *> array;
		array.Push(new Derived);
		// A null entry sits among the owned pointers; the final count of 3 shows that only the two
		// objects are counted from this array.
		array.Push(nullptr);
		array.Push(new Derived);

		TDeletingArray<Base *> taken(std::move(array));
		EXPECT_EQ(array.Size(), 0u);
		EXPECT_EQ(taken.Size(), 3u);

		TDeletingArray<Base *> replaced;
		replaced.Push(new Derived);
		// Move assignment deletes the object that replaced already owned before it takes over
		// taken's elements.
		replaced = std::move(taken);  // the old element goes
		EXPECT_EQ(Base::Deleted, 1);
	}
	// At scope end the moved-from arrays are empty. Only replaced still holds pointers: two
	// objects and a null.
	EXPECT_EQ(Base::Deleted, 3);
}

TEST(TStaticArray, FixedOnceAndCopiedWhole)
{
	TStaticArray<int> array;
	EXPECT_EQ(array.Size(), 0u);
	EXPECT_EQ(array.Data(), nullptr);
	array.Alloc(4);
	for (unsigned i = 0; i < array.Size(); i++)
		array[i] = int(i * i);

	// Copying allocates separate storage, so changing the original afterwards does not reach the
	// copy.
	TStaticArray<int> backup = array;
	EXPECT_NE(backup.Data(), array.Data());
	array[3] = 0;
	EXPECT_EQ(backup[3], 9);
	EXPECT_EQ(backup.Size(), 4u);

	backup.Clear();
	EXPECT_EQ(backup.Size(), 0u);
	EXPECT_EQ(backup.Data(), nullptr);

	int sum = 0;
	for (int v : array)
		sum += v;
	// The squares were 0, 1, 4 and 9, but slot 3 was set to 0.
	EXPECT_EQ(sum, 0 + 1 + 4);
}

// A count past 32 bits used to wrap: the storage stayed small while the
// count said otherwise, and the next write went past the end. Now every such
// request ends the program with a message before anything is written.
TEST(TArrayDeathTest, RequestsPastTheLargestArrayAreFatal)
{
	struct Case
	{
		const char *what;
		const char *count;
		std::function<void(TArray<int> &)> request;
	};
	// With a count of 2, Grow(0xFFFFFFFF) asks for 2 + 4294967295 = 4294967297 elements. Inserting
	// at index 0xFFFFFFFF needs index + 1 = 4294967296 elements.
	const Case cases[] = {
		{"Grow", "4294967297", [](TArray<int> &a) { a.Grow(0xFFFFFFFFu); }},
		{"Reserve", "4294967297", [](TArray<int> &a) { a.Reserve(0xFFFFFFFFu); }},
		{"Insert at the last index", "4294967296", [](TArray<int> &a) { a.Insert(0xFFFFFFFFu, 7); }},
		{"Grow to one past the largest count", "4294967296", [](TArray<int> &a) { a.Grow(0xFFFFFFFEu); }},
	};
	for (const Case &c : cases)
	{
		// The message may follow other output, so the pattern accepts it at the start or just
		// after a newline. Exit code 255 separates it from the exit(0) that a request which did
		// not fail would reach.
		const std::string message = std::string("(^|\n)TArray: ") + c.count +
		                            " elements of 4 bytes are more than an array can hold\n";
		EXPECT_EXIT(
			{
				TArray<int> array;
				array.Push(1);
				array.Push(2);
				c.request(array);
				// Not reached; a wrapped count would get here.
				exit(0);
			},
			testing::ExitedWithCode(255), message)
			<< c.what;
	}
}
}

// The methods of script dynamic arrays, called through the frame stack
// with the array in cell 0, for every element kind.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "objects/objects_testing.h"
#include "objects/types.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"

namespace
{

// Types are set up only while TypeSInt32 is still null, so PType::StaticInit runs once however
// many tests run. TearDown clears each record's VMPointer before VMFunction::DestroyAll, so no
// record keeps a pointer to a function that DestroyAll has removed.
class DynArrayTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
		InitThingdef();
	}
	void TearDown() override
	{
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		ObjectTest::TearDown();
	}
};

// Calls kind.op with the array and the arguments; returns the int result,
// or -99 when the native stored none.
template<class T>
int Op(const char *kind, const char *op, TArray<T> &array, std::vector<VMValue> args = {},
    std::vector<VMValue> defaults = {})
{
	// The struct name is "DynArray_" plus the kind, so kind "I32" looks up op in DynArray_I32.
	const AFuncDesc *record = FindFunction(NewNativeStruct(FName((std::string("DynArray_") + kind).c_str()), nullptr), op);
	EXPECT_NE(record, nullptr) << kind << "." << op;
	if (record == nullptr)
		return -99;
	VMNativeFunction *func = *record->VMPointer;
	// Defaults are cleared on every call, so those set for one call, such as Delete's, never reach
	// a later one. A default sits at the index of the cell it stands for, and cell 0 is the array.
	func->DefaultArgs.Clear();
	for (VMValue &cell : defaults)
		func->DefaultArgs.Push(cell);
	// Cell 0 holds the array's address, and the given arguments follow it in order.
	std::vector<VMValue> cells = {VMValue(static_cast<void *>(&array))};
	cells.insert(cells.end(), args.begin(), args.end());
	// -99 marks that nothing was stored. The VMReturn points at result, so a native that writes a
	// value replaces the sentinel.
	int result = -99;
	VMReturn ret;
	ret.IntAt(&result);
	const int stored = GlobalVMStack.Call(func, cells.data(), int(cells.size()), &ret, 1);
	// A native that gives a value must report 1 stored result. One that gives none must report 0
	// and leave result at -99.
	EXPECT_EQ(stored, result == -99 ? 0 : 1) << kind << "." << op;
	return result;
}

// The elements are copied into a std::vector so gtest can compare and print them.
template<class T>
std::vector<T> Items(const TArray<T> &array)
{
	return std::vector<T>(array.begin(), array.end());
}

// FStrings become std::string so gtest can compare and print them.
std::vector<std::string> Texts(const TArray<FString> &array)
{
	std::vector<std::string> texts;
	for (const FString &s : array)
		texts.push_back(s.GetChars());
	return texts;
}

// Push returns the new element's index. Capacity starts at 16 and grows by half when full: the
// 17th element raises it to 16 + 8 = 24, and the 25th to 24 + 12 = 36.
TEST_F(DynArrayTest, PushGrowsByTheGrowthRule)
{
	TArray<int> array;
	std::vector<unsigned> maxima;
	for (int i = 0; i < 25; i++)
	{
		EXPECT_EQ(Op("I32", "Push", array, {i * 3}), i);
		maxima.push_back(array.Max());
	}
	EXPECT_EQ(maxima[0], 16u);
	EXPECT_EQ(maxima[15], 16u);
	EXPECT_EQ(maxima[16], 24u);
	EXPECT_EQ(maxima[23], 24u);
	EXPECT_EQ(maxima[24], 36u);
	EXPECT_EQ(Op("I32", "Max", array), 36);
	// The last pushed value is 24 * 3 = 72.
	EXPECT_EQ(array[24], 72);
}

// Push and Find both convert the argument to the element type before storing or comparing it. Find
// returns the array's size when nothing matches.
TEST_F(DynArrayTest, FindTruncatesOrConvertsTheItemAsTheKindStoresIt)
{
	TArray<int8_t> i8;
	// 257 stored as int8 becomes 257 - 256 = 1. Find truncates the same way: 257 matches index 0,
	// and 255 becomes -1, which matches index 1. 2 is not found, so Find gives the size 2.
	Op("I8", "Push", i8, {257});
	Op("I8", "Push", i8, {-1});
	EXPECT_EQ(Items(i8), (std::vector<int8_t>{1, -1}));
	EXPECT_EQ(Op("I8", "Find", i8, {1}), 0);
	EXPECT_EQ(Op("I8", "Find", i8, {257}), 0);
	EXPECT_EQ(Op("I8", "Find", i8, {255}), 1);
	EXPECT_EQ(Op("I8", "Find", i8, {2}), 2);

	TArray<int16_t> i16;
	// 65537 - 65536 = 1 in 16 bits.
	Op("I16", "Push", i16, {65537});
	EXPECT_EQ(Op("I16", "Find", i16, {1}), 0);

	TArray<float> f32;
	// Find converts 0.1 to float as well, so it matches the stored float. NaN equals nothing, not
	// even the stored NaN, so that search gives the size 2.
	Op("F32", "Push", f32, {0.1});
	Op("F32", "Push", f32, {std::numeric_limits<double>::quiet_NaN()});
	EXPECT_EQ(Op("F32", "Find", f32, {0.1}), 0);
	EXPECT_EQ(Op("F32", "Find", f32, {std::numeric_limits<double>::quiet_NaN()}), 2);

	TArray<double> f64;
	Op("F64", "Push", f64, {0.1});
	EXPECT_EQ(Op("F64", "Find", f64, {0.1}), 0);
	// In a double array, 0.1 rounded through float differs from 0.1, so it is not found.
	EXPECT_EQ(Op("F64", "Find", f64, {double(float(0.1))}), 1);

	int a, b;
	TArray<void *> ptr;
	Op("Ptr", "Push", ptr, {VMValue(static_cast<void *>(&a))});
	EXPECT_EQ(Op("Ptr", "Find", ptr, {VMValue(static_cast<void *>(&a))}), 0);
	// Pointers match by address only.
	EXPECT_EQ(Op("Ptr", "Find", ptr, {VMValue(static_cast<void *>(&b))}), 1);

	TArray<FString> strings;
	Op("String", "Push", strings, {"word"});
	EXPECT_EQ(Op("String", "Find", strings, {"word"}), 0);
	// String matching is case-sensitive, so "WORD" is not found.
	EXPECT_EQ(Op("String", "Find", strings, {"WORD"}), 1);

	TArray<int> empty;
	// On an empty array Find returns 0, which is the size.
	EXPECT_EQ(Op("I32", "Find", empty, {0}), 0);
}

TEST_F(DynArrayTest, PopAndClear)
{
	TArray<int> array;
	// Pop on an empty array reports 0 and changes nothing. On a filled array it reports 1 and
	// drops the last element.
	EXPECT_EQ(Op("I32", "Pop", array), 0);
	EXPECT_EQ(array.Size(), 0u);
	Op("I32", "Push", array, {1});
	Op("I32", "Push", array, {2});
	EXPECT_EQ(Op("I32", "Pop", array), 1);
	EXPECT_EQ(Items(array), std::vector<int>{1});
	// Neither Pop nor Clear releases storage: Max stays at the first allocation of 16.
	EXPECT_EQ(array.Max(), 16u);
	Op("I32", "Clear", array);
	EXPECT_EQ(array.Size(), 0u);
	EXPECT_EQ(array.Max(), 16u);
}

TEST_F(DynArrayTest, DeleteClampsToTheEnd)
{
	// The default for cell 2, the count, is 1, so a call with only an index deletes one element.
	// Cells 0 and 1 need no defaults.
	const VMValue one(1);
	struct Case
	{
		std::vector<VMValue> Args;
		std::vector<int> Expect;
	} cases[] = {
		{{2, 10}, {0, 1}},
		{{5}, {0, 1, 2, 3, 4}},
		{{1}, {0, 2, 3, 4}},
		{{1, 2}, {0, 3, 4}},
		{{0, 5}, {}},
		{{4, 1}, {0, 1, 2, 3}},
		{{-1, 2}, {0, 1, 2, 3, 4}},
		{{1, -2}, {0, 1, 2, 3, 4}},
	};
	// The count is clamped to the elements left: index 2 with count 10 deletes the last three of
	// five. An index at or past the size, a negative index or a negative count deletes nothing.
	for (Case &c : cases)
	{
		TArray<int> array;
		for (int i = 0; i < 5; i++)
			array.Push(i);
		Op("I32", "Delete", array, c.Args, {VMValue(), VMValue(), one});
		// The message names the index of the failing case.
		EXPECT_EQ(Items(array), c.Expect) << c.Args[0].i;
	}
}

TEST_F(DynArrayTest, InsertInsideAndPastTheEnd)
{
	TArray<int> array;
	for (int i : {1, 2, 3})
		array.Push(i);
	// Inserting inside the array shifts the later elements right.
	Op("I32", "Insert", array, {1, 9});
	EXPECT_EQ(Items(array), (std::vector<int>{1, 9, 2, 3}));
	// Inserting at 7 into a 4-element array fills indices 4 to 6 with zero and puts 5 at index 7.
	// A negative index is ignored.
	Op("I32", "Insert", array, {7, 5});
	EXPECT_EQ(Items(array), (std::vector<int>{1, 9, 2, 3, 0, 0, 0, 5}));
	Op("I32", "Insert", array, {-1, 6});
	EXPECT_EQ(array.Size(), 8u);

	TArray<FString> strings;
	for (const char *s : {"a", "b", "c"})
		strings.Push(s);
	// Past the end, strings are padded with empty strings and pointers with null.
	Op("String", "Insert", strings, {7, "x"});
	EXPECT_EQ(Texts(strings), (std::vector<std::string>{"a", "b", "c", "", "", "", "", "x"}));

	TArray<void *> pointers;
	Op("Ptr", "Insert", pointers, {3, VMValue(static_cast<void *>(&array))});
	ASSERT_EQ(pointers.Size(), 4u);
	EXPECT_EQ(pointers[0], nullptr);
	EXPECT_EQ(pointers[2], nullptr);
	EXPECT_EQ(pointers[3], &array);
}

TEST_F(DynArrayTest, GrowResizeReserveAndShrink)
{
	TArray<double> array;
	// Grow raises only the capacity. Resize to 3 on an empty array then gives three zeros.
	Op("F64", "Grow", array, {20});
	EXPECT_EQ(array.Size(), 0u);
	EXPECT_EQ(array.Max(), 20u);
	Op("F64", "Resize", array, {3});
	EXPECT_EQ(Items(array), (std::vector<double>{0, 0, 0}));
	array[1] = 2.5;
	// Reserve appends zeroed elements and returns the old size, which is the index of the first
	// new element: 3 here. That leaves 5 elements, with 2.5 still at index 1.
	EXPECT_EQ(Op("F64", "Reserve", array, {2}), 3);
	EXPECT_EQ(Items(array), (std::vector<double>{0, 2.5, 0, 0, 0}));
	// Shrinking by Resize keeps the capacity of 20 until ShrinkToFit trims it to the size.
	Op("F64", "Resize", array, {2});
	EXPECT_EQ(Items(array), (std::vector<double>{0, 2.5}));
	EXPECT_EQ(array.Max(), 20u);
	Op("F64", "ShrinkToFit", array);
	EXPECT_EQ(array.Max(), 2u);
	Op("F64", "Clear", array);
	// Shrinking an empty array frees its storage entirely.
	Op("F64", "ShrinkToFit", array);
	EXPECT_EQ(array.Max(), 0u);
	EXPECT_EQ(array.Data(), nullptr);

	// Negative amounts and counts change nothing.
	Op("F64", "Push", array, {1.0});
	const unsigned most = array.Max();
	Op("F64", "Grow", array, {-1});
	Op("F64", "Resize", array, {-1});
	// Reserve(-5) still returns the current size, 1.
	EXPECT_EQ(Op("F64", "Reserve", array, {-5}), 1);
	EXPECT_EQ(array.Size(), 1u);
	EXPECT_EQ(array.Max(), most);
}

TEST_F(DynArrayTest, StringsAreSharedAndReleased)
{
	FString shared = "a shared text of some length";
	// Reads the reference count of the shared text, which counts each FString that holds it.
	auto refs = [&] { return shared.Data()->RefCount; };
	const int base = refs();
	TArray<FString> array;
	// Each push adds a reference to the same text instead of copying it, so two pushes give base +
	// 2.
	Op("String", "Push", array, {VMValue(shared)});
	Op("String", "Push", array, {VMValue(shared)});
	EXPECT_EQ(refs(), base + 2);
	EXPECT_EQ(array[0].GetChars(), shared.GetChars());

	TArray<FString> copy;
	// Copy references each of the two elements again (base + 4) and allocates exactly two slots.
	Op("String", "Copy", copy, {VMValue(static_cast<void *>(&array))});
	EXPECT_EQ(refs(), base + 4);
	EXPECT_EQ(copy.Max(), 2u);
	// Pop and Resize(0) each drop one reference.
	Op("String", "Pop", copy);
	EXPECT_EQ(refs(), base + 3);
	Op("String", "Resize", copy, {0});
	EXPECT_EQ(refs(), base + 2);
	Op("String", "Copy", copy, {VMValue(static_cast<void *>(&array))});
	// Copying again gives base + 4, and deleting one element leaves base + 3.
	Op("String", "Delete", copy, {0, 1});
	EXPECT_EQ(refs(), base + 3);
	// Move releases the one string copy held and takes array's two without new references. That
	// leaves base + 2, and array empty with no storage.
	Op("String", "Move", copy, {VMValue(static_cast<void *>(&array))});
	EXPECT_EQ(refs(), base + 2);
	EXPECT_EQ(array.Size(), 0u);
	EXPECT_EQ(array.Max(), 0u);
	EXPECT_EQ(copy.Size(), 2u);
	// Clearing the last holder brings the count back to base.
	Op("String", "Clear", copy);
	EXPECT_EQ(refs(), base);
	// Reserve on a string array creates empty strings.
	Op("String", "Reserve", copy, {2});
	EXPECT_EQ(Texts(copy), (std::vector<std::string>{"", ""}));
}

TEST_F(DynArrayTest, CopyAndMoveOntoThemselvesChangeNothing)
{
	TArray<int> array;
	for (int i : {4, 5, 6})
		array.Push(i);
	// Copying or moving an array onto itself keeps the elements and does not reallocate, so Max
	// stays 16.
	Op("I32", "Copy", array, {VMValue(static_cast<void *>(&array))});
	EXPECT_EQ(Items(array), (std::vector<int>{4, 5, 6}));
	EXPECT_EQ(array.Max(), 16u);
	Op("I32", "Move", array, {VMValue(static_cast<void *>(&array))});
	EXPECT_EQ(Items(array), (std::vector<int>{4, 5, 6}));
	EXPECT_EQ(array.Max(), 16u);

	TArray<int> other;
	other.Push(1);
	// Copy into another array replaces its contents and sizes the storage exactly, giving Max 3.
	Op("I32", "Copy", other, {VMValue(static_cast<void *>(&array))});
	EXPECT_EQ(Items(other), (std::vector<int>{4, 5, 6}));
	EXPECT_EQ(other.Max(), 3u);
	TArray<int> target;
	// Move empties the source down to Max 0, which the Max native also reports.
	Op("I32", "Move", target, {VMValue(static_cast<void *>(&other))});
	EXPECT_EQ(Items(target), (std::vector<int>{4, 5, 6}));
	EXPECT_EQ(other.Size(), 0u);
	EXPECT_EQ(Op("I32", "Max", other), 0);
}

// Seven kinds times thirteen methods gives 91. A method counts only when its record exists and has
// a function in its VMPointer slot.
TEST_F(DynArrayTest, EveryKindHasThirteenMethods)
{
	const char *ops[] = {"Copy", "Move", "Find", "Push", "Pop", "Delete", "Insert", "ShrinkToFit", "Grow", "Resize",
		"Reserve", "Max", "Clear"};
	int found = 0;
	for (const char *kind : {"DynArray_I8", "DynArray_I16", "DynArray_I32", "DynArray_F32", "DynArray_F64",
	         "DynArray_Ptr", "DynArray_String"})
	{
		for (const char *op : ops)
		{
			const AFuncDesc *record = FindFunction(NewNativeStruct(FName(kind), nullptr), op);
			if (record != nullptr && *record->VMPointer != nullptr)
				found++;
		}
	}
	EXPECT_EQ(found, 91);
}

} // namespace

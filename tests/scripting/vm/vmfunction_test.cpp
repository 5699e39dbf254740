// Script-callable functions: construction, the list of all functions, the
// block of code and constants, frame-local struct space, the line table
// and what destruction releases.

#include <gtest/gtest.h>

#include <cstdint>

#include "objects/objects_testing.h"
#include "objects/types.h"
#include "scripting/vm/vmfunction.h"

namespace
{

int FunctionSharers(const FString &text)
{
	return text.Data()->RefCount;
}

class VMFunctionTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
	}

	void TearDown() override
	{
		// Functions made here are taken out of the list again, newest first,
		// so that the list holds only what the program made.
		while (VMFunction::AllFunctions.Size() > FunctionsBefore)
		{
			VMFunction *func = nullptr;
			VMFunction::AllFunctions.Pop(func);
			delete func;
		}
		ObjectTest::TearDown();
	}

	unsigned FunctionsBefore = VMFunction::AllFunctions.Size();
};

TEST_F(VMFunctionTest, NewFunctionsJoinTheListAndStartEmpty)
{
	auto *script = new VMScriptFunction(FName("Fresh"));
	auto *native = new VMNativeFunction(nullptr, FName("Native"));
	ASSERT_EQ(VMFunction::AllFunctions.Size(), FunctionsBefore + 2);
	EXPECT_EQ(VMFunction::AllFunctions[FunctionsBefore], script);
	EXPECT_EQ(VMFunction::AllFunctions[FunctionsBefore + 1], native);

	EXPECT_FALSE(script->Unsafe);
	EXPECT_EQ(script->VarFlags, 0u);
	EXPECT_EQ(native->VarFlags, uint32_t(VFLAG_Native));
	EXPECT_EQ(script->VirtualIndex, ~0u);
	EXPECT_EQ(script->Name, FName("Fresh"));
	EXPECT_TRUE(script->PrintableName.IsEmpty());
	EXPECT_TRUE(script->SourceFileName.IsEmpty());
	EXPECT_EQ(script->Code, nullptr);
	EXPECT_EQ(script->LineInfo, nullptr);
	EXPECT_EQ(script->KonstD, nullptr);
	EXPECT_EQ(script->KonstF, nullptr);
	EXPECT_EQ(script->KonstS, nullptr);
	EXPECT_EQ(script->KonstA, nullptr);
	EXPECT_EQ(script->CodeSize + script->LineInfoCount + script->ExtraSpace, 0);
	EXPECT_EQ(script->NumRegD + script->NumRegF + script->NumRegS + script->NumRegA, 0);
	EXPECT_EQ(script->NumKonstD + script->NumKonstF + script->NumKonstS + script->NumKonstA, 0);
	EXPECT_EQ(script->MaxParam + script->NumArgs, 0);
}

// Memory comes from the class data arena, so a delete runs the destructor
// and nothing more; the arena's memory stays valid.
TEST_F(VMFunctionTest, FunctionsLiveInTheClassDataArena)
{
	auto *func = new VMScriptFunction(FName("InArena"));
	auto *bytes = reinterpret_cast<uint8_t *>(func);
	bool inarena = false;
	// An allocation right after it comes from the same arena block.
	auto *probe = static_cast<uint8_t *>(ClassDataAllocator.Alloc(16));
	inarena = probe > bytes && probe - bytes < 4096;
	EXPECT_TRUE(inarena);
}

TEST_F(VMFunctionTest, AllocLaysOutTheTablesInOrderWithAlignment)
{
	struct Case
	{
		int ops, kd, kf, ks, ka, lines;
	} cases[] = {
		{3, 1, 2, 1, 2, 1},  // every table; doubles after an odd count of words
		{2, 3, 1, 0, 1, 0},  // no strings: addresses right after the floats
		{1, 0, 0, 0, 0, 0},  // code only
		{0, 0, 0, 0, 0, 0},  // nothing at all
		{5, 0, 0, 2, 0, 3},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.ops << " ops, " << c.kd << "/" << c.kf << "/" << c.ks << "/" << c.ka);
		auto *func = new VMScriptFunction(FName("Laid"));
		func->Alloc(c.ops, c.kd, c.kf, c.ks, c.ka, c.lines);
		EXPECT_EQ(func->CodeSize, c.ops);
		EXPECT_EQ(func->LineInfoCount, c.lines);
		EXPECT_EQ(func->NumKonstD, c.kd);
		EXPECT_EQ(func->NumKonstF, c.kf);
		EXPECT_EQ(func->NumKonstS, c.ks);
		EXPECT_EQ(func->NumKonstA, c.ka);

		// Present tables in order, each after the end of the one before it,
		// at its own alignment; empty ones null.
		struct Table
		{
			const void *at;
			int count;
			size_t elemsize, align;
		} tables[] = {
			{func->Code, c.ops, 4, 4},
			{func->LineInfo, c.lines, 4, 2},
			{func->KonstD, c.kd, 4, 4},
			{func->KonstF, c.kf, 8, 8},
			{func->KonstS, c.ks, 8, 8},
			{func->KonstA, c.ka, 8, 8},
		};
		uintptr_t end = 0;
		for (const Table &t : tables)
		{
			if (t.count == 0)
			{
				EXPECT_EQ(t.at, nullptr);
				continue;
			}
			ASSERT_NE(t.at, nullptr);
			auto at = reinterpret_cast<uintptr_t>(t.at);
			EXPECT_EQ(at % t.align, 0u);
			if (end != 0)
			{
				EXPECT_GE(at, end);
				EXPECT_LT(at, end + t.align);
			}
			end = at + t.count * t.elemsize;
		}
		if (c.ka != 0)
		{
			EXPECT_EQ(reinterpret_cast<uintptr_t>(func->KonstATags()), reinterpret_cast<uintptr_t>(func->KonstA + c.ka));
			// The tags are the last thing in the block and writable.
			func->KonstATags()[c.ka - 1] = ATAG_OBJECT;
		}
		for (int i = 0; i < c.ks; ++i)
			EXPECT_TRUE(func->KonstS[i].IsEmpty());
	}
}

TEST_F(VMFunctionTest, WithoutStringsAddressConstantsFollowTheFloats)
{
	auto *func = new VMScriptFunction(FName("NoStrings"));
	func->Alloc(1, 1, 2, 0, 1, 0);
	EXPECT_EQ(func->KonstS, nullptr);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(func->KonstA), reinterpret_cast<uintptr_t>(func->KonstF + 2));
}

TEST_F(VMFunctionTest, ExtraStackTakesAlignedRoomAndRecordsWhatNeedsConstruction)
{
	PStruct *pair = NewStruct(FName("ExtraPair"), nullptr);
	pair->AddField(FName("Count"), TypeSInt32);
	PField *text = pair->AddField(FName("Text"), TypeString);
	ASSERT_EQ(pair->Align, 8u);

	auto *func = new VMScriptFunction(FName("Locals"));
	EXPECT_EQ(func->AllocExtraStack(TypeSInt32), 0);
	EXPECT_EQ(func->ExtraSpace, 4);
	EXPECT_EQ(func->ExtraInits.Size(), 0u);

	// A string is rounded up to its alignment and recorded once.
	EXPECT_EQ(func->AllocExtraStack(TypeString), 8);
	EXPECT_EQ(func->ExtraSpace, 8 + int(TypeString->Size));
	ASSERT_EQ(func->ExtraInits.Size(), 1u);
	EXPECT_EQ(func->ExtraInits[0].Type, TypeString);
	EXPECT_EQ(func->ExtraInits[0].Offset, 8u);

	// A struct records its string member at the struct's offset.
	int at = func->AllocExtraStack(pair);
	EXPECT_EQ(at % 8, 0);
	EXPECT_EQ(func->ExtraSpace, at + int(pair->Size));
	ASSERT_EQ(func->ExtraInits.Size(), 2u);
	EXPECT_EQ(func->ExtraInits[1].Type, TypeString);
	EXPECT_EQ(func->ExtraInits[1].Offset, unsigned(at) + unsigned(text->FieldOffset));

	// InitExtra constructs each recorded value empty; DestroyExtra releases
	// it.
	alignas(16) uint8_t space[64];
	memset(space, 0xCD, sizeof(space));
	func->InitExtra(space);
	auto *first = reinterpret_cast<FString *>(space + 8);
	auto *member = reinterpret_cast<FString *>(space + func->ExtraInits[1].Offset);
	EXPECT_TRUE(first->IsEmpty());
	EXPECT_TRUE(member->IsEmpty());
	FString held = "held by a local";
	*member = held;
	EXPECT_EQ(FunctionSharers(held), 2);
	func->DestroyExtra(space);
	EXPECT_EQ(FunctionSharers(held), 1);
}

TEST_F(VMFunctionTest, PCToLine)
{
	struct Case
	{
		std::vector<VMLineInfo> table;
		int pc;
		int line;
	} cases[] = {
		{{}, 0, -1},
		{{{3, 17}}, 0, 17},            // one entry: its line everywhere
		{{{3, 17}}, 9, 17},
		{{{2, 5}, {4, 6}}, 0, 5},      // below entry 1's index: entry 0
		{{{2, 5}, {4, 6}}, 3, 5},
		{{{2, 5}, {4, 6}}, 4, 6},      // at the last entry
		{{{2, 5}, {4, 6}}, 9, 6},      // after it
		{{{0, 1}, {2, 2}, {5, 3}, {8, 4}}, 2, 2},
		{{{0, 1}, {2, 2}, {5, 3}, {8, 4}}, 4, 2},
		{{{0, 1}, {2, 2}, {5, 3}, {8, 4}}, 5, 3},
		{{{0, 1}, {2, 2}, {5, 3}, {8, 4}}, 7, 3},
		{{{0, 1}, {2, 2}, {5, 3}, {8, 4}}, 8, 4},
	};
	for (const Case &c : cases)
	{
		auto *func = new VMScriptFunction(FName("Lines"));
		func->Alloc(10, 0, 0, 0, 0, int(c.table.size()));
		for (size_t i = 0; i < c.table.size(); ++i)
			func->LineInfo[i] = c.table[i];
		EXPECT_EQ(func->PCToLine(func->Code + c.pc), c.line) << "entries " << c.table.size() << ", pc " << c.pc;
	}
}

TEST_F(VMFunctionTest, DestructionReleasesWhatTheFunctionOwns)
{
	FString constant = "constant text";
	FString defaulttext = "default text";
	FString printable = "Owner.Printable";
	FString source = "scripts/owner.txt";
	auto *func = new VMScriptFunction(FName("Owner"));
	func->Alloc(1, 0, 0, 2, 0, 0);
	func->KonstS[1] = constant;
	func->DefaultArgs.Push(VMValue(defaulttext));
	func->DefaultArgs.Push(VMValue(3));
	func->PrintableName = printable;
	func->SourceFileName = source;
	func->AllocExtraStack(TypeString);
	for (const FString *text : {&constant, &defaulttext, &printable, &source})
		EXPECT_EQ(FunctionSharers(*text), 2);

	VMFunction::AllFunctions.Pop();
	delete func;
	for (const FString *text : {&constant, &defaulttext, &printable, &source})
		EXPECT_EQ(FunctionSharers(*text), 1);
}

// The class shutdown's hook destroys every function in place and empties
// the list.
TEST_F(VMFunctionTest, DestroyAllEmptiesTheList)
{
	TArray<VMFunction *> saved = VMFunction::AllFunctions;
	VMFunction::AllFunctions.Clear();
	FString text = "kept by a default";
	auto *func = new VMNativeFunction(nullptr, FName("Retired"));
	func->DefaultArgs.Push(VMValue(text));
	EXPECT_EQ(FunctionSharers(text), 2);
	ASSERT_NE(FoundationImports.VM.DestroyAllFunctions, nullptr);
	FoundationImports.VM.DestroyAllFunctions();
	EXPECT_EQ(VMFunction::AllFunctions.Size(), 0u);
	EXPECT_EQ(FunctionSharers(text), 1);
	VMFunction::AllFunctions = saved;
}

} // namespace

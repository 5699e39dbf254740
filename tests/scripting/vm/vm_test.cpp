// The native calling convention: parameter cells, result slots, the
// parameter readers, and the errors natives raise.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "objects/objects_testing.h"
#include "scripting/vm/vm.h"

namespace
{

int Sharers(const FString &text)
{
	return text.Data()->RefCount;
}

// Checks the 16-byte cell layout, then the register type and address tag that each constructor
// gives. The value union sits at offset 0, so i, f and a overlap, with atag at 8 and Type at 12.
TEST(VMValueTest, LayoutAndTypes)
{
	EXPECT_EQ(sizeof(VMValue), 16u);
	EXPECT_EQ(offsetof(VMValue, i), 0u);
	EXPECT_EQ(offsetof(VMValue, f), 0u);
	EXPECT_EQ(offsetof(VMValue, a), 0u);
	EXPECT_EQ(offsetof(VMValue, atag), 8u);
	EXPECT_EQ(offsetof(VMValue, Type), 12u);

	DTestNode node;
	int plain = 0;
	// Any DObject pointer is tagged ATAG_OBJECT, whether it is passed as DObject* or as the
	// derived DTestNode*. A void pointer is tagged plain unless a tag is given. The default cell
	// is nil with a null address.
	struct Case
	{
		VMValue cell;
		int type;
		int tag;
	} cases[] = {
		{VMValue(7), REGT_INT, ATAG_PLAIN},
		{VMValue(2.5), REGT_FLOAT, ATAG_PLAIN},
		{VMValue("text"), REGT_STRING, ATAG_PLAIN},
		{VMValue(FString("text")), REGT_STRING, ATAG_PLAIN},
		{VMValue(static_cast<DObject *>(&node)), REGT_POINTER, ATAG_OBJECT},
		{VMValue(&node), REGT_POINTER, ATAG_OBJECT},
		{VMValue(static_cast<void *>(&plain)), REGT_POINTER, ATAG_PLAIN},
		{VMValue(static_cast<void *>(&plain), ATAG_RANDOM), REGT_POINTER, ATAG_RANDOM},
		{VMValue(), REGT_NIL, ATAG_PLAIN},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(c.cell.Type, c.type);
		EXPECT_EQ(c.cell.atag, c.tag);
	}
	EXPECT_EQ(cases[0].cell.i, 7);
	EXPECT_EQ(cases[1].cell.f, 2.5);
	EXPECT_STREQ(cases[2].cell.s().GetChars(), "text");
	EXPECT_EQ(cases[5].cell.a, &node);
	EXPECT_EQ(cases[8].cell.a, nullptr);
}

// Counts traced: the local alone holds 1, the cell makes 2 and its copy 3. Overwriting the copy
// with an int drops to 2, and Kill drops to 1 and leaves the cell nil. Reassigning makes 2, and
// leaving the scope destroys both cells, so the count returns to 1.
TEST(VMValueTest, AStringCellOwnsOneReference)
{
	FString text = "shared text";
	{
		VMValue cell(text);
		EXPECT_EQ(Sharers(text), 2);
		VMValue copy = cell;
		EXPECT_EQ(Sharers(text), 3);
		copy = VMValue(5);
		EXPECT_EQ(Sharers(text), 2);
		cell.Kill();
		EXPECT_EQ(Sharers(text), 1);
		EXPECT_EQ(cell.Type, REGT_NIL);
		cell = VMValue(text);
		EXPECT_EQ(Sharers(text), 2);
	}
	EXPECT_EQ(Sharers(text), 1);

	// Cells in a TArray release their strings when cleared. The two string cells add one sharer
	// each, and the int cell adds none.
	TArray<VMValue> cells;
	cells.Push(VMValue(text));
	cells.Push(VMValue(text));
	cells.Push(VMValue(1));
	EXPECT_EQ(Sharers(text), 3);
	cells.Clear();
	EXPECT_EQ(Sharers(text), 1);
}

TEST(VMReturnTest, SettersStoreValuesAndTags)
{
	EXPECT_EQ(sizeof(VMReturn), 16u);

	// Mimics a result location with its tag byte behind the pointer. TagOffset is the byte
	// distance from the pointer to the tag. The 0xEE sentinel shows whether a setter wrote the
	// tag.
	struct Slot
	{
		void *pointer;
		uint8_t tag;
	};
	DTestNode node;
	int plain;
	struct Case
	{
		const char *name;
		void (*store)(VMReturn &, void *, DObject *);
		void *expected;
		uint8_t tag;
	} cases[] = {
		{"plain pointer", [](VMReturn &r, void *p, DObject *) { r.SetPointer(p); }, &plain, ATAG_PLAIN},
		{"object", [](VMReturn &r, void *, DObject *o) { r.SetObject(o); }, &node, ATAG_OBJECT},
	};
	for (const Case &c : cases)
	{
		Slot slot = {nullptr, 0xEE};
		VMReturn ret;
		ret.PointerAt(&slot.pointer);
		ret.TagOffset = int16_t(offsetof(Slot, tag));
		c.store(ret, &plain, &node);
		EXPECT_EQ(slot.pointer, c.expected) << c.name;
		EXPECT_EQ(slot.tag, c.tag) << c.name;

		// Without a tag offset only the pointer is written.
		Slot untagged = {nullptr, 0xEE};
		// PointerAt again leaves no tag offset in effect, since the tag byte must keep its
		// sentinel after the store.
		ret.PointerAt(&untagged.pointer);
		c.store(ret, &plain, &node);
		EXPECT_EQ(untagged.pointer, c.expected) << c.name;
		EXPECT_EQ(untagged.tag, 0xEE) << c.name;
	}

	// Each typed At call sets RegType for its destination. Vec2At receives exactly two doubles, so
	// v2[2] keeps its -1.
	int i = 0;
	double f = 0, v2[3] = {0, 0, -1}, v3[3] = {};
	FString s;
	VMReturn ret;
	ret.IntAt(&i);
	EXPECT_EQ(ret.RegType, REGT_INT);
	ret.SetInt(-4);
	ret.FloatAt(&f);
	EXPECT_EQ(ret.RegType, REGT_FLOAT);
	ret.SetFloat(1.25);
	ret.Vec2At(v2);
	EXPECT_EQ(ret.RegType, REGT_FLOAT | REGT_MULTIREG2);
	ret.SetVector2(DVector2(1, 2));
	ret.Vec3At(v3);
	EXPECT_EQ(ret.RegType, REGT_FLOAT | REGT_MULTIREG3);
	ret.SetVector(DVector3(3, 4, 5));
	ret.StringAt(&s);
	EXPECT_EQ(ret.RegType, REGT_STRING);
	ret.SetString("result");
	EXPECT_EQ(i, -4);
	EXPECT_EQ(f, 1.25);
	EXPECT_EQ(v2[0], 1);
	EXPECT_EQ(v2[1], 2);
	EXPECT_EQ(v2[2], -1);
	EXPECT_EQ(v3[2], 5);
	EXPECT_STREQ(s.GetChars(), "result");
}

// A reader uses the passed cell when the index is below the count and the cell is not nil.
// Otherwise it falls back to defaults at the same index. Traced: index 1 is nil and yields 0.5,
// indices 3 and 4 lie past the count of 3 and yield the node and the plain pointer, and a count of
// 0 yields 10 from the defaults.
TEST(VMReadersTest, PassedCellsDefaultsAndNil)
{
	DTestNode node;
	int plain = 0;
	TArray<VMValue> defaults;
	defaults.Push(VMValue(10));
	defaults.Push(VMValue(0.5));
	defaults.Push(VMValue("default"));
	defaults.Push(VMValue(&node));
	defaults.Push(VMValue(static_cast<void *>(&plain)));

	VMValue passed[] = {VMValue(1), VMValue(), VMValue("given")};
	// Passed, nil with a default, passed, and two beyond the count.
	EXPECT_EQ(VMReadInt(passed, defaults, 3, 0), 1);
	EXPECT_EQ(VMReadFloat(passed, defaults, 3, 1), 0.5);
	EXPECT_STREQ(VMReadString(passed, defaults, 3, 2).GetChars(), "given");
	EXPECT_EQ(VMReadObject<DTestNode>(passed, defaults, 3, 3), &node);
	EXPECT_EQ(VMReadPointer(passed, defaults, 3, 4), &plain);
	EXPECT_EQ(VMReadInt(passed, defaults, 0, 0), 10);

	// A nil cell beyond the defaults stays nil: a null pointer.
	VMValue nils[] = {VMValue(), VMValue(), VMValue(), VMValue(), VMValue(), VMValue()};
	// Index 5 has no default, since the defaults hold five entries (0 to 4). Index 3 is nil but
	// has one.
	EXPECT_EQ(VMReadPointer(nils, defaults, 6, 5), nullptr);
	EXPECT_EQ(VMReadObject(nils, defaults, 6, 3), &node);
}

// A null object read through VMReadObjectNotNull aborts with the read-nil text and the given
// parameter name appended.
TEST(VMReadersTest, ARequiredNullObjectAborts)
{
	TArray<VMValue> defaults;
	VMValue params[] = {VMValue(static_cast<DObject *>(nullptr))};
	try
	{
		VMReadObjectNotNull(params, defaults, 1, 0, "\"player\"");
		FAIL() << "no abort";
	}
	catch (const CVMAbortException &err)
	{
		EXPECT_STREQ(err.GetMessage(), "VM execution aborted: tried to read from address zero. In function parameter \"player\"");
	}
}

// Each reason maps to fixed text after the prefix. Extra text is a printf format filled from the
// trailing arguments and follows after a space, so VMABORT_OTHER with "x" shows two spaces.
// Reasons outside the enum, negative ones included, print their number.
TEST(CVMAbortExceptionTest, Messages)
{
	struct Case
	{
		int reason;
		const char *text;
		const char *message;
	} cases[] = {
		{VMABORT_OTHER, nullptr, "VM execution aborted: "},
		{VMABORT_OTHER, "x", "VM execution aborted:  x"},
		{VMABORT_READ_NIL, nullptr, "VM execution aborted: tried to read from address zero."},
		{VMABORT_WRITE_NIL, nullptr, "VM execution aborted: tried to write to address zero."},
		{VMABORT_TOO_MANY_TRIES, nullptr, "VM execution aborted: too many try-catch blocks."},
		{VMABORT_ARRAY_OUT_OF_BOUNDS, "Max. index = %u, current index = %u", "VM execution aborted: array access out of bounds. Max. index = 3, current index = 3"},
		{VMABORT_DIVISION_BY_ZERO, nullptr, "VM execution aborted: division by zero."},
		{VMABORT_BAD_SELF, nullptr, "VM execution aborted: invalid self pointer."},
		{VMABORT_FORMAT_ERROR, nullptr, "VM execution aborted: string format failed."},
		{9, nullptr, "VM execution aborted: Unknown reason 9"},
		{-1, nullptr, "VM execution aborted: Unknown reason -1"},
	};
	for (const Case &c : cases)
	{
		// Made non-empty before each throw, so the check below shows that throwing cleared it.
		CVMAbortException::stacktrace = "Called from somewhere\n";
		try
		{
			ThrowAbortException(EVMAbortException(c.reason), c.text, 3u, 3u);
			FAIL() << "no abort";
		}
		catch (const CVMAbortException &err)
		{
			EXPECT_STREQ(err.GetMessage(), c.message);
			// Every new abort starts a new trace.
			EXPECT_TRUE(CVMAbortException::stacktrace.IsEmpty());
		}
	}
}

// 3000 characters of text produce a message of exactly 1023 characters. The prefix shows
// VMABORT_OTHER's empty text, then the separating space, then the text.
TEST(CVMAbortExceptionTest, LongTextsAreCutAt1023Characters)
{
	std::string longtext(3000, 'y');
	try
	{
		ThrowAbortException(VMABORT_OTHER, "%s", longtext.c_str());
	}
	catch (const CVMAbortException &err)
	{
		std::string message = err.GetMessage();
		EXPECT_EQ(message.size(), 1023u);
		EXPECT_EQ(message.substr(0, 24), "VM execution aborted:  y");
	}
}

TEST(CVMAbortExceptionTest, TheMessageIsPrintedOnce)
{
	try
	{
		ThrowAbortException(VMABORT_DIVISION_BY_ZERO, nullptr);
	}
	catch (CVMAbortException &err)
	{
		// MaybePrintMessage is called twice, but stdout must hold the message once.
		testing::internal::CaptureStdout();
		err.MaybePrintMessage();
		err.MaybePrintMessage();
		std::string printed = testing::internal::GetCapturedStdout();
		EXPECT_NE(printed.find("VM execution aborted: division by zero.\n"), std::string::npos) << printed;
		// Searches again from one past the first "aborted". npos means no second copy was printed.
		EXPECT_EQ(printed.find("aborted", printed.find("aborted") + 1), std::string::npos) << printed;
		// Printed, the message stays for the engine code that caught it.
		EXPECT_STREQ(err.GetMessage(), "VM execution aborted: division by zero.");
	}
}

// The trace of the frames an abort passed, line by line: whole up to 20
// frames; deeper, the innermost 16 and the outermost 4 with the count of
// those between, so that a runaway recursion prints a readable trace.
TEST(CVMAbortExceptionTest, TheTraceKeepsBothEndsOfADeepStack)
{
	// Splits the trace at each '\n' and drops the newlines.
	auto linesOf = [](const FString &text) {
		std::vector<std::string> lines;
		std::string all = text.GetChars();
		for (size_t at = 0; at < all.size();)
		{
			size_t end = all.find('\n', at);
			lines.push_back(all.substr(at, end - at));
			at = end + 1;
		}
		return lines;
	};
	struct Case
	{
		unsigned Frames;
		std::vector<std::string> Expected;
	} cases[] = {
	    {3, {"Called from f1", "Called from f2", "Called from f3"}},
	    {20, {}},
	    {21, {}},
	    {1000, {}},
	};
	// Each pass throws a fresh abort so the trace starts empty, then adds Frames lines while the
	// abort is caught.
	for (const Case &c : cases)
	{
		try
		{
			ThrowAbortException(VMABORT_OTHER, nullptr);
		}
		catch (CVMAbortException &)
		{
			for (unsigned i = 1; i <= c.Frames; i++)
				CVMAbortException::AddTraceLine("Called from f%u\n", i);
		}
		std::vector<std::string> lines = linesOf(CVMAbortException::stacktrace);
		std::vector<std::string> expected = c.Expected;
		if (expected.empty())
		{
			// Worked example for 1000 frames: f1 to f16, then "... 980 more calls not listed ...",
			// then f997 to f1000. With 21 frames, f17 alone is left out, giving "... 1 more calls
			// not listed ...".
			const unsigned whole = c.Frames <= 20 ? c.Frames : 16;
			for (unsigned i = 1; i <= whole; i++)
				expected.push_back("Called from f" + std::to_string(i));
			if (c.Frames > 20)
			{
				expected.push_back("... " + std::to_string(c.Frames - 20) + " more calls not listed ...");
				for (unsigned i = c.Frames - 3; i <= c.Frames; i++)
					expected.push_back("Called from f" + std::to_string(i));
			}
		}
		EXPECT_EQ(lines, expected) << c.Frames;
	}

	// A trace emptied by hand starts again from its first line.
	CVMAbortException::stacktrace = "";
	CVMAbortException::AddTraceLine("Called from %s\n", "again");
	EXPECT_STREQ(CVMAbortException::stacktrace.GetChars(), "Called from again\n");
	CVMAbortException::stacktrace = "";
}

// The thrown value is the very pointer passed in. It is only compared here, never dereferenced.
TEST(VMExceptionTest, ThrownAsAPointer)
{
	VMException *thrown = nullptr;
	try
	{
		ThrowVMException(reinterpret_cast<VMException *>(&thrown));
	}
	catch (VMException *caught)
	{
		EXPECT_EQ(caught, reinterpret_cast<VMException *>(&thrown));
	}
}

class VMExceptionClassTest : public ObjectTest
{
};

// VMException's registration yields a class that lookup by name also finds, with DObject as
// parent. CreateNew builds an instance reporting that class, which is destroyed at the end.
TEST_F(VMExceptionClassTest, IsACollectedClassKnownToScripts)
{
	PClass *cls = VMException::RegistrationInfo.RegClass;
	ASSERT_NE(cls, nullptr);
	EXPECT_EQ(cls, PClass::FindClass(FName("VMException")));
	EXPECT_EQ(cls->Parent, RUNTIME_CLASS(DObject));

	auto *exception = static_cast<VMException *>(cls->CreateNew());
	EXPECT_EQ(exception->StaticType(), cls);
	EXPECT_TRUE(exception->IsKindOf(RUNTIME_CLASS(DObject)));
	exception->Destroy();
}

} // namespace

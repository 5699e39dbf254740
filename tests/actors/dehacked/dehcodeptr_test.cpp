// Code pointers: the Pointer and [CODEPTR] sections and the wrappers of
// the parameterised pointers.

#include "dehacked_testing.h"

#include <unistd.h>

#include "core/i_error.h"
#include "objects/dargs.h"
#include "resourcefiles/resourcefiles_testing.h"

namespace
{

// Each test here starts with the small DEHSUPP loaded, so the frames, aliases and CodePConv
// entries used below are those of SmallDehSupport.
class DehCodePtrTest : public DehackedTest
{
protected:
	void SetUp() override
	{
		DehackedTest::SetUp();
		// LoadSmall must come after the base SetUp, because the DEHSUPP text is built from the
		// class names that SetUp has just made in C.
		LoadSmall();
	}
	bool InfoPassed = false;
	// Maps patch frame numbers onto the test states. Frames 1 to 3 are the monster's three states
	// and 4 to 7 are the pickup's four, so Frame(5) is the pickup's second state. Numbers outside
	// 1 to 7 index past the arrays.
	FState *Frame(int n) { return n <= 3 ? &C.Monster->StateArray[n - 1] : &C.Pickup->StateArray[n - 4]; }

	// Runs a frame's action as an actor's state would.
	FPointerCall Run(int n)
	{
		PointerCalls.clear();
		AActor *self = Defaults(C.Monster);
		// The monster's default instance serves as both self and the state's owner, and the info
		// marks the frame as an actor state.
		FStateParamInfo info = {Frame(n), STATE_Actor, 1};
		Frame(n)->CallAction(self, self, &info);
		// A frame with no action records nothing. The "(none)" name lets a test compare names
		// without checking for an empty list first.
		if (PointerCalls.empty())
			return FPointerCall{"(none)", 0, {}, {}};
		// The state information is the caller's and goes with this frame.
		InfoPassed = PointerCalls.back().Raw.size() >= 3 && PointerCalls.back().Raw[2].a == &info;
		return PointerCalls.back();
	}
};

TEST_F(DehCodePtrTest, PointerSection)
{
	// At developer level 4 the trace lines checked below are printed. The out-of-range test
	// further down needs only the error lines and sets no level.
	DeveloperLevel level(4);
	std::string out = Apply(Bex("Pointer 2 (Frame 3)\nCodep Frame = 1\nBogus = 2\nPointer 4 (Frame 5)\nCodep Frame = 0\n"
	                            "Pointer 5 (Frame 6)\nCodep Frame = 99\nPointer 6 (Frame 7)\nCodep Frame = -1\n"));
	// Codep Frame = 1 gives frame 3 the action of pointer 1, A_Scream. The values 0, 99 and -1 all
	// leave their frames without an action.
	EXPECT_EQ(Frame(3)->Action, PointerImpl("A_Scream"));
	EXPECT_EQ(Frame(5)->Action, nullptr);
	EXPECT_EQ(Frame(6)->Action, nullptr);
	EXPECT_EQ(Frame(7)->Action, nullptr);
	EXPECT_TRUE(Has(out, "Pointer 2\n")) << out;
	// An unknown key is reported together with the section it sits in, and reading of that section
	// goes on.
	EXPECT_TRUE(Has(out, "Unknown key Bogus encountered in Pointer 2.\n")) << out;
	EXPECT_TRUE(Has(out, ClassName(C.Monster) + " has a hacked state for pointer num 2 with index 1\n"
	                                            "Line1=Codep Frame, Line2=1\n")) << out;
}

TEST_F(DehCodePtrTest, PointerByFrameNumber)
{
	DeveloperLevel level(4);
	// Frame 123 sits at position 17 of CodePConv, after the values 1 to 17 at positions 0 to 16.
	// Frame 5 is found first at position 4, although it also sits at position 18.
	std::string out = Apply(Bex("Pointer 0 (Frame 123)\nCodep Frame = 1\nPointer 0 (Frame 5)\nCodep Frame = 1\n"));
	EXPECT_TRUE(Has(out, "Final ptrNum: 17\n")) << out;
	EXPECT_TRUE(Has(out, "Bad code pointer 17\n")) << out;
	// Frame 5 is listed twice; its first position counts.
	EXPECT_TRUE(Has(out, "Final ptrNum: 4\n")) << out;
	EXPECT_EQ(Frame(5)->Action, PointerImpl("A_Scream"));
}

TEST_F(DehCodePtrTest, PointerNumbersOutOfRange)
{
	// CodePConv holds 19 entries, so 19 is the first number out of range. A rejected section reads
	// on as Pointer -1, which is why the Codep Frame key after it is reported as unknown there.
	std::string out = Apply(Bex("Pointer 19\nCodep Frame = 1\nPointer -2\nPointer 0 (Frame 77)\n"));
	EXPECT_TRUE(Has(out, "Pointer 19 out of range.\n")) << out;
	EXPECT_TRUE(Has(out, "Unknown key Codep Frame encountered in Pointer -1.\n")) << out;
	EXPECT_TRUE(Has(out, "Pointer -2 out of range.\n")) << out;
	EXPECT_TRUE(Has(out, "Pointer 19 out of range.\n")) << out;
}

TEST_F(DehCodePtrTest, CodePtrSection)
{
	DeveloperLevel level(4);
	// Frame 3 is given an action first, so that assigning null can be seen to clear it.
	Frame(3)->Action = PointerImpl("A_Scream");
	PrintCapture printed;
	// Trailing blanks, the A_ prefix and any letter case are all accepted. An alias resolves to
	// the pointer it names, so a_alias2 becomes A_Mbf2.
	std::string out = Apply(Bex("[CODEPTR]\nFrame 1 = Scream\nFrame 2 = A_Scream  \nFrame 3 = null\nFrame 99 = Scream\n"
	                            "Frame 4 = Nothing\nFrame 5 = NeedsArg\nFrame 6 = a_alias2\nFrame 7 = Virtual\n"
	                            "Other = Scream\n"));
	EXPECT_EQ(Frame(1)->Action, PointerImpl("A_Scream"));
	EXPECT_EQ(Frame(2)->Action, PointerImpl("A_Scream"));
	EXPECT_EQ(Frame(3)->Action, nullptr);
	EXPECT_EQ(Frame(4)->Action, nullptr);
	EXPECT_EQ(Frame(5)->Action, nullptr);
	EXPECT_EQ(Frame(6)->Action, PointerImpl("A_Mbf2"));
	EXPECT_EQ(Frame(7)->Action, nullptr);
	EXPECT_TRUE(Has(out, "[CodePtr]\n")) << out;
	EXPECT_TRUE(Has(out, "Frame 99 out of range\n")) << out;
	// The colour escapes reach the console, not the terminal.
	const std::string console = printed.Text();
	EXPECT_TRUE(Has(console, "\x1cGFrame 4: Unknown code pointer 'Nothing'\n")) << console;
	// NeedsArg has a required argument and Virtual is registered as virtual. Both are refused, and
	// their frames keep no action.
	EXPECT_TRUE(Has(console, "\x1cGFrame 5: Incompatible code pointer 'NeedsArg'\n")) << console;
	EXPECT_TRUE(Has(console, "\x1cGFrame 7: Incompatible code pointer 'Virtual'\n")) << console;
	EXPECT_TRUE(Has(out, "A_Alias2 --> A_Mbf2\n")) << out;
}

TEST_F(DehCodePtrTest, ParameterisedPointerWithoutValuesStaysPlain)
{
	// Frame 1 has no Misc values, so no wrapper is made and the plain A_Mbf7 runs with only its
	// three implicit arguments.
	Apply(Bex("[CODEPTR]\nFrame 1 = Alias7\n"));
	EXPECT_EQ(Frame(1)->Action, PointerImpl("A_Mbf7"));
	FPointerCall call = Run(1);
	EXPECT_EQ(call.Name, "A_Mbf7");
	EXPECT_EQ(call.NumParams, 3);
}

TEST_F(DehCodePtrTest, WrappersSeeTheFinalMiscValues)
{
	// Frame 1 gets Misc values both before and after its pointer is assigned. The wrapper name
	// shows it was built with the later 2 and 3, once the whole patch was read. Frame 9 lies
	// outside the seven frames.
	Apply(Bex("Frame 1\nUnknown 1 = 9\n[CODEPTR]\nFrame 1 = Alias7\nFrame 9 = Scream\nFrame 1\nUnknown 1 = 2\n"
	          "Unknown 2 = 3\n"));
	ASSERT_NE(Frame(1)->Action, nullptr);
	EXPECT_EQ(std::string(Frame(1)->Action->PrintableName.GetChars()), "Dehacked.A_Mbf7.2.3");
	EXPECT_EQ(Frame(1)->Action->ImplicitArgs, 3);
	// The list of frames waiting for a wrapper is emptied once the wrappers are made.
	EXPECT_EQ(PendingParamStates.Size(), 0u);
}

// How a cell of a call should look.
struct FCell
{
	// Holds a REGT_ tag. Only the field matching the tag is compared, and a nil cell is checked by
	// its tag alone.
	uint8_t Type;
	int I = 0;
	double F = 0;
	const void *A = nullptr;
};

FCell Nil()
{
	return {REGT_NIL};
}
FCell Int(int i)
{
	return {REGT_INT, i};
}
FCell Float(double f)
{
	return {REGT_FLOAT, 0, f};
}
FCell Pointer(const void *a)
{
	return {REGT_POINTER, 0, 0, a};
}

void ExpectCells(const std::vector<VMValue> &cells, size_t first, const std::vector<FCell> &expected,
    const std::string &what)
{
	// The size must match exactly, so one cell too many also fails. ASSERT returns only from this
	// helper, so the calling test goes on to its next case.
	ASSERT_EQ(cells.size(), first + expected.size()) << what;
	for (size_t i = 0; i < expected.size(); i++)
	{
		const VMValue &cell = cells[first + i];
		const FCell &want = expected[i];
		EXPECT_EQ(cell.Type, want.Type) << what << " cell " << i;
		if (want.Type == REGT_INT)
		{
			EXPECT_EQ(cell.i, want.I) << what << " cell " << i;
		}
		else if (want.Type == REGT_FLOAT)
		{
			EXPECT_EQ(cell.f, want.F) << what << " cell " << i;
		}
		else if (want.Type == REGT_POINTER)
		{
			EXPECT_EQ(cell.a, want.A) << what << " cell " << i;
		}
	}
}

TEST_F(DehCodePtrTest, TheNineBuilders)
{
	const int one = S_FindSound("test/one"), two = S_FindSound("test/two");
	const void *pickup = static_cast<DObject *>(C.Pickup);
	struct Case
	{
		int Alias;
		int Misc1, Misc2;
		std::vector<FCell> Raw;  // the explicit cells as passed
		std::vector<FCell> Read; // as the callee reads them
	};
	// Each case sets Misc1 and Misc2 of frame 2, then assigns alias N. Traced examples: 65536
	// reads as 1.0 and 32768 as 0.5. Builder 1 with Misc1 = 2 passes thing 2's class. Builder 4
	// with Misc2 = 2 passes the index of test/two, with 9 passes 0, and with 0 passes no cell, so
	// the callee reads the default 101. Builder 6 with Misc1 = 4 passes frame 4, the pickup's
	// first state, and with 99 passes null. Builder 8's five nils read as the defaults 100 to 104.
	const Case cases[] = {
		{0, 65536, 0, {Nil(), Nil(), Int(1), Float(1.0), Nil()},
		    {Pointer(nullptr), Float(101), Int(1), Float(1.0), Float(104)}},
		{0, 0, 32768, {Nil(), Nil(), Int(1), Nil(), Float(0.5)},
		    {Pointer(nullptr), Float(101), Int(1), Float(103), Float(0.5)}},
		{1, 2, 5, {Pointer(pickup), Nil(), Float(5)}, {Pointer(pickup), Float(101), Float(5)}},
		{2, 7, 0, {Float(7)}, {Float(7)}},
		{3, 0, 9, {Float(0)}, {Float(0)}},
		{4, 11, 2, {Int(11), Int(two)}, {Int(11), Int(two)}},
		{4, 11, 0, {Int(11)}, {Int(11), Int(101)}},
		{4, 11, 9, {Int(11), Int(0)}, {Int(11), Int(0)}},
		{5, 1, 1, {Int(one), Int(4), Float(1.0), Int(0), Float(0.0)},
		    {Int(one), Int(4), Float(1.0), Int(0), Float(0.0)}},
		{5, 9, 0, {Int(0), Int(4), Float(1.0), Int(0), Float(1.0)},
		    {Int(0), Int(4), Float(1.0), Int(0), Float(1.0)}},
		{6, 4, 30, {Int(30), Pointer(&C.Pickup->StateArray[0])}, {Int(30), Pointer(&C.Pickup->StateArray[0])}},
		{6, 99, 30, {Int(30), Pointer(nullptr)}, {Int(30), Pointer(nullptr)}},
		{7, 3, 4, {Int(3), Int(4)}, {Int(3), Int(4)}},
		{8, 1, 1, {Nil(), Nil(), Nil(), Nil(), Nil(), Int(30), Int(10)},
		    {Int(100), Int(101), Int(102), Int(103), Int(104), Int(30), Int(10)}},
	};
	for (const Case &c : cases)
	{
		std::string what = "builder " + std::to_string(c.Alias) + " (" + std::to_string(c.Misc1) + ", " +
		    std::to_string(c.Misc2) + ")";
		Apply(Bex("Frame 2\nUnknown 1 = " + std::to_string(c.Misc1) + "\nUnknown 2 = " + std::to_string(c.Misc2) +
		    "\n[CODEPTR]\nFrame 2 = Alias" + std::to_string(c.Alias) + "\n"));
		FPointerCall call = Run(2);
		EXPECT_EQ(call.Name, "A_Mbf" + std::to_string(c.Alias)) << what;
		EXPECT_EQ(call.NumParams, 3 + int(c.Raw.size())) << what;
		// The first implicit cell is self, here the monster's default instance. When fewer than
		// three cells arrive this check is skipped, and the size check below reports the problem.
		if (call.Raw.size() >= 3)
		{
			EXPECT_EQ(call.Raw[0].a, Defaults(C.Monster)) << what;
			EXPECT_TRUE(InfoPassed) << what;
		}
		ExpectCells(call.Raw, 3, c.Raw, what);
		ExpectCells(call.Read, 3, c.Read, what);
	}
}

TEST_F(DehCodePtrTest, SpawnBuilderWithoutAClassStopsStartUp)
{
	bool thrown = false;
	// The patch is handed over directly instead of through Apply, so that the stdout capture is
	// ended after the exception whether or not one is thrown.
	testing::internal::CaptureStdout();
	try
	{
		PatchSourceName = new char[9];
		strcpy(PatchSourceName, "test.deh");
		// Builder 1 is given Misc2 but no Misc1, so it looks up thing 0 and finds no class.
		std::string text = "Frame 2\nUnknown 2 = 5\n[CODEPTR]\nFrame 2 = Alias1\n";
		PatchLength = int(text.size());
		PatchText = new char[text.size() + 1];
		strcpy(PatchText, text.c_str());
		ApplyDehPatch();
	}
	catch (CRecoverableError &err)
	{
		thrown = true;
		EXPECT_STREQ(err.GetMessage(), "No class found for dehackednum 0!\n");
	}
	testing::internal::GetCapturedStdout();
	EXPECT_TRUE(thrown);
	// After the error, the patch buffers are freed and the DEHSUPP tables released.
	EXPECT_EQ(PatchText, nullptr);
	EXPECT_EQ(PatchSourceName, nullptr);
	EXPECT_EQ(DehSupportRefs, 0);
	EXPECT_EQ(InfoNames.Size(), 0u);
}

TEST_F(DehCodePtrTest, AnAliasPastTheNineBuildersKeepsThePlainPointer)
{
	// The extra Aliases section adds alias 9, which the nine builders (0 to 8) do not cover. It is
	// reported, and frame 2 keeps plain A_Scream despite its Misc1.
	LoadFiles(SmallDehSupport(C) + "Aliases { \"A_Alias9\", \"A_Scream\", 0 };");
	std::string out = Apply(Bex("Frame 2\nUnknown 1 = 5\n[CODEPTR]\nFrame 2 = Scream\n"));
	EXPECT_TRUE(Has(out, "Unmanaged dehacked codepointer alias num 9\n")) << out;
	EXPECT_EQ(Frame(2)->Action, PointerImpl("A_Scream"));
}

class DisasmTest : public DehCodePtrTest
{
protected:
	void SetUp() override
	{
		DehCodePtrTest::SetUp();
		SavedArgs = Args;
		// The -dumpdisasm option makes the wrappers' listings go to disasm.txt in the working
		// directory, which is moved into the test's temporary directory.
		std::string prog = "prog", option = "-dumpdisasm";
		char *argv[] = {prog.data(), option.data()};
		Args = new DArgs(2, argv);
		ASSERT_NE(getcwd(SavedDir, sizeof(SavedDir)), nullptr);
		ASSERT_EQ(chdir(Dir.Path().c_str()), 0);
		ResetDehackedState();
	}
	void TearDown() override
	{
		EXPECT_EQ(chdir(SavedDir), 0);
		Args = SavedArgs;
		DehCodePtrTest::TearDown();
	}
	DArgs *SavedArgs = nullptr;
	char SavedDir[4096] = {};
};

TEST_F(DisasmTest, ListingsAreAppended)
{
	Dir.Write("disasm.txt", "before\n");
	Apply(Bex("Frame 2\nUnknown 1 = 2\nUnknown 2 = 3\nFrame 3\nUnknown 1 = 4\n[CODEPTR]\nFrame 2 = Alias7\n"
	          "Frame 3 = Alias2\n"));
	std::string listing = Dir.Read("disasm.txt");
	// The old line still opens the file, so listings are appended rather than written over it.
	EXPECT_EQ(listing.rfind("before\n", 0), 0u) << listing;
	EXPECT_TRUE(Has(listing, "Dehacked.A_Mbf7.2.3")) << listing;
	// Frame 3 got no Misc2, so its wrapper name carries 0 in that place.
	EXPECT_TRUE(Has(listing, "Dehacked.A_Mbf2.4.0")) << listing;
}

TEST_F(DisasmTest, AnUnwritableListingIsReportedOnce)
{
	// Writing a file inside disasm.txt makes disasm.txt a directory, so it cannot be opened for
	// the listing.
	Dir.Write("disasm.txt/inside", "");
	std::string out = Apply(Bex("Frame 2\nUnknown 1 = 2\nFrame 3\nUnknown 1 = 4\n[CODEPTR]\nFrame 2 = Alias7\n"
	                            "Frame 3 = Alias2\n"));
	EXPECT_TRUE(Has(out, "Could not open disasm.txt: ")) << out;
	// The first and last positions of the message coincide, so two wrappers produced only one
	// report, and the wrapper was still made.
	EXPECT_EQ(out.find("Could not open disasm.txt"), out.rfind("Could not open disasm.txt")) << out;
	EXPECT_EQ(std::string(Frame(2)->Action->PrintableName.GetChars()), "Dehacked.A_Mbf7.2.0");
}

} // namespace

namespace
{

// An included patch shares its includer's tables: its parameterised
// pointers are made when the includer is done, with the includer's values.
TEST_F(DehCodePtrTest, IncludedPointersAreMadeAfterTheIncluder)
{
	Dir.Write("inner.bex", "[CODEPTR]\nFrame 2 = Alias7\n");
	// The include comes first, yet the wrapper takes the Misc values that the outer patch sets
	// afterwards.
	Apply(Bex("include " + Dir.File("inner.bex") + "\nFrame 2\nUnknown 1 = 2\nUnknown 2 = 6\n"));
	ASSERT_NE(Frame(2)->Action, nullptr);
	EXPECT_EQ(std::string(Frame(2)->Action->PrintableName.GetChars()), "Dehacked.A_Mbf7.2.6");
	FPointerCall call = Run(2);
	EXPECT_EQ(call.Name, "A_Mbf7");
	ASSERT_EQ(call.Read.size(), 5u);
	// A_Mbf7 takes two ints, so cells 3 and 4 carry Misc1 and Misc2.
	EXPECT_EQ(call.Read[3].i, 2);
	EXPECT_EQ(call.Read[4].i, 6);
}

} // namespace

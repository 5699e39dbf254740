// The interpreter: decoding in the three formats, the stack, arithmetic,
// control-flow and variable opcodes, waits, calls across modules, the
// runaway limit, the string builder, the built-in string and arithmetic
// functions, and code that tries to reach outside its module.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "acs/acs_testing.h"
#include "core/i_error.h"
#include "core/name.h"
#include "gameflow/g_level.h"
#include "objects/dobjtype.h"
#include "support/acs_run_harness.h"
#include "support/developer_level.h"

namespace
{

using Header = AcsAssembler::Header;
using Emit = std::function<void(AcsAssembler &)>;

// Tests that loop over this array check that decoding matches in each of the three module formats.
const Header AllForms[] = {Header::Basic, Header::Enhanced, Header::Compact};

const char *FormName(Header form)
{
	return form == Header::Basic ? "basic" : form == Header::Enhanced ? "enhanced" : "compact";
}

// Stores the top of the stack into world variable 0 and ends the script.
void StoreAndEnd(AcsAssembler &acs)
{
	acs.Op(27).Index(0).Op(1);
}

void PushInt(AcsAssembler &acs, int32_t value)
{
	acs.Op(3).Int(value);
}

class ACSInterpTest : public ACSTest
{
protected:
	// The class system is set up only the first time. The map name and flags2 are saved for
	// TearDown and set to known values, so that every loaded module runs against the same level
	// state.
	void SetUp() override
	{
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		SavedMapName = level.MapName;
		SavedFlags2 = level.flags2;
		level.MapName = "MAP01";
		level.flags2 = 0;
		P_ClearACSVars(true);
	}

	void TearDown() override
	{
		// Reset unloads the modules and zeroes the variables before the level fields are put back.
		Reset();
		level.MapName = SavedMapName;
		level.flags2 = SavedFlags2;
		ACSTest::TearDown();
	}

	// Between the cases of one test: the pool keeps the strings the test
	// made for its code.
	void Reset()
	{
		// The script thinkers go first, then the string builder stack and the modules, and then
		// every variable and array is zeroed. This way each case starts from empty storage, while
		// the string pool keeps its handles.
		DThinker::DestroyAllThinkers();
		ACS_StringBuilderStack.Clear();
		FBehavior::StaticUnloadModules();
		for (int32_t &var : ACS_WorldVars)
			var = 0;
		for (int32_t &var : ACS_GlobalVars)
			var = 0;
		for (unsigned i = 0; i < NUM_WORLDVARS; i++)
			ACS_WorldArrays[i].Clear();
		for (unsigned i = 0; i < NUM_GLOBALVARS; i++)
			ACS_GlobalArrays[i].Clear();
	}

	// Script 1 of a fresh map module is the emitted code; the module is
	// prepared further by extra.
	DLevelScript *Load(Header form, const Emit &emit, const Emit &extra = {}, int varCount = -1,
	    const std::vector<uint32_t> &localArrays = {})
	{
		// Each Load replaces the module of the one before, so the script started is always the one
		// just emitted.
		Reset();
		AcsAssembler acs(form);
		acs.Label("one");
		emit(acs);
		AcsAssembler::ScriptDef one;
		one.Number = 1;
		one.Code = "one";
		// The basic form is always given a VarCount of -1, whatever varCount asks for.
		one.VarCount = form == Header::Basic ? -1 : varCount;
		one.LocalArrays = localArrays;
		acs.Script(one);
		// extra runs after script 1 has been defined, so it can add scripts, functions, arrays,
		// imports or jump targets to the same module.
		if (extra)
			extra(acs);
		Module = LoadBehavior(acs.Build());
		EXPECT_NE(Module, nullptr);
		if (Module == nullptr)
			return nullptr;
		// The script is started but not yet run. The caller decides how many runs to give it
		// through RunOnce.
		return StartScriptOnly(1);
	}

	ACSRunOutcome Run(Header form, const Emit &emit, const Emit &extra = {}, int varCount = -1,
	    const std::vector<uint32_t> &localArrays = {})
	{
		DLevelScript *script = Load(form, emit, extra, varCount, localArrays);
		EXPECT_NE(script, nullptr);
		// If loading failed, Run returns a default outcome instead of running anything.
		if (script == nullptr)
			return {};
		return RunOnce(script);
	}

	// The last map module loaded. Tests read its arrays, its script directory and its profiles
	// from here.
	FBehavior *Module = nullptr;
	FString SavedMapName;
	uint32_t SavedFlags2 = 0;
};

//===========================================================================
// Stack, arithmetic and control flow
//===========================================================================

struct OpcodeCase
{
	const char *Name;
	Emit Code;
	// The value world variable 0 must hold once the case's code has run and StoreAndEnd has stored
	// the top of the stack.
	int32_t Stored;
};

std::vector<OpcodeCase> ArithmeticCases()
{
	// a is pushed first and b ends on top, so b is the right-hand operand: "subtract" of 3 and 10
	// gives 3 − 10 = −7.
	auto binary = [](int32_t a, int32_t b, int op) {
		return [=](AcsAssembler &acs) {
			PushInt(acs, a);
			PushInt(acs, b);
			acs.Op(op);
		};
	};
	auto unary = [](int32_t a, int op) {
		return [=](AcsAssembler &acs) {
			PushInt(acs, a);
			acs.Op(op);
		};
	};
	// The expected values are worked out as follows. 0x10001·0x10001 = 0x100020001, and its low 32
	// bits are 0x20001. A fixed 1.5·2 is 0x30000. A shift of 1 by 33 shifts by 1, giving 2. For
	// the five bytes 1, 2, 3, 4, 50: subtract gives 4 − 50 = −46, then the three adds give −43,
	// −41 and −40. For bytes 1, 2, 3: the two subtracts give 2 − 3 = −1, then 1 − (−1) = 2.
	return {
	    {"add wraps", binary(INT32_MAX, 1, 14), INT32_MIN},
	    {"subtract", binary(3, 10, 15), -7},
	    {"multiply keeps the low bits", binary(0x10001, 0x10001, 16), 0x20001},
	    {"divide toward zero", binary(-7, 2, 17), -3},
	    {"modulus keeps the dividend's sign", binary(-7, 2, 18), -1},
	    {"the overflowing quotient", binary(INT32_MIN, -1, 17), INT32_MIN},
	    {"the overflowing remainder", binary(INT32_MIN, -1, 18), 0},
	    {"equal", binary(4, 4, 19), 1},
	    {"not equal", binary(4, 4, 20), 0},
	    {"less, signed", binary(-1, 0, 21), 1},
	    {"greater", binary(-1, 0, 22), 0},
	    {"less or equal", binary(3, 3, 23), 1},
	    {"greater or equal", binary(2, 3, 24), 0},
	    {"logical and", binary(2, 0, 70), 0},
	    {"logical or", binary(0, -5, 71), 1},
	    {"bitwise and", binary(0xF0F0, 0xFF00, 72), 0xF000},
	    {"bitwise or", binary(0xF0F0, 0xFF00, 73), 0xFFF0},
	    {"exclusive or", binary(0xF0F0, 0xFF00, 74), 0x0FF0},
	    {"not", unary(0, 75), 1},
	    {"shift left by the count modulo 32", binary(1, 33, 76), 2},
	    {"shift right keeps the sign", binary(-8, 1, 77), -4},
	    {"negate wraps", unary(INT32_MIN, 78), INT32_MIN},
	    {"complement", unary(0, 330), -1},
	    {"fixed multiply", binary(0x00018000, 0x00020000, 136), 0x00030000},
	    {"fixed divide by zero, same signs", binary(65536, 0, 137), INT32_MAX},
	    {"fixed divide by zero, other signs", binary(-65536, 0, 137), INT32_MIN},
	    {"fixed divide", binary(65536, 131072, 137), 32768},
	    {"sine of a quarter turn", unary(16384, 220), 65536},
	    {"cosine of no turn", unary(0, 221), 65536},
	    {"angle of +y", binary(0, 1, 222), 16384},
	    {"angle of -x", binary(-1, 0, 222), 32768},
	    {"duplicate", [](AcsAssembler &acs) { PushInt(acs, 5); acs.Op(216).Op(14); }, 10},
	    {"swap", [](AcsAssembler &acs) { PushInt(acs, 10); PushInt(acs, 3); acs.Op(217).Op(15); }, -7},
	    {"push a byte", [](AcsAssembler &acs) { acs.Op(167).Byte(200); }, 200},
	    {"push bytes in order",
	        [](AcsAssembler &acs) { acs.Op(175).Byte(3).Byte(1).Byte(2).Byte(3).Op(15).Op(15); }, 2},
	    {"push two bytes", [](AcsAssembler &acs) { acs.Op(176).Byte(7).Byte(2).Op(15); }, 5},
	    {"push five bytes",
	        [](AcsAssembler &acs) { acs.Op(179).Byte(1).Byte(2).Byte(3).Byte(4).Byte(50).Op(15).Op(14).Op(14).Op(14); },
	        -40},
	    {"the whole range draws its low end", binary(INT32_MIN, INT32_MAX, 57), INT32_MIN},
	    {"function 48 through opcode 351",
	        [](AcsAssembler &acs) {
		        // Function 48 takes the integer root, as StringAndArithmeticFunctions also shows,
		        // so 16 gives 4.
		        PushInt(acs, 16);
		        acs.Op(351).Index(1);
		        acs.Int(48);
	        },
	        4},
	};
}

TEST_F(ACSInterpTest, ArithmeticAndStackOpcodesInEveryFormat)
{
	for (Header form : AllForms)
	{
		for (const OpcodeCase &c : ArithmeticCases())
		{
			// Opcode 351's function number is two bytes in the compact form.
			Emit code = c.Code;
			if (form == Header::Compact && std::string(c.Name) == "function 48 through opcode 351")
				code = [](AcsAssembler &acs) { PushInt(acs, 16); acs.Op(351).Index(1).Byte(48).Byte(0); };
			const ACSRunOutcome outcome = Run(form, [&](AcsAssembler &acs) {
				code(acs);
				StoreAndEnd(acs);
			});
			EXPECT_EQ(ACS_WorldVars[0], c.Stored) << c.Name << ", " << FormName(form);
			// Every case must end the script normally and print nothing; a message would mean a
			// decoding error.
			EXPECT_EQ(outcome.State, SCRIPT_PleaseRemove) << c.Name << ", " << FormName(form);
			EXPECT_EQ(outcome.Printed, "") << c.Name << ", " << FormName(form);
		}
	}
}

TEST_F(ACSInterpTest, RandomNumbersStayInTheirRange)
{
	// The draws vary from run to run, so twenty rounds give each of the three random forms several
	// chances to leave 5..10. The three forms take the range from the stack, from two inline
	// words, and from two inline bytes.
	for (int round = 0; round < 20; round++)
	{
		Run(Header::Enhanced, [](AcsAssembler &acs) {
			PushInt(acs, 10);
			PushInt(acs, 5);
			acs.Op(57).Op(27).Index(0);
			acs.Op(58).Int(10).Int(5).Op(27).Index(1);
			acs.Op(174).Byte(10).Byte(5).Op(27).Index(2).Op(1);
		});
		for (int var = 0; var < 3; var++)
		{
			EXPECT_GE(ACS_WorldVars[var], 5) << var;
			EXPECT_LE(ACS_WorldVars[var], 10) << var;
		}
	}
}

TEST_F(ACSInterpTest, DivisionByZeroPopsNothingAndRemovesTheScript)
{
	for (int op : {17, 18})
	{
		DLevelScript *script = Load(Header::Enhanced, [&](AcsAssembler &acs) {
			PushInt(acs, 9);
			PushInt(acs, 0);
			acs.Op(op);
			// The run stops at the division, so this push and the store after it never happen, and
			// world variable 0 stays 0.
			PushInt(acs, 1);
			StoreAndEnd(acs);
		});
		ASSERT_NE(script, nullptr);
		const ACSRunOutcome outcome = RunOnce(script);
		EXPECT_EQ(outcome.Printed, op == 17 ? "Divide by zero in script 1\n" : "Modulus by zero in script 1\n");
		EXPECT_EQ(outcome.State, SCRIPT_PleaseRemove);
		EXPECT_EQ(ACS_WorldVars[0], 0) << "the run ended at the division";
		EXPECT_EQ(DACSThinker::Active()->RunningScripts.CheckKey(1), nullptr);
		EXPECT_EQ(DACSThinker::Active()->Scripts, nullptr);
	}
}

TEST_F(ACSInterpTest, BranchesAndCaseJumps)
{
	struct Case
	{
		int32_t Value;
		int32_t Stored;
	};
	// 84: two case tests and a default; the unmatched value stays.
	for (Header form : AllForms)
	{
		// Opcode 84 jumps when the top of the stack equals its inline value: 4 stores 40 and 5
		// stores 50. 6 matches neither case, stays on the stack, and is itself stored.
		for (const Case &c : {Case{4, 40}, Case{5, 50}, Case{6, 6}})
		{
			Run(form, [&](AcsAssembler &acs) {
				PushInt(acs, c.Value);
				acs.Op(84).Int(4).LabelRef("four");
				acs.Op(84).Int(5).LabelRef("five");
				StoreAndEnd(acs);
				acs.Label("four");
				PushInt(acs, 40);
				StoreAndEnd(acs);
				acs.Label("five");
				PushInt(acs, 50);
				StoreAndEnd(acs);
			});
			EXPECT_EQ(ACS_WorldVars[0], c.Stored) << c.Value << ", " << FormName(form);
		}
	}
	// 53 and 79.
	for (int32_t value : {0, 3})
	{
		// With 0, opcode 53 falls through and 79 jumps to "no", storing 2. With 3, opcode 53 jumps
		// to "yes", storing 1. So 53 jumps on a nonzero value and 79 on zero.
		Run(Header::Compact, [&](AcsAssembler &acs) {
			PushInt(acs, value);
			acs.Op(53).LabelRef("yes");
			PushInt(acs, value);
			acs.Op(79).LabelRef("no");
			acs.Label("yes");
			PushInt(acs, 1);
			StoreAndEnd(acs);
			acs.Label("no");
			PushInt(acs, 2);
			StoreAndEnd(acs);
		});
		EXPECT_EQ(ACS_WorldVars[0], value == 0 ? 2 : 1) << value;
	}
}

// The sorted case table: aligned after the opcode, searched in halves.
void CaseTable(AcsAssembler &acs, const std::vector<std::pair<int32_t, std::string>> &pairs)
{
	acs.Op(256);
	// Bytes are added until the code offset reaches a multiple of 4, and only then come the count
	// and the pairs.
	while (acs.CodeOffset() % 4 != 0)
		acs.Byte(0xEE);
	// The pairs follow the count, and their values must be in ascending order for the search in
	// halves to work. The values list in SortedCaseTable is sorted for that reason.
	acs.Int(int32_t(pairs.size()));
	for (const auto &[value, label] : pairs)
		acs.Int(value).LabelRef(label);
}

TEST_F(ACSInterpTest, SortedCaseTable)
{
	struct Case
	{
		int32_t Value;
		size_t Count;
		int32_t Stored;
	};
	// A value found at v stores 100 + v: −3 stores 97, and 100 stores 200. The value 2 is in no
	// table, and the count of 0 gives an empty table, so both store 2 itself.
	const std::vector<Case> cases = {
	    {-3, 5, 97}, {0, 5, 100}, {7, 5, 107}, {9, 5, 109}, {100, 5, 100 + 100}, {2, 5, 2}, {2, 0, 2},
	};
	const std::vector<int32_t> values = {-3, 0, 7, 9, 100};
	for (Header form : {Header::Enhanced, Header::Compact})
	{
		for (const Case &c : cases)
		{
			Run(form, [&](AcsAssembler &acs) {
				PushInt(acs, c.Value);
				std::vector<std::pair<int32_t, std::string>> pairs;
				for (size_t i = 0; i < c.Count; i++)
					pairs.push_back({values[i], "v" + std::to_string(i)});
				CaseTable(acs, pairs);
				// Not found: the value is still there.
				StoreAndEnd(acs);
				for (size_t i = 0; i < c.Count; i++)
				{
					acs.Label("v" + std::to_string(i));
					PushInt(acs, 100 + values[i]);
					StoreAndEnd(acs);
				}
			});
			EXPECT_EQ(ACS_WorldVars[0], c.Stored) << c.Value << " of " << c.Count << ", " << FormName(form);
		}
	}
}

TEST_F(ACSInterpTest, CompactOpcodesAndTheUnknownOnes)
{
	// Byte 240 then 0 is opcode 240 (a global-array divide here).
	Run(Header::Compact, [](AcsAssembler &acs) {
		// The steps run as follows. 236 stores 12 into element 3 of global array 2. The bytes 240,
		// 0 decode to opcode 240, which divides that element by 4, leaving 3. Then 235 reads it
		// back.
		PushInt(acs, 3);
		PushInt(acs, 12);
		acs.Op(236).Index(2);
		PushInt(acs, 3);
		PushInt(acs, 4);
		acs.Byte(240).Byte(0).Byte(2);
		PushInt(acs, 3);
		acs.Op(235).Index(2);
		StoreAndEnd(acs);
	});
	EXPECT_EQ(ACS_WorldVars[0], 3);

	const std::vector<int> unknown = {105, 110, 117, 123, 130, 163, 164, 218, 219, 277, 278, 279, 385, 10000, -1};
	for (Header form : {Header::Enhanced, Header::Compact})
	{
		for (int op : unknown)
		{
			// In the compact form, only the opcodes from 0 to 1000 are tried.
			if (form == Header::Compact && (op < 0 || op > 1000))
				continue;
			// At this developer level the finish of the script is printed as well. The last case,
			// without the level, expects only the unknown-opcode line.
			DeveloperLevel developer(3);
			const ACSRunOutcome outcome = Run(form, [&](AcsAssembler &acs) { acs.Op(op); });
			EXPECT_EQ(outcome.Printed, "Unknown P-Code " + std::to_string(op) + " in script 1\nscript 1 finished\n")
			    << op << ", " << FormName(form);
			EXPECT_EQ(outcome.State, SCRIPT_PleaseRemove);
		}
	}
	// The bytes 241, 3 decode to 499. Together with 240, 0 giving 240, this fits the rule 240 +
	// 256·(first − 240) + second.
	const ACSRunOutcome outcome = Run(Header::Compact, [](AcsAssembler &acs) { acs.Byte(241).Byte(3); });
	EXPECT_EQ(outcome.Printed, "Unknown P-Code 499 in script 1\n");
}

TEST_F(ACSInterpTest, CallFunctionTakesASigned16BitNumberInTheCompactForm)
{
	// Function -100 names none: it answers 0 in place of its two arguments.
	Run(Header::Compact, [](AcsAssembler &acs) {
		PushInt(acs, 77);
		PushInt(acs, 1);
		PushInt(acs, 2);
		// The two bytes, low byte first, form 0xFF9C, which is −100 as a signed 16-bit number. The
		// call pops 1 and 2 and pushes 0. The store below takes that 0, and StoreAndEnd then
		// stores the 77 that was left underneath.
		acs.Op(351).Index(2).Byte(0x9C).Byte(0xFF);
		acs.Op(27).Index(0);
		StoreAndEnd(acs);
	});
	EXPECT_EQ(ACS_WorldVars[0], 77);
	// n = 0 pushes one result.
	Run(Header::Enhanced, [](AcsAssembler &acs) {
		PushInt(acs, 55);
		// With n = 0, function 37 pops nothing and pushes its 0 above 55. World variable 1 takes
		// the 0 and world variable 0 takes the 55.
		acs.Op(351).Index(0).Int(37);
		acs.Op(27).Index(1);
		StoreAndEnd(acs);
	});
	EXPECT_EQ(ACS_WorldVars[1], 0);
	EXPECT_EQ(ACS_WorldVars[0], 55);
}

//===========================================================================
// Variables and arrays
//===========================================================================

// Opcode of each action (rows) for each storage kind (columns: local, map,
// world, global, map array, world array, global array, local array).
const int VarOpcodes[14][8] = {
    {25, 26, 27, 181, 208, 227, 236, 364},
    {28, 29, 30, 182, 207, 226, 235, 365},
    {31, 32, 33, 183, 209, 228, 237, 366},
    {34, 35, 36, 184, 210, 229, 238, 367},
    {37, 38, 39, 185, 211, 230, 239, 368},
    {40, 41, 42, 186, 212, 231, 240, 369},
    {43, 44, 45, 187, 213, 232, 241, 370},
    {46, 47, 48, 188, 214, 233, 242, 371},
    {49, 50, 51, 189, 215, 234, 243, 372},
    {291, 292, 293, 294, 295, 296, 297, 373},
    {298, 299, 300, 301, 302, 303, 304, 374},
    {305, 306, 307, 308, 309, 310, 311, 375},
    {312, 313, 314, 315, 316, 317, 318, 376},
    {319, 320, 321, 322, 323, 324, 325, 377},
};
// These names appear only in the failure messages of EveryVariableOpcodeOnEveryKindOfStorage.
const char *KindNames[8] = {"local", "map", "world", "global", "map array", "world array", "global array",
    "local array"};

TEST_F(ACSInterpTest, EveryVariableOpcodeOnEveryKindOfStorage)
{
	struct Action
	{
		const char *Name;
		int Row;
		bool TakesValue;
		int32_t After; // starting from -12, with the value 5
	};
	// The results from −12 with the value 5 are: 5 gives −7, −17 and −60. Division toward zero
	// gives −2, and the remainder is −2. Increment and decrement give −11 and −13. The bitwise
	// operations on …11110100 give 4, −15 and −11. −12<<5 is −384, and −12>>5 keeps the sign,
	// giving −1.
	const std::vector<Action> actions = {
	    {"add", 2, true, -7},
	    {"subtract", 3, true, -17},
	    {"multiply", 4, true, -60},
	    {"divide", 5, true, -2},
	    {"modulus", 6, true, -2},
	    {"increment", 7, false, -11},
	    {"decrement", 8, false, -13},
	    {"and", 9, true, 4},
	    {"exclusive or", 10, true, -15},
	    {"or", 11, true, -11},
	    {"shift left", 12, true, -384},
	    {"shift right", 13, true, -1},
	};
	const int var = 2, element = 3;
	for (Header form : {Header::Enhanced, Header::Compact})
	{
		for (int kind = 0; kind < 8; kind++)
		{
			const bool array = kind >= 4;
			for (const Action &action : actions)
			{
				Run(
				    form,
				    [&](AcsAssembler &acs) {
					    // Map variable 2 holds array number 1, so map-array opcodes indexed by
					    // variable 2 reach map array 1.
					    if (kind == 4)
					    {
						    // Map variable 2 names map array 1.
						    PushInt(acs, 1);
						    acs.Op(26).Index(var);
					    }
					    if (array)
						    PushInt(acs, element);
					    PushInt(acs, -12);
					    acs.Op(VarOpcodes[0][kind]).Index(var);
					    if (array)
						    PushInt(acs, element);
					    if (action.TakesValue)
						    PushInt(acs, 5);
					    acs.Op(VarOpcodes[action.Row][kind]).Index(var);
					    if (array)
						    PushInt(acs, element);
					    acs.Op(VarOpcodes[1][kind]).Index(var);
					    // The value read back is stored in world variable 200, which no storage
					    // kind under test touches.
					    acs.Op(27).Index(200).Op(1);
				    },
				    [](AcsAssembler &acs) { acs.Array(0, 4).Array(1, 8); }, 10, {2, 4, 6});
				EXPECT_EQ(ACS_WorldVars[200], action.After) << KindNames[kind] << " " << action.Name << ", "
				                                             << FormName(form);
			}
		}
	}
}

TEST_F(ACSInterpTest, TheEdgesOfTheStorageKinds)
{
	// An unwritten world array element reads 0 and is created.
	Run(Header::Enhanced, [](AcsAssembler &acs) {
		PushInt(acs, 5);
		acs.Op(226).Index(3);
		StoreAndEnd(acs);
	});
	EXPECT_EQ(ACS_WorldVars[0], 0);
	EXPECT_NE(ACS_WorldArrays[3].CheckKey(5), nullptr);

	// Element 100 of a 10-element map array: the write is dropped, the read
	// gives 0.
	Run(
	    Header::Enhanced,
	    [](AcsAssembler &acs) {
		    PushInt(acs, 100);
		    PushInt(acs, 7);
		    acs.Op(208).Index(0);
		    PushInt(acs, 100);
		    acs.Op(207).Index(0);
		    StoreAndEnd(acs);
	    },
	    [](AcsAssembler &acs) { acs.Array(0, 10); });
	EXPECT_EQ(ACS_WorldVars[0], 0);
	// All ten elements still reading 0 shows that the out-of-range write went nowhere else in the
	// array.
	for (int i = 0; i < 10; i++)
		EXPECT_EQ(Module->GetArrayVal(0, i), 0);

	// A local array out of range reads 0.
	Run(
	    Header::Enhanced,
	    [](AcsAssembler &acs) {
		    PushInt(acs, 4);
		    PushInt(acs, 9);
		    acs.Op(364).Index(0);
		    PushInt(acs, 4);
		    acs.Op(365).Index(0);
		    // The script has 2 locals and declares no local arrays, so local array 0 is out of
		    // range, and reading it gives 0.
		    StoreAndEnd(acs);
	    },
	    {}, 2);
	EXPECT_EQ(ACS_WorldVars[0], 0);

	// Divide by zero into a local: nothing stored, the script removed.
	DLevelScript *script = Load(
	    Header::Enhanced,
	    [](AcsAssembler &acs) {
		    PushInt(acs, 6);
		    acs.Op(25).Index(1);
		    PushInt(acs, 0);
		    acs.Op(40).Index(1);
		    acs.Op(2);
	    },
	    {}, 4);
	ASSERT_NE(script, nullptr);
	const ACSRunOutcome outcome = RunOnce(script);
	EXPECT_EQ(outcome.Printed, "Divide by zero in script 1\n");
	// The division by zero leaves local 1 at the 6 it held before the failed divide.
	EXPECT_EQ(script->localvars[1], 6);
}

TEST_F(ACSInterpTest, IndexesOutsideTheTablesAreRecoverableErrors)
{
	struct Case
	{
		int Op;
		uint32_t Var;
		const char *Message;
	};
	const std::vector<Case> cases = {
	    {26, 128, "Out of bounds memory access in ACS VM"},
	    {27, 256, "Out of bounds memory access in ACS VM"},
	    {181, 64, "Out of bounds memory access in ACS VM"},
	    {25, 4, "Out of bounds access to local variables in ACS VM"},
	    {25, 0xFFFFFFFF, "Out of bounds access to local variables in ACS VM"},
	};
	for (const Case &c : cases)
	{
		DLevelScript *script = Load(
		    Header::Enhanced,
		    [&](AcsAssembler &acs) {
			    PushInt(acs, 1);
			    // World variable 9 is written before the faulty access. This shows that changes
			    // made earlier in the run survive the error.
			    acs.Op(27).Index(9);
			    PushInt(acs, 1);
			    acs.Op(c.Op).Index(c.Var);
			    acs.Op(1);
		    },
		    {}, 4);
		ASSERT_NE(script, nullptr);
		const int pcBefore = script->pc;
		std::string message;
		try
		{
			script->RunScript();
		}
		catch (const CRecoverableError &error)
		{
			message = error.GetMessage();
		}
		EXPECT_EQ(message, c.Message) << c.Op << " " << c.Var;
		// After the error, the program counter is back where this run began, not at the faulting
		// opcode.
		EXPECT_EQ(script->pc, pcBefore) << "the pc of the run's start stays";
		EXPECT_EQ(ACS_WorldVars[9], 1) << "changes made before stay";
		EXPECT_EQ(FACSStack::head, nullptr) << "the run's stack is unlinked";
		EXPECT_EQ(script->state, SCRIPT_Running);
	}
	// Popping an empty stack.
	DLevelScript *script = Load(Header::Enhanced, [](AcsAssembler &acs) { acs.Op(54); });
	ASSERT_NE(script, nullptr);
	EXPECT_THROW(script->RunScript(), CRecoverableError);
	EXPECT_EQ(FACSStack::head, nullptr);
}

TEST_F(ACSInterpTest, CopyingAStringIntoALocalArray)
{
	struct Case
	{
		const char *Name;
		int32_t Start, Capacity, Skip;
		bool NoText;
		int32_t Result;
		std::vector<int32_t> Elements; // elements 0 to 4 of local array 0
	};
	// Opcode 380 returns 1 when the text, with its terminating 0, fit, and 0 otherwise. So
	// capacity 3 takes "abc" without the 0 and still answers 1, capacity 2 answers 0, and capacity
	// 4 writes the 0 too. With skip 1 and start 1, "bc" and 0 land in elements 1–3.
	const std::vector<Case> cases = {
	    {"capacity 3", 0, 3, 0, false, 1, {'a', 'b', 'c', -1, -1}},
	    {"capacity 2", 0, 2, 0, false, 0, {'a', 'b', -1, -1, -1}},
	    {"capacity 4", 0, 4, 0, false, 1, {'a', 'b', 'c', 0, -1}},
	    {"skip 1", 1, 5, 1, false, 1, {-1, 'b', 'c', 0, -1}},
	    {"skip past the end", 0, 5, 5, false, 1, {-1, -1, -1, -1, -1}},
	    {"start below 0", -1, 5, 0, false, 0, {-1, -1, -1, -1, -1}},
	    {"skip below 0", 0, 5, -1, false, 0, {-1, -1, -1, -1, -1}},
	    {"no text", 0, 5, 0, true, 1, {-1, -1, -1, -1, -1}},
	};
	for (const Case &c : cases)
	{
		// This handle has no text behind it, so the copy writes nothing and still answers 1.
		const int handle = c.NoText ? 0x7FF00000 | 0xFFFFF : GlobalACSStrings.AddString("abc");
		DLevelScript *script = Load(
		    Header::Enhanced,
		    [&](AcsAssembler &acs) {
			    for (int i = 0; i < 5; i++)
			    {
				    PushInt(acs, i);
				    PushInt(acs, -1);
				    acs.Op(364).Index(0);
			    }
			    PushInt(acs, 0);          // base
			    PushInt(acs, 0);          // array
			    PushInt(acs, c.Start);    // start
			    PushInt(acs, c.Capacity); // capacity
			    PushInt(acs, handle);
			    PushInt(acs, c.Skip);
			    acs.Op(380);
			    StoreAndEnd(acs);
		    },
		    [](AcsAssembler &) {}, 2);
		ASSERT_NE(script, nullptr);
		// The script's local array 0 of 6 elements behind its 2 locals.
		script->localvars.Resize(8);
		for (unsigned i = 0; i < 8; i++)
			script->localvars[i] = 0;
		// The directory is changed before RunOnce. The five stores of −1 at the start of the code
		// therefore land in this array too, and so does the copy.
		Module->ScriptDirectory[0].LocalArrays.Count = 1;
		Module->ScriptDirectory[0].LocalArrays.Info = std::make_unique<LocalArrayInfo[]>(1);
		Module->ScriptDirectory[0].LocalArrays.Info[0] = {6, 2};
		RunOnce(script);
		EXPECT_EQ(ACS_WorldVars[0], c.Result) << c.Name;
		// Local slots 2 to 6 are elements 0 to 4 of local array 0.
		std::vector<int32_t> elements(script->localvars.begin() + 2, script->localvars.begin() + 7);
		EXPECT_EQ(elements, c.Elements) << c.Name;
	}
}

TEST_F(ACSInterpTest, CopyingAStringIntoWorldGlobalAndMapArrays)
{
	const int handle = GlobalACSStrings.AddString("\xE9z");
	Run(
	    Header::Enhanced,
	    [&](AcsAssembler &acs) {
		    for (int op : {357, 358})
		    {
			    // The operands are base 10, array 4, start 1, capacity 8, the handle and skip 0.
			    // The copy therefore fills elements 11 onward of array 4.
			    PushInt(acs, 10);
			    PushInt(acs, 4);
			    PushInt(acs, 1);
			    PushInt(acs, 8);
			    PushInt(acs, handle);
			    PushInt(acs, 0);
			    acs.Op(op);
			    // Opcode 357 reports to world variable 0 and 358 to world variable 1.
			    acs.Op(27).Index(op - 357);
		    }
		    // Map variable 1 names map array 0, of 3 elements: room for 2.
		    PushInt(acs, 0);
		    acs.Op(26).Index(1);
		    for (int var : {1, 0})
		    {
			    PushInt(acs, var == 1 ? 0 : 66);
			    PushInt(acs, var);
			    PushInt(acs, 1);
			    PushInt(acs, 8);
			    PushInt(acs, handle);
			    PushInt(acs, 0);
			    acs.Op(356);
			    // The result for map variable 1 goes to world variable 3, and the result for map
			    // variable 0 goes to world variable 2.
			    acs.Op(27).Index(2 + var);
		    }
		    acs.Op(1);
	    },
	    [](AcsAssembler &acs) { acs.Array(0, 3); });
	EXPECT_EQ(ACS_WorldVars[0], 1);
	EXPECT_EQ(ACS_WorldVars[1], 1);
	EXPECT_EQ(ACS_WorldArrays[4][11], -23) << "characters are sign-extended";
	EXPECT_EQ(ACS_WorldArrays[4][12], 'z');
	EXPECT_EQ(ACS_WorldArrays[4][13], 0);
	EXPECT_EQ(ACS_GlobalArrays[4][11], -23);
	// Map variable 0 copies nothing and keeps the base operand.
	EXPECT_EQ(ACS_WorldVars[2], 66);
	// Elements 1 and 2 hold the text; its end did not fit, but it came
	// next.
	EXPECT_EQ(ACS_WorldVars[3], 1);
	EXPECT_EQ(Module->GetArrayVal(0, 0), 0);
	EXPECT_EQ(Module->GetArrayVal(0, 1), -23);
	EXPECT_EQ(Module->GetArrayVal(0, 2), 'z');
}

//===========================================================================
// Waits, the runaway limit and the end of a run
//===========================================================================

TEST_F(ACSInterpTest, ADelayResumesInTheSameRunThatCountsItDown)
{
	for (Header form : AllForms)
	{
		DLevelScript *script = Load(form, [](AcsAssembler &acs) {
			acs.Op(56).Int(1);
			acs.Label("after");
			PushInt(acs, 9);
			StoreAndEnd(acs);
		});
		ASSERT_NE(script, nullptr);
		// The first run stops at the wait with one tic left to count. The second run counts it
		// down and carries on to the store within the same run.
		ACSRunOutcome outcome = RunOnce(script);
		EXPECT_EQ(outcome.State, SCRIPT_Delayed) << FormName(form);
		EXPECT_EQ(script->statedata, 1);
		EXPECT_EQ(ACS_WorldVars[0], 0);
		outcome = RunOnce(script);
		EXPECT_EQ(ACS_WorldVars[0], 9) << FormName(form);
		EXPECT_EQ(outcome.State, SCRIPT_PleaseRemove);
	}
	struct Case
	{
		int Op;
		int32_t Tics;
		bool Delays;
	};
	// A wait of 0 or −3 from the inline form, or of 0 as a byte, does not delay at all. A wait of
	// 2 from the stack delays for 2, and a byte of 255 delays for 255.
	for (const Case &c : {Case{56, 0, false}, Case{56, -3, false}, Case{55, 2, true}, Case{173, 0, false},
	         Case{173, 255, true}})
	{
		DLevelScript *script = Load(Header::Enhanced, [&](AcsAssembler &acs) {
			if (c.Op == 56)
				acs.Op(56).Int(c.Tics);
			else if (c.Op == 55)
			{
				PushInt(acs, c.Tics);
				acs.Op(55);
			}
			else
				acs.Op(173).Byte(uint8_t(c.Tics));
			PushInt(acs, 9);
			StoreAndEnd(acs);
		});
		ASSERT_NE(script, nullptr);
		const ACSRunOutcome outcome = RunOnce(script);
		EXPECT_EQ(outcome.State, c.Delays ? SCRIPT_Delayed : SCRIPT_PleaseRemove) << c.Op << " " << c.Tics;
		if (c.Delays)
		{
			EXPECT_EQ(script->statedata, c.Tics);
		}
	}
}

TEST_F(ACSInterpTest, WaitingForAnotherScript)
{
	// Script 1 waits for script 2, which is not started yet; script 2
	// suspends itself.
	DLevelScript *waiting = Load(
	    Header::Enhanced,
	    [](AcsAssembler &acs) {
		    acs.Op(82).Int(2);
		    PushInt(acs, 5);
		    acs.Op(27).Index(0).Op(2);
		    acs.Label("two").Op(2).Op(1);
	    },
	    [](AcsAssembler &acs) { acs.Script(2, 0, 0, "two"); });
	ASSERT_NE(waiting, nullptr);
	// Script 2 is not running yet, so the wait stays in its early state, however many runs it
	// gets.
	EXPECT_EQ(RunOnce(waiting).State, SCRIPT_ScriptWaitPre);
	EXPECT_EQ(RunOnce(waiting).State, SCRIPT_ScriptWaitPre);
	DLevelScript *two = StartScriptOnly(2);
	ASSERT_NE(two, nullptr);
	EXPECT_EQ(RunOnce(waiting).Result, 1);
	EXPECT_EQ(waiting->state, SCRIPT_ScriptWait);
	// Script 2 suspends itself, which does not end it, so script 1 goes on waiting.
	EXPECT_EQ(RunOnce(two).State, SCRIPT_Suspended);
	EXPECT_EQ(RunOnce(waiting).State, SCRIPT_ScriptWait);
	EXPECT_EQ(ACS_WorldVars[0], 0);
	P_TerminateScript(2, nullptr);
	RunOnce(two);
	EXPECT_EQ(DACSThinker::Active()->RunningScripts.CheckKey(2), nullptr);
	// Another instance, not registered, goes to the head.
	P_StartScript(nullptr, nullptr, 2, nullptr, nullptr, 0, ACS_ALWAYS);
	EXPECT_NE(DACSThinker::Active()->Scripts, waiting);
	RunOnce(waiting);
	EXPECT_EQ(ACS_WorldVars[0], 5);
	EXPECT_EQ(waiting->state, SCRIPT_Suspended);
	EXPECT_EQ(DACSThinker::Active()->Scripts, waiting) << "the waiting script is at the head";

	// By name: the negated index of the name.
	const int handle = GlobalACSStrings.AddString("later one");
	DLevelScript *named = Load(Header::Enhanced, [&](AcsAssembler &acs) {
		PushInt(acs, handle);
		acs.Op(361);
	});
	ASSERT_NE(named, nullptr);
	RunOnce(named);
	// A wait by name stores the negated index of the name, which is never 0, as the check after it
	// shows.
	EXPECT_EQ(named->statedata, -FName("later one", true).GetIndex());
	EXPECT_NE(FName("later one", true).GetIndex(), 0);
	EXPECT_EQ(named->state, SCRIPT_ScriptWaitPre);
}

TEST_F(ACSInterpTest, ATagWaitWithoutMoversEndsOneRun)
{
	DLevelScript *script = Load(Header::Enhanced, [](AcsAssembler &acs) {
		acs.Op(62).Int(12345);
		PushInt(acs, 3);
		StoreAndEnd(acs);
	});
	ASSERT_NE(script, nullptr);
	// No mover carries tag 12345, so the tag wait lasts only this one run. The next run stores 3.
	EXPECT_EQ(RunOnce(script).State, SCRIPT_TagWait);
	EXPECT_EQ(ACS_WorldVars[0], 0);
	RunOnce(script);
	EXPECT_EQ(ACS_WorldVars[0], 3);
}

TEST_F(ACSInterpTest, ARunawayScriptStopsAfterTwoMillionOpcodes)
{
	DLevelScript *script = Load(Header::Enhanced, [](AcsAssembler &acs) {
		acs.Label("loop").Op(52).LabelRef("loop");
	});
	ASSERT_NE(script, nullptr);
	const ACSRunOutcome outcome = RunOnce(script);
	// The loop is cut off after 2000001 counted instructions within one run, and the script is
	// removed.
	EXPECT_EQ(outcome.Printed, "Runaway script 1 terminated\n");
	EXPECT_EQ(outcome.State, SCRIPT_PleaseRemove);
	const ACSProfileInfo &profile = Module->ScriptDirectory[0].ProfileData;
	EXPECT_EQ(profile.NumRuns, 1u);
	EXPECT_EQ(profile.TotalInstr, 2000001u);
}

TEST_F(ACSInterpTest, AScriptAskedToLeaveRunsNothing)
{
	DLevelScript *script = Load(Header::Enhanced, [](AcsAssembler &acs) {
		PushInt(acs, 3);
		StoreAndEnd(acs);
	});
	ASSERT_NE(script, nullptr);
	script->state = SCRIPT_PleaseRemove;
	// A script already marked for removal executes nothing. It is dropped from the thinker's list,
	// and its profile records no run.
	RunOnce(script);
	EXPECT_EQ(ACS_WorldVars[0], 0);
	EXPECT_EQ(DACSThinker::Active()->Scripts, nullptr);
	EXPECT_EQ(Module->ScriptDirectory[0].ProfileData.NumRuns, 0u);
}

TEST_F(ACSInterpTest, TheResultOfARunAtOnce)
{
	Load(Header::Enhanced, [](AcsAssembler &acs) {
		PushInt(acs, 42);
		acs.Op(257).Op(1);
	});
	// Opcode 257 sets the result that a start with ACS_WANTRESULT returns. A script that never
	// sets it gives 1.
	EXPECT_EQ(P_StartScript(nullptr, nullptr, 1, nullptr, nullptr, 0, ACS_ALWAYS | ACS_WANTRESULT), 42);
	Load(Header::Enhanced, [](AcsAssembler &acs) { acs.Op(1); });
	EXPECT_EQ(P_StartScript(nullptr, nullptr, 1, nullptr, nullptr, 0, ACS_ALWAYS | ACS_WANTRESULT), 1);
}

TEST_F(ACSInterpTest, RestartAndJumpTable)
{
	// Restart once: world variable 0 counts the passes.
	Run(Header::Enhanced, [](AcsAssembler &acs) {
		// Each pass adds 1 to world variable 0 and restarts while the variable is below 2. Pass
		// one reaches 1 and restarts; pass two reaches 2 and jumps to the end. Restarting does not
		// reset the world variable.
		acs.Op(48).Index(0);
		acs.Op(30).Index(0);
		PushInt(acs, 2);
		acs.Op(21).Op(79).LabelRef("end");
		acs.Op(69);
		acs.Label("end").Op(1);
	});
	EXPECT_EQ(ACS_WorldVars[0], 2);
	Run(
	    Header::Enhanced,
	    [](AcsAssembler &acs) {
		    PushInt(acs, 1);
		    // Index 1 of the module's jump table is label "b", so 20 is stored.
		    acs.Op(363);
		    acs.Label("a");
		    PushInt(acs, 10);
		    StoreAndEnd(acs);
		    acs.Label("b");
		    PushInt(acs, 20);
		    StoreAndEnd(acs);
	    },
	    [](AcsAssembler &acs) { acs.JumpTarget("a").JumpTarget("b"); });
	EXPECT_EQ(ACS_WorldVars[0], 20);
}

//===========================================================================
// Calls
//===========================================================================

TEST_F(ACSInterpTest, CallsKeepTheirLocalsOnTheStack)
{
	for (Header form : {Header::Enhanced, Header::Compact})
	{
		// Function 0 (2 arguments, 3 locals) returns a*10 + b + its third
		// local, which starts at 0; function 1 returns nothing.
		Run(
		    form,
		    [](AcsAssembler &acs) {
			    PushInt(acs, 1000);
			    PushInt(acs, 4);
			    PushInt(acs, 7);
			    // Function 0 is called with a = 4 and b = 7, and its third local starts at 0, so
			    // it returns 40 + 7 + 0 = 47.
			    acs.Op(203).Index(0);
			    acs.Op(27).Index(0);
			    PushInt(acs, 5);
			    PushInt(acs, 6);
			    // 204 drops the value that function 0 returns, and function 1 returns nothing. The
			    // 1000 pushed first is the top of the stack that the store takes next.
			    acs.Op(204).Index(0);
			    acs.Op(204).Index(1);
			    acs.Op(27).Index(1);
			    acs.Op(1);
			    acs.Label("f0");
			    acs.Op(28).Index(0);
			    PushInt(acs, 10);
			    acs.Op(16);
			    acs.Op(28).Index(1);
			    acs.Op(14);
			    acs.Op(28).Index(4);
			    acs.Op(14);
			    PushInt(acs, 99);
			    acs.Op(25).Index(4);
			    acs.Op(206);
			    acs.Label("f1");
			    acs.Op(205);
		    },
		    [](AcsAssembler &acs) {
			    acs.Function({"", 2, 3, true, 0, "f0", {}});
			    acs.Function({"", 0, 0, false, 0, "f1", {}});
		    });
		EXPECT_EQ(ACS_WorldVars[0], 47) << FormName(form);
		// The discarded result and the empty call left 1000 underneath.
		EXPECT_EQ(ACS_WorldVars[1], 1000) << FormName(form);
		// Function 0 was called twice, once keeping its value and once dropping it, and both calls
		// count.
		EXPECT_EQ(Module->FunctionProfiles[0].NumRuns, 2u);
	}
}

TEST_F(ACSInterpTest, CallsBoundedByTheStack)
{
	struct Case
	{
		uint32_t ArraySize;
		bool Fits;
	};
	// A local array of 4032 elements in the function still fits. One of 4033, or larger, stops the
	// script with "Out of stack space" before the store.
	for (const Case &c : {Case{4032, true}, Case{4033, false}, Case{0x7FFFFFFF, false}})
	{
		const ACSRunOutcome outcome = Run(
		    Header::Enhanced,
		    [](AcsAssembler &acs) {
			    acs.Op(203).Index(0);
			    PushInt(acs, 1);
			    StoreAndEnd(acs);
			    acs.Label("f").Op(205);
		    },
		    [&](AcsAssembler &acs) { acs.Function({"", 0, 0, false, 0, "f", {c.ArraySize}}); });
		EXPECT_EQ(ACS_WorldVars[0], c.Fits ? 1 : 0) << c.ArraySize;
		EXPECT_EQ(outcome.Printed, c.Fits ? "" : "Out of stack space in script 1\n") << c.ArraySize;
		EXPECT_EQ(outcome.State, SCRIPT_PleaseRemove);
	}
}

TEST_F(ACSInterpTest, AWaitInsideAFunctionResumesThereWithTheScriptsLocals)
{
	DLevelScript *script = Load(
	    Header::Enhanced,
	    [](AcsAssembler &acs) {
		    PushInt(acs, 8);
		    acs.Op(25).Index(0);
		    acs.Op(204).Index(0);
		    acs.Op(1);
		    acs.Label("f");
		    acs.Op(56).Int(1);
		    acs.Op(28).Index(0);
		    StoreAndEnd(acs);
	    },
	    [](AcsAssembler &acs) { acs.Function({"", 0, 1, false, 0, "f", {}}); }, 3);
	ASSERT_NE(script, nullptr);
	EXPECT_EQ(RunOnce(script).State, SCRIPT_Delayed);
	// The next run reads the script's local 0 where the function's was.
	RunOnce(script);
	EXPECT_EQ(ACS_WorldVars[0], 8);
}

TEST_F(ACSInterpTest, CallsAndArraysAcrossModules)
{
	Reset();
	// A library in the compact form: a function that multiplies and an
	// exported array.
	AcsAssembler library(Header::Compact);
	library.Label("mul").Op(28).Index(0).Op(28).Index(1).Op(16).Op(206);
	library.Function({"Mul", 2, 0, true, 0, "mul", {}});
	library.Export("table").Array(0, 4);
	LoadArchive({{"MATHLIB", library.Build()}});

	AcsAssembler map(Header::Enhanced);
	map.Label("one");
	// An imported call.
	PushInt(map, 6);
	PushInt(map, 7);
	// The import is called: 6·7 = 42.
	map.Op(203).Index(0).Op(27).Index(0);
	// Through the map's own handle of the import.
	PushInt(map, 3);
	PushInt(map, 5);
	// 359 pushes the handle of the map's imported function 0, and 360 calls it with 3 and 5,
	// giving 15.
	map.Op(359).Index(0).Op(360).Op(27).Index(1);
	// Through a handle of the library's own function.
	PushInt(map, 2);
	PushInt(map, 4);
	// This handle reaches the library's own function 0 directly, and 2·4 = 8 is stored.
	PushInt(map, 1 << 20);
	map.Op(360).Op(27).Index(2);
	// The library's array through map variable 9.
	PushInt(map, 1);
	PushInt(map, 55);
	// Map variable 9 is bound to the library's exported table, so element 1 written here shows up
	// in the library's array 0.
	map.Op(208).Index(9);
	map.Op(359).Index(0).Op(27).Index(3);
	map.Op(1);
	map.Function({"mul", 2, 0, true, 0, "", {}});
	map.ImportArray(9, 4, "table");
	map.Library("MATHLIB");
	map.Script(1, 0, 0, "one");
	Module = LoadBehavior(map.Build());
	ASSERT_NE(Module, nullptr);
	// The map module comes first and the library it names is loaded after it, at index 1.
	ASSERT_EQ(FBehavior::StaticModules.Size(), 2u);
	FBehavior *lib = FBehavior::StaticModules[1];

	DLevelScript *script = StartScriptOnly(1);
	ASSERT_NE(script, nullptr);
	const ACSRunOutcome outcome = RunOnce(script);
	EXPECT_EQ(outcome.Printed, "");
	EXPECT_EQ(ACS_WorldVars[0], 42);
	EXPECT_EQ(ACS_WorldVars[1], 15);
	EXPECT_EQ(ACS_WorldVars[2], 8);
	EXPECT_EQ(ACS_WorldVars[3], Module->LibraryBase | 0);
	EXPECT_EQ(lib->GetArrayVal(0, 1), 55);
	// Three calls went to the library's function: the import, the map's handle, and the direct
	// handle.
	EXPECT_EQ(lib->FunctionProfiles[0].NumRuns, 3u);
	EXPECT_EQ(script->activeBehavior, Module);
}

//===========================================================================
// Hostile code
//===========================================================================

TEST_F(ACSInterpTest, CodeCannotReachOutsideItsModule)
{
	struct Case
	{
		const char *Name;
		Emit Code;
		Emit Extra;
		std::string Printed;
	};
	// The bad addresses are printed as unsigned numbers, so a jump to −4 reads 4294967292. A
	// function handle chooses its function by its low 16 bits: 0x7FF00001 gives 1 and −1 gives
	// 65535, and both are out of range.
	const std::vector<Case> cases = {
	    {"a jump far away", [](AcsAssembler &acs) { acs.Op(52).Int(0x7FFFFFF0); }, {},
	        "Bad code address 2147483632 in script 1\n"},
	    {"a negative jump", [](AcsAssembler &acs) { acs.Op(52).Int(-4); }, {},
	        "Bad code address 4294967292 in script 1\n"},
	    {"a case table past the end",
	        [](AcsAssembler &acs) {
		        PushInt(acs, 1);
		        acs.Op(256).Int(1000);
	        },
	        {}, "Bad code address 20 in script 1\n"},
	    {"a jump table index outside",
	        [](AcsAssembler &acs) {
		        PushInt(acs, 99);
		        acs.Op(363);
	        },
	        {}, "Bad jump target 99 in script 1\n"},
	    {"a return at script level", [](AcsAssembler &acs) { acs.Op(205); }, {}, "Return without call in script 1\n"},
	    {"a value return at script level", [](AcsAssembler &acs) { acs.Op(206); }, {},
	        "Return without call in script 1\n"},
	    {"a handle into the string pool",
	        [](AcsAssembler &acs) {
		        PushInt(acs, 0x7FF00001);
		        acs.Op(360);
	        },
	        {}, "Function 1 in script 1 out of range\n"},
	    {"a negative handle",
	        [](AcsAssembler &acs) {
		        PushInt(acs, -1);
		        acs.Op(360);
	        },
	        {}, "Function 65535 in script 1 out of range\n"},
	    {"a function the module does not have", [](AcsAssembler &acs) { acs.Op(203).Int(3); }, {},
	        "Function 3 in script 1 out of range\n"},
	};
	for (const Case &c : cases)
	{
		const ACSRunOutcome outcome = Run(Header::Enhanced, c.Code, c.Extra);
		EXPECT_EQ(outcome.Printed, c.Printed) << c.Name;
		EXPECT_EQ(outcome.State, SCRIPT_PleaseRemove) << c.Name;
	}
	// Code that runs off the end of the data, in every format.
	for (Header form : AllForms)
	{
		DLevelScript *script = Load(form, [](AcsAssembler &acs) { acs.Op(0); });
		ASSERT_NE(script, nullptr);
		// Starting at the module's last byte makes decoding of the first opcode run past the end
		// of the data.
		script->pc = Module->DataSize - 1;
		const ACSRunOutcome outcome = RunOnce(script);
		EXPECT_NE(outcome.Printed.find("Bad code address"), std::string::npos) << FormName(form) << outcome.Printed;
		EXPECT_EQ(outcome.State, SCRIPT_PleaseRemove);
	}
	// A saved program counter past the end.
	DLevelScript *script = Load(Header::Enhanced, [](AcsAssembler &acs) { acs.Op(0); });
	ASSERT_NE(script, nullptr);
	script->pc = 0x7FFFFFFF;
	EXPECT_EQ(RunOnce(script).Printed, "Bad code address 2147483647 in script 1\n");
}

//===========================================================================
// The string builder
//===========================================================================

TEST_F(ACSInterpTest, TheStringBuilderSavesAnUnfinishedText)
{
	FString work;
	// With the work text empty and nothing saved, beginning saves nothing.
	ACS_BeginString(work);
	EXPECT_EQ(ACS_StringBuilderStack.Size(), 0u) << "nothing to save";
	work = "outer";
	// A nonempty text is pushed onto the stack and the work text starts empty. Each finish pops
	// the most recent saved text back into work: first the empty text, then "outer".
	ACS_BeginString(work);
	EXPECT_EQ(ACS_StringBuilderStack.Size(), 1u);
	EXPECT_TRUE(work.IsEmpty());
	// While anything is saved, even an empty text is.
	ACS_BeginString(work);
	EXPECT_EQ(ACS_StringBuilderStack.Size(), 2u);
	work = "inner";
	ACS_FinishString(work);
	EXPECT_TRUE(work.IsEmpty());
	ACS_FinishString(work);
	EXPECT_EQ(std::string(work.GetChars()), "outer");
	ACS_FinishString(work);
	EXPECT_TRUE(work.IsEmpty());
	EXPECT_EQ(ACS_StringBuilderStack.Size(), 0u);

	// Opcode 85 with nothing built saves nothing, so the tick finds the
	// stack empty.
	DLevelScript *script = Load(Header::Enhanced, [](AcsAssembler &acs) { acs.Op(85).Op(85).Op(1); });
	ASSERT_NE(script, nullptr);
	// The script runs through the thinker's tick. Opcode 85, twice, with nothing begun leaves the
	// stack empty.
	DACSThinker::Active()->Tick();
	EXPECT_EQ(ACS_StringBuilderStack.Size(), 0u);
}

//===========================================================================
// Built-in functions
//===========================================================================

class ACSFunctionTest : public ACSInterpTest
{
protected:
	void SetUp() override
	{
		ACSInterpTest::SetUp();
		// A script that only ends gives Call a script to call the built-ins on.
		Script = Load(Header::Enhanced, [](AcsAssembler &acs) { acs.Op(1); });
	}

	int Call(int function, std::vector<int32_t> args)
	{
		if (Script == nullptr)
		{
			Script = Load(Header::Enhanced, [](AcsAssembler &acs) { acs.Op(1); });
			EXPECT_NE(Script, nullptr);
		}
		// A guard entry after the arguments: nothing may read it.
		args.push_back(0x5EEDBEEF);
		// The count leaves out the guard, so a function that read past its arguments would take
		// 0x5EEDBEEF and show it in its result.
		return Script->CallFunction(int(args.size()) - 1, function, args.data());
	}
	int Pool(const char *text) { return GlobalACSStrings.AddString(text); }
	DLevelScript *Script = nullptr;
};

TEST_F(ACSFunctionTest, NumbersWithoutAFunctionAnswer0)
{
	// Negative numbers, gaps and both extremes of int32 all answer 0.
	for (int number : {0, -1, -100, 37, 100, 250, 402, 634, INT32_MAX, INT32_MIN})
		EXPECT_EQ(Call(number, {1, 2, 3}), 0) << number;
}

TEST_F(ACSFunctionTest, StringAndArithmeticFunctions)
{
	const int hello = Pool("hello");
	const int empty = Pool("");
	struct Case
	{
		const char *Name;
		int Function;
		std::vector<int32_t> Args;
		int32_t Result;
	};
	// Function 15 without an index reads character 0. A byte above 127 comes back sign-extended,
	// −23. The roots round down (15 → 3), and the fixed root of 2 is 92682. Round takes −0.5 to 0.
	// The ceiling of a whole 1.0 gives 2.0.
	const std::vector<Case> numbers = {
	    {"character", 15, {hello, 1}, 'e'},
	    {"character at the length", 15, {hello, 5}, 0},
	    {"character below 0", 15, {hello, -1}, 0},
	    {"character of a high byte", 15, {Pool("a\xE9"), 1}, -23},
	    {"character without text", 15, {0x7FFFFFFF, 0}, 0},
	    {"character with the index missing", 15, {hello}, 'h'},
	    {"root of 16", 48, {16}, 4},
	    {"root of 15", 48, {15}, 3},
	    {"root of 0", 48, {0}, 0},
	    {"root of a negative number", 48, {-16}, 0},
	    {"fixed root of 4", 49, {4 << 16}, 2 << 16},
	    {"fixed root of 2", 49, {2 << 16}, 92682},
	    {"vector length", 50, {3 << 16, 4 << 16}, 5 << 16},
	    {"compare with one argument", 63, {hello}, 0},
	    {"compare the same handle", 63, {hello, hello}, 0},
	    {"compare null and empty", 63, {0x7FFFFFFF, empty}, 0},
	    {"name argument of a new name", 206, {Pool("a script name")}, -FName("a script name").GetIndex()},
	    {"floor", 207, {0x00018000}, 0x00010000},
	    {"floor of a negative", 207, {-0x8000}, -0x10000},
	    {"round", 208, {-0x8000}, 0},
	    {"round up", 208, {0x00018000}, 0x00020000},
	    {"ceiling", 209, {0x00018000}, 0x00020000},
	    {"ceiling of a whole number", 209, {0x00010000}, 0x00020000},
	    {"left with one argument", 65, {hello}, 0},
	    {"middle with two arguments", 67, {hello, 1}, 0},
	};
	for (const Case &c : numbers)
		EXPECT_EQ(Call(c.Function, c.Args), c.Result) << c.Name;

	struct Sign
	{
		int Function;
		const char *A;
		const char *B;
		std::vector<int32_t> Limit;
		int Sign;
	};
	// 63 compares with case, so "ABC" sorts before "abc"; 64 compares without case. An optional
	// third argument limits the compare to that many characters, so "abc" and "abd" with a limit
	// of 2 compare equal.
	for (const Sign &s : {Sign{63, "abc", "abd", {}, -1}, Sign{63, "abd", "abc", {}, 1}, Sign{63, "abc", "abc", {}, 0},
	         Sign{63, "abc", "abd", {2}, 0}, Sign{63, "", "a", {}, -1}, Sign{63, "ABC", "abc", {}, -1},
	         Sign{64, "ABC", "abc", {}, 0}, Sign{64, "ABD", "abc", {}, 1}, Sign{64, "abcx", "ABCY", {3}, 0}})
	{
		std::vector<int32_t> args = {Pool(s.A), Pool(s.B)};
		args.insert(args.end(), s.Limit.begin(), s.Limit.end());
		const int result = Call(s.Function, args);
		EXPECT_EQ((result > 0) - (result < 0), s.Sign) << s.Function << " " << s.A << " " << s.B;
	}

	struct Text
	{
		const char *Name;
		int Function;
		std::vector<int32_t> Args;
		const char *Result;
	};
	// A count of −1 takes the whole text, and a count past the end is clipped. Middle takes a
	// start and a count: (3, 10) gives "lo", and a start at the end or below 0 gives "". A count
	// of INT32_MAX from 2 still gives "llo".
	for (const Text &t : {Text{"left 2", 65, {hello, 2}, "he"}, Text{"left of all", 65, {hello, -1}, "hello"},
	         Text{"left of more", 65, {hello, 9}, "hello"}, Text{"right 3", 66, {hello, 3}, "llo"},
	         Text{"right of all", 66, {hello, -1}, "hello"}, Text{"left of empty", 65, {empty, 3}, ""},
	         Text{"middle (1, 3)", 67, {hello, 1, 3}, "ell"}, Text{"middle (3, 10)", 67, {hello, 3, 10}, "lo"},
	         Text{"middle (5, 1)", 67, {hello, 5, 1}, ""}, Text{"middle from below 0", 67, {hello, -1, 2}, ""},
	         Text{"middle of an overflowing count", 67, {hello, 2, INT32_MAX}, "llo"}})
	{
		const int handle = Call(t.Function, t.Args);
		EXPECT_EQ(PoolText(handle), t.Result) << t.Name;
	}
	// Left of the empty text returns the pool's existing handle for "", not a new entry.
	EXPECT_EQ(Call(65, {empty, 3}), Pool("")) << "the pool's own empty string";
}

} // namespace

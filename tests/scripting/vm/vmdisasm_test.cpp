// The listing of compiled code: the banner, the constant tables, one line
// per instruction with its special forms, and the console fallback.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/fstring.h"
#include "scripting/vm/vmdisasm.h"
#include "support/vm_assembler.h"

namespace
{

// Runs a printer against a temporary file and returns what it wrote.
template <typename Print> std::string Written(Print &&print)
{
	// A fresh temporary file, deleted by fclose.
	FILE *file = tmpfile();
	EXPECT_NE(file, nullptr);
	print(file);
	std::string text;
	// Writing leaves the position at the end; rewind so the loop reads from the start.
	rewind(file);
	for (int ch; (ch = fgetc(file)) != EOF;)
		text += char(ch);
	fclose(file);
	return text;
}

std::string Listing(const FAsmFunction &source)
{
	VMScriptFunction *func = Assemble(source);
	// Disassembles the whole code of one assembled function.
	return Written([&](FILE *f) { VMDisasm(f, func->Code, func->CodeSize, func); });
}

// Assembled functions live until the test ends.
class VMDisasmTest : public testing::Test
{
protected:
	// Frees every function that Assemble created during the test.
	void TearDown() override { VMFunction::DestroyAll(); }
};

std::string Pointer(const void *p)
{
	// Formatted with %p, so the expected text matches however the platform prints pointers.
	return FStringf("%p", p).GetChars();
}

TEST_F(VMDisasmTest, BannerWidthFollowsTheLabel)
{
	FAsmFunction source;
	source.Code = {AsmBC(OP_RETI, 0x80, 1)};
	source.NumRegD = 1;
	source.NumRegF = 2;
	source.NumRegS = 3;
	source.NumRegA = 4;
	source.MaxParam = 5;
	VMScriptFunction *func = Assemble(source);

	// A 10-character label gets 33 marks on each side: 33+1+10+1+33 = 78. The register counts come
	// from the NumReg fields, and the stack size from MaxParam.
	const std::string ten = Written([&](FILE *f) { DumpFunction(f, func, "abcdefghij", 10); });
	const std::string marks33(33, '=');
	EXPECT_EQ(ten, "\n" + marks33 + " abcdefghij " + marks33 +
	                   "\nInteger regs: 1    Float regs: 2    Address regs: 4    String regs: 3  \nStack size: 5\n"
	                   "\nDisassembly @ " + Pointer(func->Code) + ":\n"
	                   "00000000: " + FStringf("%02x", OP_RETI).GetChars() + "800100 reti    1                            ;128,1,0\n");

	const std::string longLabel(72, 'x');
	// A 72-character label leaves no room for a long banner and gets three marks on each side.
	const std::string wide = Written([&](FILE *f) { DumpFunction(f, func, longLabel.c_str(), 72); });
	EXPECT_EQ(wide.substr(0, 1 + 3 + 1 + 72 + 1 + 3 + 1), "\n=== " + longLabel + " ===\n");
	// 70 characters: half is 35, still below 36.
	const std::string seventy(70, 'y');
	// Only the first four marks are checked: the 70-character label still starts with three marks
	// and a space.
	const std::string narrow = Written([&](FILE *f) { DumpFunction(f, func, seventy.c_str(), 70); });
	EXPECT_EQ(narrow.substr(0, 9), "\n=== yyyy");
}

TEST_F(VMDisasmTest, ConstantTablesFillColumnsTopToBottom)
{
	FAsmFunction source;
	source.Code = {AsmOp(OP_NOP)};
	source.KonstD = {10, 11, 12, 13, 14};
	source.KonstF = {0.5};
	static int cell;
	source.KonstA = {{&cell, 1}};
	source.KonstS = {"first", "second"};
	VMScriptFunction *func = Assemble(source);

	std::string address = "  0. " + Pointer(&cell) + ":1";
	// The address line is padded to at least 22 characters, the width of an address cell.
	address.resize(std::max<size_t>(address.size(), 22), ' ');
	// Integers sit in 20-character cells, three per row. Five values make two rows, filled down
	// each column: 0,1 / 2,3 / 4. Floats print with 16 decimals, and strings one per line.
	EXPECT_EQ(Written([&](FILE *f) { VMDumpConstants(f, func); }),
	    "\nConstant integers:\n"
	    "  0. 10               2. 12               4. 14             \n"
	    "  1. 11               3. 13             \n"
	    "\nConstant floats:\n"
	    "  0. 0.5000000000000000\n"
	    "\nConstant addresses:\n" +
	        address + "\n"
	                  "\nConstant strings:\n"
	                  "  0. first\n"
	                  "  1. second\n");

	// No table, no heading.
	FAsmFunction bare;
	bare.Code = {AsmOp(OP_NOP)};
	EXPECT_EQ(Written([&](FILE *f) { VMDumpConstants(f, Assemble(bare)); }), "");
}

std::string Head(int offset, VMOP op, const char *name)
{
	// Offset as eight hex digits, the four bytes op, a, b and c in hex, then the mnemonic padded
	// to eight.
	return FStringf("%08x: %02x%02x%02x%02x %-8s", offset, op.op, op.a, op.b, op.c, name).GetChars();
}

TEST_F(VMDisasmTest, InstructionForms)
{
	static int cell;
	struct Case
	{
		const char *What;
		VMOP Op;
		const char *Name;
		std::string Operands; // padded to column 29 by the test
		const char *Comment;
	};
	// Notes on the expected text. A joined bc of -3 shows as b=253, c=255. Only 27 characters of a
	// string constant are shown. Unknown flop and cast codes fall back to raw numbers. In ret,
	// 0x80 marks the final slot.
	const Case cases[] = {
	    {"three registers", AsmOp(OP_ADD_RR, 1, 2, 3), "add", "d1,d2,d3", "1,2,3"},
	    {"integer constant", AsmOp(OP_ADD_RK, 1, 2, 0), "add", "d1,d2,-7", "1,2,0"},
	    {"float constant", AsmOp(OP_ADDF_RK, 0, 1, 0), "add", "f0,f1,2.50000", "0,1,0"},
	    {"joined bc signed", AsmBC(OP_LI, 4, -3), "li", "d4,-3", "4,253,255"},
	    {"string constant cut at 27", AsmBC(OP_LKS, 0, 0), "lk", "s0,\"abcdefghijklmnopqrstuvwxyz0\"",
	        "0,0,0"},
	    {"address constant", AsmBC(OP_LKA, 1, 0), "lk", "a1," + Pointer(&cell), "1,0,0"},
	    {"param of an address", AsmOp(OP_PARAM, 0, REGT_INT | REGT_ADDROF, 3), "parama", "param[t=0,r,s,n=3]",
	        "0,32,3"},
	    {"param register", AsmOp(OP_PARAM, 0, REGT_POINTER, 2), "param", "a2", "0,3,2"},
	    {"param constant", AsmOp(OP_PARAM, 0, REGT_INT | REGT_KONST, 0), "param", "-7", "0,4,0"},
	    {"param vector", AsmOp(OP_PARAM, 0, REGT_FLOAT | REGT_MULTIREG3, 1), "param", "v1.3", "0,17,1"},
	    {"param vector2", AsmOp(OP_PARAM, 0, REGT_FLOAT | REGT_MULTIREG2, 1), "param", "v1.2", "0,9,1"},
	    {"param nil", AsmOp(OP_PARAM, 0, REGT_NIL, 0), "param", "nil", "0,128,0"},
	    {"parami", AsmABC(OP_PARAMI, -5), "parami", "-5", "-5"},
	    {"ret nothing", AsmOp(OP_RET, 0x80, REGT_NIL, 0), "ret", "", "128,128,0"},
	    {"ret only a value", AsmOp(OP_RET, 0x80, REGT_INT, 2), "ret", "d2", "128,0,2"},
	    {"ret slot, value, final", AsmOp(OP_RET, 0x81, REGT_FLOAT, 1), "ret", "1,f1 [final]", "129,1,1"},
	    {"ret slot, not final", AsmOp(OP_RET, 2, REGT_STRING, 0), "ret", "2,s0", "2,2,0"},
	    {"reti only", AsmBC(OP_RETI, 0x80, -2), "reti", "-2", "128,254,255"},
	    {"reti slot", AsmBC(OP_RETI, 0x81, 9), "reti", "1,9 [final]", "129,9,0"},
	    {"flop", AsmOp(OP_FLOP, 1, 2, FLOP_SQRT), "flop", "f1,f2,5 [sqrt]", "1,2,5"},
	    {"flop beyond the table", AsmOp(OP_FLOP, 1, 2, 23), "flop", "f1,f2,23", "1,2,23"},
	    {"cast by its code", AsmOp(OP_CAST, 1, 2, CAST_I2F), "cast", "f1,d2", "1,2,0"},
	    {"cast of an unknown code", AsmOp(OP_CAST, 1, 2, 24), "cast", "$1,$2,24", "1,2,24"},
	    {"throw register", AsmOp(OP_THROW, THROW_REG, 3, 0), "throw", "0,a3", "0,3,0"},
	    {"throw constant", AsmOp(OP_THROW, THROW_KONST, 0, 0), "throw", "1," + Pointer(&cell), "1,0,0"},
	    {"throw code", AsmBC(OP_THROW, 2, -1), "throw", "2,-1", "2,255,255"},
	    {"catch all", AsmOp(OP_CATCH, CATCH_ALL, 0, 2), "catch", "1,a2", "1,0,2"},
	    {"catch class", AsmOp(OP_CATCH, CATCH_CLASS, 1, 2), "catch", "2,a1,a2", "2,1,2"},
	    {"catch of an unknown kind", AsmOp(OP_CATCH, 7, 1, 2), "catch", "7,1,2", "7,1,2"},
	    {"operand past the column", AsmBC(OP_LKS, 0, 1), "lk", "s0,\"a string long enough to fil\"", "0,1,0"},
	};
	for (const Case &c : cases)
	{
		FAsmFunction source;
		source.Code = {c.Op};
		// Every case shares these tables: kd0=-7, kf0=2.5, ks0 and ks1 long strings, ka0 the cell.
		source.KonstD = {-7};
		source.KonstF = {2.5};
		source.KonstS = {"abcdefghijklmnopqrstuvwxyz0123", "a string long enough to fill the column"};
		source.KonstA = {{&cell, 0}};
		std::string operands = c.Operands;
		// Operands longer than 29 characters are left as they are, with no fill, as in the last
		// case.
		if (operands.size() < 29)
			operands.resize(29, ' ');
		EXPECT_EQ(Listing(source), Head(0, c.Op, c.Name) + operands + ";" + c.Comment + "\n") << c.What;
	}
}

TEST_F(VMDisasmTest, JumpsAndTries)
{
	FAsmFunction source;
	source.Code = {AsmABC(OP_JMP, 2), AsmABC(OP_TRY, -1), AsmOp(OP_NOP)};
	const std::string text = Listing(source);
	// Targets come from the next instruction plus the offset, four bytes each. jmp at 0 with +2
	// lands on 12 (0x0c); try at 4 with -1 lands on 4. The comment shows the raw offset.
	EXPECT_EQ(text, Head(0, source.Code[0], "jmp") + "0000000c                     ;2\n" +
	                    Head(4, source.Code[1], "try") + "00000004                     ;-1\n" +
	                    Head(8, source.Code[2], "nop") + std::string(29, ' ') + ";0,0,0\n");
}

TEST_F(VMDisasmTest, ConstantCallsNameTheCallee)
{
	FAsmFunction calleeSource;
	calleeSource.Code = {AsmOp(OP_RET, 0x80, REGT_NIL, 0)};
	VMScriptFunction *callee = Assemble(calleeSource);
	callee->PrintableName = "Callee.Run";

	FAsmFunction source;
	source.Code = {AsmOp(OP_CALL_K, 0, 2, 1), AsmOp(OP_TAIL_K, 0, 2, 0)};
	source.KonstA = {{callee, 0}};
	const std::string p = Pointer(callee);
	std::string call = "[" + p + "],2,1";
	call.resize(std::max<size_t>(call.size(), 29), ' ');
	std::string tail = "[" + p + "],2";
	tail.resize(std::max<size_t>(tail.size(), 29), ' ');
	// A call through an address constant shows the pointer in brackets. The comment adds the
	// callee's printable name; tail omits the result count.
	EXPECT_EQ(Listing(source), Head(0, source.Code[0], "call") + call + ";0,2,1  [Callee.Run]\n" +
	                               Head(4, source.Code[1], "tail") + tail + ";0,2,0  [Callee.Run]\n");
}

TEST_F(VMDisasmTest, ComparesAndTheirJumps)
{
	struct Case
	{
		const char *What;
		VMOP Op;
		const char *Name;
		const char *Operands;
	};
	const Case cases[] = {
	    {"beq taken on true", AsmOp(OP_BEQ_RR, CMP_CHECK, 1, 2), "beq", "d1,d2"},
	    {"beq negated", AsmOp(OP_BEQ_RR, 0, 1, 2), "bne", "d1,d2"},
	    {"blt negated", AsmOp(OP_BLT_RK, 0, 1, 0), "bge", "d1,-7"},
	    {"ble negated", AsmOp(OP_BLE_KR, 0, 0, 2), "bgt", "-7,d2"},
	    {"bltu negated", AsmOp(OP_BLTU_RR, 0, 1, 2), "bgeu", "d1,d2"},
	    {"bleu negated", AsmOp(OP_BLEU_RR, 0, 1, 2), "bgtu", "d1,d2"},
	    {"beqv2 negated", AsmOp(OP_BEQV2_R, 0, 1, 3), "bnev2", "v1,v3"},
	    {"beqv3 negated", AsmOp(OP_BEQV3_R, 0, 1, 4), "bnev3", "v1,v4"},
	    {"cmps equal", AsmOp(OP_CMPS, CMP_CHECK | CMP_EQ | CMP_APPROX, 1, 2), "beq", "33,s1,s2"},
	    {"cmps less, constants", AsmOp(OP_CMPS, CMP_CHECK | CMP_LT | CMP_KONST_B | CMP_KONST_C, 0, 0), "blt",
	        "1,\"str\",\"str\""},
	    {"cmps less or equal negated", AsmOp(OP_CMPS, CMP_LE, 1, 2), "bgt", "0,s1,s2"},
	};
	for (const Case &c : cases)
	{
		FAsmFunction source;
		source.KonstD = {-7};
		source.KonstS = {"str"};
		// Followed by a jump: one line with the jump's target and offset.
		source.Code = {c.Op, AsmABC(OP_JMP, 3), AsmOp(OP_NOP)};
		std::string operands = std::string(c.Operands) + " => 00000014";
		operands.resize(std::max<size_t>(operands.size(), 29), ' ');
		const std::string comment = FStringf("%d,%d,%d,3\n", c.Op.a, c.Op.b, c.Op.c).GetChars();
		EXPECT_EQ(Listing(source), Head(0, c.Op, c.Name) + operands + ";" + comment + Head(8, source.Code[2], "nop") +
		                               std::string(29, ' ') + ";0,0,0\n")
		    << c.What;

		// Followed by something else: the marker, then the fill from a new line.
		source.Code = {c.Op, AsmOp(OP_NOP)};
		// The fill is computed from the marked text, newline included, so a short operand list
		// still reaches the comment column on the new line.
		std::string marked = std::string(c.Operands) + " => *!*!*!*\n";
		const std::string fill(marked.size() < 29 ? 29 - marked.size() : 0, ' ');
		EXPECT_EQ(Listing(source), Head(0, c.Op, c.Name) + marked + fill + ";" +
		                               FStringf("%d,%d,%d\n", c.Op.a, c.Op.b, c.Op.c).GetChars() +
		                               Head(4, source.Code[1], "nop") + std::string(29, ' ') + ";0,0,0\n")
		    << c.What;

		// Last: the raw fields, and nothing read past the code.
		source.Code = {c.Op};
		std::string plain = c.Operands;
		plain.resize(std::max<size_t>(plain.size(), 29), ' ');
		EXPECT_EQ(Listing(source), Head(0, c.Op, c.Name) + plain + ";" +
		                               FStringf("%d,%d,%d\n", c.Op.a, c.Op.b, c.Op.c).GetChars())
		    << c.What;
	}
}

TEST_F(VMDisasmTest, OperandsWithoutAFunction)
{
	struct Case
	{
		int Kind;
		int Value;
		int Width;
		const char *Text;
	};
	const Case cases[] = {
	    {OPND_KD, 3, 8, "kd3"},     {OPND_KF, 4, 8, "kf4"},      {OPND_KS, 5, 8, "ks5"},
	    {OPND_KA, 6, 8, "ka6"},     {OPND_KV, 7, 8, "kv7"},      {OPND_IMMS, 0xFF, 8, "-1"},
	    {OPND_IMMS, 0xFF, 16, "255"}, {OPND_IMMU, 0xFF, 8, "255"}, {OPND_ANY, 2, 8, "$2"},
	    {OPND_JOINT, 2, 8, "$2"},   {OPND_NONE, 2, 8, ""},       {OPND_CMP, 2, 8, ""},
	    {OPND_PARAM, 0x0503, 16, "a5"}, {OPND_PARAM, 0x0206, 16, "ks2"},
	    {OPND_PARAM, 0x011D, 16, "kv1"}, {OPND_PARAM, 0x0445, 16, "param[t=1,k,s,n=4]"},
	};
	for (const Case &c : cases)
	{
		// Without a function, constants show as their kind and index, not their value. A signed
		// immediate of 0xFF reads as -1 at width 8 but 255 at width 16. In the param forms, the
		// high byte gives the number shown.
		EXPECT_EQ(Written([&](FILE *f) { VMDisasmOperand(f, 0, c.Value, c.Kind, c.Width, nullptr); }), c.Text)
		    << c.Kind << " " << c.Value;
		// After the first operand a comma leads, and is counted.
		int count = 0;
		const std::string after =
		    Written([&](FILE *f) { count = VMDisasmOperand(f, 4, c.Value, c.Kind, c.Width, nullptr); });
		// An empty operand prints nothing, not even the comma.
		const std::string expected = *c.Text ? std::string(",") + c.Text : "";
		EXPECT_EQ(after, expected);
		// The return value is the number of characters written, comma included.
		EXPECT_EQ(count, int(expected.size()));
	}
}

TEST_F(VMDisasmTest, NullFilePrintsToTheConsole)
{
	FAsmFunction source;
	source.Code = {AsmOp(OP_ADD_RR, 1, 2, 3)};
	VMScriptFunction *func = Assemble(source);
	testing::internal::CaptureStdout();
	// A null file sends the listing to standard output. The fill is 21 spaces because "d1,d2,d3"
	// takes 8 of the 29 columns.
	VMDisasm(nullptr, func->Code, func->CodeSize, func);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), Head(0, source.Code[0], "add") + "d1,d2,d3" +
	                                                       std::string(21, ' ') + ";1,2,3\n");
}

} // namespace

/*
 * Writes a readable listing of compiled script code, either to a file or to the console when the
 * file is null. DumpFunction prints a banner and the register counts, then the constant tables
 * through VMDumpConstants, then every instruction through VMDisasm. An instruction line shows its
 * byte address, its four raw bytes, a printed name and the operands. After padding to a fixed
 * column, a comment follows with the raw fields. VMDisasm tries opcode-specific forms first and
 * falls back to the operand modes of the opcode table; a compare followed by a jump prints as one
 * line showing the jump's target.
 */
#include "scripting/vm/vmdisasm.h"

#include <cstdarg>
#include <cstring>

#include "console/c_console.h"
#include "core/printhook.h"

namespace
{

// The operand text is padded to this many characters, so that the comment's
// ";" stands in the next column.
constexpr int kCommentColumn = 29;
// Constant tables print in this many columns.
constexpr int kColumns = 4;

// Sign-extends the low width bits. With width 16, 0xFFFF shifts up to 0xFFFF0000 and
// arithmetically back down to -1.
int SignExtend(int value, int width)
{
	const int shift = 32 - width;
	return int32_t(uint32_t(value) << shift) >> shift;
}

// A branching compare is one whose first operand mode is a compare field, or the string compare,
// which keeps its method in a.
bool IsCompareAndBranch(int op, uint32_t mode)
{
	return ModeKindA(mode) == OPND_CMP || op == OP_CMPS;
}

// The name a listing shows: param of an address and the methods of cmps
// get their own, and a compare that branches on false reads as its
// negation.
void PrintedName(char (&name)[16], const VMOP &code)
{
	const VMOpInfo &info = OpInfo[code.op];
	// The name is copied into the caller's buffer first, so the edits below never touch the opcode
	// table.
	snprintf(name, sizeof(name), "%s", info.Name);
	if (code.op == OP_PARAM && (code.b & REGT_ADDROF))
		snprintf(name, sizeof(name), "parama");
	else if (code.op == OP_CMPS)
	{
		switch (code.a & CMP_METHOD_MASK)
		{
		case CMP_EQ: snprintf(name, sizeof(name), "beq"); break;
		case CMP_LT: snprintf(name, sizeof(name), "blt"); break;
		case CMP_LE: snprintf(name, sizeof(name), "ble"); break;
		default: break;
		}
	}
	// With CMP_CHECK clear, the following jump is taken when the test fails, so the name is
	// negated. beq becomes bne, blt becomes bge and ble becomes bgt, and a suffix such as in bleu
	// stays (bgtu).
	if (IsCompareAndBranch(code.op, info.Mode) && !(code.a & CMP_CHECK) && strlen(name) >= 3)
	{
		if (name[1] == 'e')
		{
			name[1] = 'n';
			name[2] = 'e';
		}
		else
		{
			name[2] = name[2] == 't' ? 'e' : 't';
			name[1] = 'g';
		}
	}
}

// The four columns of a constant table are filled top to bottom, then left
// to right.
template <typename PrintEntry> void PrintColumns(FILE *out, int count, PrintEntry &&printEntry)
{
	// Rows round up. Ten entries give three rows: row 0 prints entries 0, 3, 6 and 9, and row 2
	// prints 2, 5 and 8.
	const int rows = (count + kColumns - 1) / kColumns;
	for (int row = 0; row < rows; ++row)
	{
		for (int column = 0; column < kColumns; ++column)
		{
			const int index = row + column * rows;
			if (index < count)
				printEntry(index);
		}
		VMDisasmPrint(out, "\n");
	}
}

// The low type bits index these tables in the order int, float, string, pointer, so the order must
// follow the numbering of those REGT_ values.
int PrintRegisterOrKonst(FILE *out, int col, int regtype, int num, const VMScriptFunction *func)
{
	static constexpr int kRegisterKinds[4] = {OPND_D, OPND_F, OPND_S, OPND_A};
	static constexpr int kKonstKinds[4] = {OPND_KD, OPND_KF, OPND_KS, OPND_KA};
	const int set = regtype & REGT_TYPE;
	return VMDisasmOperand(out, col, num, (regtype & REGT_KONST) ? kKonstKinds[set] : kRegisterKinds[set], 8, func);
}

// The 16-bit field packs the type byte low and the register or constant number high; for example,
// 0x0302 is type 2, number 3.
int PrintParam(FILE *out, int col, int bc, const VMScriptFunction *func)
{
	const int regtype = bc & 0xFF;
	const int num = (bc >> 8) & 0xFF;
	switch (regtype)
	{
	case REGT_INT:
	case REGT_FLOAT:
	case REGT_STRING:
	case REGT_POINTER:
	case REGT_INT | REGT_KONST:
	case REGT_FLOAT | REGT_KONST:
	case REGT_STRING | REGT_KONST:
	case REGT_POINTER | REGT_KONST:
		return PrintRegisterOrKonst(out, col, regtype, num, func);
	// A vector prints as its first register with the register count after a dot, such as v4.3 for
	// three registers starting at 4.
	case REGT_FLOAT | REGT_MULTIREG2:
		return VMDisasmPrint(out, "%sv%d.2", col > 0 ? "," : "", num);
	case REGT_FLOAT | REGT_MULTIREG3:
		return VMDisasmPrint(out, "%sv%d.3", col > 0 ? "," : "", num);
	case REGT_FLOAT | REGT_MULTIREG | REGT_KONST: // 29
		return VMDisasmOperand(out, col, num, OPND_KV, 8, func);
	case REGT_NIL:
		return VMDisasmPrint(out, "%snil", col > 0 ? "," : "");
	// Any other combination prints its raw parts: the type set, k or r for constant or register, m
	// or s for multiple or single, and the number.
	default:
		return VMDisasmPrint(out, "%sparam[t=%d,%c,%c,n=%d]", col > 0 ? "," : "", regtype & REGT_TYPE,
		    (regtype & REGT_KONST) ? 'k' : 'r', (regtype & REGT_MULTIREG) ? 'm' : 's', num);
	}
}

// Gives the callee of a constant call. It gives null when the instruction is not one, func is
// null, or the index is past the address constants.
const VMFunction *ConstantCallee(const VMOP &code, const VMScriptFunction *func)
{
	if ((code.op != OP_CALL_K && code.op != OP_TAIL_K) || func == nullptr || code.a >= func->NumKonstA)
		return nullptr;
	return static_cast<const VMFunction *>(func->KonstA[code.a]);
}

// The operand text of every instruction without a form of its own.
int PrintOperands(FILE *out, const VMOP &code, const VMScriptFunction *func)
{
	// A cast's operand modes depend on its kind in c. An unknown kind prints plain operands with c
	// unsigned.
	uint32_t mode = OpInfo[code.op].Mode;
	const unsigned form = ModeForm(mode);
	if (form == OPND_CAST)
		mode = code.c < NUM_CASTS ? CastModes[code.c] : MODE3(ANY, ANY, IMMU);

	int col = VMDisasmOperand(out, 0, code.a, ModeKindA(mode), 8, func);
	// A throw prints b as a register or a constant depending on a. Any other a prints the signed
	// 16-bit field.
	if (form == OPND_THROW)
	{
		if (code.a == THROW_REG)
			return col + VMDisasmOperand(out, col, code.b, OPND_A, 8, func);
		if (code.a == THROW_KONST)
			return col + VMDisasmOperand(out, col, code.b, OPND_KA, 8, func);
		return col + VMDisasmOperand(out, col, code.i16, OPND_IMMS, 16, func);
	}
	if (form == OPND_CATCH)
		mode = code.a < NUM_CATCH_KINDS ? CatchModes[code.a] : MODE3(NONE, IMMU, IMMU);
	// Modes whose b and c are joint print the two as one 16-bit field.
	if (ModeKindB(mode) == OPND_JOINT && ModeKindC(mode) == OPND_JOINT)
	{
		if (form == OPND_PARAM)
			return col + PrintParam(out, col, code.i16u, func);
		return col + VMDisasmOperand(out, col, code.i16u, form, 16, func);
	}
	col += VMDisasmOperand(out, col, code.b, ModeKindB(mode), 8, func);
	col += VMDisasmOperand(out, col, code.c, ModeKindC(mode), 8, func);
	return col;
}

// Covers forms the operand modes cannot describe. handled tells the caller whether anything was
// printed. A constant call whose callee index is out of range falls back to the generic form.
int PrintSpecialOperands(FILE *out, const VMOP *code, int i, const VMScriptFunction *func, bool &handled)
{
	const VMOP &ins = code[i];
	handled = true;
	switch (ins.op)
	{
	case OP_JMP:
	case OP_TRY:
		// Targets print as byte addresses. An instruction at 5 with offset 3 lands at instruction
		// 9, printed 00000024.
		return VMDisasmPrint(out, "%08x", (i + 1 + JMPOFS(&ins)) * 4);
	case OP_PARAMI:
		return VMDisasmPrint(out, "%d", ins.i24());
	case OP_CALL_K:
	case OP_TAIL_K:
		if (const VMFunction *callee = ConstantCallee(ins, func))
		{
			int col = VMDisasmPrint(out, "[%p],%d", static_cast<const void *>(callee), ins.b);
			if (ins.op == OP_CALL_K)
				col += VMDisasmPrint(out, ",%d", ins.c);
			return col;
		}
		break;
	case OP_RET:
	{
		// A return of nil prints no operands.
		if (ins.b == REGT_NIL)
			return 0;
		// An a of 0x80 is the final return into slot 0 and prints only the value. Otherwise the
		// slot number comes first, and a set high bit adds [final].
		if (ins.a == 0x80)
			return PrintParam(out, 0, ins.i16u, func);
		int col = VMDisasmPrint(out, "%d", ins.a & 0x7F);
		col += PrintParam(out, col, ins.i16u, func);
		if (ins.a & 0x80)
			col += VMDisasmPrint(out, " [final]");
		return col;
	}
	case OP_RETI:
	{
		if (ins.a == 0x80)
			return VMDisasmPrint(out, "%d", ins.i16);
		int col = VMDisasmPrint(out, "%d", ins.a & 0x7F);
		col += VMDisasmOperand(out, col, ins.i16, OPND_IMMS, 16, func);
		if (ins.a & 0x80)
			col += VMDisasmPrint(out, " [final]");
		return col;
	}
	case OP_FLOP:
	{
		int col = VMDisasmPrint(out, "f%d,f%d,%d", ins.a, ins.b, ins.c);
		// Only operation numbers below NUM_FLOPS get a name; any other prints just its numbers.
		if (ins.c < NUM_FLOPS)
			col += VMDisasmPrint(out, " [%s]", FlopNames[ins.c]);
		return col;
	}
	case OP_CMPS:
	{
		// A string compare keeps its flags in a. The check and approximate bits print as one
		// number, and the constant bits decide whether b and c print as registers or constants.
		int col = VMDisasmOperand(out, 0, ins.a & (CMP_CHECK | CMP_APPROX), OPND_IMMU, 8, func);
		col += VMDisasmOperand(out, col, ins.b, (ins.a & CMP_KONST_B) ? OPND_KS : OPND_S, 8, func);
		col += VMDisasmOperand(out, col, ins.c, (ins.a & CMP_KONST_C) ? OPND_KS : OPND_S, 8, func);
		return col;
	}
	default:
		break;
	}
	handled = false;
	return 0;
}

} // namespace

// Returns the length of the formatted text even when it goes to the console, so callers can track
// the column either way.
int VMDisasmPrint(FILE *out, const char *format, ...)
{
	// The engine's own formatter, so that "%p" reads the same in the file
	// and on the console.
	va_list args;
	va_start(args, format);
	FString text;
	text.VFormat(format, args);
	va_end(args);
	if (out == nullptr)
		PrintString(MSG_HIGH, text.GetChars());
	else
		fputs(text.GetChars(), out);
	return int(text.Len());
}

void DumpFunction(FILE *dump, VMScriptFunction *sfunc, const char *label, int labellen)
{
	static const char kMarks[] = "=======================================================";
	// The banner loses half the label's length from each side. A 10-character label gets 33 marks
	// per side, and labels of 72 characters or more get 3.
	const int half = labellen / 2;
	const int width = half < 36 ? 38 - half : 3;
	VMDisasmPrint(dump, "\n%.*s %s %.*s", width, kMarks, label, width, kMarks);
	VMDisasmPrint(dump, "\nInteger regs: %-3d  Float regs: %-3d  Address regs: %-3d  String regs: %-3d\nStack size: %d\n",
	    sfunc->NumRegD, sfunc->NumRegF, sfunc->NumRegA, sfunc->NumRegS, sfunc->MaxParam);
	VMDumpConstants(dump, sfunc);
	VMDisasmPrint(dump, "\nDisassembly @ %p:\n", static_cast<void *>(sfunc->Code));
	VMDisasm(dump, sfunc->Code, sfunc->CodeSize, sfunc);
}

void VMDumpConstants(FILE *out, const VMScriptFunction *func)
{
	FString entry;
	// A table that is null or empty prints nothing, not even its heading.
	if (func->KonstD != nullptr && func->NumKonstD != 0)
	{
		VMDisasmPrint(out, "\nConstant integers:\n");
		PrintColumns(out, func->NumKonstD, [&](int i) {
			entry.Format("%3d. %d", i, func->KonstD[i]);
			// Each entry is cut at 29 characters and padded to at least 20, so a long entry widens
			// its row.
			entry.Truncate(29);
			VMDisasmPrint(out, "%-20s", entry.GetChars());
		});
	}
	if (func->KonstF != nullptr && func->NumKonstF != 0)
	{
		VMDisasmPrint(out, "\nConstant floats:\n");
		PrintColumns(out, func->NumKonstF, [&](int i) {
			entry.Format("%3d. %.16f", i, func->KonstF[i]);
			VMDisasmPrint(out, "%-20s", entry.GetChars());
		});
	}
	if (func->KonstA != nullptr && func->NumKonstA != 0)
	{
		VMDisasmPrint(out, "\nConstant addresses:\n");
		PrintColumns(out, func->NumKonstA, [&](int i) {
			entry.Format("%3d. %p:%d", i, func->KonstA[i], func->KonstATags()[i]);
			VMDisasmPrint(out, "%-22s", entry.GetChars());
		});
	}
	if (func->KonstS != nullptr && func->NumKonstS != 0)
	{
		VMDisasmPrint(out, "\nConstant strings:\n");
		// Strings print one per line without padding, since their lengths vary.
		for (int i = 0; i < func->NumKonstS; ++i)
			VMDisasmPrint(out, "%3d. %s\n", i, func->KonstS[i].GetChars());
	}
}

void VMDisasm(FILE *out, const VMOP *code, int codesize, const VMScriptFunction *func)
{
	for (int i = 0; i < codesize; ++i)
	{
		const VMOP &ins = code[i];
		if (ins.op >= NUM_OPS)
		{
			VMDisasmPrint(out, "%08x: %02x%02x%02x%02x %-8s%*s;%d,%d,%d\n", i * 4, ins.op, ins.a, ins.b, ins.c,
			    "???", kCommentColumn, "", ins.a, ins.b, ins.c);
			continue;
		}
		char name[16];
		PrintedName(name, ins);
		VMDisasmPrint(out, "%08x: %02x%02x%02x%02x %-8s", i * 4, ins.op, ins.a, ins.b, ins.c, name);

		bool handled;
		// Opcode-specific forms come first; anything they do not handle goes through the operand
		// modes.
		int col = PrintSpecialOperands(out, code, i, func, handled);
		if (!handled)
			col = PrintOperands(out, ins, func);

		const bool compare = IsCompareAndBranch(ins.op, OpInfo[ins.op].Mode);
		const bool hasNext = i + 1 < codesize;
		// The jump at i + 1 lands at i + 2 plus its offset. For example, a compare at 4 followed
		// by a jump with offset 3 shows => 00000024.
		const bool jumpFollows = compare && hasNext && code[i + 1].op == OP_JMP;
		if (jumpFollows)
			col += VMDisasmPrint(out, " => %08x", (i + 2 + JMPOFS(&code[i + 1])) * 4);
		else if (compare && hasNext)
			col += VMDisasmPrint(out, " => *!*!*!*\n");

		// Pads the line to the comment column. Operands already longer than the column are not
		// cut.
		if (col < kCommentColumn)
			VMDisasmPrint(out, "%*s", kCommentColumn - col, "");
		VMDisasmPrint(out, ";");

		// Jumps, immediate params and try levels show their signed 24-bit field in the comment.
		if (ins.op == OP_JMP || ins.op == OP_PARAMI || ins.op == OP_TRY)
			VMDisasmPrint(out, "%d\n", ins.i24());
		else if (jumpFollows)
		{
			VMDisasmPrint(out, "%d,%d,%d,%d\n", ins.a, ins.b, ins.c, code[i + 1].i24());
			// The jump was printed with its compare, so it is skipped.
			++i;
		}
		else if (const VMFunction *callee = ConstantCallee(ins, func))
			VMDisasmPrint(out, "%d,%d,%d  [%s]\n", ins.a, ins.b, ins.c, callee->PrintableName.GetChars());
		else
			VMDisasmPrint(out, "%d,%d,%d\n", ins.a, ins.b, ins.c);
	}
}

// The count returned includes the separating comma.
int VMDisasmOperand(FILE *out, int colcount, int value, int kind, int width, const VMScriptFunction *func)
{
	// No operand and a compare field print nothing at all, not even a comma.
	if (kind == OPND_NONE || kind == OPND_CMP)
		return 0;
	int col = colcount > 0 ? VMDisasmPrint(out, ",") : 0;
	switch (kind)
	{
	case OPND_D: return col + VMDisasmPrint(out, "d%d", value);
	case OPND_F: return col + VMDisasmPrint(out, "f%d", value);
	case OPND_S: return col + VMDisasmPrint(out, "s%d", value);
	case OPND_A: return col + VMDisasmPrint(out, "a%d", value);
	case OPND_V: return col + VMDisasmPrint(out, "v%d", value);
	case OPND_KD:
		// A constant prints its value when func's pool holds the index. Otherwise it prints the
		// pool letters and the index, as it does whenever func is null.
		if (func != nullptr && value >= 0 && value < func->NumKonstD)
			return col + VMDisasmPrint(out, "%d", func->KonstD[value]);
		return col + VMDisasmPrint(out, "kd%d", value);
	case OPND_KF:
		if (func != nullptr && value >= 0 && value < func->NumKonstF)
			return col + VMDisasmPrint(out, "%#g", func->KonstF[value]);
		return col + VMDisasmPrint(out, "kf%d", value);
	case OPND_KS:
		if (func != nullptr && value >= 0 && value < func->NumKonstS)
			return col + VMDisasmPrint(out, "\"%.27s\"", func->KonstS[value].GetChars());
		return col + VMDisasmPrint(out, "ks%d", value);
	case OPND_KA:
		if (func != nullptr && value >= 0 && value < func->NumKonstA)
			return col + VMDisasmPrint(out, "%p", func->KonstA[value]);
		return col + VMDisasmPrint(out, "ka%d", value);
	case OPND_KV:
		// A vector constant needs three consecutive floats starting at value.
		if (func != nullptr && value >= 0 && value + 2 < func->NumKonstF)
			return col + VMDisasmPrint(out, "(%f,%f,%f)", func->KonstF[value], func->KonstF[value + 1],
			                 func->KonstF[value + 2]);
		return col + VMDisasmPrint(out, "kv%d", value);
	case OPND_IMMS: return col + VMDisasmPrint(out, "%d", SignExtend(value, width));
	case OPND_IMMU: return col + VMDisasmPrint(out, "%d", value);
	case OPND_PARAM: return col + PrintParam(out, 0, value, func);
	// Unknown kinds print the raw value after $.
	default: return col + VMDisasmPrint(out, "$%d", value);
	}
}

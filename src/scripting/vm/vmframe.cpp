/*
 * Implements the out-of-line parts of the per-thread frame stack: carving frames from blocks and
 * reusing emptied blocks, raw zeroed frames, caller-state chunks, filling parameters with
 * defaults, and VMFrameStack::Call, which runs a native function directly or a script function in
 * a new frame. Each script call that gets a frame adds its count and time to slot 0 of VMCalls and
 * VMCycles. The "VM" stat page sums all ten slots and shifts them one period older on each
 * request. Abort traces keep their first and last lines and replace the middle with a count.
 */
#include "scripting/vm/vmframe.h"

#include <cassert>
#include <cstdarg>
#include <cstring>
#include <new>

#include "console/c_console.h"
#include "core/m_alloc.h"
#include "core/monoclock.h"
#include "core/stats.h"
#include "objects/dobject.h"
#include "scripting/vm/vmexec.h"

// Each thread gets its own stack.
thread_local VMFrameStack GlobalVMStack;

int VMCalls[10];
double VMCycles[10];

namespace
{

size_t RoundUp16(size_t size)
{
	// Example: 40 becomes 48, and 48 stays 48.
	return (size + 15) & ~size_t(15);
}

} // namespace

// Every start runs the unchecked interpreter; nothing stores the choice.
VMExecFunc VMExec = VMExec_Unchecked::Exec;

double VMClock()
{
	return MonotonicSeconds();
}

//==========================================================================
//
// Frames
//
//==========================================================================

VMFrameStack::~VMFrameStack()
{
	// Popping each frame first releases its string registers and parameter cells. Only then are
	// the blocks of both lists freed.
	while (PopFrame() != nullptr)
	{
	}
	for (StackBlockHeader *list : {ActiveBlocks, SpareBlocks})
	{
		while (list != nullptr)
		{
			StackBlockHeader *next = list->NextInList;
			M_Free(list);
			list = next;
		}
	}
	ActiveBlocks = SpareBlocks = nullptr;
}

VMFrameStack::StackBlockHeader *VMFrameStack::AddBlock(size_t size)
{
	// The header shares the block. A 200-byte frame gets a 4096-byte block, while a 5000-byte
	// frame gets 5000 plus UsableOffset.
	const size_t needed = std::max(size + StackBlockHeader::UsableOffset(), BLOCK_SIZE);

	// The first spare that is large enough, wherever it is in the list.
	StackBlockHeader *block = nullptr;
	// Walking the links rather than the nodes lets the found spare be unlinked in place.
	for (StackBlockHeader **link = &SpareBlocks; *link != nullptr; link = &(*link)->NextInList)
	{
		if ((*link)->TotalSize >= needed)
		{
			block = *link;
			*link = block->NextInList;
			break;
		}
	}
	if (block == nullptr)
	{
		block = static_cast<StackBlockHeader *>(M_Malloc(needed));
		assert((reinterpret_cast<uintptr_t>(block) & 15) == 0 && "frames need 16-byte alignment");
		// A reused spare keeps its own TotalSize, which may be larger than needed.
		block->TotalSize = needed;
	}
	block->NextInList = ActiveBlocks;
	block->TopFrame = nullptr;
	block->FreeStart = block->Start();
	ActiveBlocks = block;
	return block;
}

VMFrame *VMFrameStack::PushInNewBlock(size_t size)
{
	// The parent is read before AddBlock, because the new block becomes ActiveBlocks with no
	// TopFrame.
	VMFrame *parent = TopFrame();
	StackBlockHeader *block = AddBlock(size);
	auto *frame = reinterpret_cast<VMFrame *>(block->FreeStart);
	frame->CallerFrame = parent;
	block->FreeStart += size;
	block->TopFrame = frame;
	Depth++;
	return frame;
}

void *VMFrameStack::Alloc(size_t size)
{
	// Push counts this memory in Depth like any frame.
	const size_t bytes = RoundUp16(size);
	VMFrame *frame = Push(bytes);
	VMFrame *parent = frame->CallerFrame;
	// The memset would wipe the caller link that Push set, so the link is saved before it and
	// restored after it.
	memset(static_cast<void *>(frame), 0, bytes);
	frame->CallerFrame = parent;
	return frame;
}

VMCallerState *VMFrameStack::AddCallerChunk(int depth)
{
	// Depths 0 to 63 share chunk 0, 64 to 127 share chunk 1, and so on. A chunk is never remade,
	// so states keep their addresses.
	std::unique_ptr<VMCallerState[]> &chunk = CallerStates[unsigned(depth) / CALLER_CHUNK];
	chunk = std::make_unique<VMCallerState[]>(CALLER_CHUNK);
	return chunk.get();
}

void VMFrameStack::LinkCallerState(VMCallerState &state, int depth)
{
	// This call may make the next chunk.
	VMCallerState &next = CallerState(depth + 1);
	state.Next = &next;
	next.Prev = &state;
}

void VMFrameStack::NestedTooDeep()
{
	ThrowAbortException(VMABORT_OTHER, "Script calls nested more than %d deep", MAX_FRAME_DEPTH);
}

VMFrame *VMFrameStack::PopFirstOfBlock(StackBlockHeader *block, VMFrame *frame)
{
	VMFrame *parent = frame->CallerFrame;
	// The stack is now empty. The block stays active and is rewound to its start, so the last
	// block never moves to the spare list.
	if (parent == nullptr)
	{
		block->TopFrame = nullptr;
		block->FreeStart = block->Start();
		return nullptr;
	}
	// The parent lives in an older block: this one waits for the next
	// spill.
	ActiveBlocks = block->NextInList;
	block->NextInList = SpareBlocks;
	SpareBlocks = block;
	return parent;
}

//==========================================================================
//
// Parameters and calls
//
//==========================================================================

namespace
{

// Code that no builder makes, or a function whose argument count was
// changed after building: the frame has no register for the argument.
[[noreturn]] void TooManyParameters(const VMScriptFunction *func)
{
	ThrowAbortException(VMABORT_OTHER, "Function %s takes more arguments than it has registers",
	    func->PrintableName.GetChars());
}

} // namespace

void VMFillParamsWithDefaults(VMValue *params, VMFrame *callee, int numparams)
{
	static const VMValue NilCell;
	VMScriptFunction *func = callee->Func;
	VMRegisters reg(callee);
	int rd = 0, rf = 0, rs = 0, ra = 0;

	for (int i = 0; i < func->NumArgs; ++i)
	{
		// DefaultArgs may be shorter than NumArgs. Arguments past its end have no default.
		const bool hasdefault = unsigned(i) < func->DefaultArgs.Size();
		const VMValue *cell;
		// A passed cell is used unless it is nil and a default exists. For example, with NumArgs
		// 3, numparams 1 and three defaults, argument 0 comes from params and arguments 1 and 2
		// come from defaults.
		if (i < numparams && !(params[i].Type == REGT_NIL && hasdefault))
			cell = &params[i];
		else if (hasdefault)
			cell = &func->DefaultArgs[i];
		else
			cell = &NilCell;

		// Each type fills its own register set in argument order, so the four counters advance
		// independently.
		switch (cell->Type)
		{
		case REGT_INT:
			if (rd >= callee->NumRegD)
				TooManyParameters(func);
			reg.d[rd++] = cell->i;
			break;
		case REGT_FLOAT:
			if (rf >= callee->NumRegF)
				TooManyParameters(func);
			reg.f[rf++] = cell->f;
			break;
		case REGT_STRING:
			if (rs >= callee->NumRegS)
				TooManyParameters(func);
			reg.s[rs++] = cell->s();
			break;
		// Every other type, including nil, goes into the address registers.
		default:
			if (ra >= callee->NumRegA)
				TooManyParameters(func);
			reg.a[ra] = cell->a;
			reg.atag[ra++] = uint8_t(cell->atag);
			break;
		}
	}
}

namespace
{

// The shapes of code that return at once, which need no frame.
bool IsReturnOfNothing(const VMOP &op)
{
	return op.op == OP_RET && op.a == 0x80 && op.b == REGT_NIL && op.c == 0;
}

bool IsReturnOfKonstZero(const VMOP &op)
{
	return op.op == OP_RET && op.a == 0x80 && op.b == (REGT_INT | REGT_KONST) && op.c == 0;
}

int Trapped(VMException *exception, VMException **trap)
{
	// Without a trap the exception pointer propagates. With one, it is stored and the call reports
	// -1.
	if (trap == nullptr)
		throw exception;
	*trap = exception;
	return -1;
}

} // namespace

int VMFrameStack::Call(VMFunction *func, VMValue *params, int numparams, VMReturn *results, int numresults,
    VMException **trap)
{
	assert(numresults == 0 || results != nullptr);
	if (func->VarFlags & VFLAG_Native)
	{
		auto *native = static_cast<VMNativeFunction *>(func);
		try
		{
			// A native call gets no frame and receives the function's defaults with its
			// parameters.
			return native->NativeCall(params, native->DefaultArgs, numparams, results, numresults);
		}
		catch (VMException *exception)
		{
			return Trapped(exception, trap);
		}
		catch (const std::bad_alloc &)
		{
			// An allocation failure inside the native function is turned into the engine's
			// out-of-memory error.
			ThrowOutOfMemory();
		}
	}

	auto *script = static_cast<VMScriptFunction *>(func);
	if (script->Code == nullptr)
		return 0;
	if (IsReturnOfNothing(script->Code[0]))
		return 0;
	// The constant is read from KonstD[0], so at least one integer constant is required. The
	// result target is written as an int.
	if (IsReturnOfKonstZero(script->Code[0]) && script->NumKonstD > 0)
	{
		if (numresults == 0)
			return 0;
		*static_cast<int *>(results[0].Target) = script->KonstD[0];
		return 1;
	}

	VMCalls[0]++;
	// The start time is subtracted here and the end time added when the call ends, which leaves
	// the elapsed time in slot 0.
	VMCycles[0] -= VMClock();
	AllocFrame(script);
	try
	{
		VMFillParams(params, TopFrame(), numparams);
		int numret = VMExec(this, script->Code, results, numresults);
		// The frame is popped before the results count is returned.
		PopFrame();
		VMCycles[0] += VMClock();
		return numret;
	}
	catch (VMException *exception)
	{
		PopFrame();
		VMCycles[0] += VMClock();
		return Trapped(exception, trap);
	}
	catch (...)
	{
		// The time of a call that ends in an error counts as well, so that
		// the page never shows negative time.
		PopFrame();
		VMCycles[0] += VMClock();
		throw;
	}
}

//==========================================================================
//
// Errors
//
//==========================================================================

void CVMAbortException::AddTraceLine(const char *format, ...)
{
	FString line;
	va_list ap;
	va_start(ap, format);
	line.VFormat(format, ap);
	va_end(ap);
	// Whoever emptied the trace started a new one.
	if (stacktrace.IsEmpty())
		TraceLines = 0;
	// Line n, past the first TRACE_FIRST, goes to ring slot (n - TRACE_FIRST - 1) % TRACE_LAST,
	// overwriting the oldest tail line.
	const unsigned number = ++TraceLines;
	if (number > TRACE_FIRST)
		TraceTail[(number - TRACE_FIRST - 1) % TRACE_LAST] = line;
	if (number <= TRACE_FIRST + TRACE_LAST)
	{
		stacktrace += line;
		if (number == TRACE_FIRST)
			TraceHead = stacktrace;
		return;
	}
	// Once over both limits, the trace is rebuilt each time as head, omitted count, then tail.
	stacktrace = TraceHead;
	stacktrace.AppendFormat("... %u more calls not listed ...\n", number - TRACE_FIRST - TRACE_LAST);
	// This reads the TRACE_LAST newest lines, oldest first.
	for (unsigned k = number - TRACE_LAST + 1; k <= number; k++)
		stacktrace += TraceTail[(k - TRACE_FIRST - 1) % TRACE_LAST];
}

void CVMAbortException::MaybePrintMessage()
{
	// MessagePrinted keeps the message from being printed twice.
	if (!MessagePrinted && m_Message[0] != '\0')
	{
		Printf("\034G%s\n", m_Message);
		MessagePrinted = true;
	}
}

// Records carry a prefix letter that the script name leaves out; this
// class has none of its own, so its record gives it one.
void VMException::InPlaceConstructor(void *mem)
{
	::new (mem) VMException;
}
ClassReg VMException::RegistrationInfo = {nullptr, "DVMException", &DObject::RegistrationInfo, nullptr, nullptr,
    &VMException::InPlaceConstructor, nullptr, ClassReg::SizeAndMeta(sizeof(VMException), VMException::MetaClassNum),
    nullptr};
CREG_RECORD(VMException)

//==========================================================================
//
// The statistics page and the hooks of the object code
//
//==========================================================================

namespace
{

class Stat_VM : public FStat
{
public:
	Stat_VM() : FStat("VM") {}

	FString GetStats() override
	{
		double total = 0, peak = 0;
		int calls = 0;
		// Totals and the peak cover this period and the nine before it.
		for (int i = 0; i < 10; ++i)
		{
			total += VMCycles[i];
			calls += VMCalls[i];
			peak = std::max(peak, VMCycles[i]);
		}
		FString out;
		out.Format("VM time in last 10 tics: %f ms, %d calls, peak = %f ms", total * 1000, calls, peak * 1000);
		// The slots shift one period older, dropping the oldest, and slot 0 is cleared for the new
		// period.
		memmove(&VMCycles[1], &VMCycles[0], 9 * sizeof(VMCycles[0]));
		memmove(&VMCalls[1], &VMCalls[0], 9 * sizeof(VMCalls[0]));
		VMCycles[0] = 0;
		VMCalls[0] = 0;
		return out;
	}
};
Stat_VM VMStatPage;

} // namespace

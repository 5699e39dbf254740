#pragma once
// The frame stack that script functions run on, one per thread, and the one
// entry from engine code into script code, VMFrameStack::Call.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "scripting/vm/vm.h"
#include "scripting/vm/vmfunction.h"
#include "scripting/vm/vmops.h"

// One running script function. The header is followed, from the next
// 16-byte boundary, by the parameter cells, the float, string, address and
// integer registers, the address tags and, from the next 16-byte boundary,
// the extra space of struct locals.
struct VMFrame
{
	// A string register seen as the pointer it is.
	typedef char *StringPointer [[gnu::may_alias]];

	VMFrame *CallerFrame;
	VMScriptFunction *Func;
	uint8_t NumRegD;
	uint8_t NumRegF;
	uint8_t NumRegS;
	uint8_t NumRegA;
	uint16_t MaxParam;
	uint16_t NumParam; // parameter cells pushed for a call being set up

	static constexpr size_t HeaderSize() { return (sizeof(VMFrame) + 15) & ~size_t(15); }

	VMValue *GetParam() const { return reinterpret_cast<VMValue *>(reinterpret_cast<uintptr_t>(this) + HeaderSize()); }
	double *GetRegF() const { return reinterpret_cast<double *>(GetParam() + MaxParam); }
	FString *GetRegS() const { return reinterpret_cast<FString *>(GetRegF() + NumRegF); }
	void **GetRegA() const { return reinterpret_cast<void **>(GetRegS() + NumRegS); }
	int *GetRegD() const { return reinterpret_cast<int *>(GetRegA() + NumRegA); }
	uint8_t *GetRegATag() const { return reinterpret_cast<uint8_t *>(GetRegD() + NumRegD); }
	void *GetExtra() const
	{
		uintptr_t end = reinterpret_cast<uintptr_t>(GetRegATag() + NumRegA);
		return reinterpret_cast<void *>((end + 15) & ~uintptr_t(15));
	}

	// Sets every string register to the empty string. Every empty string
	// shares one buffer, so the registers take their references to it in
	// one count rather than one at a time: a string is nothing but its
	// pointer.
	void InitRegS()
	{
		static_assert(sizeof(FString) == sizeof(char *), "a string register is one pointer");
		auto *regs = reinterpret_cast<StringPointer *>(GetRegS());
		const int count = NumRegS;
		for (int i = 0; i < count; ++i)
			regs[i] = FString::NullString.Nothing;
		FString::NullString.RefCount += count;
	}

	// Releases every string register, giving back the references to the
	// shared empty buffer in one count. Most registers end empty: they are
	// checked all at once before any is released.
	void ReleaseRegS()
	{
		const auto *chars = reinterpret_cast<const StringPointer *>(GetRegS());
		const auto empty = reinterpret_cast<uintptr_t>(FString::NullString.Nothing);
		const int count = NumRegS;
		uintptr_t owned = 0;
		for (int i = 0; i < count; ++i)
			owned |= reinterpret_cast<uintptr_t>(chars[i]) ^ empty;
		if (owned == 0)
		{
			FString::NullString.RefCount -= count;
			return;
		}
		FString *regs = GetRegS();
		int shared = 0;
		for (int i = 0; i < count; ++i)
		{
			if (reinterpret_cast<uintptr_t>(regs[i].GetChars()) == empty)
				shared++;
			else
				regs[i].~FString();
		}
		FString::NullString.RefCount -= shared;
	}

	// The bytes a frame of func takes.
	static size_t FrameSize(const VMScriptFunction *func)
	{
		size_t size = HeaderSize() + func->MaxParam * sizeof(VMValue) + func->NumRegF * sizeof(double) +
		    func->NumRegS * sizeof(FString) + func->NumRegA * sizeof(void *) + func->NumRegD * sizeof(int) +
		    func->NumRegA;
		if (func->ExtraSpace != 0)
			size = ((size + 15) & ~size_t(15)) + size_t(func->ExtraSpace);
		return size;
	}
};
static_assert(sizeof(VMFrame) == 24, "the frame header is three pointers wide");

// The interpreter's view of one frame.
struct VMRegisters
{
	explicit VMRegisters(const VMFrame *frame)
	    : d(frame->GetRegD()), f(frame->GetRegF()), s(frame->GetRegS()), a(frame->GetRegA()),
	      atag(frame->GetRegATag()), param(frame->GetParam())
	{
	}

	int *d;
	double *f;
	FString *s;
	void **a;
	uint8_t *atag;
	VMValue *param;
};

// Try levels one script function may have active at once.
constexpr int MAX_TRY_DEPTH = 8;

// A script function suspended while a script function it called runs in the
// same interpreter loop: where it goes on, where its own results go, its
// active try levels, and the result slots its callee writes into.
struct VMCallerState
{
	const VMOP *PC = nullptr; // the call or tail call
	VMReturn *Ret = nullptr;
	int NumRet = 0;
	int TryDepth = 0;
	// Ended by a tail call: the callee's results are the function's own,
	// and once the callee returns the function returns too.
	bool Tail = false;
	const VMOP *Handlers[MAX_TRY_DEPTH] = {};
	VMReturn Returns[MAX_RETURNS];
};

class VMFrameStack
{
public:
	VMFrameStack() = default;
	~VMFrameStack();
	VMFrameStack(const VMFrameStack &) = delete;
	VMFrameStack &operator=(const VMFrameStack &) = delete;

	// Runs func with the parameters and stores up to numresults results.
	// Returns the number of results stored, or -1 when a script exception
	// was caught into trap. Without a trap it propagates.
	int Call(VMFunction *func, VMValue *params, int numparams, VMReturn *results, int numresults,
	    VMException **trap = nullptr);

	// Registers, tags and struct locals start zeroed and string registers
	// empty; the parameter cells are made as they are pushed.
	VMFrame *AllocFrame(VMScriptFunction *func);
	// Releases the newest frame; returns its parent, or null when the stack
	// is or becomes empty.
	VMFrame *PopFrame();
	// Zeroed memory of at least size bytes, linked as the newest frame.
	void *Alloc(size_t size);
	VMFrame *TopFrame() const { return ActiveBlocks != nullptr ? ActiveBlocks->TopFrame : nullptr; }

	// Frames are carved from blocks; a block is reused once its frames are
	// popped.
	struct StackBlockHeader
	{
		StackBlockHeader *NextInList;
		VMFrame *TopFrame;
		uint8_t *FreeStart;
		size_t TotalSize;

		uint8_t *Start() { return reinterpret_cast<uint8_t *>(this) + UsableOffset(); }
		static constexpr size_t UsableOffset() { return (sizeof(StackBlockHeader) + 15) & ~size_t(15); }
	};
	// The smallest block made.
	static constexpr size_t BLOCK_SIZE = 4096;

	StackBlockHeader *ActiveBlocks = nullptr; // newest first
	StackBlockHeader *SpareBlocks = nullptr;  // most recently released first
	// Frames on the stack now. A script that recurses without end is
	// stopped by AllocFrame at MAX_FRAME_DEPTH frames: its frames and
	// suspended states would grow without bound, and a recursion through
	// natives nests the interpreter on the native stack as well.
	int Depth = 0;
	static constexpr int MAX_FRAME_DEPTH = 1000;

	// The suspended state of the script function whose frame is at depth
	// (1 for the first frame). Callees write their results through it, so
	// it stays where it is for the life of the stack.
	VMCallerState &CallerState(int depth)
	{
		assert(depth > 0 && depth <= MAX_FRAME_DEPTH);
		VMCallerState *chunk = CallerStates[unsigned(depth) / CALLER_CHUNK].get();
		if (chunk == nullptr)
			[[unlikely]] chunk = AddCallerChunk(depth);
		return chunk[unsigned(depth) % CALLER_CHUNK];
	}

private:
	VMCallerState *AddCallerChunk(int depth);
	StackBlockHeader *AddBlock(size_t size);
	// Links size bytes, a multiple of 16, as the newest frame, in the
	// newest block when they fit there; only the frame's caller link is set.
	VMFrame *Push(size_t size);
	VMFrame *PushInNewBlock(size_t size);
	// The end of PopFrame when the released frame was the first of its
	// block.
	VMFrame *PopFirstOfBlock(StackBlockHeader *block, VMFrame *frame);
	[[noreturn]] static void NestedTooDeep();

	// Made a chunk at a time, as calls first nest that deep.
	static constexpr int CALLER_CHUNK = 64;
	std::unique_ptr<VMCallerState[]> CallerStates[MAX_FRAME_DEPTH / CALLER_CHUNK + 1];
};

// Calls and returns of script functions go through these two: the common
// case, a frame that fits in the newest block, stays inline.

[[gnu::always_inline]] inline VMFrame *VMFrameStack::Push(size_t size)
{
	StackBlockHeader *block = ActiveBlocks;
	if (block == nullptr || block->FreeStart + size > reinterpret_cast<uint8_t *>(block) + block->TotalSize)
		[[unlikely]] return PushInNewBlock(size);
	auto *frame = reinterpret_cast<VMFrame *>(block->FreeStart);
	frame->CallerFrame = block->TopFrame;
	block->FreeStart += size;
	block->TopFrame = frame;
	Depth++;
	return frame;
}

[[gnu::always_inline]] inline VMFrame *VMFrameStack::AllocFrame(VMScriptFunction *func)
{
	if (Depth >= MAX_FRAME_DEPTH)
		[[unlikely]] NestedTooDeep();
	const size_t size = VMFrame::FrameSize(func);
	VMFrame *frame = Push((size + 15) & ~size_t(15));
	frame->Func = func;
	frame->NumRegD = func->NumRegD;
	frame->NumRegF = func->NumRegF;
	frame->NumRegS = func->NumRegS;
	frame->NumRegA = func->NumRegA;
	frame->MaxParam = func->MaxParam;
	frame->NumParam = 0;
	// From the float registers to the end of the frame's 16-byte multiple,
	// in aligned stores written here: a call to memset costs more than the
	// few hundred bytes of a common frame. The string registers are
	// overwritten below.
	typedef uint64_t Zeroes [[gnu::vector_size(16), gnu::may_alias]];
	auto *zero = reinterpret_cast<Zeroes *>(frame->GetRegF());
	auto *end = reinterpret_cast<Zeroes *>(reinterpret_cast<uint8_t *>(frame) + ((size + 15) & ~size_t(15)));
	for (; zero < end; ++zero)
	{
		*zero = Zeroes{};
		// Keeps the compiler from making the loop a memset call again.
		asm("" : "+r"(zero));
	}
	frame->InitRegS();
	if (func->ExtraInits.Size() != 0)
		[[unlikely]] func->InitExtra(frame->GetExtra());
	return frame;
}

[[gnu::always_inline]] inline VMFrame *VMFrameStack::PopFrame()
{
	StackBlockHeader *block = ActiveBlocks;
	if (block == nullptr || block->TopFrame == nullptr)
		return nullptr;

	VMFrame *frame = block->TopFrame;
	Depth--;
	if (frame->Func != nullptr && frame->Func->ExtraInits.Size() != 0)
		[[unlikely]] frame->Func->DestroyExtra(frame->GetExtra());
	frame->ReleaseRegS();
	VMValue *params = frame->GetParam();
	for (int i = 0; i < frame->NumParam; ++i)
		params[i].Kill();

	VMFrame *parent = frame->CallerFrame;
	auto *parentbytes = reinterpret_cast<uint8_t *>(parent);
	if (parentbytes < block->Start() || parentbytes >= reinterpret_cast<uint8_t *>(block) + block->TotalSize)
		[[unlikely]] return PopFirstOfBlock(block, frame);
	block->TopFrame = parent;
	block->FreeStart = reinterpret_cast<uint8_t *>(frame);
	return parent;
}

// Each thread has its own stack, made on the thread's first use and
// destroyed when the thread ends.
extern thread_local VMFrameStack GlobalVMStack;

// Fills a new frame's registers from the parameter cells and the function's
// default arguments.
void VMFillParamsWithDefaults(VMValue *params, VMFrame *callee, int numparams);

// The same, with the callee's registers at hand; a call that passes a value
// for every argument, the common case, is copied here without the lookups
// of defaults.
[[gnu::always_inline]] inline void VMFillParams(VMValue *params, VMFrame *callee, const VMRegisters &reg, int numparams)
{
	const int numargs = callee->Func->NumArgs;
	if (numparams >= numargs)
	{
		int rd = 0, rf = 0, rs = 0, ra = 0;
		for (int i = 0; i < numargs; ++i)
		{
			const VMValue &cell = params[i];
			switch (cell.Type)
			{
			case REGT_INT:
				if (rd >= callee->NumRegD)
					goto general;
				reg.d[rd++] = cell.i;
				break;
			case REGT_FLOAT:
				if (rf >= callee->NumRegF)
					goto general;
				reg.f[rf++] = cell.f;
				break;
			case REGT_STRING:
				if (rs >= callee->NumRegS)
					goto general;
				reg.s[rs++] = cell.s();
				break;
			case REGT_POINTER:
				if (ra >= callee->NumRegA)
					goto general;
				reg.a[ra] = cell.a;
				reg.atag[ra++] = uint8_t(cell.atag);
				break;
			default:
				// A nil cell takes the argument's default. The general
				// filling starts over; what was copied so far it copies
				// again to the same registers.
				goto general;
			}
		}
		return;
	}
general:
	VMFillParamsWithDefaults(params, callee, numparams);
}

inline void VMFillParams(VMValue *params, VMFrame *callee, int numparams)
{
	VMFillParams(params, callee, VMRegisters(callee), numparams);
}

// The selected interpreter: runs the newest frame's code from pc and stores
// up to numret results. Returns the number of results.
typedef int (*VMExecFunc)(VMFrameStack *stack, const VMOP *pc, VMReturn *ret, int numret);
extern VMExecFunc VMExec;

// The call count and the time spent in scripts, in seconds, of this period
// (index 0) and the nine before it. Each request of the "VM" page is one
// period.
extern int VMCalls[10];
extern double VMCycles[10];

// The monotonic clock, in seconds.
double VMClock();

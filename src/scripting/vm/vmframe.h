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

	// Zeroes the registers and tags from regf, the float registers, up to
	// end, the frame's 16-byte multiple, and sets the string registers from
	// regs to rega to the empty string. Every empty string shares one
	// buffer, so the registers take their references to it in one count: a
	// string is nothing but its pointer. A call to memset costs more than
	// the few hundred bytes of a common frame, so the stores are written
	// here, 16 bytes at a time and each byte once, but for the halves the
	// string registers share with their neighbours.
	static void ClearRegisters(uint8_t *regf, uint8_t *regs, uint8_t *rega, uint8_t *end)
	{
		static_assert(sizeof(FString) == sizeof(char *), "a string register is one pointer");
		typedef uint64_t Pair [[gnu::vector_size(16), gnu::may_alias]];
		// The float registers start 16-byte aligned; the string registers
		// may start or end halfway into a pair.
		auto *pairs = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(regs) + 15) & ~uintptr_t(15));
		auto *pairsend = reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(rega) & ~uintptr_t(15));
		const auto empty = reinterpret_cast<uint64_t>(FString::NullString.Nothing);
		ZeroPairs(regf, pairs);
		FillPairs(pairs, pairsend, Pair{empty, empty});
		ZeroPairs(pairsend > pairs ? pairsend : pairs, end);
		if (rega != regs)
		{
			*reinterpret_cast<StringPointer *>(regs) = FString::NullString.Nothing;
			*reinterpret_cast<StringPointer *>(rega - sizeof(char *)) = FString::NullString.Nothing;
			FString::NullString.RefCount += int((rega - regs) / sizeof(char *));
		}
	}

	// Releases every string register, giving back the references to the
	// shared empty buffer in one count. Most registers end empty: they are
	// checked all at once, a pair at a time, before any is released.
	void ReleaseRegS()
	{
		const int count = NumRegS;
		if (count == 0)
			return;
		const auto *chars = reinterpret_cast<const StringPointer *>(GetRegS());
		const auto empty = reinterpret_cast<uint64_t>(FString::NullString.Nothing);
		typedef uint64_t Pair [[gnu::vector_size(16), gnu::aligned(8), gnu::may_alias]];
		const Pair emptypair = {empty, empty};
		Pair owned = {reinterpret_cast<uint64_t>(chars[count - 1]) ^ empty, 0};
#pragma GCC unroll 4
		for (int i = 0; i + 1 < count; i += 2)
			owned |= *reinterpret_cast<const Pair *>(chars + i) ^ emptypair;
		if ((owned[0] | owned[1]) == 0)
		{
			FString::NullString.RefCount -= count;
			return;
		}
		ReleaseOwnedRegS();
	}

	// The end of ReleaseRegS when some register holds a string of its own.
	void ReleaseOwnedRegS()
	{
		const auto empty = reinterpret_cast<uintptr_t>(FString::NullString.Nothing);
		FString *regs = GetRegS();
		const int count = NumRegS;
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

	// Zeroes [from, to), both 16-byte aligned.
	static void ZeroPairs(uint8_t *from, uint8_t *to) { FillPairs(from, to, FramePair{}); }

	typedef uint64_t FramePair [[gnu::vector_size(16), gnu::may_alias]];

	// Stores value into each 16 bytes of [from, to), both 16-byte aligned:
	// the odd pairs first, then four at a time.
	[[gnu::always_inline]] static void FillPairs(uint8_t *from, uint8_t *to, FramePair value)
	{
		if (from >= to)
			return;
		for (size_t odd = (size_t(to - from) / 16) & 3; odd != 0; odd--)
		{
			*reinterpret_cast<FramePair *>(from) = value;
			from += 16;
			// Keeps the compiler from making the loops a memset call again.
			asm("" : "+r"(from));
		}
		for (; from < to; from += 64)
		{
			*reinterpret_cast<FramePair *>(from) = value;
			*reinterpret_cast<FramePair *>(from + 16) = value;
			*reinterpret_cast<FramePair *>(from + 32) = value;
			*reinterpret_cast<FramePair *>(from + 48) = value;
			asm("" : "+r"(from));
		}
	}
};
static_assert(sizeof(VMFrame) == 24, "the frame header is three pointers wide");

// The interpreter's view of one frame.
struct VMRegisters
{
	VMRegisters() = default;
	explicit VMRegisters(const VMFrame *frame)
	    : d(frame->GetRegD()), f(frame->GetRegF()), s(frame->GetRegS()), a(frame->GetRegA()),
	      atag(frame->GetRegATag()), param(frame->GetParam())
	{
	}

	int *d = nullptr;
	double *f = nullptr;
	FString *s = nullptr;
	void **a = nullptr;
	uint8_t *atag = nullptr;
	VMValue *param = nullptr;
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
	// Its registers, as they were before the call: taken back on return
	// rather than made again from its frame.
	VMRegisters Regs;
	VMReturn Returns[MAX_RETURNS];
	// The states of the depths above and below, linked as calls first
	// reach them, so that a call and its return step to them directly.
	VMCallerState *Next = nullptr;
	VMCallerState *Prev = nullptr;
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
	// The same, handing back the new frame's registers.
	VMFrame *AllocFrame(VMScriptFunction *func, VMRegisters &reg);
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

	// The state at depth + 1, given state, the one at depth.
	VMCallerState &NextCallerState(VMCallerState &state, int depth)
	{
		if (state.Next == nullptr)
			[[unlikely]] LinkCallerState(state, depth);
		return *state.Next;
	}

private:
	VMCallerState *AddCallerChunk(int depth);
	void LinkCallerState(VMCallerState &state, int depth);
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

[[gnu::always_inline]] inline VMFrame *VMFrameStack::AllocFrame(VMScriptFunction *func, VMRegisters &reg)
{
	if (Depth >= MAX_FRAME_DEPTH)
		[[unlikely]] NestedTooDeep();
	// The counts are read once: the frame's stores below are made through
	// types that may alias the function's fields, which would read them
	// again after each store.
	const unsigned numd = func->NumRegD, numf = func->NumRegF, nums = func->NumRegS, numa = func->NumRegA;
	const unsigned maxparam = func->MaxParam;
	const size_t extra = size_t(func->ExtraSpace);
	const bool extrainits = func->ExtraInits.Size() != 0;
	const size_t regf = VMFrame::HeaderSize() + maxparam * sizeof(VMValue);
	const size_t regs = regf + numf * sizeof(double);
	const size_t rega = regs + nums * sizeof(FString);
	const size_t regd = rega + numa * sizeof(void *);
	const size_t regatag = regd + numd * sizeof(int);
	size_t size = regatag + numa;
	if (extra != 0)
		size = ((size + 15) & ~size_t(15)) + extra;
	size = (size + 15) & ~size_t(15);

	VMFrame *frame = Push(size);
	auto *bytes = reinterpret_cast<uint8_t *>(frame);
	frame->Func = func;
	frame->NumRegD = uint8_t(numd);
	frame->NumRegF = uint8_t(numf);
	frame->NumRegS = uint8_t(nums);
	frame->NumRegA = uint8_t(numa);
	frame->MaxParam = uint16_t(maxparam);
	frame->NumParam = 0;
	if (nums == 0)
		VMFrame::ZeroPairs(bytes + regf, bytes + size);
	else
		VMFrame::ClearRegisters(bytes + regf, bytes + regs, bytes + rega, bytes + size);
	reg.param = reinterpret_cast<VMValue *>(bytes + VMFrame::HeaderSize());
	reg.f = reinterpret_cast<double *>(bytes + regf);
	reg.s = reinterpret_cast<FString *>(bytes + regs);
	reg.a = reinterpret_cast<void **>(bytes + rega);
	reg.d = reinterpret_cast<int *>(bytes + regd);
	reg.atag = bytes + regatag;
	if (extrainits)
		[[unlikely]] func->InitExtra(frame->GetExtra());
	return frame;
}

inline VMFrame *VMFrameStack::AllocFrame(VMScriptFunction *func)
{
	VMRegisters reg;
	return AllocFrame(func, reg);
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

	// Frames are carved one after the other from a block's start, so only
	// the first of a block has its parent, if any, in an older block.
	if (reinterpret_cast<uint8_t *>(frame) == block->Start())
		[[unlikely]] return PopFirstOfBlock(block, frame);
	VMFrame *parent = frame->CallerFrame;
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

// Copies the parameter cells into the registers when every argument has a
// cell of its own, the common case, and the registers have room; each set
// of registers ends where the next begins. Returns false, with some
// registers perhaps written, when the filling with defaults must start
// over.
[[gnu::always_inline]] inline bool VMCopyParams(const VMValue *params, int numargs, const VMRegisters &reg)
{
	int *d = reg.d;
	double *f = reg.f;
	FString *s = reg.s;
	void **a = reg.a;
	const auto *dend = reinterpret_cast<const int *>(reg.atag);
	const auto *fend = reinterpret_cast<const double *>(reg.s);
	const auto *send = reinterpret_cast<const FString *>(reg.a);
	const auto *aend = reinterpret_cast<void *const *>(reg.d);
	for (const VMValue *cell = params, *end = params + numargs; cell < end; ++cell)
	{
		// Integers first, without the jump through the table.
		if (cell->Type == REGT_INT)
		{
			if (d == dend)
				return false;
			*d++ = cell->i;
			continue;
		}
		switch (cell->Type)
		{
		case REGT_FLOAT:
			if (f == fend)
				return false;
			*f++ = cell->f;
			break;
		case REGT_STRING:
			if (s == send)
				return false;
			*s++ = cell->s();
			break;
		case REGT_POINTER:
			if (a == aend)
				return false;
			reg.atag[a - reg.a] = uint8_t(cell->atag);
			*a++ = cell->a;
			break;
		default:
			// A nil cell takes the argument's default.
			return false;
		}
	}
	return true;
}

// The same as VMFillParamsWithDefaults, with the callee's registers at
// hand.
[[gnu::always_inline]] inline void VMFillParams(VMValue *params, VMFrame *callee, const VMRegisters &reg, int numparams)
{
	const int numargs = callee->Func->NumArgs;
	if (numparams < numargs || !VMCopyParams(params, numargs, reg))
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

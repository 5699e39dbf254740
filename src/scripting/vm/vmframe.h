#pragma once
// The frame stack that script functions run on, one per thread, and the one
// entry from engine code into script code, VMFrameStack::Call.

#include <cassert>
#include <cstddef>
#include <cstdint>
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

	// Sets every string register to the empty string.
	void InitRegS()
	{
		FString *regs = GetRegS();
		for (int i = 0; i < NumRegS; ++i)
			::new (&regs[i]) FString;
	}

	// The bytes a frame of func takes.
	static size_t FrameSize(const VMScriptFunction *func);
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
		std::unique_ptr<VMCallerState[]> &chunk = CallerStates[depth / CALLER_CHUNK];
		if (chunk == nullptr)
			chunk = std::make_unique<VMCallerState[]>(CALLER_CHUNK);
		return chunk[depth % CALLER_CHUNK];
	}

private:
	StackBlockHeader *AddBlock(size_t size);

	// Made a chunk at a time, as calls first nest that deep.
	static constexpr int CALLER_CHUNK = 64;
	std::unique_ptr<VMCallerState[]> CallerStates[MAX_FRAME_DEPTH / CALLER_CHUNK + 1];
};

// Each thread has its own stack, made on the thread's first use and
// destroyed when the thread ends.
extern thread_local VMFrameStack GlobalVMStack;

// Fills a new frame's registers from the parameter cells and the function's
// default arguments.
void VMFillParams(VMValue *params, VMFrame *callee, int numparams);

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

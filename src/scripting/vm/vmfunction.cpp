/*
 * Builds and queries functions compiled from scripts. Alloc places the code, line table and
 * constant tables in one arena block and constructs the string constants, which the destructor
 * later ends. AllocExtraStack grows a frame-local area and records, in ExtraInits, the locals that
 * InitExtra and DestroyExtra walk over each frame. PCToLine maps an instruction pointer to its
 * source line through the line table.
 */
#include "scripting/vm/vmfunction.h"

#include <cassert>
#include <cstring>
#include <new>

#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "objects/types.h"

namespace
{

// Advances offset to the next multiple of align, a power of two.
size_t AlignUp(size_t offset, size_t align)
{
	// Example: offset 12 with align 8 gives (12 + 7) & ~7 = 16, while an offset already aligned
	// stays as it is.
	return (offset + align - 1) & ~(align - 1);
}

} // namespace

VMScriptFunction::VMScriptFunction(FName name) : VMFunction(name)
{
}

VMScriptFunction::~VMScriptFunction()
{
	// The string constants were constructed by Alloc, which also made the
	// code; without code there are none.
	if (Code != nullptr)
	{
		for (int i = 0; i < NumKonstS; ++i)
			KonstS[i].~FString();
	}
}

void VMScriptFunction::Alloc(int numops, int numkonstd, int numkonstf, int numkonsts, int numkonsta, int numlinenumbers)
{
	assert(Code == nullptr && "a function's block is made once");
	assert(numops >= 0 && numkonstd >= 0 && numkonstf >= 0 && numkonsts >= 0 && numkonsta >= 0 && numlinenumbers >= 0);
	assert(numkonstd <= 0xFFFF && numkonstf <= 0xFFFF && numkonsts <= 0xFFFF && numkonsta <= 0xFFFF);

	// One block, tables in this order. Each table starts at its element's
	// alignment: doubles, strings and pointers may follow 4-byte entries.
	size_t size = 0;
	// An empty table adds no padding and gets SIZE_MAX as its offset, which at() turns into a null
	// pointer.
	auto place = [&size](int count, size_t elemsize, size_t align) -> size_t {
		if (count == 0)
			return SIZE_MAX;
		size = AlignUp(size, align);
		size_t at = size;
		size += size_t(count) * elemsize;
		return at;
	};
	const size_t codeat = place(numops, sizeof(VMOP), alignof(VMOP));
	const size_t lineat = place(numlinenumbers, sizeof(VMLineInfo), alignof(VMLineInfo));
	const size_t konstdat = place(numkonstd, sizeof(int), alignof(int));
	const size_t konstfat = place(numkonstf, sizeof(double), alignof(double));
	const size_t konstsat = place(numkonsts, sizeof(FString), alignof(FString));
	// Each address slot takes one extra byte, so the tag bytes that KonstATags reads follow all
	// the pointers.
	const size_t konstaat = place(numkonsta, sizeof(void *) + 1, alignof(void *));
	// With every count zero no block is taken, and all pointers and counts keep their defaults.
	if (size == 0)
		return;

	uint8_t *block = static_cast<uint8_t *>(ClassDataAllocator.Alloc(size));
	auto at = [block](size_t offset) -> uint8_t * { return offset == SIZE_MAX ? nullptr : block + offset; };
	Code = reinterpret_cast<VMOP *>(at(codeat));
	LineInfo = reinterpret_cast<VMLineInfo *>(at(lineat));
	KonstD = reinterpret_cast<int *>(at(konstdat));
	KonstF = reinterpret_cast<double *>(at(konstfat));
	KonstS = reinterpret_cast<FString *>(at(konstsat));
	KonstA = reinterpret_cast<void **>(at(konstaat));
	// The arena gives raw memory, so each string is placement-constructed here, to pair with the
	// destructor's explicit calls.
	for (int i = 0; i < numkonsts; ++i)
		::new (&KonstS[i]) FString;

	CodeSize = numops;
	LineInfoCount = numlinenumbers;
	NumKonstD = uint16_t(numkonstd);
	NumKonstF = uint16_t(numkonstf);
	NumKonstS = uint16_t(numkonsts);
	NumKonstA = uint16_t(numkonsta);
}

int VMScriptFunction::AllocExtraStack(PType *type)
{
	// Type sizes reach 4 GB; the sum is taken wide so that it cannot wrap.
	const uint64_t align = type->Align != 0 ? type->Align : 1;
	// Example: ExtraSpace 10 with align 8 gives offset 16; a 12-byte type then ends at 28.
	const uint64_t offset = (uint64_t(ExtraSpace) + align - 1) / align * align;
	const uint64_t end = offset + uint64_t(type->Size);
	// On failure ExtraSpace is left unchanged.
	if (end > MAX_EXTRA_SPACE)
		return -1;
	ExtraSpace = int(end);
	type->SetDefaultValue(nullptr, unsigned(offset), &ExtraInits);
	return int(offset);
}

void VMScriptFunction::InitExtra(void *addr)
{
	auto *base = static_cast<uint8_t *>(addr);
	// addr is the base of a frame's ExtraSpace bytes; each entry is addressed by its recorded
	// offset.
	for (const FTypeAndOffset &init : ExtraInits)
		init.Type->InitializeValue(base + init.Offset, nullptr);
}

void VMScriptFunction::DestroyExtra(void *addr)
{
	auto *base = static_cast<uint8_t *>(addr);
	for (const FTypeAndOffset &init : ExtraInits)
		init.Type->DestroyValue(base + init.Offset);
}

int VMScriptFunction::PCToLine(const VMOP *pc) const
{
	const ptrdiff_t index = pc - Code;
	if (LineInfoCount == 0)
		return -1;
	// Entries are taken in InstructionIndex order. For entries at 0, 5 and 9, index 3 gives entry
	// 0, index 7 gives entry 1, and index 12 falls through to the last.
	if (LineInfoCount == 1 || index < LineInfo[1].InstructionIndex)
		return LineInfo[0].LineNumber;
	for (int i = 1; i < LineInfoCount - 1; ++i)
	{
		if (LineInfo[i + 1].InstructionIndex > index)
			return LineInfo[i].LineNumber;
	}
	return LineInfo[LineInfoCount - 1].LineNumber;
}

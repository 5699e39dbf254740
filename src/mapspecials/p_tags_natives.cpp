// The script classes over the tag and line ID iterators.

#include "mapspecials/p_tags.h"
#include "scripting/vm/vm.h"

// Registers the two script classes whose natives are defined below; the Create natives make
// instances with new.
IMPLEMENT_CLASS(DSectorTagIterator, true, false)
IMPLEMENT_CLASS(DLineIdIterator, true, false)

namespace
{

// Writes the object into the first return slot only when the caller asked for at least one value,
// and gives back how many values were written (0 or 1), which each native here returns as its own
// result.
int TagsReturnObject(VMReturn *rets, int numrets, DObject *object)
{
	if (numrets < 1)
		return 0;
	rets[0].SetObject(object);
	return 1;
}

// The int counterpart of TagsReturnObject: the value is dropped, and 0 returned, when the caller
// takes no results.
int TagsReturnInt(VMReturn *rets, int numrets, int value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(value);
	return 1;
}

// Cells: 0 the tag, 1 the line (null when the script gave none).
int SectorTagIterator_Create(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const int tag = VMReadInt(params, defaults, numparams, 0);
	auto *line = static_cast<line_t *>(VMReadPointer(params, defaults, numparams, 1));
	// A null line picks the one-argument constructor, where tag 0 walks every sector without tags
	// in index order; with a line, tag 0 instead stands for that line's back sector.
	auto *iterator = line == nullptr ? new DSectorTagIterator(tag) : new DSectorTagIterator(tag, line);
	return TagsReturnObject(rets, numrets, iterator);
}

int SectorTagIterator_Next(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Cell 0 is the iterator itself; the result is the next sector index, or -1 once the walk is
	// over.
	auto *self = VMReadObject<DSectorTagIterator>(params, defaults, numparams, 0);
	return TagsReturnInt(rets, numrets, self->it.Next());
}

int SectorTagIterator_NextCompat(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	auto *self = VMReadObject<DSectorTagIterator>(params, defaults, numparams, 0);
	// Any nonzero int in cell 1 turns compat mode on; cell 2 is the sector index the compat scan
	// continues upward from.
	const bool compat = VMReadInt(params, defaults, numparams, 1) != 0;
	const int secnum = VMReadInt(params, defaults, numparams, 2);
	return TagsReturnInt(rets, numrets, self->it.NextCompat(compat, secnum));
}

int LineIdIterator_Create(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Line IDs have no line-based form, so only the ID in cell 0 is read.
	const int tag = VMReadInt(params, defaults, numparams, 0);
	return TagsReturnObject(rets, numrets, new DLineIdIterator(tag));
}

int LineIdIterator_Next(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *self = VMReadObject<DLineIdIterator>(params, defaults, numparams, 0);
	// Gives the next line index carrying the ID, -1 at the end.
	return TagsReturnInt(rets, numrets, self->it.Next());
}

// Each descriptor below pairs a script class and method name with its native and the address of
// one of these pointer slots.
VMNativeFunction *SectorTagIterator_Create_VMPtr;
VMNativeFunction *SectorTagIterator_Next_VMPtr;
VMNativeFunction *SectorTagIterator_NextCompat_VMPtr;
VMNativeFunction *LineIdIterator_Create_VMPtr;
VMNativeFunction *LineIdIterator_Next_VMPtr;

const AFuncDesc SectorTagIterator_Create_Desc = {"DSectorTagIterator", "Create", SectorTagIterator_Create,
    &SectorTagIterator_Create_VMPtr};
const AFuncDesc SectorTagIterator_Next_Desc = {"DSectorTagIterator", "Next", SectorTagIterator_Next,
    &SectorTagIterator_Next_VMPtr};
const AFuncDesc SectorTagIterator_NextCompat_Desc = {"DSectorTagIterator", "NextCompat",
    SectorTagIterator_NextCompat, &SectorTagIterator_NextCompat_VMPtr};
const AFuncDesc LineIdIterator_Create_Desc = {"DLineIdIterator", "Create", LineIdIterator_Create,
    &LineIdIterator_Create_VMPtr};
const AFuncDesc LineIdIterator_Next_Desc = {"DLineIdIterator", "Next", LineIdIterator_Next,
    &LineIdIterator_Next_VMPtr};

} // namespace

// The five descriptors are recorded at file scope, outside the anonymous namespace that holds the
// natives themselves.
AREG_RECORD(SectorTagIterator_Create_Desc);
AREG_RECORD(SectorTagIterator_Next_Desc);
AREG_RECORD(SectorTagIterator_NextCompat_Desc);
AREG_RECORD(LineIdIterator_Create_Desc);
AREG_RECORD(LineIdIterator_Next_Desc);

// The script classes over the portal-aware blockmap walks, and the natives
// of world linking.

#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"
#include "scripting/vm/vm.h"

// The line iterator registers no object pointers, so curline is a plain pointer the collector does
// not follow.
IMPLEMENT_CLASS(DBlockLinesIterator, true, false)
IMPLEMENT_CLASS(DBlockThingsIterator, true, true)
IMPLEMENT_POINTERS_START(DBlockThingsIterator)
IMPLEMENT_POINTER(thing)
IMPLEMENT_POINTERS_END

DBlockLinesIterator::DBlockLinesIterator(AActor *origin, double checkradius)
    : check(FPortalGroupArray::CollectAtPosition), it(check, origin, checkradius)
{
}

// In each constructor, check is declared before it, so check is built first and it can keep a
// reference to it. Reordering those members would hand the walk an unbuilt array.
DBlockLinesIterator::DBlockLinesIterator(double x, double y, double z, double height, double radius, sector_t *sec)
    : check(FPortalGroupArray::CollectAtPosition), it(check, x, y, z, height, radius, sec)
{
}

void DBlockLinesIterator::OnDestroy()
{
	// Releases the portal group array's overflow storage before handing on to the base class's
	// teardown.
	check.FreeOverflow();
	Super::OnDestroy();
}

DBlockThingsIterator::DBlockThingsIterator(AActor *origin, double checkradius, bool ignorerestricted)
    : check(FPortalGroupArray::CollectAtPosition), it(check, origin, checkradius, ignorerestricted)
{
}

DBlockThingsIterator::DBlockThingsIterator(double x, double y, double z, double height, double radius,
    bool ignorerestricted, sector_t *sec)
    : check(FPortalGroupArray::CollectAtPosition), it(check, x, y, z, height, radius, ignorerestricted, sec)
{
}

void DBlockThingsIterator::OnDestroy()
{
	check.FreeOverflow();
	// Also hands the walk's hash overflow list back to the shared pool for other walks. When the
	// inner walk's destructor later calls this again, it finds no list and returns at once.
	it.FreeHashOverflow();
	Super::OnDestroy();
}

namespace
{

// Returns how many results were stored. When the caller asks for none, it returns 0 and the new
// object is stored nowhere.
int ReturnObject(VMReturn *rets, int numrets, DObject *object)
{
	if (numrets < 1)
		return 0;
	rets[0].SetObject(object);
	return 1;
}

// The bool is stored as the integer 0 or 1.
int ReturnBool(VMReturn *rets, int numrets, bool value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(value);
	return 1;
}

// x, y, z, height and radius, from the cell at first on.
struct FPositionArgs
{
	// Five consecutive argument cells, from first to first + 4. With first = 0, radius comes from
	// cell 4, so the next argument is cell 5.
	double x, y, z, height, radius;

	// The fields are initialised in declaration order, so the cells are read in order x, y, z,
	// height, radius.
	FPositionArgs(VMValue *params, TArray<VMValue> &defaults, int numparams, int first)
	    : x(VMReadFloat(params, defaults, numparams, first)), y(VMReadFloat(params, defaults, numparams, first + 1)),
	      z(VMReadFloat(params, defaults, numparams, first + 2)),
	      height(VMReadFloat(params, defaults, numparams, first + 3)),
	      radius(VMReadFloat(params, defaults, numparams, first + 4))
	{
	}
};

int BlockLinesIterator_Create(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// The origin must not be null; the quoted name identifies the argument if it is.
	auto *origin = VMReadObjectNotNull<AActor>(params, defaults, numparams, 0, "\"origin\"");
	const double radius = VMReadFloat(params, defaults, numparams, 1);
	return ReturnObject(rets, numrets, new DBlockLinesIterator(origin, radius));
}

int BlockLinesIterator_CreateFromPos(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const FPositionArgs at(params, defaults, numparams, 0);
	// Cell 5 is read as a sector pointer and handed on without any check.
	auto *sector = static_cast<sector_t *>(VMReadPointer(params, defaults, numparams, 5));
	return ReturnObject(rets, numrets, new DBlockLinesIterator(at.x, at.y, at.z, at.height, at.radius, sector));
}

int BlockLinesIterator_Next(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *self = VMReadObject<DBlockLinesIterator>(params, defaults, numparams, 0);
	FMultiBlockLinesIterator::CheckResult result;
	// The fields below change only when a line was found. After the walk ends, they still describe
	// the last line returned.
	const bool found = self->it.Next(&result);
	if (found)
	{
		self->curline = result.line;
		// Only x and y are copied, so position's third component is never written here.
		self->position.X = result.Position.X;
		self->position.Y = result.Position.Y;
		self->portalflags = result.portalflags;
	}
	return ReturnBool(rets, numrets, found);
}

int BlockThingsIterator_Create(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	auto *origin = VMReadObjectNotNull<AActor>(params, defaults, numparams, 0, "\"origin\"");
	const double radius = VMReadFloat(params, defaults, numparams, 1);
	// Any nonzero integer counts as true.
	const bool flag = VMReadInt(params, defaults, numparams, 2) != 0;
	return ReturnObject(rets, numrets, new DBlockThingsIterator(origin, radius, flag));
}

int BlockThingsIterator_CreateFromPos(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const FPositionArgs at(params, defaults, numparams, 0);
	const bool flag = VMReadInt(params, defaults, numparams, 5) != 0;
	// Unlike the line variant, cell 5 holds the flag here and no sector is read; the walk always
	// gets a null sector.
	return ReturnObject(rets, numrets, new DBlockThingsIterator(at.x, at.y, at.z, at.height, at.radius, flag, nullptr));
}

int BlockThingsIterator_Next(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *self = VMReadObject<DBlockThingsIterator>(params, defaults, numparams, 0);
	FMultiBlockThingsIterator::CheckResult result;
	const bool found = self->it.Next(&result);
	if (found)
	{
		self->thing = result.thing;
		// Unlike the line walk, all three components of the result position are copied.
		self->position = result.Position;
		self->portalflags = result.portalflags;
	}
	return ReturnBool(rets, numrets, found);
}

int AActor_UnlinkFromWorld(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	// Cell 1 is cast to a link context and passed through without a check. The native stores no
	// results and returns 0.
	self->UnlinkFromWorld(static_cast<FLinkContext *>(VMReadPointer(params, defaults, numparams, 1)));
	return 0;
}

int AActor_LinkToWorld(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	// Reads the context the same way as UnlinkFromWorld.
	self->LinkToWorld(static_cast<FLinkContext *>(VMReadPointer(params, defaults, numparams, 1)));
	return 0;
}

// The position is a vector of three cells.
int AActor_SetOrigin(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	const double x = VMReadFloat(params, defaults, numparams, 1);
	const double y = VMReadFloat(params, defaults, numparams, 2);
	const double z = VMReadFloat(params, defaults, numparams, 3);
	// The vector fills cells 1 to 3, so the trailing flag is read from cell 4 and passed as a
	// bool.
	self->SetOrigin(x, y, z, VMReadInt(params, defaults, numparams, 4) != 0);
	return 0;
}

// Each pointer is handed by address to its descriptor below; nothing in this file reads or sets
// them.
VMNativeFunction *BlockLinesIterator_Create_VMPtr;
VMNativeFunction *BlockLinesIterator_CreateFromPos_VMPtr;
VMNativeFunction *BlockLinesIterator_Next_VMPtr;
VMNativeFunction *BlockThingsIterator_Create_VMPtr;
VMNativeFunction *BlockThingsIterator_CreateFromPos_VMPtr;
VMNativeFunction *BlockThingsIterator_Next_VMPtr;
VMNativeFunction *AActor_UnlinkFromWorld_VMPtr;
VMNativeFunction *AActor_LinkToWorld_VMPtr;
VMNativeFunction *AActor_SetOrigin_VMPtr;

// Each descriptor pairs a class name and a script-visible function name with the native that
// implements it.
const AFuncDesc BlockLinesIterator_Create_Desc = {"DBlockLinesIterator", "Create", BlockLinesIterator_Create,
    &BlockLinesIterator_Create_VMPtr};
const AFuncDesc BlockLinesIterator_CreateFromPos_Desc = {"DBlockLinesIterator", "CreateFromPos",
    BlockLinesIterator_CreateFromPos, &BlockLinesIterator_CreateFromPos_VMPtr};
const AFuncDesc BlockLinesIterator_Next_Desc = {"DBlockLinesIterator", "Next", BlockLinesIterator_Next,
    &BlockLinesIterator_Next_VMPtr};
const AFuncDesc BlockThingsIterator_Create_Desc = {"DBlockThingsIterator", "Create", BlockThingsIterator_Create,
    &BlockThingsIterator_Create_VMPtr};
const AFuncDesc BlockThingsIterator_CreateFromPos_Desc = {"DBlockThingsIterator", "CreateFromPos",
    BlockThingsIterator_CreateFromPos, &BlockThingsIterator_CreateFromPos_VMPtr};
const AFuncDesc BlockThingsIterator_Next_Desc = {"DBlockThingsIterator", "Next", BlockThingsIterator_Next,
    &BlockThingsIterator_Next_VMPtr};
const AFuncDesc AActor_UnlinkFromWorld_Desc = {"AActor", "UnlinkFromWorld", AActor_UnlinkFromWorld,
    &AActor_UnlinkFromWorld_VMPtr};
const AFuncDesc AActor_LinkToWorld_Desc = {"AActor", "LinkToWorld", AActor_LinkToWorld, &AActor_LinkToWorld_VMPtr};
const AFuncDesc AActor_SetOrigin_Desc = {"AActor", "SetOrigin", AActor_SetOrigin, &AActor_SetOrigin_VMPtr};

} // namespace

// Registers each descriptor defined above.
AREG_RECORD(BlockLinesIterator_Create_Desc);
AREG_RECORD(BlockLinesIterator_CreateFromPos_Desc);
AREG_RECORD(BlockLinesIterator_Next_Desc);
AREG_RECORD(BlockThingsIterator_Create_Desc);
AREG_RECORD(BlockThingsIterator_CreateFromPos_Desc);
AREG_RECORD(BlockThingsIterator_Next_Desc);
AREG_RECORD(AActor_UnlinkFromWorld_Desc);
AREG_RECORD(AActor_LinkToWorld_Desc);
AREG_RECORD(AActor_SetOrigin_Desc);

// Exposes to scripts the fields that the Next natives fill.
DEFINE_FIELD_RECORD(DBlockLinesIterator, DBlockLinesIterator, curline, curline, 0);
DEFINE_FIELD_RECORD(DBlockLinesIterator, DBlockLinesIterator, position, position, 0);
DEFINE_FIELD_RECORD(DBlockLinesIterator, DBlockLinesIterator, portalflags, portalflags, 0);
DEFINE_FIELD_RECORD(DBlockThingsIterator, DBlockThingsIterator, thing, thing, 0);
DEFINE_FIELD_RECORD(DBlockThingsIterator, DBlockThingsIterator, position, position, 0);
DEFINE_FIELD_RECORD(DBlockThingsIterator, DBlockThingsIterator, portalflags, portalflags, 0);

// The "_Line" and "_Vertex" natives: a line's number and its line portal,
// and a vertex's number.

#include "gameflow/g_level.h"
#include "mapspecials/p_mapnatives.h"
#include "mapspecials/portal.h"

namespace
{

line_t *LineSelf(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	return MapNativeSelf<line_t>(params, defaults, numparams);
}

// The line's portal; null when its index is outside the table.
const FLinePortal *LineNativePortal(const line_t *line)
{
	// A line without a portal fails this compare and gets null. So does a line whose index was set
	// to UINT_MAX when its linked portal was disabled.
	return line->portalindex < linePortals.Size() ? &linePortals[line->portalindex] : nullptr;
}

bool LinePortalHasFlag(const line_t *line, int flag)
{
	const FLinePortal *portal = LineNativePortal(line);
	// mFlags holds the portal's current flags. P_UpdatePortal zeroes them for a portal without a
	// destination, so such a line answers false here.
	return portal != nullptr && (portal->mFlags & flag) != 0;
}

int Line_isLinePortal(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Only PortalFlagPassable counts here; the visual check below asks only for PortalFlagVisible.
	return MapNativeReturnInt(rets, numrets, LinePortalHasFlag(LineSelf(params, defaults, numparams), PortalFlagPassable));
}

int Line_isVisualPortal(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return MapNativeReturnInt(rets, numrets, LinePortalHasFlag(LineSelf(params, defaults, numparams), PortalFlagVisible));
}

int Line_getPortalDestination(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const FLinePortal *portal = LineNativePortal(LineSelf(params, defaults, numparams));
	// Returns a null line both for a line without a portal and for a portal with no destination.
	return MapNativeReturnPointer(rets, numrets, portal != nullptr ? portal->mDestination : nullptr);
}

int Line_getPortalAlignment(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const FLinePortal *portal = LineNativePortal(LineSelf(params, defaults, numparams));
	// A line without a portal reports alignment 0, the same as a portal with no height alignment.
	return MapNativeReturnInt(rets, numrets, portal != nullptr ? portal->mHeightAlign : 0);
}

// Compared unsigned, so a pointer before the list is past its end too.
int Line_Index(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const line_t *self = LineSelf(params, defaults, numparams);
	// Example: a self one line before Data() gives -1, which as size_t wraps to its maximum and
	// fails the bound below.
	const size_t index = size_t(self - level.lines.Data());
	if (index >= level.lines.Size())
		ThrowAbortException(VMABORT_ARRAY_OUT_OF_BOUNDS, "Accessed invalid line");
	return MapNativeReturnInt(rets, numrets, int(index));
}

// Vertices are never checked against the list: a script only reaches real
// ones.
int Vertex_Index(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const vertex_t *self = MapNativeSelf<vertex_t>(params, defaults, numparams);
	return MapNativeReturnInt(rets, numrets, int(self - level.vertexes.Data()));
}

// Example: LINE_RECORD(Line, Index) defines Line_Index_VMPtr and Line_Index_Desc = {"_Line",
// "Index", Line_Index, &Line_Index_VMPtr}.
#define LINE_RECORD(cls, name)                                                                                     \
	VMNativeFunction *cls##_##name##_VMPtr;                                                                        \
	const AFuncDesc cls##_##name##_Desc = {"_" #cls, #name, cls##_##name, &cls##_##name##_VMPtr};

LINE_RECORD(Line, isLinePortal)
LINE_RECORD(Line, isVisualPortal)
LINE_RECORD(Line, getPortalDestination)
LINE_RECORD(Line, getPortalAlignment)
LINE_RECORD(Line, Index)
LINE_RECORD(Vertex, Index)

#undef LINE_RECORD

} // namespace

// Registered outside the anonymous namespace, with one record for each native defined above.
AREG_RECORD(Line_isLinePortal_Desc);
AREG_RECORD(Line_isVisualPortal_Desc);
AREG_RECORD(Line_getPortalDestination_Desc);
AREG_RECORD(Line_getPortalAlignment_Desc);
AREG_RECORD(Line_Index_Desc);
AREG_RECORD(Vertex_Index_Desc);

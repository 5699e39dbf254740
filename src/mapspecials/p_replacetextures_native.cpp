// "_TexMan"'s "ReplaceTextures": scripts swap one texture for another
// across the level.

#include "mapspecials/p_mapnatives.h"
#include "mapspecials/p_sectors.h"

namespace
{

// Reads cell 0 as the texture name to look for, cell 1 as the name to put in its place and cell 2
// as flags, then hands all three to P_ReplaceTextures. It fills no return slot and returns 0.
int TexMan_ReplaceTextures(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	const FString &from = VMReadString(params, defaults, numparams, 0);
	const FString &to = VMReadString(params, defaults, numparams, 1);
	const int flags = VMReadInt(params, defaults, numparams, 2);
	P_ReplaceTextures(from.GetChars(), to.GetChars(), flags);
	return 0;
}

VMNativeFunction *TexMan_ReplaceTextures_VMPtr;
const AFuncDesc TexMan_ReplaceTextures_Desc = {"_TexMan", "ReplaceTextures", TexMan_ReplaceTextures,
    &TexMan_ReplaceTextures_VMPtr};

} // namespace

AREG_RECORD(TexMan_ReplaceTextures_Desc);

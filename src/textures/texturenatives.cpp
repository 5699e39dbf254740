// The "_TexMan" natives: scripts find textures by name and ask their sizes.

#include <algorithm>

#include "scripting/vm/vm.h"
#include "textures/textures.h"

namespace
{

// The texture of a script id; null for ids beyond the registry (negative
// ones included) and for empty slots.
FTexture *ScriptTexture(int id)
{
	// The unsigned cast turns negative ids into huge values, so one comparison rejects both ends.
	if (unsigned(id) >= unsigned(TexMan.NumTextures()))
		return nullptr;
	return TexMan[FTextureID(id)];
}

// Arguments are name, use type and flags. A non-string or empty name gives -1, and "-" gives 0
// without a lookup. The result is written only when the caller takes a return value.
int TexMan_CheckForTexture(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const VMValue &namecell = VMArgument(params, defaults, numparams, 0);
	const int usetype = VMReadInt(params, defaults, numparams, 1);
	const int flags = VMReadInt(params, defaults, numparams, 2);
	int id = -1;
	if (namecell.Type == REGT_STRING && namecell.s().Len() != 0)
	{
		const FString &name = namecell.s();
		id = name.Compare("-") == 0 ? 0 : TexMan.CheckForTexture(name.GetChars(), usetype, uint32_t(flags)).GetIndex();
	}
	if (numrets < 1)
		return 0;
	rets[0].SetInt(id);
	return 1;
}

// Writes at most two values, width then height, or -1 for both when there is no texture. Returns
// how many were written, and 0 when numrets is not positive.
int TexMan_GetSize(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	FTexture *tex = ScriptTexture(VMReadInt(params, defaults, numparams, 0));
	const int size[2] = {tex != nullptr ? tex->Width : -1, tex != nullptr ? tex->Height : -1};
	const int count = std::min(numrets, 2);
	for (int i = 0; i < count; i++)
		rets[i].SetInt(size[i]);
	return std::max(count, 0);
}

int TexMan_GetScaledSize(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	FTexture *tex = ScriptTexture(VMReadInt(params, defaults, numparams, 0));
	if (numrets < 1)
		return 0;
	// Each axis is its size divided by its scale, with no rounding: width 128 at ScaleX 2 gives
	// 64.0.
	rets[0].SetVector2(tex != nullptr ? DVector2(tex->GetScaledWidthDouble(), tex->GetScaledHeightDouble())
	                                  : DVector2(-1, -1));
	return 1;
}

VMNativeFunction *TexMan_CheckForTexture_VMPtr;
VMNativeFunction *TexMan_GetSize_VMPtr;
VMNativeFunction *TexMan_GetScaledSize_VMPtr;
// Each descriptor pairs the script class "_TexMan" and a method name with its native function and
// a slot for its VM function pointer.
const AFuncDesc TexMan_CheckForTexture_Desc = {"_TexMan", "CheckForTexture", TexMan_CheckForTexture,
    &TexMan_CheckForTexture_VMPtr};
const AFuncDesc TexMan_GetSize_Desc = {"_TexMan", "GetSize", TexMan_GetSize, &TexMan_GetSize_VMPtr};
const AFuncDesc TexMan_GetScaledSize_Desc = {"_TexMan", "GetScaledSize", TexMan_GetScaledSize,
    &TexMan_GetScaledSize_VMPtr};

} // namespace

AREG_RECORD(TexMan_CheckForTexture_Desc);
AREG_RECORD(TexMan_GetSize_Desc);
AREG_RECORD(TexMan_GetScaledSize_Desc);

// Script natives of the fonts' text colours (script class FFont).

#include "core/name.h"
#include "scripting/vm/vm.h"
#include "video/v_textcolors.h"

namespace
{

// FindFontColor(name): the range number, that of untranslated text when the
// name is not defined.
int FFont_FindFontColor(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	FName name = FName(VMArgument(params, defaults, numparams, 0).i);
	int range = V_FindFontColor(name);
	if (numrets > 0)
	{
		rets[0].SetInt(range);
		return 1;
	}
	return 0;
}

VMNativeFunction *FFont_FindFontColor_VMPtr;
const AFuncDesc FFont_FindFontColor_Desc = { "FFont", "FindFontColor", FFont_FindFontColor, &FFont_FindFontColor_VMPtr };

} // namespace

AREG_RECORD(FFont_FindFontColor_Desc);

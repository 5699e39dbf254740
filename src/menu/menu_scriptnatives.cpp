// The menu globals and natives that scripts see.

#include <cstddef>

#include "menu/menu.h"
#include "menu/menudescriptor.h"
#include "platform/i_input.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vm.h"

// The script struct keeps the engine's type name, "FOptionMenuSettings";
// the record's first letter is the prefix that matching skips.
#define OPTIONSETTINGS_FIELD(name) \
	_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
	const FieldDesc OptionSettings_##name##_FDesc = {"_FOptionMenuSettings", #name, \
	    unsigned(offsetof(FOptionMenuSettings, name)), unsigned(sizeof(FOptionMenuSettings::name)), 0}; \
	_Pragma("GCC diagnostic pop") \
	FREG_RECORD(OptionSettings_##name##_FDesc)

OPTIONSETTINGS_FIELD(mTitleColor);
OPTIONSETTINGS_FIELD(mFontColor);
OPTIONSETTINGS_FIELD(mFontColorValue);
OPTIONSETTINGS_FIELD(mFontColorMore);
OPTIONSETTINGS_FIELD(mFontColorHeader);
OPTIONSETTINGS_FIELD(mFontColorHighlight);
OPTIONSETTINGS_FIELD(mFontColorSelection);
OPTIONSETTINGS_FIELD(mLinespacing);

// The natives of "Menu" and "MenuDescriptor".

namespace
{

int Menu_SetMenu(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Parameter 0 arrives as an integer name index and is turned into an FName through ENamedName.
	// Parameter 1 is the menu parameter.
	M_SetMenu(FName(ENamedName(VMReadInt(params, defaults, numparams, 0))), VMReadInt(params, defaults, numparams, 1));
	return 0;
}

int Menu_ActivateMenu(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	M_ActivateMenu(VMReadObjectNotNull<DMenu>(params, defaults, numparams, 0, "self"));
	return 0;
}

int Menu_Close(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	VMReadObjectNotNull<DMenu>(params, defaults, numparams, 0, "self")->Close();
	return 0;
}

int Menu_SetMouseCapture(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Any non-zero value captures the mouse and zero releases it.
	if (VMReadInt(params, defaults, numparams, 0) != 0)
		I_SetMouseCapture();
	else
		I_ReleaseMouseCapture();
	return 0;
}

int Menu_GetCurrentMenu(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	// When the caller asks for no results, nothing is written and 0 results are reported.
	// Otherwise exactly one is written.
	if (numrets < 1)
		return 0;
	rets[0].SetObject(CurrentMenu);
	return 1;
}

int Menu_MenuTime(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(MenuTime);
	return 1;
}

int Menu_PlayMenuSound(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	M_MenuSound(VMReadString(params, defaults, numparams, 0).GetChars());
	return 0;
}

int MenuDescriptor_GetDescriptor(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	if (numrets < 1)
		return 0;
	DMenuDescriptor **found =
	    MenuDescriptors.CheckKey(FName(ENamedName(VMReadInt(params, defaults, numparams, 0))));
	// The result is null when no descriptor is registered under that name.
	rets[0].SetObject(found != nullptr ? *found : nullptr);
	return 1;
}

} // namespace

// Declares the VM function pointer and a descriptor that ties a script class name and a method
// name to the C function prefix_name, then registers it. The prefix and name must spell an
// existing function, e.g. Menu and SetMenu give Menu_SetMenu.
#define MENU_NATIVE(cls, prefix, name) \
	VMNativeFunction *prefix##_##name##_VMPtr; \
	const AFuncDesc prefix##_##name##_Desc = {cls, #name, prefix##_##name, &prefix##_##name##_VMPtr}; \
	AREG_RECORD(prefix##_##name##_Desc)

MENU_NATIVE("DMenu", Menu, SetMenu);
MENU_NATIVE("DMenu", Menu, ActivateMenu);
MENU_NATIVE("DMenu", Menu, Close);
MENU_NATIVE("DMenu", Menu, SetMouseCapture);
MENU_NATIVE("DMenu", Menu, GetCurrentMenu);
MENU_NATIVE("DMenu", Menu, MenuTime);
MENU_NATIVE("DMenu", Menu, PlayMenuSound);
// GetDescriptor belongs to the descriptor class, not to DMenu like the others.
MENU_NATIVE("DMenuDescriptor", MenuDescriptor, GetDescriptor);


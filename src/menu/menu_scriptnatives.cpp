// The menu globals that scripts see.

#include <cstddef>

#include "menu/menu.h"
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

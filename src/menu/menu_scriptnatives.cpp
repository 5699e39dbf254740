// The menu globals that scripts see.

#include "menu/menu.h"
#include "scripting/vm/thingdef.h"

namespace
{

struct MenuScriptNatives
{
	MenuScriptNatives()
	{
		ScriptNatives.menuactive = &menuactive;
		ScriptNatives.BackbuttonTime = &BackbuttonTime;
		ScriptNatives.BackbuttonAlpha = &BackbuttonAlpha;
		ScriptNatives.OptionSettings = &OptionSettings;
	}
} menuScriptNatives;

} // namespace

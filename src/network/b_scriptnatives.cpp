// The bot globals that scripts see.

#include "network/b_bot.h"
#include "scripting/vm/thingdef.h"

namespace
{

struct BotScriptNatives
{
	BotScriptNatives()
	{
		static_assert(sizeof(bglobal.freeze) == 1, "scripts read the freeze flag as one byte");
		ScriptNatives.globalfreeze = &bglobal.freeze;
	}
} botScriptNatives;

} // namespace

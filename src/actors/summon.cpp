// The console commands that spawn an actor in front of the player. They only
// check their argument and send a net command; the receiving side spawns.

#include <climits>
#include <cstdlib>

#include "actors/info.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "player/m_cheat.h"

namespace
{

// A decimal number as the 32-bit long of the original read it: the leading
// digits, saturated to the 32-bit range, 0 for no digits.
int32_t ReadDecimal(const char *text)
{
	long long value = strtoll(text, nullptr, 10);
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < INT32_MIN)
		return INT32_MIN;
	return int32_t(value);
}

void RunSummonCommand(FCommandLine &argv, int shortcode, int longcode)
{
	if (CheckCheatmode() || argv.argc() < 2)
		return;

	const char *typeName = argv[1];
	PClass *type = PClass::FindClass(FName(typeName, true));
	if (type == nullptr || !type->IsKindOf(RUNTIME_CLASS(PClassActor)))
	{
		Printf("Unknown actor '%s'\n", typeName);
		return;
	}

	const bool more = argv.argc() > 2;
	Net_WriteByte(uint8_t(more ? longcode : shortcode));
	// The name table's spelling, whatever was typed.
	Net_WriteString(type->TypeIdent.GetChars());
	if (!more)
		return;

	auto argument = [&argv](int i) { return i < argv.argc() ? ReadDecimal(argv[i]) : 0; };
	Net_WriteWord(short(argument(2)));
	Net_WriteWord(short(argument(3)));
	Net_WriteByte(uint8_t(argument(4)));
	for (int i = 5; i < 10; i++)
		Net_WriteLong(argument(i));
}

} // namespace

CCMD(summon)
{
	RunSummonCommand(argv, DEM_SUMMON, DEM_SUMMON2);
}

CCMD(summonfriend)
{
	RunSummonCommand(argv, DEM_SUMMONFRIEND, DEM_SUMMONFRIEND2);
}

// No long code of its own: with more arguments it is a friend's summon.
CCMD(summonmbf)
{
	RunSummonCommand(argv, DEM_SUMMONMBF, DEM_SUMMONFRIEND2);
}

CCMD(summonfoe)
{
	RunSummonCommand(argv, DEM_SUMMONFOE, DEM_SUMMONFOE2);
}

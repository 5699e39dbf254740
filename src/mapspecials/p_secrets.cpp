// Found secrets: the level's count, the finder's count, and the message and
// sound that tell the one watching.

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "mapspecials/p_sectordamage.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "scripting/vm/vm.h"
#include "sound/s_sound.h"
#include "video/v_font.h"

// showsecretsector starts off and is not saved; cl_showsecretmessage starts on and, being
// CVF_ARCHIVE, is kept in the configuration.
CVAR(Bool, showsecretsector, false, 0)
CVAR(Bool, cl_showsecretmessage, true, CVF_ARCHIVE)

void P_GiveSecret(AActor *actor, bool printmessage, bool playsound, int sectornum)
{
	// A null actor still adds to level.found_secrets below. It only loses the personal count,
	// message and sound.
	if (actor != nullptr)
	{
		if (actor->player != nullptr)
			actor->player->secretcount++;
		// The message and sound go only to the local player's view of this actor, and only while
		// cl_showsecretmessage is on.
		if (cl_showsecretmessage && actor->CheckLocalView(consoleplayer))
		{
			if (printmessage)
			{
				FString message = GStrings("SECRETMESSAGE");
				// The sector number is added only with showsecretsector on and a number of 0 or
				// more. The script path passes -1, so it never shows one.
				if (showsecretsector && sectornum >= 0)
					message.AppendFormat(" (Sector %d)", sectornum);
				C_MidPrint(SmallFont, message.GetChars());
			}
			// Channel 32 plays the sound for the listener alone, unplaced.
			if (playsound)
				S_Sound(32, FSoundID("misc/secret"), 1, 1);
		}
	}
	level.found_secrets++;
}

namespace
{

// GiveSecret(bool printmessage, bool playsound)
int AActor_GiveSecret(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	const bool printmessage = VMReadInt(params, defaults, numparams, 1) != 0;
	const bool playsound = VMReadInt(params, defaults, numparams, 2) != 0;
	P_GiveSecret(self, printmessage, playsound, -1);
	return 0;
}

VMNativeFunction *AActor_GiveSecret_VMPtr;
const AFuncDesc AActor_GiveSecret_Desc = {"AActor", "GiveSecret", AActor_GiveSecret, &AActor_GiveSecret_VMPtr};

} // namespace

AREG_RECORD(AActor_GiveSecret_Desc);

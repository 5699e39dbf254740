// The sound built-ins: a sound from an actor, from the sectors of a tag or
// without a position. Legacy scripts name sounds by their lump's name
// without the "DS" prefix, so an unknown name becomes a new sound.

#include "core/fstring.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "quilletscript/qs_parser.h"
#include "quilletscript/qs_sectorselect.h"
#include "resourcefiles/gamenames.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "video/gi.h"

namespace
{

constexpr int ScriptSoundChannel = 4;

// The lump a legacy sound name stands for.
FString LegacySoundLump(const FString &name)
{
	// The lump names fit their 40-byte buffer: a longer sound name is cut.
	const FString prefixed = FStringf("DS%.35s", name.GetChars());
	const FString plain = FStringf("%.39s", name.GetChars());
	if (gameinfo.gametype & (GAME_Yelk | GAME_Calvur | GAME_Quon))
		return Wads.CheckNumForName(prefixed.GetChars(), NAMESPACE_SOUNDS) >= 0 ? prefixed : plain;
	return Wads.CheckNumForName(plain.GetChars()) >= 0 ? plain : prefixed;
}

FSoundID T_FindSound(const char *name)
{
	FSoundID sound = S_FindSound(name);
	if (sound != 0)
		return sound;
	S_AddSound(name, LegacySoundLump(name).GetChars());
	S_HashSounds();
	return S_FindSound(name);
}

} // namespace

void FParser::SF_StartSound()
{
	CheckArgs(2);
	AActor *mo = actorvalue(ArgValues[0]);
	if (mo == nullptr)
		return;
	S_Sound(mo, ScriptSoundChannel, T_FindSound(stringvalue(ArgValues[1]).GetChars()), 1.f, ATTN_NORM);
}

void FParser::SF_StartSectorSound()
{
	CheckArgs(2);
	const FString name = stringvalue(ArgValues[1]);
	FSectorSelection selection(intvalue(ArgValues[0]));
	for (int i = selection.Next(); i >= 0; i = selection.Next())
		S_Sound(&level.sectors[unsigned(i)], ScriptSoundChannel, T_FindSound(name.GetChars()), 1.f, ATTN_NORM);
}

void FParser::SF_AmbientSound()
{
	CheckArgs(1);
	S_Sound(0, T_FindSound(stringvalue(ArgValues[0]).GetChars()), 1.f, ATTN_NORM);
}

// The "_Translation" natives: scripts recolour a stored table for a player.

#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "player/r_playertranslate.h"
#include "scripting/vm/vm.h"
#include "textures/r_sprites.h"
#include "video/r_translate.h"

namespace
{

// Player, group and index come from scripts: negative values are as far out
// of range as large ones, and a position may hold no table (the blood
// kind's first).
int Translation_SetPlayerTranslation(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const unsigned group = unsigned(VMReadInt(params, defaults, numparams, 0));
	const unsigned index = unsigned(VMReadInt(params, defaults, numparams, 1));
	const unsigned player = unsigned(VMReadInt(params, defaults, numparams, 2));
	auto *cls = static_cast<FPlayerClass *>(VMReadPointer(params, defaults, numparams, 3));

	bool done = false;
	if (player < MAXPLAYERS && group < NUM_TRANSLATION_TABLES && index < translationtables[group].Size() &&
	    translationtables[group][index] != nullptr)
	{
		done = true;
		if (cls != nullptr)
		{
			const userinfo_t &info = players[player].userinfo;
			const unsigned userskin = unsigned(info.GetSkin());
			const int pclass = PlayerClasses.Size() > 0 ? int(cls - &PlayerClasses[0]) : 0;
			const int skin = R_FindSkin(userskin < Skins.Size() ? Skins[userskin].SkinName.GetChars() : "base", pclass);
			if (unsigned(skin) < Skins.Size())
				R_GetPlayerTranslation(info.GetColor(), GetColorSet(cls->Type, info.GetColorSet()), &Skins[skin],
				    translationtables[group][index]);
		}
	}
	if (numrets > 0)
	{
		rets[0].SetInt(done);
		return 1;
	}
	return 0;
}

VMNativeFunction *Translation_SetPlayerTranslation_VMPtr;
const AFuncDesc Translation_SetPlayerTranslation_Desc = {
    "_Translation", "SetPlayerTranslation", Translation_SetPlayerTranslation, &Translation_SetPlayerTranslation_VMPtr};

} // namespace

AREG_RECORD(Translation_SetPlayerTranslation_Desc);

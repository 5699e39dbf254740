// The landing of a player's body: the view bounces with the speed of the
// fall, a hard fall hurts and makes the player grunt, and the feet make a
// sound unless they land in liquid.

#include "playsim/p_playerlanded.h"

#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "player/d_player.h"
#include "player/p_user.h"
#include "playsim/actor.h"
#include "playsim/p_playdefs.h"
#include "sound/s_sound.h"

namespace
{

// Sound channels: the land sound takes any free one, the grunt the voice.
constexpr int CHAN_AUTO = 0;

// Whether the floor under the actor is a liquid: its own floor terrain, or
// its sector floor's when it has none.
bool OnLiquid(const AActor *mo)
{
	int terrain = mo->floorterrain;
	if (terrain < 0 && mo->Sector != nullptr)
		terrain = mo->Sector->terrainnum[sector_t::floor];
	return terrain >= 0 && unsigned(terrain) < Terrains.Size() && Terrains[terrain].IsLiquid;
}

} // namespace

void P_PlayerLanded(AActor *mo, AActor *landedon)
{
	player_t *player = mo->player;
	if (player == nullptr)
		return;
	if (player->mo == mo)
		player->deltaviewheight = mo->Vel.Z / 8;
	if (player->cheats & CHEAT_PREDICTING)
		return;

	P_FallingDamage(mo);
	if (mo->health <= 0 || player->morphTics != 0)
		return;

	bool grunted = false;
	if (player->mo != nullptr && mo->Vel.Z < -player->mo->GruntSpeed)
	{
		S_Sound(mo, CHAN_VOICE, FSoundID("*grunt"), 1, ATTN_NORM);
		grunted = true;
	}
	if (landedon != nullptr || !OnLiquid(mo))
	{
		if (!grunted || !S_AreSoundsEquivalent(mo, "*grunt", "*land"))
			S_Sound(mo, CHAN_AUTO, FSoundID("*land"), 1, ATTN_NORM);
	}
}

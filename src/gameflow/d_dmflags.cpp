// The rule words of a game and their one-bit and bit-field views.

#include "gameflow/d_dmflags.h"

#include <cmath>

#include "actors/worldimports.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "player/d_player.h"
#include "player/m_cheat.h"
#include "sound/s_sound.h"
#include "textures/r_sky.h"

namespace
{

// The byte net command DEM_FOV carries: the whole degrees, cut to 8 bits,
// where 0 would mean no view at all.
uint8_t FOVByte(float fov)
{
	// Non-finite values and values outside int range become 0 before the conversion, because
	// int(fov) on them would be undefined. 2147483520 is the largest float below 2^31.
	int degrees = std::isfinite(fov) && std::fabs(fov) < 2147483520.f ? int(fov) : 0;
	// Only the low 8 bits are kept: 90.7 gives 90, 300 gives 44 and 256 gives 0.
	uint8_t low = uint8_t(degrees);
	// A zero byte, from 0, NaN or any multiple of 256, is sent as 90 instead.
	return low != 0 ? low : 90;
}

// Spying shows another player's view; without it every view is the
// player's own.
void EndSpying(player_t &player)
{
	// Pointing the camera back at the player's own body ends spying; sounds and the status bar are
	// then updated for that camera.
	player.camera = player.mo;
	S_UpdateSounds(player.camera);
	WorldImports.StatusBar.AttachToPlayer(&player);
	// The player's name is shown again only during demo playback or in multiplayer games.
	if (demoplayback || multiplayer)
		WorldImports.Input.ShowPlayerName();
}

} // namespace

// Runs on every change of dmflags; each step below tests only the new value, never the previous
// one.
CUSTOM_CVAR(Int, dmflags, 0, CVF_SERVERINFO)
{
	// The sky map is rebuilt only when sky1texture has an index above 0.
	if (sky1texture.GetIndex() > 0)
		WorldImports.LevelLoad.R_InitSkyMap();
	// DEM_CENTERVIEW is written to the net stream on every change of dmflags while this bit is
	// set, not only when the bit is first set.
	if (self & DF_NO_FREELOOK)
		Net_WriteByte(DEM_CENTERVIEW);
	// Only the arbitrator sends the FOV command, so it is issued once rather than by every
	// machine.
	if ((self & DF_NO_FOV) && consoleplayer == Net_Arbitrator)
	{
		Net_WriteByte(DEM_FOV);
		// The value sent is the arbitrator's own desired FOV, squeezed into one byte by FOVByte.
		Net_WriteByte(FOVByte(players[consoleplayer].DesiredFOV));
	}
}

// Runs on every change of dmflags2 and applies the new restrictions at once to the automap and to
// each player in the game.
CUSTOM_CVAR(Int, dmflags2, 0, CVF_SERVERINFO)
{
	// The automap is closed only when the new flags forbid it and it is open; automapactive is
	// reached through the pointer that WorldImports holds.
	if ((self & DF2_NO_AUTOMAP) && *WorldImports.Automap.automapactive)
		WorldImports.Automap.AM_Stop();

	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		player_t &player = players[i];
		// A camera being destroyed reads as none.
		if ((self & DF2_DISALLOW_SPYING) && player.camera.Get() != player.mo)
			EndSpying(player);
		// When DF2_CHASECAM is off, each player with CHEAT_CHASECAM set has the chasecam cheat run
		// through cht_DoCheat, provided that CheckCheatmode(false) passes; players without the bit
		// are left alone.
		if (!(self & DF2_CHASECAM) && CheckCheatmode(false) && (player.cheats & CHEAT_CHASECAM))
			cht_DoCheat(&player, CHT_CHASECAM);
	}
}

// One-bit views of dmflags.
CVAR(Flag, sv_nohealth, dmflags, DF_NO_HEALTH)
CVAR(Flag, sv_noitems, dmflags, DF_NO_ITEMS)
CVAR(Flag, sv_weaponstay, dmflags, DF_WEAPON_STAY)
CVAR(Flag, sv_oldfalldamage, dmflags, DF_OLD_FALLDAMAGE)
CVAR(Flag, sv_falldamage, dmflags, DF_FALLDAMAGE)
CVAR(Flag, sv_samelevel, dmflags, DF_SAME_LEVEL)
CVAR(Flag, sv_spawnfarthest, dmflags, DF_SPAWN_FARTHEST)
CVAR(Flag, sv_forcerespawn, dmflags, DF_FORCE_RESPAWN)
CVAR(Flag, sv_noarmor, dmflags, DF_NO_ARMOR)
CVAR(Flag, sv_noexit, dmflags, DF_NO_EXIT)
CVAR(Flag, sv_infiniteammo, dmflags, DF_INFINITE_AMMO)
CVAR(Flag, sv_nomonsters, dmflags, DF_NO_MONSTERS)
CVAR(Flag, sv_monsterrespawn, dmflags, DF_MONSTER_RESPAWN)
CVAR(Flag, sv_itemrespawn, dmflags, DF_ITEM_RESPAWN)
CVAR(Flag, sv_fastmonsters, dmflags, DF_FAST_MONSTERS)
CVAR(Flag, sv_nojump, dmflags, DF_NO_JUMP)
CVAR(Flag, sv_allowjump, dmflags, DF_ALLOW_JUMP)
CVAR(Flag, sv_nofreelook, dmflags, DF_NO_FREELOOK)
CVAR(Flag, sv_allowfreelook, dmflags, DF_ALLOW_FREELOOK)
CVAR(Flag, sv_nofov, dmflags, DF_NO_FOV)
CVAR(Flag, sv_noweaponspawn, dmflags, DF_NO_WEAPON_SPAWN)
CVAR(Flag, sv_nocrouch, dmflags, DF_NO_CROUCH)
CVAR(Flag, sv_allowcrouch, dmflags, DF_ALLOW_CROUCH)
CVAR(Flag, sv_cooploseinventory, dmflags, DF_COOP_LOSE_INVENTORY)
CVAR(Flag, sv_cooplosekeys, dmflags, DF_COOP_LOSE_KEYS)
CVAR(Flag, sv_cooploseweapons, dmflags, DF_COOP_LOSE_WEAPONS)
CVAR(Flag, sv_cooplosearmor, dmflags, DF_COOP_LOSE_ARMOR)
CVAR(Flag, sv_cooplosepowerups, dmflags, DF_COOP_LOSE_POWERUPS)
CVAR(Flag, sv_cooploseammo, dmflags, DF_COOP_LOSE_AMMO)
CVAR(Flag, sv_coophalveammo, dmflags, DF_COOP_HALVE_AMMO)
CVAR(Flag, sv_instantreaction, dmflags, uint32_t(DF_INSTANT_REACTION))

// One-bit views of dmflags2.
CVAR(Flag, sv_weapondrop, dmflags2, DF2_WEAPON_DROP)
CVAR(Flag, sv_noteamswitch, dmflags2, DF2_NO_TEAM_SWITCH)
CVAR(Flag, sv_doubleammo, dmflags2, DF2_DOUBLE_AMMO)
CVAR(Flag, sv_degeneration, dmflags2, DF2_DEGENERATION)
CVAR(Flag, sv_nobfgaim, dmflags2, DF2_NO_BFG_AIM)
CVAR(Flag, sv_barrelrespawn, dmflags2, DF2_BARREL_RESPAWN)
CVAR(Flag, sv_respawnprotect, dmflags2, DF2_RESPAWN_PROTECT)
CVAR(Flag, sv_samespawnspot, dmflags2, DF2_SAME_SPAWN_SPOT)
CVAR(Flag, sv_keepfrags, dmflags2, DF2_KEEP_FRAGS)
CVAR(Flag, sv_norespawn, dmflags2, DF2_NO_RESPAWN)
CVAR(Flag, sv_losefrag, dmflags2, DF2_LOSE_FRAG)
CVAR(Flag, sv_infiniteinventory, dmflags2, DF2_INFINITE_INVENTORY)
CVAR(Flag, sv_killallmonsters, dmflags2, DF2_KILL_ALL_MONSTERS)
CVAR(Flag, sv_noautomap, dmflags2, DF2_NO_AUTOMAP)
CVAR(Flag, sv_noautomapallies, dmflags2, DF2_NO_AUTOMAP_ALLIES)
CVAR(Flag, sv_disallowspying, dmflags2, DF2_DISALLOW_SPYING)
CVAR(Flag, sv_chasecam, dmflags2, DF2_CHASECAM)
CVAR(Flag, sv_disallowsuicide, dmflags2, DF2_DISALLOW_SUICIDE)
CVAR(Flag, sv_noautoaim, dmflags2, DF2_NO_AUTOAIM)
CVAR(Flag, sv_dontcheckammo, dmflags2, DF2_DONT_CHECK_AMMO)
CVAR(Flag, sv_killbossmonst, dmflags2, DF2_KILL_BOSS_MONSTERS)
CVAR(Flag, sv_nocountendmonst, dmflags2, DF2_NO_COUNT_END_MONSTERS)
CVAR(Flag, sv_respawnsuper, dmflags2, DF2_RESPAWN_SUPER)
CVAR(Flag, sv_nothingspawn, dmflags2, DF2_NO_THING_SPAWN)

// Bit-field views of dmflags, read shifted down to bit 0.
CVAR(Mask, sv_fallingdamage, dmflags, DF_FALLING_MASK)
CVAR(Mask, sv_jump, dmflags, DF_JUMP_MASK)
CVAR(Mask, sv_freelook, dmflags, DF_FREELOOK_MASK)
CVAR(Mask, sv_crouch, dmflags, DF_CROUCH_MASK)

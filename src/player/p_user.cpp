// One tic of a player: the tic command becomes turning, walking, jumping,
// flying, crouching and looking; then what the player stands in, the use
// key and the player's countdowns.

#include "player/p_user.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "actors/info.h"
#include "actors/worldimports.h"
#include "combat/p_interaction.h"
#include "combat/p_morph.h"
#include "console/c_console.h"
#include "core/i_error.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "mapspecials/p_spec.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_userstate.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_uselines.h"
#include "playsim/p_zmovement.h"

// A single player who dies respawns as in a cooperative game.
CVAR(Bool, sv_singleplayerrespawn, false, CVF_SERVERINFO | CVF_CHEAT)

namespace
{

// A tic command's pitch that asks the view to centre, and its up value that
// ends flying.
constexpr int UserCenterView = -32768;
constexpr int UserStopFlying = -32768;
// UserFly clamps upmove to plus or minus this and writes the clamp back into the command: 1000
// becomes 768, a vertical speed of 768 * Speed / 128, six times Speed.
constexpr int UserMaxUpMove = 768;
// The tics of the turn-around: nine steps of 20 degrees.
constexpr int UserTurn180Tics = 9;
// The sector code's own interval when a hazard comes without one.
constexpr int UserDefaultHazardInterval = 32;

// The index of the player in the global players array; player must point into that array.
int PlayerNumber(const player_t *player)
{
	return int(player - players);
}

// Fields of the script classes that the engine reads by name.
double UserScriptDouble(DObject *object, FName name, double missing)
{
	// Gives missing unless the name finds a float64 field that is not a meta field; the value is
	// then read straight from the object's memory at the field's offset.
	auto *field = dyn_cast<PField>(object->GetClass()->TypeSymbols.FindSymbol(name, true));
	if (field == nullptr || field->FieldType != TypeFloat64 || (field->FieldFlags & VFLAG_Meta))
		return missing;
	return *reinterpret_cast<double *>(reinterpret_cast<uint8_t *>(object) + field->FieldOffset);
}

void UserFieldOfView(player_t *player)
{
	// The weapon's FOVScale, sign dropped, scales the wanted view unless the player is dead or the
	// scale is 0. A gap under 7 degrees snaps; a larger one closes by the larger of 7 and 2.5
	// percent of it: 90 towards 45 moves to 83.
	float desired = player->DesiredFOV;
	AWeapon *weapon = player->ReadyWeapon;
	if (weapon != nullptr && player->playerstate != EPlayerState::Dead && weapon->FOVScale != 0)
		desired *= std::fabs(weapon->FOVScale);
	if (player->FOV == desired)
		return;
	const float difference = std::fabs(player->FOV - desired);
	if (difference < 7.f)
	{
		player->FOV = desired;
		return;
	}
	const float zoom = std::max(7.f, difference * 0.025f);
	player->FOV += player->FOV > desired ? -zoom : zoom;
}

void UserCheatFlags(player_t *player)
{
	APlayerPawn *mo = player->mo;
	// NOCLIP2 lasts only while NOCLIP is set too; the interpolated-view cheat is cleared each tic
	// in both branches.
	if ((player->cheats & CHEAT_NOCLIP2) && !(player->cheats & CHEAT_NOCLIP))
		player->cheats &= ~(CHEAT_NOCLIP2 | CHEAT_INTERPVIEW);
	else
		player->cheats &= ~CHEAT_INTERPVIEW;

	const AActor *defaults = GetDefaultByType(mo->GetClass());
	const uint32_t defaultflags = defaults != nullptr ? defaults->flags : 0;
	// Without a noclip cheat the pawn's MF_NOCLIP returns to its class default; NOGRAVITY is
	// cleared only when the pawn neither flies nor has it by default.
	if (player->cheats & (CHEAT_NOCLIP | CHEAT_NOCLIP2))
		mo->flags |= MF_NOCLIP;
	else
		mo->flags = (mo->flags & ~MF_NOCLIP) | (defaultflags & MF_NOCLIP);
	if (player->cheats & CHEAT_NOCLIP2)
		mo->flags |= MF_NOGRAVITY;
	else if (!(mo->flags2 & MF2_FLY) && !(defaultflags & MF_NOGRAVITY))
		mo->flags &= ~MF_NOGRAVITY;
}

// Returns whether the player is totally frozen this tic.
bool UserFilterInput(player_t *player)
{
	usercmd_t &cmd = player->cmd.ucmd;
	// On the title level the whole command is cleared. A totally frozen player keeps only the use
	// button, and UserUse still runs for it later in the tic; jump wins over crouch when both are
	// held.
	if (UserTitleLevel())
	{
		cmd = usercmd_t{};
		player->turnticks = 0;
		return true;
	}
	if (P_IsPlayerTotallyFrozen(player))
	{
		cmd.buttons &= BT_USE;
		cmd.pitch = cmd.yaw = cmd.roll = 0;
		cmd.forwardmove = cmd.sidemove = cmd.upmove = 0;
		player->turnticks = 0;
		return true;
	}
	if (player->cheats & CHEAT_FROZEN)
		cmd.forwardmove = cmd.sidemove = cmd.upmove = 0;
	if (cmd.buttons & BT_JUMP)
		cmd.buttons &= ~BT_CROUCH;
	return false;
}

void UserCrouch(player_t *player, bool totallyfrozen)
{
	APlayerPawn *mo = player->mo;
	if (player->CanCrouch() && player->health > 0 && UserLevelAllows(WorldImports.PlayerThink.CrouchingAllowed))
	{
		if (!totallyfrozen)
		{
			// A nonzero crouching is a forced direction (a jump sets 1 to stand up) and pressing
			// crouch cancels it; otherwise the held button goes down and a released one goes up.
			// Rising needs the head below the ceiling; sinking stops at a factor of 0.5.
			int direction = player->crouching;
			if (direction == 0)
				direction = (player->cmd.ucmd.buttons & BT_CROUCH) ? -1 : 1;
			else if (player->cmd.ucmd.buttons & BT_CROUCH)
				player->crouching = 0;

			if (direction == 1 && player->crouchfactor < 1 && mo->pos.Z + mo->Height < mo->ceilingz)
				P_CrouchMove(player, 1);
			else if (direction == -1 && player->crouchfactor > 0.5)
				P_CrouchMove(player, -1);
		}
	}
	else if (player->crouchfactor != 1)
	{
		player->Uncrouch();
	}
	// With ViewHeight 41 and crouchfactor 0.5 the eye drops by 20.5.
	player->crouchoffset = -mo->ViewHeight * (1 - player->crouchfactor);
}

void UserMusicTrigger(player_t *player)
{
	AActor *changer = player->MUSINFOactor;
	// The change fires once, on the tic the count goes from 0 to -1, and only for the console
	// player; an args[0] of 0 passes "*", any other number is looked up and args[1] passed with
	// its result.
	if (player->MUSINFOtics < 0 || changer == nullptr)
		return;
	if (--player->MUSINFOtics >= 0)
		return;
	if (PlayerNumber(player) == consoleplayer)
	{
		if (changer->args[0] == 0)
		{
			S_ChangeMusic("*", 0, true, false);
		}
		else if (WorldImports.PlayerThink.ChangedMusic != nullptr)
		{
			if (const char *music = WorldImports.PlayerThink.ChangedMusic(changer->args[0]))
				S_ChangeMusic(music, changer->args[1], true, false);
		}
	}
	DPrintf(3, "MUSINFO change for player %d to %d\n", PlayerNumber(player), changer->args[0]);
}

void UserLook(player_t *player)
{
	APlayerPawn *mo = player->mo;
	if (UserLevelAllows(WorldImports.PlayerThink.FreelookAllowed))
	{
		// A pitch of 65536 is a full turn, so 1024 is 5.625 degrees; a positive value lowers the
		// degrees, clamped to MinPitch and MaxPitch. While centering, new look input is ignored.
		const int look = player->cmd.ucmd.pitch;
		if (look == UserCenterView)
		{
			player->centering = true;
		}
		else if (look != 0 && !player->centering)
		{
			const double pitch = mo->pitch.Degrees - look * (360. / 65536.);
			mo->pitch = DAngle(std::clamp(pitch, player->MinPitch, player->MaxPitch));
		}
	}
	else
	{
		mo->pitch = DAngle(0.);
	}
	if (!player->centering)
		return;
	// Centering shrinks the pitch to two thirds each tic until within 2 degrees, then zeroes it:
	// 30 goes 20, 13.3, 8.9, 5.9, 4.0, 2.6, 1.8, then 0.
	if (std::fabs(mo->pitch.Degrees) > 2.)
	{
		mo->pitch *= 2. / 3.;
		return;
	}
	mo->pitch = DAngle(0.);
	player->centering = false;
	if (PlayerNumber(player) == consoleplayer && WorldImports.PlayerThink.ClearLocalViewPitch != nullptr)
		WorldImports.PlayerThink.ClearLocalViewPitch();
}

double UserHighJumpFactor(APlayerPawn *mo)
{
	// The largest Strength among every high-jump power carried; 0 when none is carried or the
	// class is unknown.
	const PClass *highjump = PClass::FindClass(NAME_PowerHighJump);
	double factor = 0;
	for (AInventory *item = mo->Inv; item != nullptr; item = item->Inv)
	{
		if (highjump != nullptr && item->GetClass()->InheritsFrom(highjump))
			factor = std::max(factor, UserScriptDouble(item, NAME_Strength, 0));
	}
	return factor;
}

void UserJump(player_t *player, bool predicting)
{
	APlayerPawn *mo = player->mo;
	const usercmd_t &cmd = player->cmd.ucmd;
	if (!(cmd.buttons & BT_JUMP))
		return;
	// A crouched player only stands up; in deep water or without gravity the pawn rises at a fixed
	// speed each tic the button is held. Only a ground jump needs jumpTics 0 and sets it to -1,
	// which P_PlayerThink keeps counting down.
	if (player->crouchoffset != 0)
	{
		player->crouching = 1;
	}
	else if (mo->waterlevel >= 2)
	{
		mo->Vel.Z = 4 * mo->Speed;
	}
	else if (mo->flags & MF_NOGRAVITY)
	{
		mo->Vel.Z = 3.;
	}
	else if (UserLevelAllows(WorldImports.PlayerThink.JumpingAllowed) && player->onground && player->jumpTics == 0)
	{
		double jumpvelz = mo->JumpZ;
		const double factor = UserHighJumpFactor(mo);
		if (factor > 0)
			jumpvelz *= factor;
		mo->flags2 &= ~MF2_ONMOBJ;
		mo->Vel.Z += jumpvelz;
		player->jumpTics = -1;
		if (!predicting)
			S_Sound(mo, CHAN_BODY, S_FindSound("*jump"), 1, ATTN_NORM);
	}
}

void UserFly(player_t *player, bool predicting)
{
	APlayerPawn *mo = player->mo;
	usercmd_t &cmd = player->cmd.ucmd;
	// Stopping drops NOGRAVITY unless the pawn is in water deeper than waterlevel 1.
	if (cmd.upmove == UserStopFlying)
	{
		if ((mo->flags & MF_NOGRAVITY) && mo->waterlevel <= 1)
			mo->flags &= ~MF_NOGRAVITY;
		return;
	}
	if (cmd.upmove == 0)
		return;
	const int fly = std::clamp<int>(cmd.upmove, -UserMaxUpMove, UserMaxUpMove);
	cmd.upmove = int16_t(fly);
	if (mo->waterlevel >= 2)
	{
		// upmove 256 with Speed 1 gives a vertical speed of 2.
		mo->Vel.Z = fly * mo->Speed / 128.;
	}
	else if ((mo->flags2 & MF2_FLY) || (player->cheats & CHEAT_NOCLIP2))
	{
		mo->Vel.Z = fly * mo->Speed / 128.;
		if (!(mo->flags & MF_NOGRAVITY))
		{
			mo->flags2 |= MF2_FLY;
			mo->flags |= MF_NOGRAVITY;
			// A pawn going down at 39 or faster has its voice channel cut, the channel
			// UserFallingScream plays on.
			if (mo->Vel.Z <= -39 && !predicting)
				S_StopSound(mo, CHAN_VOICE);
		}
	}
	else if (fly > 0 && !predicting)
	{
		// Without flight an upward move uses the first item whose class is exactly ArtiFly;
		// subclasses do not match.
		const PClass *flytype = PClass::FindClass(NAME_ArtiFly);
		for (AInventory *item = mo->Inv; item != nullptr && flytype != nullptr; item = item->Inv)
		{
			if (item->GetClass() == flytype)
			{
				mo->UseInventory(item);
				break;
			}
		}
	}
}

void UserSectorEffects(player_t *player)
{
	APlayerPawn *mo = player->mo;
	P_PlayerOnSpecial3DFloor(player);
	P_PlayerInSpecialSector(player, nullptr);
	// Floor-flat specials apply only within 1/65536 of the floor plane at the pawn's spot, or in
	// any water.
	if (mo->pos.Z <= mo->Sector->floorplane.ZatPoint(mo->pos.X, mo->pos.Y) + 1 / 65536. || mo->waterlevel != 0)
		P_PlayerOnSpecialFlat(player, P_GetThingFloorType(mo));
}

void UserFallingScream(player_t *player)
{
	APlayerPawn *mo = player->mo;
	// Screams only between the two fall speeds, when not morphed and not in water, and is not
	// restarted while still playing.
	if (mo->Vel.Z <= -mo->FallingScreamMinSpeed && mo->Vel.Z >= -mo->FallingScreamMaxSpeed && player->morphTics == 0 &&
	    mo->waterlevel == 0)
	{
		const FSoundID scream = S_FindSkinnedSound(mo, S_FindSound("*falling"));
		if (!S_IsActorPlayingSomething(mo, CHAN_VOICE, scream))
			S_Sound(mo, CHAN_VOICE, scream, 1, ATTN_NORM);
	}
}

void UserUse(player_t *player)
{
	// usedown makes one press act once; releasing clears it. Talking to the faced actor comes
	// before using lines.
	if (!(player->cmd.ucmd.buttons & BT_USE))
	{
		player->usedown = false;
		return;
	}
	if (player->usedown)
		return;
	player->usedown = true;
	if (!P_TalkFacing(player->mo))
		P_UseLines(player);
}

void UserCountdowns(player_t *player)
{
	if (player->morphTics != 0)
	{
		if (player->chickenPeck != 0)
			player->chickenPeck -= 3;
		// The morph is undone on the tic the count reaches 0.
		if (--player->morphTics == 0)
			P_UndoPlayerMorph(player, player, MORPH_UNDOBYTIMEOUT, false);
	}
	player->TickPSprites();
	if (player->damagecount != 0)
		player->damagecount--;
	if (player->bonuscount != 0)
		player->bonuscount--;
}

void UserHazard(player_t *player, int time)
{
	if (player->hazardcount == 0)
		return;
	player->hazardcount--;
	// A count without its interval (an old savegame, a script) would divide
	// by zero; the sector code's own default serves instead.
	const int interval = player->hazardinterval >= 1 ? player->hazardinterval : UserDefaultHazardInterval;
	// Damage of 5 comes once per interval, but only while the count is above 560, so the last 560
	// tics do no harm.
	if (time % interval == 0 && player->hazardcount > 560)
		P_DamageMobj(player->mo, nullptr, nullptr, 5, player->hazardtype);
}

void UserPoison(player_t *player, int time)
{
	// Every 16 tics the count drops by 5, not below 0, and 1 point of poison damage is dealt.
	if (player->poisoncount == 0 || time % 16 != 0)
		return;
	player->poisoncount = std::max(0, player->poisoncount - 5);
	P_PoisonDamage(player, player->poisoner, 1, true);
}

void UserDegeneration(player_t *player, int time)
{
	// Every 35 tics health above the maximum loses 1, or snaps to the maximum when within 5 of it:
	// 103 over 100 becomes 100. The pawn's health then follows the player's.
	if (!(dmflags2 & DF2_DEGENERATION) || time % 35 != 0)
		return;
	const int maxhealth = player->mo->GetMaxHealth(true);
	if (player->health <= maxhealth)
		return;
	if (player->health - 5 < maxhealth)
		player->health = maxhealth;
	else
		player->health--;
	player->mo->health = player->health;
}

void UserAir(player_t *player, int time)
{
	APlayerPawn *mo = player->mo;
	// Air is reset when not fully submerged, invulnerable, in god mode or with NOCLIP2; otherwise
	// once air runs out damage comes every 32 tics, (time - air_finished) / 35 + 2, so 70 tics
	// late deals 4.
	if (mo->waterlevel < 3 || (mo->flags2 & MF2_INVULNERABLE) ||
	    (player->cheats & (CHEAT_GODMODE | CHEAT_GODMODE2 | CHEAT_NOCLIP2)))
	{
		mo->ResetAirSupply(true);
	}
	else if (time >= player->air_finished && time % 32 == 0)
	{
		P_DamageMobj(mo, nullptr, nullptr, (time - player->air_finished) / 35 + 2, NAME_Drowning);
	}
}

void UserDebugLine(const player_t *player)
{
	FILE *debug = WorldImports.PlayerThink.DebugFile != nullptr ? WorldImports.PlayerThink.DebugFile() : nullptr;
	// Predicted tics write nothing, so each line is a real tic.
	if (debug == nullptr || (player->cheats & CHEAT_PREDICTING))
		return;
	const APlayerPawn *mo = player->mo;
	const usercmd_t &cmd = player->cmd.ucmd;
	fprintf(debug, "tic %d for pl %d: (%f, %f, %f, %f) b:%02x p:%d y:%d f:%d s:%d u:%d\n", UserGameTic(),
	    PlayerNumber(player), mo->pos.X, mo->pos.Y, mo->pos.Z, mo->angle.Degrees, unsigned(cmd.buttons), cmd.pitch,
	    cmd.yaw, cmd.forwardmove, cmd.sidemove, cmd.upmove);
}

} // namespace

// Without a pawn the game stops; players[0] gives "No player 1 start". A dead player stops after
// the music trigger; a reaction time blocks movement, jump and flight; a predicted tic stops after
// P_CalcHeight, so sounds, sector effects, use and countdowns happen only on real tics.
void P_PlayerThink(player_t *player)
{
	if (player->mo == nullptr)
		I_Error("No player %td start\n", (player - players) + 1);
	APlayerPawn *mo = player->mo;
	const bool predicting = (player->cheats & CHEAT_PREDICTING) != 0;

	UserDebugLine(player);
	UserFieldOfView(player);
	if (player->inventorytics != 0)
		player->inventorytics--;
	UserCheatFlags(player);

	// original_cmd keeps the command as received, before the lunge and freezing below change it.
	player->original_oldbuttons = player->original_cmd.buttons;
	player->original_cmd = player->cmd.ucmd;

	usercmd_t &cmd = player->cmd.ucmd;
	// The lunge replaces the whole move for one tic; clearing the flag keeps it to one.
	if (mo->flags & MF_JUSTATTACKED)
	{
		// A lunge after a melee hit.
		cmd.yaw = 0;
		cmd.forwardmove = 25600;
		cmd.sidemove = 0;
		mo->flags &= ~MF_JUSTATTACKED;
	}

	const bool totallyfrozen = UserFilterInput(player);
	UserCrouch(player, totallyfrozen);
	UserMusicTrigger(player);

	if (player->playerstate == EPlayerState::Dead)
	{
		if (player->crouchfactor != 1)
		{
			player->Uncrouch();
			player->crouchoffset = 0;
		}
		P_DeathThink(player);
		return;
	}

	if (player->jumpTics != 0)
	{
		player->jumpTics--;
		// A jump's -1 keeps counting down and is ready again only on the ground past -18, so at
		// least 18 tics after the jump.
		if (player->onground && player->jumpTics < -18)
			player->jumpTics = 0;
	}
	if (player->morphTics != 0 && !predicting)
		mo->MorphPlayerThink();

	UserLook(player);
	// The turn-around starts only on a fresh press of the button.
	if ((cmd.buttons & BT_TURN180) && !(player->oldbuttons & BT_TURN180))
		player->turnticks = UserTurn180Tics;

	if (mo->reactiontime != 0)
	{
		mo->reactiontime--;
	}
	else
	{
		P_MovePlayer(player);
		UserJump(player, predicting);
		UserFly(player, predicting);
	}

	P_CalcHeight(player);
	if (predicting)
		return;

	UserSectorEffects(player);
	UserFallingScream(player);
	UserUse(player);
	UserCountdowns(player);

	const int time = UserLevelTime();
	UserHazard(player, time);
	UserPoison(player, time);
	UserDegeneration(player, time);
	UserAir(player, time);
}

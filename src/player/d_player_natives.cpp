// What scripts reach of the player record, the struct PlayerInfo: its
// fields and its user-information, log and field-of-view natives.

#include "actors/actions/actionargs.h"
#include "player/d_player.h"
#include "scripting/vm/vm.h"

namespace
{

// Every native below is called with the PlayerInfo record as its first parameter; the VM passes it
// as an untyped address, and this cast is what gives it the player_t type.
player_t *PlayerSelf(VMValue *params)
{
	return static_cast<player_t *>(params[0].a);
}

} // namespace

// When the caller asks for no result nothing is filled and 0 is returned; otherwise the user name
// is the one string result and the count 1 is returned.
int _PlayerInfo_GetUserName(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	rets[0].SetString(PlayerSelf(params)->userinfo.GetName());
	return 1;
}

// The integer getters hand the caller's result slots and their value to ReturnInt and pass on the
// count it returns, so they need no numrets check of their own.
int _PlayerInfo_GetTeam(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	return ReturnInt(rets, numrets, PlayerSelf(params)->userinfo.GetTeam());
}

int _PlayerInfo_GetColor(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	return ReturnInt(rets, numrets, PlayerSelf(params)->userinfo.GetColor());
}

int _PlayerInfo_GetColorSet(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	return ReturnInt(rets, numrets, PlayerSelf(params)->userinfo.GetColorSet());
}

int _PlayerInfo_GetPlayerClassNum(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	return ReturnInt(rets, numrets, PlayerSelf(params)->userinfo.GetPlayerClassNum());
}

int _PlayerInfo_GetSkin(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	return ReturnInt(rets, numrets, PlayerSelf(params)->userinfo.GetSkin());
}

int _PlayerInfo_GetGender(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	return ReturnInt(rets, numrets, PlayerSelf(params)->userinfo.GetGender());
}

// Autoaim is a float, so it is returned through SetFloat with the same result-count rule as
// GetUserName rather than through ReturnInt.
int _PlayerInfo_GetAutoaim(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	rets[0].SetFloat(PlayerSelf(params)->userinfo.GetAutoaim());
	return 1;
}

int _PlayerInfo_GetNeverSwitch(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	return ReturnInt(rets, numrets, PlayerSelf(params)->userinfo.GetNeverSwitch());
}

// The new field of view is parameter 1, after the record; VMReadFloat is given the defaults and
// the parameter count for the case of an omitted argument, and the double it yields is narrowed to
// SetFOV's float. Setters fill no results and return 0.
int _PlayerInfo_SetFOV(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	PlayerSelf(params)->SetFOV(float(VMReadFloat(params, defaults, numparams, 1)));
	return 0;
}

// The script string is passed on as its characters, since SetLogText takes a plain C string.
int _PlayerInfo_SetLogText(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	PlayerSelf(params)->SetLogText(VMReadString(params, defaults, numparams, 1).GetChars());
	return 0;
}

// Parameter 1 is the log number, read as an integer.
int _PlayerInfo_SetLogNumber(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	PlayerSelf(params)->SetLogNumber(VMReadInt(params, defaults, numparams, 1));
	return 0;
}

// Each registration binds one of the natives above by its PlayerInfo prefix and method name; a
// native missing here cannot be called from scripts.
REGISTER_ACTION_NATIVE(_PlayerInfo, GetUserName);
REGISTER_ACTION_NATIVE(_PlayerInfo, GetTeam);
REGISTER_ACTION_NATIVE(_PlayerInfo, GetColor);
REGISTER_ACTION_NATIVE(_PlayerInfo, GetColorSet);
REGISTER_ACTION_NATIVE(_PlayerInfo, GetPlayerClassNum);
REGISTER_ACTION_NATIVE(_PlayerInfo, GetSkin);
REGISTER_ACTION_NATIVE(_PlayerInfo, GetGender);
REGISTER_ACTION_NATIVE(_PlayerInfo, GetAutoaim);
REGISTER_ACTION_NATIVE(_PlayerInfo, GetNeverSwitch);
REGISTER_ACTION_NATIVE(_PlayerInfo, SetFOV);
REGISTER_ACTION_NATIVE(_PlayerInfo, SetLogText);
REGISTER_ACTION_NATIVE(_PlayerInfo, SetLogNumber);

// The record's fields under their own names.
#define PLAYER_FIELD(name) DEFINE_FIELD_RECORD(APlayerInfo, player_t, name, name, 0)
// Each of these exposes a player_t member to scripts under the member's own name, with no field
// flags.
PLAYER_FIELD(mo);
PLAYER_FIELD(playerstate);
// Scripts read the user command of the tic command ("cmd") as the struct
// UserCmd, whose fields the script compiler lays out as usercmd_t is laid
// out here; the consistency word after it is the network's own business.
static_assert(offsetof(usercmd_t, buttons) == 0 && offsetof(usercmd_t, pitch) == 4 && offsetof(usercmd_t, yaw) == 6 &&
        offsetof(usercmd_t, roll) == 8 && offsetof(usercmd_t, forwardmove) == 10 &&
        offsetof(usercmd_t, sidemove) == 12 && offsetof(usercmd_t, upmove) == 14 && sizeof(usercmd_t) == 16 &&
        alignof(usercmd_t) == 4,
    "the script struct UserCmd mirrors usercmd_t");
// Only the inner ucmd member is exposed as cmd, not the whole ticcmd_t, so the script struct never
// covers what follows it.
DEFINE_FIELD_RECORD(APlayerInfo, player_t, cmd, cmd.ucmd, 0);
// original_cmd is itself a usercmd_t, so it shares the UserCmd layout the assertion checks.
PLAYER_FIELD(original_cmd);
PLAYER_FIELD(original_oldbuttons);
PLAYER_FIELD(userinfo);
PLAYER_FIELD(cls);
PLAYER_FIELD(DesiredFOV);
PLAYER_FIELD(FOV);
PLAYER_FIELD(viewz);
PLAYER_FIELD(viewheight);
PLAYER_FIELD(deltaviewheight);
PLAYER_FIELD(bob);
PLAYER_FIELD(Vel);
PLAYER_FIELD(centering);
PLAYER_FIELD(turnticks);
PLAYER_FIELD(attackdown);
PLAYER_FIELD(usedown);
PLAYER_FIELD(oldbuttons);
PLAYER_FIELD(health);
PLAYER_FIELD(inventorytics);
PLAYER_FIELD(CurrentPlayerClass);
PLAYER_FIELD(frags);
PLAYER_FIELD(fragcount);
PLAYER_FIELD(lastkilltime);
PLAYER_FIELD(multicount);
PLAYER_FIELD(spreecount);
PLAYER_FIELD(WeaponState);
PLAYER_FIELD(ReadyWeapon);
// FPendingWeaponPtr holds a single pointer, so the exposed memory is that pointer itself and a
// script read of it does not pass through Get().
PLAYER_FIELD(PendingWeapon);
PLAYER_FIELD(psprites);
PLAYER_FIELD(cheats);
PLAYER_FIELD(timefreezer);
PLAYER_FIELD(refire);
PLAYER_FIELD(inconsistent);
PLAYER_FIELD(waiting);
PLAYER_FIELD(killcount);
PLAYER_FIELD(itemcount);
PLAYER_FIELD(secretcount);
PLAYER_FIELD(damagecount);
PLAYER_FIELD(bonuscount);
PLAYER_FIELD(hazardcount);
PLAYER_FIELD(hazardinterval);
PLAYER_FIELD(hazardtype);
PLAYER_FIELD(poisoncount);
PLAYER_FIELD(poisontype);
PLAYER_FIELD(poisonpaintype);
PLAYER_FIELD(poisoner);
PLAYER_FIELD(attacker);
PLAYER_FIELD(extralight);
PLAYER_FIELD(fixedcolormap);
PLAYER_FIELD(fixedlightlevel);
PLAYER_FIELD(morphTics);
PLAYER_FIELD(MorphedPlayerClass);
PLAYER_FIELD(MorphStyle);
PLAYER_FIELD(MorphExitFlash);
PLAYER_FIELD(PremorphWeapon);
PLAYER_FIELD(chickenPeck);
PLAYER_FIELD(jumpTics);
PLAYER_FIELD(onground);
PLAYER_FIELD(respawn_time);
PLAYER_FIELD(camera);
PLAYER_FIELD(air_finished);
PLAYER_FIELD(LastDamageType);
PLAYER_FIELD(MUSINFOactor);
PLAYER_FIELD(MUSINFOtics);
PLAYER_FIELD(settings_controller);
PLAYER_FIELD(crouching);
PLAYER_FIELD(crouchdir);
PLAYER_FIELD(Bot);
PLAYER_FIELD(BlendR);
PLAYER_FIELD(BlendG);
PLAYER_FIELD(BlendB);
PLAYER_FIELD(BlendA);
PLAYER_FIELD(LogText);
PLAYER_FIELD(MinPitch);
PLAYER_FIELD(MaxPitch);
PLAYER_FIELD(crouchfactor);
PLAYER_FIELD(crouchoffset);
PLAYER_FIELD(crouchviewdelta);
PLAYER_FIELD(ConversationNPC);
PLAYER_FIELD(ConversationPC);
PLAYER_FIELD(ConversationNPCAngle);
PLAYER_FIELD(ConversationFaceTalker);

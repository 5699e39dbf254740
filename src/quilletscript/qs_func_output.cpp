// The output and game-state built-ins: printing, centred tips, the beep,
// the clock and what kind of game this is. Also the names old scripts may
// call that do nothing here.

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "quilletscript/qs_functions.h"
#include "quilletscript/qs_parser.h"
#include "sound/s_sound.h"
#include "video/v_font.h"

// timedtip changes this for a single call and then restores it.
EXTERN_CVAR(Float, con_midtime)

int T_GetPlayerNum(const svalue_t &arg)
{
	int number = -1;
	// An actor argument is turned into its player's number. Any other type is read as a number.
	// Either way, -1 is returned for a number out of range or a player not in the game.
	if (arg.type == SV_MOBJ)
	{
		AActor *mo = actorvalue(arg);
		if (mo != nullptr && mo->player != nullptr)
			number = int(mo->player - players);
	}
	else
	{
		number = intvalue(arg);
	}
	if (number < 0 || number >= MAXPLAYERS || !playeringame[number])
		return -1;
	return number;
}

FString FParser::JoinArguments(int first) const
{
	FString text;
	// The arguments are joined with no separator, so print("a", 1) gives "a1".
	for (int i = first; i < ArgCount; i++)
		text += stringvalue(ArgValues[i]);
	return text;
}

bool FParser::TriggerIsLocalView() const
{
	AActor *trigger = Script->trigger;
	// True only when the local console player is viewing through the trigger.
	return trigger != nullptr && trigger->CheckLocalView(consoleplayer);
}

bool FParser::PlayerIsLocalView() const
{
	const int number = T_GetPlayerNum(ArgValues[0]);
	if (number < 0)
		return false;
	AActor *mo = players[number].mo;
	return mo != nullptr && mo->CheckLocalView(consoleplayer);
}

void FParser::SF_Print()
{
	// Unlike message, print shows the text on every machine, whoever triggered the script.
	Printf(2, "%s\n", JoinArguments(0).GetChars());
}

void FParser::SF_Message()
{
	if (ArgCount > 0 && TriggerIsLocalView())
		Printf(2, "%s\n", JoinArguments(0).GetChars());
}

void FParser::SF_Tip()
{
	if (ArgCount > 0 && TriggerIsLocalView())
		C_MidPrint(SmallFont, JoinArguments(0).GetChars());
}

void FParser::SF_TimedTip()
{
	CheckArgs(2);
	// The saved value is restored right after the tip, so later tips keep their usual time. An
	// argument of 250 shows the tip for 2.5 seconds.
	const float saved = con_midtime;
	con_midtime = float(intvalue(ArgValues[0])) / 100.f;
	C_MidPrint(SmallFont, JoinArguments(1).GetChars());
	con_midtime = saved;
}

void FParser::SF_PlayerMsg()
{
	CheckArgs(1);
	// The first argument picks the player, and the text starts at the second argument.
	if (PlayerIsLocalView())
		Printf(2, "%s\n", JoinArguments(1).GetChars());
}

void FParser::SF_PlayerTip()
{
	CheckArgs(1);
	if (PlayerIsLocalView())
		C_MidPrint(SmallFont, JoinArguments(1).GetChars());
}

void FParser::SF_Input()
{
	Printf(200, "input() function not available in yelk\n");
	ReturnValue.SetInt(0);
}

void FParser::SF_Beep()
{
	S_Sound(0, S_FindSound("misc/chat"), 1.0f, 1.001f);
}

void FParser::SF_Clock()
{
	// Hundredths of a second since the game started; 64 bits, keeping the
	// low 32.
	ReturnValue.SetInt(int32_t(uint32_t(int64_t(gametic) * 100 / 35)));
}

void FParser::SF_Gameskill()
{
	// One is added to the skill's ACS return value.
	ReturnValue.SetInt(G_SkillProperty(SKILLP_ACSReturn) + 1);
}

void FParser::SF_Gamemode()
{
	// Returns 0 for a single-player game, 1 for cooperative and 2 for deathmatch.
	if (!multiplayer)
		ReturnValue.SetInt(0);
	else if (deathmatch)
		ReturnValue.SetInt(2);
	else
		ReturnValue.SetInt(1);
}

void FParser::SF_LevelNum()
{
	ReturnValue.SetInt(level.levelnum);
}

void FParser::SF_SetCorona()
{
	if (ArgCount != 3)
		script_error("incorrect arguments to function\n");
	// Read as the old engines read them, and dropped.
	(void)intvalue(ArgValues[0]);
	(void)intvalue(ArgValues[1]);
	(void)floatvalue(ArgValues[2]);
	ReturnValue.SetInt(0);
}

//===========================================================================
// Names that do nothing here
//===========================================================================

void FParser::SF_SkinColor()
{
	// This and the names after it return 0 and take no other action.
	ReturnValue.SetInt(0);
}

void FParser::SF_SectorColormap()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_NewHUPic()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_DeleteHUPic()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ModifyHUPic()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_SetHUPicDisplay()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_PlayDemo()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_CheckCVar()
{
	ReturnValue.SetInt(0);
}

// The player-setup menu's natives: each change goes into the console
// player's user information and its console variable, so that it is saved
// and sent like a change typed at the console.

#include <cstdio>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "menu/dmenu.h"
#include "menu/menu.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "scripting/vm/vm.h"
#include "textures/r_sprites.h"
#include "video/gi.h"

namespace
{

// A menu that is no longer current changes nothing.
DMenu *CurrentSelf(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	// The self argument must be non-null; equality with CurrentMenu is the whole test, so any menu
	// that is not the current one is refused.
	auto *self = VMReadObjectNotNull<DMenu>(params, defaults, numparams, 0, "self");
	return self == CurrentMenu ? self : nullptr;
}

void SetCVar(const char *name, UCVarValue value, ECVarType type)
{
	// A variable name that is not registered is ignored rather than reported.
	if (FBaseCVar *var = FindCVar(name))
		var->SetGenericRep(value, type);
}

void SetBoolCVar(const char *name, bool on)
{
	UCVarValue value;
	value.AsBool = on;
	SetCVar(name, value, CVT_Bool);
}

void SetStringCVar(const char *name, const char *text)
{
	UCVarValue value;
	value.AsText = text;
	SetCVar(name, value, CVT_String);
}

userinfo_t &ConsoleUserInfo()
{
	// The console player's entry of the players array; every change in these natives writes to
	// that one player.
	return players[consoleplayer].userinfo;
}

int PlayerMenu_ColorChanged(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	if (CurrentSelf(params, defaults, numparams) == nullptr)
		return 0;
	const int r = VMReadInt(params, defaults, numparams, 1);
	const int g = VMReadInt(params, defaults, numparams, 2);
	const int b = VMReadInt(params, defaults, numparams, 3);
	// Each component is masked to 8 bits and packed as 0xRRGGBB: r=255, g=128, b=0 gives 0xFF8000.
	ConsoleUserInfo().ColorChanged(uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255));
	char command[24];
	// The same values also go through the color console command; for 255, 128, 0 the command is
	// color "ff 80 00".
	snprintf(command, sizeof(command), "color \"%02x %02x %02x\"", r, g, b);
	C_DoCommand(command);
	return 0;
}

int PlayerMenu_PlayerNameChanged(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *self = VMReadObjectNotNull<DMenu>(params, defaults, numparams, 0, "self");
	bool allowed = self == CurrentMenu;
	// A name change is also accepted from the menu that is the current menu's parent, that is,
	// from the menu just under the current one.
	if (!allowed && CurrentMenu != nullptr)
	{
		DMenu *parent = CurrentMenu->mParentMenu;
		// A parent that is already destroyed is cut from the current menu's link first, so it
		// never matches self and the link is not followed again.
		if (parent != nullptr && (parent->ObjFlags & ObjDestroyed))
		{
			CurrentMenu->mParentMenu = nullptr;
			parent = nullptr;
		}
		allowed = parent == self;
	}
	if (!allowed)
		return 0;
	// Quotes and backslashes are escaped, so the name stays one argument
	// and the closing quote stays a quote.
	const FString &name = VMReadString(params, defaults, numparams, 1);
	FString command = "name \"";
	for (const char *p = name.GetChars(); *p != '\0'; p++)
	{
		// Example: the name a"b becomes the command name "a\"b".
		if (*p == '"' || *p == '\\')
			command += '\\';
		command += *p;
	}
	command += '"';
	C_DoCommand(command.GetChars());
	return 0;
}

int PlayerMenu_ColorSetChanged(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	if (CurrentSelf(params, defaults, numparams) == nullptr)
		return 0;
	const int set = VMReadInt(params, defaults, numparams, 1);
	ConsoleUserInfo().ColorSetChanged(set);
	FString command;
	command.Format("colorset %d", set);
	C_DoCommand(command.GetChars());
	return 0;
}

int PlayerMenu_GenderChanged(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	if (CurrentSelf(params, defaults, numparams) == nullptr)
		return 0;
	const int gender = VMReadInt(params, defaults, numparams, 1);
	// 0 maps to male, 1 to female and every other number to other.
	SetStringCVar("gender", gender == 0 ? "male" : gender == 1 ? "female" : "other");
	return 0;
}

int PlayerMenu_ClassChanged(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	if (CurrentSelf(params, defaults, numparams) == nullptr)
		return 0;
	const int selection = VMReadInt(params, defaults, numparams, 1);
	auto *cls = static_cast<FPlayerClass *>(VMReadPointer(params, defaults, numparams, 2));
	const bool norandom = gameinfo.norandomplayerclass;
	// Unless the game forbids a random class, selection 0 is the random entry: class number -1 and
	// the text Random.
	if (selection == 0 && !norandom)
	{
		ConsoleUserInfo().PlayerClassNumChanged(-1);
		SetStringCVar("playerclass", "Random");
		return 0;
	}
	// Reached only for a non-random selection, since the random branch returns before cls is read.
	if (cls == nullptr || cls->Type == nullptr)
		NullParam("cls");
	// With the random entry shown, menu rows are one ahead of class numbers, so selection 2 is
	// class 1; without it they are equal.
	ConsoleUserInfo().PlayerClassNumChanged(norandom ? selection : selection - 1);
	const FString name = GetPrintableDisplayName(cls->Type);
	SetStringCVar("playerclass", name.GetChars());
	return 0;
}

int PlayerMenu_SkinChanged(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	if (CurrentSelf(params, defaults, numparams) == nullptr)
		return 0;
	// The number comes from the script: one outside the table changes
	// nothing rather than reading past it.
	const int skin = VMReadInt(params, defaults, numparams, 1);
	if (skin < 0 || unsigned(skin) >= Skins.Size())
		return 0;
	ConsoleUserInfo().SkinNumChanged(skin);
	SetStringCVar("skin", Skins[skin].SkinName.GetChars());
	return 0;
}

int PlayerMenu_SwitchOnPickupChanged(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	if (CurrentSelf(params, defaults, numparams) != nullptr)
		SetBoolCVar("neverswitchonpickup", VMReadInt(params, defaults, numparams, 1) != 0);
	return 0;
}

int PlayerMenu_AlwaysRunChanged(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	if (CurrentSelf(params, defaults, numparams) != nullptr)
		SetBoolCVar("cl_run", VMReadInt(params, defaults, numparams, 1) != 0);
	return 0;
}

int PlayerMenu_TeamChanged(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	if (CurrentSelf(params, defaults, numparams) == nullptr)
		return 0;
	const int team = VMReadInt(params, defaults, numparams, 1);
	UCVarValue value;
	// Selection 0 stores 255; every other selection is shifted down by one, so selection 1 stores
	// team 0.
	value.AsInt = team == 0 ? 255 : team - 1;
	SetCVar("team", value, CVT_Int);
	return 0;
}

int PlayerMenu_AutoaimChanged(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	if (CurrentSelf(params, defaults, numparams) == nullptr)
		return 0;
	UCVarValue value;
	// The script's double is narrowed to float for the variable.
	value.AsFloat = float(VMReadFloat(params, defaults, numparams, 1));
	SetCVar("autoaim", value, CVT_Float);
	return 0;
}

} // namespace

// Defines, for one native, the pointer slot, the descriptor binding the function to DPlayerMenu
// under the given method name, and its registration record.
#define PLAYERMENU_NATIVE(name) \
	VMNativeFunction *PlayerMenu_##name##_VMPtr; \
	const AFuncDesc PlayerMenu_##name##_Desc = {"DPlayerMenu", #name, PlayerMenu_##name, &PlayerMenu_##name##_VMPtr}; \
	AREG_RECORD(PlayerMenu_##name##_Desc)

PLAYERMENU_NATIVE(ColorChanged);
PLAYERMENU_NATIVE(PlayerNameChanged);
PLAYERMENU_NATIVE(ColorSetChanged);
PLAYERMENU_NATIVE(GenderChanged);
PLAYERMENU_NATIVE(ClassChanged);
PLAYERMENU_NATIVE(SkinChanged);
PLAYERMENU_NATIVE(SwitchOnPickupChanged);
PLAYERMENU_NATIVE(AlwaysRunChanged);
PLAYERMENU_NATIVE(TeamChanged);
PLAYERMENU_NATIVE(AutoaimChanged);

// Every player slot's private copies of the user-information variables,
// their setters and accessors, the lookups that find a player's copy for
// scripts and the status bar, the local player's set-up, and the net command
// that announces a change of a local variable.

#include "network/d_netinfo.h"

#include <cstring>

#include "actors/info.h"
#include "console/c_dispatch.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "gameflow/teaminfo.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "platform/i_system.h"
#include "player/d_player.h"
#include "player/r_playertranslate.h"
#include "playsim/actor.h"

// The local player's own settings; every slot keeps copies of them.
CVAR(String, name, "Player", CVF_ARCHIVE | CVF_USERINFO)
CVAR(Int, team, 255, CVF_ARCHIVE | CVF_USERINFO)
CVAR(Color, color, 0x40cf00, CVF_ARCHIVE | CVF_USERINFO)
CVAR(Int, colorset, 0, CVF_ARCHIVE | CVF_USERINFO)
CVAR(String, skin, "base", CVF_ARCHIVE | CVF_USERINFO)
CVAR(String, gender, "male", CVF_ARCHIVE | CVF_USERINFO)
CVAR(Float, autoaim, 35.f, CVF_ARCHIVE | CVF_USERINFO)
CVAR(Bool, neverswitchonpickup, false, CVF_ARCHIVE | CVF_USERINFO)
CVAR(Float, movebob, 0.25f, CVF_ARCHIVE | CVF_USERINFO)
CVAR(Float, stillbob, 0.f, CVF_ARCHIVE | CVF_USERINFO)
CVAR(Float, wbobspeed, 1.f, CVF_ARCHIVE | CVF_USERINFO)
CVAR(String, playerclass, "Fighter", CVF_ARCHIVE | CVF_USERINFO)

const char *const GenderNames[3] = {"male", "female", "other"};

namespace
{

// A variable has copies when it is user information and not hidden.
bool IsUserInfoVar(const FBaseCVar *var)
{
	// A variable has copies only when USERINFO is set and HIDDEN is clear. A variable without a
	// name is a copy itself and is skipped.
	return var->GetName() != nullptr && (var->GetFlags() & (CVF_HIDDEN | CVF_USERINFO)) == CVF_USERINFO;
}

// The copies that hold numbers in place of the master's text.
bool HoldsNumberForText(FName key)
{
	// These are text in the local variables but indices in the copies.
	return key == NAME_Skin || key == NAME_Gender || key == NAME_PlayerClass;
}

// Null when the slot has no copy for the key.
FBaseCVar *UserInfoCopy(const userinfo_t &info, FName key)
{
	FBaseCVar *const *copy = info.CheckKey(key);
	return copy != nullptr ? *copy : nullptr;
}

// Returns the fallback when the copy is missing; otherwise the copy's value converted to the asked
// type.
int UserInfoInt(const userinfo_t &info, FName key, int missing)
{
	FBaseCVar *copy = UserInfoCopy(info, key);
	return copy == nullptr ? missing : copy->GetGenericRep(CVT_Int).AsInt;
}

double UserInfoFloat(const userinfo_t &info, FName key, double missing)
{
	FBaseCVar *copy = UserInfoCopy(info, key);
	return copy == nullptr ? missing : copy->GetGenericRep(CVT_Float).AsFloat;
}

// Stores the number in the copy, when the slot has it.
int UserInfoStoreInt(userinfo_t &info, FName key, int value)
{
	// A missing copy is left missing, and the value is still returned, so callers see what they
	// asked for.
	if (FBaseCVar *copy = UserInfoCopy(info, key))
	{
		UCVarValue v;
		v.AsInt = value;
		copy->SetGenericRep(v, CVT_Int);
	}
	return value;
}

} // namespace

userinfo_t::~userinfo_t()
{
	DeleteCopies();
}

// The source is cleared after its pointers are taken, so each copy keeps one owner and the
// source's destructor deletes nothing.
userinfo_t::userinfo_t(userinfo_t &&other) noexcept : TMap(other)
{
	other.Clear();
}

userinfo_t &userinfo_t::operator=(userinfo_t &&other) noexcept
{
	// Without this guard a self-move would delete the copies and then keep their dangling
	// pointers.
	if (this != &other)
	{
		DeleteCopies();
		TMap::operator=(other);
		other.Clear();
	}
	return *this;
}

void userinfo_t::DeleteCopies()
{
	for (auto &pair : *this)
		delete pair.Value;
	Clear();
}

void userinfo_t::Reset()
{
	DeleteCopies();
	// Walks the global variable list.
	for (FBaseCVar *var = CVars; var != nullptr; var = var->GetNext())
	{
		if (!IsUserInfoVar(var))
			continue;
		const FName key(var->GetName());
		const ECVarType type = HoldsNumberForText(key) ? CVT_Int : var->GetRealType();
		// The copy is made without a name. When creation fails the key stays missing, and the
		// getters fall back to their defaults.
		FBaseCVar *copy = C_CreateCVar(nullptr, type, var->GetFlags() & CVF_MODDEFINED);
		if (copy == nullptr)
			continue;
		// The default travels as text, so "base", "male" and "Fighter"
		// become the number 0 as an integer variable reads them.
		copy->SetGenericRepDefault(var->GetGenericRepDefault(CVT_String), CVT_String);
		copy->ResetToDefault();
		Insert(key, copy);
	}
}

// A missing copy, or one that does not hold text, is fatal; the cast below relies on that check.
const char *userinfo_t::GetName() const
{
	FBaseCVar *copy = UserInfoCopy(*this, NAME_Name);
	if (copy == nullptr || copy->GetRealType() != CVT_String)
		I_FatalError("Player user information without a name");
	return *static_cast<FStringCVar *>(copy);
}

int userinfo_t::GetTeam() const
{
	return UserInfoInt(*this, NAME_Team, 255);
}

int userinfo_t::GetColor() const
{
	return UserInfoInt(*this, NAME_Color, 0);
}

int userinfo_t::GetColorSet() const
{
	return UserInfoInt(*this, NAME_ColorSet, -1);
}

int userinfo_t::GetSkin() const
{
	return UserInfoInt(*this, NAME_Skin, 0);
}

int userinfo_t::GetGender() const
{
	return UserInfoInt(*this, NAME_Gender, 0);
}

int userinfo_t::GetPlayerClassNum() const
{
	return UserInfoInt(*this, NAME_PlayerClass, -1);
}

double userinfo_t::GetAutoaim() const
{
	return UserInfoFloat(*this, NAME_Autoaim, 35.);
}

bool userinfo_t::GetNeverSwitch() const
{
	FBaseCVar *copy = UserInfoCopy(*this, NAME_NeverSwitchOnPickup);
	return copy != nullptr && copy->GetGenericRep(CVT_Bool).AsBool;
}

double userinfo_t::GetMoveBob() const
{
	return UserInfoFloat(*this, NAME_MoveBob, 0.25);
}

double userinfo_t::GetStillBob() const
{
	return UserInfoFloat(*this, NAME_StillBob, 0.);
}

double userinfo_t::GetWBobSpeed() const
{
	return UserInfoFloat(*this, NAME_WBobSpeed, 1.);
}

int userinfo_t::TeamChanged(int teamnum)
{
	// Only in team play is the number checked against the team library; otherwise any number is
	// stored.
	if (teamplay && !TeamLibrary.IsValidTeam(unsigned(teamnum)))
		teamnum = D_PickRandomTeam();
	return UserInfoStoreInt(*this, NAME_Team, teamnum);
}

uint32_t userinfo_t::ColorChanged(uint32_t colorval)
{
	UserInfoStoreInt(*this, NAME_Color, int(colorval));
	return colorval;
}

// The copy parses the text, and the stored colour is read back, so the result is what the copy
// made of it (0 when there is no copy).
uint32_t userinfo_t::ColorChanged(const char *colorname)
{
	if (FBaseCVar *copy = UserInfoCopy(*this, NAME_Color))
	{
		UCVarValue v;
		v.AsText = colorname;
		copy->SetGenericRep(v, CVT_String);
	}
	UserInfoStoreInt(*this, NAME_ColorSet, -1);
	return uint32_t(GetColor());
}

int userinfo_t::ColorSetChanged(int setnum)
{
	return UserInfoStoreInt(*this, NAME_ColorSet, setnum);
}

int userinfo_t::SkinNumChanged(int skinnum)
{
	return UserInfoStoreInt(*this, NAME_Skin, skinnum);
}

int userinfo_t::SkinChanged(const char *skinname, int playerclass)
{
	return SkinNumChanged(R_FindSkin(skinname, playerclass));
}

int userinfo_t::GenderChanged(const char *gendername)
{
	return UserInfoStoreInt(*this, NAME_Gender, D_GenderToInt(gendername));
}

int userinfo_t::PlayerClassChanged(const char *classname)
{
	return PlayerClassNumChanged(D_PlayerClassToInt(classname));
}

int userinfo_t::PlayerClassNumChanged(int classnum)
{
	return UserInfoStoreInt(*this, NAME_PlayerClass, classnum);
}

int D_GenderToInt(const char *gendername)
{
	// Comparisons ignore case: "FEMALE" gives 1, "Cyborg" gives 2, and "robot" gives 0.
	if (strcasecmp(gendername, "female") == 0)
		return 1;
	if (strcasecmp(gendername, "other") == 0 || strcasecmp(gendername, "cyborg") == 0)
		return 2;
	return 0;
}

int D_PlayerClassToInt(const char *classname)
{
	// With fewer than two classes the text is not compared at all. A class with an empty display
	// name never matches.
	if (PlayerClasses.Size() < 2)
		return 0;
	for (unsigned i = 0; i < PlayerClasses.Size(); i++)
	{
		const PClassActor *type = PlayerClasses[i].Type;
		if (type != nullptr && type->DisplayName.IsNotEmpty() && type->DisplayName.CompareNoCase(classname) == 0)
			return int(i);
	}
	return -1;
}

void D_SetupUserInfo()
{
	// Every slot is reset first, but only the console player's copies get the local values.
	for (player_t &player : players)
		player.userinfo.Reset();

	userinfo_t &info = players[consoleplayer].userinfo;
	for (FBaseCVar *var = CVars; var != nullptr; var = var->GetNext())
	{
		if (!IsUserInfoVar(var))
			continue;
		const FName key(var->GetName());
		FBaseCVar *copy = UserInfoCopy(info, key);
		if (copy == nullptr)
			continue;
		const char *text = var->GetGenericRep(CVT_String).AsText;
		switch (key.GetIndex())
		{
		// Goes through TeamChanged so that an invalid team in team play is replaced by a random
		// one.
		case NAME_Team: info.TeamChanged(var->GetGenericRep(CVT_Int).AsInt); break;
		// The skin is resolved against the console player's current class.
		case NAME_Skin: info.SkinNumChanged(R_FindSkin(text, players[consoleplayer].CurrentPlayerClass)); break;
		case NAME_Gender: info.GenderChanged(text); break;
		case NAME_PlayerClass: info.PlayerClassChanged(text); break;
		// All other variables copy across as text.
		default: copy->SetGenericRep(var->GetGenericRep(CVT_String), CVT_String); break;
		}
	}
	// Rebuilt once, after every copy holds its value.
	R_BuildPlayerTranslation(consoleplayer);
}

// "\name\value", with the value escaped so that the receiver can split the
// text at its backslashes.
void D_UserInfoChanged(FBaseCVar *cvar)
{
	// A player's private copy has no name and nothing to announce.
	if (cvar->GetName() == nullptr)
		return;

	// Setting autoaim to 50 makes it 35, and this call returns without sending, so 50 is never
	// announced.
	if (cvar == &autoaim && (*autoaim < 0.f || *autoaim > 35.f))
	{
		// The set reports again, with the value in range.
		autoaim = *autoaim < 0.f ? 0.f : 35.f;
		return;
	}

	const FString escaped = D_EscapeUserInfo(cvar->GetGenericRep(CVT_String).AsText);
	// Both backslashes and the NUL need name + value + 3 bytes, so the check keeps one byte to
	// spare. A name of 7 and a value of 245 pass the check and use 255 bytes.
	if (strlen(cvar->GetName()) + escaped.Len() + 4 > 256)
		I_Error("User info descriptor too big");

	char descriptor[256];
	snprintf(descriptor, sizeof(descriptor), "\\%s\\%s", cvar->GetName(), escaped.GetChars());
	Net_WriteByte(DEM_UINFCHANGED);
	Net_WriteString(descriptor);
}

FBaseCVar *GetUserCVar(int playernum, const char *cvarname)
{
	if (playernum < 0 || playernum >= MAXPLAYERS || !playeringame[playernum] || cvarname == nullptr)
		return nullptr;
	// The name is looked up without being added. A text that is not yet a name gives NAME_None.
	FName name(cvarname, true);
	if (name == NAME_None)
		return nullptr;
	FBaseCVar **cvar = players[playernum].userinfo.CheckKey(name);
	// Hidden copies are refused like missing ones.
	if (cvar == nullptr || *cvar == nullptr || ((*cvar)->GetFlags() & CVF_HIDDEN))
		return nullptr;
	return *cvar;
}

FBaseCVar *GetCVar(AActor *activator, const char *cvarname)
{
	if (cvarname == nullptr)
		return nullptr;
	FBaseCVar *cvar = FindCVar(cvarname);
	if (cvar == nullptr || (cvar->GetFlags() & CVF_HIDDEN))
		return nullptr;
	// A variable that is not user information is the same for every activator and is returned as
	// is.
	if (!(cvar->GetFlags() & CVF_USERINFO))
		return cvar;
	if (activator == nullptr || activator->player == nullptr)
		return nullptr;
	// The player's index is the record's offset in players.
	return GetUserCVar(int(activator->player - players), cvarname);
}

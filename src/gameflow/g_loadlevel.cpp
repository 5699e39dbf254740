// Loading a level: the level record filled from the map definition, the
// players made ready, the map built, and hub snapshots, travelling
// players, events and scripts brought in.

#include <algorithm>
#include <climits>
#include <cstdint>

#include "acs/p_acs.h"
#include "actors/worldimports.h"
#include "combat/a_lightning.h"
#include "console/c_buttons.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_deferred.h"
#include "console/c_notifybuffer.h"
#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "maploader/p_setup.h"
#include "objects/dthinker.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "playsim/p_map.h"
#include "scripting/vm/events.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"

int laststartpos;
int finishstate;
int starttime;

EXTERN_CVAR(Float, sv_gravity)

CUSTOM_CVAR(Float, sv_aircontrol, 0.00390625f, CVF_SERVERINFO | CVF_UNSAVED)
{
	level.aircontrol = self;
	G_AirControlChanged();
}

// Lives for one tic: its first tick asks every machine to check whether to
// autosave, so that all of them save the same tic.
class DAutosaver : public DThinker
{
	DECLARE_CLASS(DAutosaver, DThinker)
public:
	DAutosaver() : DThinker(STAT_DEFAULT) {}
	void Tick() override;
};

IMPLEMENT_CLASS(DAutosaver, false, false)

namespace
{

// The net command that asks for the autosave check.
constexpr uint8_t LoadLevelCheckAutosave = 41;

// The console's separator bar: its left end, the middle and the right end.
constexpr char LoadLevelBarLeft = '\x1d', LoadLevelBarMiddle = '\x1e', LoadLevelBarRight = '\x1f';

void LoadLevelPrintTitle()
{
	FString bar;
	bar += LoadLevelBarLeft;
	for (int i = 0; i < 31; i++)
		bar += LoadLevelBarMiddle;
	bar += LoadLevelBarRight;
	FString mapname = level.MapName;
	mapname.ToLower();
	Printf("\n%s\n\n\034+%s - %s\n\n", bar.GetChars(), mapname.GetChars(), level.LevelName.GetChars());
}

// An exit may ask for any skill; the skill list bounds it as a new game's
// skill is bounded.
void LoadLevelApplyNextSkill()
{
	if (NextSkill < 0)
		return;
	int skill = NextSkill;
	const int count = int(AllSkills.Size());
	if (skill >= count)
		skill = count > 0 ? count - 1 : 0;
	UCVarValue value;
	value.AsInt = skill;
	gameskill.ForceSet(value, CVT_Int);
	NextSkill = -1;
}

void LoadLevelSky()
{
	if (WorldImports.LevelLoad.skyflatnum != nullptr)
		*WorldImports.LevelLoad.skyflatnum = TexMan.CheckForTexture(gameinfo.SkyFlatName.GetChars(), TEXUSE_Flat, TEXLOOKUP_TryAny | TEXLOOKUP_ReturnFirst);
	if (WorldImports.LevelLoad.sky1texture != nullptr)
		*WorldImports.LevelLoad.sky1texture = level.Sky1Texture;
	if (WorldImports.LevelLoad.sky2texture != nullptr)
		*WorldImports.LevelLoad.sky2texture = level.Sky2Texture;
	CallLevelLoadHook(WorldImports.LevelLoad.R_InitSkyMap);
}

void LoadLevelResetFrags()
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		player_t &player = players[i];
		if (deathmatch || player.playerstate == EPlayerState::Dead)
			player.playerstate = EPlayerState::Enter;
		for (int &frags : player.frags)
			frags = 0;
		if (!(dmflags2 & DF2_KEEP_FRAGS) && (alwaysapplydmflags || deathmatch))
			player.fragcount = 0;
	}
}

void LoadLevelResetInput()
{
	ResetButtonStates();
	SendItemUse = nullptr;
	SendItemDrop = nullptr;
	mousex = mousey = 0;
	SendLand = false;
	sendturn180 = false;
	sendsave = false;
	sendpause = false;
	LocalViewAngle = 0;
	LocalViewPitch = 0;
	paused = 0;
}

// A camera that is gone or looks through another player's eyes returns to
// the player's own pawn; then the player enters, and a player coming back
// to a kept hub level runs its return scripts.
void LoadLevelEnterPlayers()
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		player_t &player = players[i];
		AActor *camera = player.camera;
		if (camera == nullptr || (camera->player != nullptr && camera->player != &player))
			player.camera = player.mo;
		E_PlayerEntered(i, finishstate == FINISH_SameHub);
		if (level.restoredFromSnapshot && !savegamerestore)
			CallLevelLoadHook(WorldImports.LevelLoad.StartTypedScripts, SCRIPT_Return, static_cast<AActor *>(player.mo), true);
	}
}

} // namespace

void DAutosaver::Tick()
{
	CallLevelLoadHook(WorldImports.LevelLoad.Net_WriteByte, LoadLevelCheckAutosave);
	Destroy();
}

void G_AirControlChanged()
{
	if (level.aircontrol <= 1 / 256.)
		level.airfriction = 1.;
	else
		level.airfriction = level.aircontrol * -0.0941 + 1.0004;
}

void G_InitLevelLocals()
{
	BaseBlendA = 0.0f;
	NormalLight.LightMaps = realcolormaps.Size() > 0 ? &realcolormaps[0] : nullptr;
	NormalLight.ChangeColor(PalEntry{255, 255, 255, 0}, 0);

	level.flags = level.flags2 = level.flags3 = 0;
	level.gravity = sv_gravity;
	level.aircontrol = sv_aircontrol;
	level.teamdamage = teamdamage;

	level_info_t *info = FindLevelInfo(level.MapName.GetChars(), true);
	level.info = info;
	level.Sky1Speed = info->Sky1Speed;
	level.Sky2Speed = info->Sky2Speed;
	level.Sky1Texture = TexMan.CheckForTexture(info->Sky1.GetChars(), TEXUSE_Wall, TEXLOOKUP_TryAny | TEXLOOKUP_ReturnFirst);
	level.Sky2Texture = TexMan.CheckForTexture(info->Sky2.GetChars(), TEXUSE_Wall, TEXLOOKUP_TryAny | TEXLOOKUP_ReturnFirst);
	level.CDTrack = info->CDTrack;
	level.CDId = info->CDId;
	level.FadeColor = info->FadeColor;
	level.restoredFromSnapshot = false;

	if (PalEntryValue(level.FadeColor) == 0)
	{
		R_SetDefaultColormap(info->FadeTable.GetChars());
		if (info->FadeTable.Left(8).CompareNoCase("COLORMAP") != 0)
			level.flags |= LEVEL_HASFADETABLE;
	}

	// MAPINFO gives seconds as any integer; in tics the supply is held at
	// the integer range rather than wrapping.
	level.airsupply = int(std::clamp<int64_t>(int64_t(info->airsupply) * TICRATE, INT_MIN, INT_MAX));
	level.OutsideFog = info->OutsideFog;
	level.VertWallLight = int8_t(info->VertWallShade * 2);
	level.HorizWallLight = int8_t(info->HorizWallShade * 2);

	if (info->gravity != 0.)
		level.gravity = info->gravity;
	if (info->aircontrol != 0.)
		level.aircontrol = info->aircontrol;
	if (info->teamdamage != 0.)
		level.teamdamage = info->teamdamage;
	G_AirControlChanged();

	level.partime = info->partime;
	level.sucktime = info->sucktime;
	level.cluster = info->cluster;
	cluster_info_t *clus = FindClusterInfo(info->cluster);
	level.clusterflags = clus != &DefaultClusterInfo ? int(clus->flags) : 0;
	level.flags |= info->flags;
	level.flags2 |= info->flags2;
	level.flags3 |= info->flags3;
	level.levelnum = info->levelnum;
	level.Music = info->Music;
	level.musicorder = info->musicorder;
	level.LevelName = info->LookupLevelName();
	level.NextMap = info->NextMap;
	level.NextSecretMap = info->NextSecretMap;
	level.F1Pic = info->F1Pic;
	level.HazardColor = info->HazardColor;
	level.HazardFlash = info->HazardFlash;

	// The map's compatibility options replace the console's bits.
	compatflags.Callback();
	compatflags2.Callback();
	NormalLight.ChangeFade(level.FadeColor);
	level.DefaultEnvironment = info->DefaultEnvironment;
}

void G_DoLoadLevel(int position, bool autosave)
{
	static bool firstload = true;
	const int oldgamestate = gamestate;

	LoadLevelApplyNextSkill();
	if (position == -1)
		position = laststartpos;
	else
		laststartpos = position;

	G_InitLevelLocals();
	CallLevelLoadHook(WorldImports.LevelLoad.DetachAllMessages);
	if (level.flags2 & LEVEL2_FORCETEAMPLAYON)
		teamplay = true;
	if (level.flags2 & LEVEL2_FORCETEAMPLAYOFF)
		teamplay = false;

	LoadLevelPrintTitle();

	int &wipegamestate = *WorldImports.Display.wipegamestate;
	if (wipegamestate == InLevel)
		wipegamestate = -1;
	if (gamestate != TitleLevel)
		gamestate = InLevel;

	LoadLevelSky();
	LoadLevelResetFrags();

	if (exitflags & CHANGELEVEL_NOMONSTERS)
		level.flags2 |= LEVEL2_NOMONSTERS;
	else
		level.flags2 &= ~LEVEL2_NOMONSTERS;
	if (exitflags & CHANGELEVEL_PRERAISEWEAPON)
		level.flags2 |= LEVEL2_SPAWNWITHWEAPONRAISED;
	level.maptime = 0;

	P_SetupLevel(level.MapName.GetChars(), position);
	CallLevelLoadHook(WorldImports.LevelLoad.AM_LevelInit);
	if (level.flags & LEVEL_STARTLIGHTNING)
		P_StartLightning();

	gameaction = EGameAction::Nothing;
	LoadLevelResetInput();

	if (deathmatch)
		CallLevelLoadHook(WorldImports.LevelLoad.BotInit);
	if (timingdemo && firstload)
		starttime = I_GetTime(false);
	firstload = false;
	level.starttime = gametic;

	G_UnSnapshotLevel(!savegamerestore);
	G_FinishTravel();

	if (!level.restoredFromSnapshot)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (playeringame[i] && players[i].mo != nullptr)
				P_PlayerStartStomp(players[i].mo, false);
		}
	}

	LoadLevelEnterPlayers();
	if (level.restoredFromSnapshot)
		CallLevelLoadHook(WorldImports.LevelLoad.StartTypedScripts, SCRIPT_Reopen, static_cast<AActor *>(nullptr), true);

	CallLevelLoadHook(WorldImports.LevelLoad.AttachStatusBar, &players[consoleplayer]);
	E_WorldLoadedUnsafe();
	E_WorldLoaded();
	CallLevelLoadHook(WorldImports.LevelLoad.P_DoDeferedScripts);

	if (demoplayback || oldgamestate == Startup || oldgamestate == TitleLevel)
		C_HideConsole();
	C_FlushDisplay();
	// What start-up deferred waits for the level it leads to.
	C_ReleaseStartupWaits();

	if (autosave && !savegamerestore && disableautosave <= 0)
		new DAutosaver;
}

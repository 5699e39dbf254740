// Every boundary interface of the engine, filled in one place: the lower
// layer declares what it needs from above, and the program, which stands
// above all of them, says who provides each entry.

#include "program/d_interfaces.h"

#include <cstdint>

#include "acs/p_acs.h"
#include "acs/p_acs_script_standins.h"
#include "actors/info.h"
#include "actors/states.h"
#include "console/g_state.h"
#include "core/hooktable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_input.h"
#include "gameflow/g_inputhooks.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelhooks.h"
#include "gameflow/g_playerhooks.h"
#include "gameflow/g_players.h"
#include "menu/menu.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "player/p_playerpawn_hooks.h"
#include "player/p_user_hooks.h"
#include "program/d_foundationimports.h"
#include "screens/am_map.h"
#include "screens/intermission.h"
#include "scripting/vm/thingdef_compile.h"
#include "sound/s_sound.h"
#include "statusbar/hudmessages.h"
#include "statusbar/sbar.h"
#include "statusbar/sbarinfo.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_pastviewer.h"
#include "swrenderer/scene/r_planehooks.h"
#include "swrenderer/scene/r_playersprite.h"
#include "swrenderer/scene/r_renderer.h"
#include "swrenderer/scene/r_scenehooks.h"
#include "swrenderer/scene/r_sky.h"
#include "swrenderer/scene/r_spritehooks.h"
#include "swrenderer/scene/r_sprites.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_font.h"

namespace
{

// Any free channel, heard everywhere alike: the clicks of the interface.
constexpr int InterfaceChanAuto = 0;
constexpr float InterfaceAttnNone = 0.f;

// The game's input: the net command stream and tic counters (network), the
// mouse factor and main menu (menus), the automap's and finale's input,
// the interface's sounds and listener, and the status bar's name tags.
void FillInputInterface()
{
	InputHooks.Net_WriteByte = Net_WriteByte;
	InputHooks.Net_WriteLong = Net_WriteLong;
	InputHooks.Net_WriteString = Net_WriteString;
	InputHooks.MakeTic = [] { return maketic; };
	InputHooks.TicDup = [] { return ticdup; };
	InputHooks.MouseSensitivity = [] { return float(mouse_sensitivity); };
	InputHooks.OpenMainMenu = [] {
		M_StartControlPanel(true);
		M_SetMenu(FName("Mainmenu"), -1);
	};
	InputHooks.AM_Responder = AM_Responder;
	InputHooks.F_Responder = F_Responder;
	InputHooks.LocalSound = [](const char *name) {
		S_Sound(InterfaceChanAuto, FSoundID(name), 1.f, InterfaceAttnNone);
	};
	InputHooks.UpdateSounds = S_UpdateSounds;
	InputHooks.ShowNameTag = [](const char *tag, float y, uint32_t id) {
		if (StatusBar == nullptr || SmallFont == nullptr)
			return;
		StatusBar->AttachMessage(
		    new DHUDMessageFadeOut(SmallFont, tag, 1.5f, y, 0, 0, EColorRange(*nametagcolor), 2.f, 0.35f), id);
	};
	InputHooks.AttachStatusBar = [](player_t *player) {
		if (StatusBar != nullptr)
			StatusBar->AttachToPlayer(player);
	};
	InputHooks.ShowPlayerName = [] {
		if (StatusBar != nullptr)
			StatusBar->ShowPlayerName();
	};
}

// A new game and a level load: the renderer's sky and view size, the status
// bar, the automap, sound, the bots, user information, the net command
// stream and the map scripts.
void FillLevelLoadInterface()
{
	LevelLoadHooks.skyflatnum = &skyflatnum;
	LevelLoadHooks.sky1texture = &sky1texture;
	LevelLoadHooks.sky2texture = &sky2texture;
	LevelLoadHooks.R_InitSkyMap = R_InitSkyMap;
	LevelLoadHooks.setsizeneeded = &setsizeneeded;
	LevelLoadHooks.ST_SetNeedRefresh = ST_SetNeedRefresh;
	LevelLoadHooks.ReplaceStatusBar = ST_CreateStatusBar;
	LevelLoadHooks.CustomStatusBarGameType = [] {
		return SBarInfoScript[0] != nullptr ? SBarInfoScript[0]->GameType : -1;
	};
	LevelLoadHooks.AttachStatusBar = [](player_t *player) {
		if (StatusBar != nullptr)
			StatusBar->AttachToPlayer(player);
	};
	LevelLoadHooks.DetachAllMessages = [] {
		if (StatusBar != nullptr)
			StatusBar->DetachAllMessages();
	};
	LevelLoadHooks.automapactive = &automapactive;
	LevelLoadHooks.AM_LevelInit = AM_LevelInit;
	LevelLoadHooks.S_ResumeSound = S_ResumeSound;
	LevelLoadHooks.BotInit = [] { bglobal.Init(); };
	LevelLoadHooks.D_SetupUserInfo = D_SetupUserInfo;
	LevelLoadHooks.Net_WriteByte = Net_WriteByte;
	LevelLoadHooks.StartTypedScripts = [](uint16_t type, AActor *activator, bool always) {
		FBehavior::StaticStartTypedScripts(type, activator, always);
	};
	LevelLoadHooks.P_ClearACSVars = P_ClearACSVars;
	LevelLoadHooks.P_DoDeferedScripts = P_DoDeferedScripts;
}

// Players put into the level and taken out: the map scripts, and the size of
// a player skin, which a queued corpse keeps.
void FillPlayerFlowInterface()
{
	PlayerFlowHooks.StopMyScripts = FBehavior::StaticStopMyScripts;
	PlayerFlowHooks.StartTypedScripts = [](uint16_t type, AActor *activator, bool always, int arg1) {
		FBehavior::StaticStartTypedScripts(type, activator, always, arg1);
	};
	PlayerFlowHooks.SkinScale = [](int skin, DVector2 *scale) {
		if (skin < 0 || unsigned(skin) >= Skins.Size())
			return false;
		*scale = Skins[unsigned(skin)].Scale;
		return true;
	};
}

// A player's pawn: the level, the game mode and the players (game flow), a
// death sequence (screens), an item's flash (status bar), the skins whose
// names are sound classes (renderer), and the machine that sets up the
// bots' weapon slots (network).
void FillPlayerPawnInterface()
{
	PlayerPawnHooks.LevelTime = [] { return level.time; };
	PlayerPawnHooks.LevelAirSupply = [] { return level.airsupply; };
	PlayerPawnHooks.LevelFrozen = [] { return (level.flags2 & LEVEL2_FROZEN) != 0; };
	PlayerPawnHooks.DeathSequence = [] {
		return level.info != nullptr ? level.info->DeathSequence : FName(NAME_None);
	};
	PlayerPawnHooks.Multiplayer = [] { return multiplayer; };
	PlayerPawnHooks.SaveFull = [] { return save_full; };
	PlayerPawnHooks.ConsolePlayer = []() -> const player_t * { return &players[consoleplayer]; };
	PlayerPawnHooks.PlayerNumber = [](const player_t *player) { return int(player - players); };
	PlayerPawnHooks.StartIntermission = F_StartIntermission;
	PlayerPawnHooks.FlashItem = [](const PClass *itemtype) {
		if (StatusBar != nullptr)
			StatusBar->FlashItem(itemtype);
	};
	PlayerPawnHooks.SkinCount = [] { return Skins.Size(); };
	PlayerPawnHooks.SkinName = [](unsigned skin) { return Skins[skin].SkinName.GetChars(); };
	PlayerPawnHooks.NetArbitrator = [] { return Net_Arbitrator; };
}

// A player's thinking and its prediction: the game state and the level
// (game flow), the network's tic counters, command ring and debug file, and
// the renderer's skins and view interpolation.
void FillPlayerThinkInterface()
{
	PlayerThinkHooks.GameTic = [] { return gametic; };
	PlayerThinkHooks.TitleLevel = [] { return gamestate == TitleLevel; };
	PlayerThinkHooks.NetGame = [] { return netgame; };
	PlayerThinkHooks.Multiplayer = [] { return multiplayer; };
	PlayerThinkHooks.DemoPlayback = [] { return demoplayback; };
	PlayerThinkHooks.AlwaysApplyDMFlags = [] { return bool(alwaysapplydmflags); };
	PlayerThinkHooks.LevelFlags = [] { return level.flags; };
	PlayerThinkHooks.LevelFlags2 = [] { return level.flags2; };
	PlayerThinkHooks.AirControl = [] { return level.aircontrol; };
	PlayerThinkHooks.CrouchingAllowed = [] { return level.IsCrouchingAllowed(); };
	PlayerThinkHooks.JumpingAllowed = [] { return level.IsJumpingAllowed(); };
	PlayerThinkHooks.FreelookAllowed = [] { return level.IsFreelookAllowed(); };
	PlayerThinkHooks.ChangedMusic = [](int number) -> const char * {
		if (level.info == nullptr)
			return nullptr;
		const FName *music = level.info->MusicChanges.CheckKey(number);
		return music != nullptr ? music->GetChars() : nullptr;
	};
	PlayerThinkHooks.ClearLocalViewPitch = [] { LocalViewPitch = 0; };
	PlayerThinkHooks.DebugFile = [] { return debugfile; };
	PlayerThinkHooks.MakeTic = [] { return maketic; };
	PlayerThinkHooks.TicDup = [] { return ticdup; };
	PlayerThinkHooks.LocalCmd = [](int tic) -> const ticcmd_t * { return &localcmds[tic % LOCALCMDTICS]; };
	PlayerThinkHooks.SkinSprites = [](int skin, DVector2 *scale, int *sprite, int *crouchsprite) {
		if (skin < 0 || unsigned(skin) >= Skins.Size())
			return false;
		*scale = Skins[skin].Scale;
		*sprite = Skins[skin].sprite;
		*crouchsprite = Skins[skin].crouchsprite;
		return true;
	};
	PlayerThinkHooks.ViewInterpolationSuppressed = [] { return R_GetViewInterpolationStatus(); };
	PlayerThinkHooks.RebuildViewInterpolation = [](player_t *player) { R_RebuildViewInterpolation(player); };
}

// The scene's and the plane code's drawers: the column and span state they
// set before each call, the drawers they call, and the light lookups.
void FillDrawerInterface()
{
	using namespace swrenderer;
	SceneHooks.BeginDrawerCommands = R_BeginDrawerCommands;
	SceneHooks.EndDrawerCommands = R_EndDrawerCommands;
	SceneHooks.WaitForWorkers = DrawerCommandQueue::WaitForWorkers;
	SceneHooks.InitShadeMaps = R_InitShadeMaps;
	SceneHooks.InitColumnDrawers = R_InitColumnDrawers;
	SceneHooks.InitFuzzTable = R_InitFuzzTable;
	SceneHooks.dc_pitch = &drawerargs::dc_pitch;
	SceneHooks.dc_destorg = &drawerargs::dc_destorg;
	SceneHooks.ylookup = ylookup;
	SceneHooks.ylookupSize = MAXHEIGHT;
	SceneHooks.fuzzviewheight = &fuzzviewheight;
	SceneHooks.dc_color = &drawerargs::dc_color;
	SceneHooks.SetNormalDrawers = R_InitColumnDrawers;
	SceneHooks.SetFrameDrawers = [](bool flat) {
		if (flat)
		{
			colfunc = R_FillColumn;
			spanfunc = R_FillSpan;
			hcolfunc_pre = R_FillColumnHoriz;
			hcolfunc_post1 = rt_copy1col;
			hcolfunc_post4 = rt_copy4cols;
		}
		else
		{
			colfunc = basecolfunc;
			spanfunc = R_DrawSpan;
			hcolfunc_pre = R_DrawColumnHoriz;
			hcolfunc_post1 = rt_map1col;
			hcolfunc_post4 = rt_map4cols;
		}
	};
	SceneHooks.DrawWallCol1 = R_DrawWallCol1;
	SceneHooks.DrawWallCol4 = R_DrawWallCol4;
	SceneHooks.DrawWallMaskedCol1 = R_DrawWallMaskedCol1;
	SceneHooks.DrawWallMaskedCol4 = R_DrawWallMaskedCol4;
	SceneHooks.GetTransMaskDrawers = R_GetTransMaskDrawers;
	SceneHooks.GetColumn = R_GetColumn;
	SceneHooks.SetColorMapLight = static_cast<void (*)(FDynamicColormap *, float, int)>(R_SetColorMapLight);
	SceneHooks.SetColorMapLightTable = static_cast<void (*)(uint8_t *, float, int)>(R_SetColorMapLight);
	SceneHooks.colfunc = &colfunc;
	SceneHooks.basecolfunc = &basecolfunc;
	SceneHooks.dc_texturemid = &drawerargs::dc_texturemid;
	SceneHooks.dc_colormap = &drawerargs::dc_colormap;
	SceneHooks.dc_iscale = &drawerargs::dc_iscale;
	SceneHooks.dc_texturefrac = &drawerargs::dc_texturefrac;
	SceneHooks.dc_source = &drawerargs::dc_source;
	SceneHooks.dc_count = &drawerargs::dc_count;
	SceneHooks.dc_dest = &drawerargs::dc_dest;
	SceneHooks.dc_wall_source = drawerargs::dc_wall_source;
	SceneHooks.dc_wall_colormap = drawerargs::dc_wall_colormap;
	SceneHooks.dc_wall_iscale = drawerargs::dc_wall_iscale;
	SceneHooks.dc_wall_texturefrac = drawerargs::dc_wall_texturefrac;
	SceneHooks.dc_wall_fracbits = &drawerargs::dc_wall_fracbits;

	FPlaneHooks &h = PlaneHooks;
	h.ds_y = &drawerargs::ds_y;
	h.ds_x1 = &drawerargs::ds_x1;
	h.ds_x2 = &drawerargs::ds_x2;
	h.ds_xfrac = &drawerargs::ds_xfrac;
	h.ds_yfrac = &drawerargs::ds_yfrac;
	h.ds_xstep = &drawerargs::ds_xstep;
	h.ds_ystep = &drawerargs::ds_ystep;
	h.ds_xbits = &drawerargs::ds_xbits;
	h.ds_ybits = &drawerargs::ds_ybits;
	h.ds_color = &drawerargs::ds_color;
	h.dc_srcblend = &drawerargs::dc_srcblend;
	h.dc_destblend = &drawerargs::dc_destblend;
	h.spanfunc = &spanfunc;
	h.SetupSpanBits = R_SetupSpanBits;
	h.SetSpanSource = R_SetSpanSource;
	h.SetDSColorMapLight = [](FDynamicColormap *base, float light, int shade) {
		R_SetDSColorMapLight(base, light, shade);
	};
	h.SetDSColorMapLightFixed = [](uint8_t *base, float light, int shade) {
		R_SetDSColorMapLight(base, light, shade);
	};
	h.SetColorMapLightFixed = [](uint8_t *base, float light, int shade) {
		R_SetColorMapLight(base, light, shade);
	};
	h.DrawSpan = R_DrawSpan;
	h.DrawSpanMasked = R_DrawSpanMasked;
	h.DrawSpanTranslucent = R_DrawSpanTranslucent;
	h.DrawSpanMaskedTranslucent = R_DrawSpanMaskedTranslucent;
	h.DrawSpanAddClamp = R_DrawSpanAddClamp;
	h.DrawSpanMaskedAddClamp = R_DrawSpanMaskedAddClamp;
	h.FillSpan = R_FillSpan;
	h.DrawColoredSpan = R_DrawColoredSpan;
	h.DrawTiltedSpan = R_DrawTiltedSpan;
	h.dc_dest = &drawerargs::dc_dest;
	h.dc_count = &drawerargs::dc_count;
	h.dc_wall_source = drawerargs::dc_wall_source;
	h.dc_wall_source2 = drawerargs::dc_wall_source2;
	h.dc_wall_iscale = drawerargs::dc_wall_iscale;
	h.dc_wall_texturefrac = drawerargs::dc_wall_texturefrac;
	h.dc_wall_sourceheight = drawerargs::dc_wall_sourceheight;
	h.dc_texturemid = &drawerargs::dc_texturemid;
	h.DrawSingleSkyCol1 = R_DrawSingleSkyCol1;
	h.DrawSingleSkyCol4 = R_DrawSingleSkyCol4;
	h.DrawDoubleSkyCol1 = R_DrawDoubleSkyCol1;
	h.DrawDoubleSkyCol4 = R_DrawDoubleSkyCol4;
}

// The renderer's calls outside the views: the network kept alive between the
// long steps of a slow frame, and the player sounds and user-information
// words that skins carry.
void FillRendererInterface()
{
	SceneHooks.NetUpdate = NetUpdate;
	SpriteHooks.GenderToInt = D_GenderToInt;
	SpriteHooks.PlayerClassToInt = D_PlayerClassToInt;
	SpriteHooks.FindSound = [](const char *name) { return int(S_FindSound(name)); };
	SpriteHooks.AddPlayerSound = S_AddPlayerSound;
	SpriteHooks.AddPlayerSoundExisting = S_AddPlayerSoundExisting;
	SpriteHooks.HashSounds = S_HashSounds;
	SpriteHooks.ShrinkPlayerSoundLists = S_ShrinkPlayerSoundLists;
	PlayerSpriteHooks.CrosshairImage = [] { return CrosshairImage; };
	PlayerSpriteHooks.TopDisplacement = [] { return StatusBar != nullptr ? StatusBar->TopDisplacement : 0.; };
	PlayerSpriteHooks.StatusBarScaled = []() -> bool { return st_scale; };
}

} // namespace

void D_FillInterfaces()
{
	D_FillFoundationImports();
	FillDrawerInterface();
	FillInputInterface();
	FillLevelLoadInterface();
	FillPlayerFlowInterface();
	FillPlayerPawnInterface();
	FillPlayerThinkInterface();
	FillRendererInterface();
}

void D_CheckInterfaces()
{
	D_CheckFoundationImports();
	G_CheckHooks();
	P_CheckHooks();
	R_CheckHooks();
}

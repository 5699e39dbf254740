// The world's calls up into the views and the program, filled once at
// start-up: the program stands above both and says who answers each entry.

#include "program/d_worldimports.h"

#include <cstdint>

#include "acs/p_acs.h"
#include "actors/worldimports.h"
#include "core/hooktable.h"
#include "gameflow/g_game.h"
#include "objects/serializer.h"
#include "gameflow/g_input.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "console/g_state.h"
#include "menu/dmenu.h"
#include "menu/menu.h"
#include "menu/savegamemanager.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "program/d_display.h"
#include "program/d_title.h"
#include "program/g_ticker.h"
#include "screens/am_map.h"
#include "screens/intermission.h"
#include "screens/wi_stuff.h"
#include "sound/s_sound.h"
#include "statusbar/hudmessages.h"
#include "statusbar/sbar.h"
#include "statusbar/sbarinfo.h"
#include "swrenderer/scene/r_skymap.h"
#include "swrenderer/scene/r_spriteinit.h"
#include "textures/r_sprites.h"
#include "swrenderer/view/r_pastviewer.h"
#include "swrenderer/view/r_renderer.h"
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
	// The world writes its commands into the net stream through these three functions.
	WorldImports.Input.Net_WriteByte = Net_WriteByte;
	WorldImports.Input.Net_WriteLong = Net_WriteLong;
	WorldImports.Input.Net_WriteString = Net_WriteString;
	// The tic counters are read when the world calls these entries, so each call sees the current
	// maketic and ticdup.
	WorldImports.Input.MakeTic = [] { return maketic; };
	WorldImports.Input.TicDup = [] { return ticdup; };
	// The setting is read and turned into a float on every call, so a change to it applies at
	// once.
	WorldImports.Input.MouseSensitivity = [] { return float(mouse_sensitivity); };
	// The control panel is started first, and then the menu named "Mainmenu" is set on it.
	WorldImports.Input.OpenMainMenu = [] {
		M_StartControlPanel(true);
		M_SetMenu(FName("Mainmenu"), -1);
	};
	WorldImports.Input.AM_Responder = AM_Responder;
	WorldImports.Input.F_Responder = F_Responder;
	// The sound is looked up by name and played at volume 1 on channel 0 with attenuation 0, so it
	// is heard the same everywhere.
	WorldImports.Input.LocalSound = [](const char *name) {
		S_Sound(InterfaceChanAuto, FSoundID(name), 1.f, InterfaceAttnNone);
	};
	WorldImports.Input.UpdateSounds = S_UpdateSounds;
	// With no status bar or no small font, the name tag is dropped. The fade-out message is built
	// only after both tests pass, at x 1.5 and the given y, in the nametagcolor colour, with 2 and
	// 0.35 as its last two times.
	WorldImports.Input.ShowNameTag = [](const char *tag, float y, uint32_t id) {
		if (StatusBar == nullptr || SmallFont == nullptr)
			return;
		StatusBar->AttachMessage(
		    new DHUDMessageFadeOut(SmallFont, tag, 1.5f, y, 0, 0, EColorRange(*nametagcolor), 2.f, 0.35f), id);
	};
	// This entry and the next one do nothing while no status bar exists.
	WorldImports.Input.AttachStatusBar = [](player_t *player) {
		if (StatusBar != nullptr)
			StatusBar->AttachToPlayer(player);
	};
	WorldImports.Input.ShowPlayerName = [] {
		if (StatusBar != nullptr)
			StatusBar->ShowPlayerName();
	};
}

// A new game and a level load: the renderer's sky and view size, the status
// bar, the automap, sound, the bots, user information, the net command
// stream and the map scripts.
void FillLevelLoadInterface()
{
	// The sky variables go in by address, so the level loader writes straight into the renderer's
	// own variables.
	WorldImports.LevelLoad.skyflatnum = &skyflatnum;
	WorldImports.LevelLoad.sky1texture = &sky1texture;
	WorldImports.LevelLoad.sky2texture = &sky2texture;
	WorldImports.LevelLoad.R_InitSkyMap = R_InitSkyMap;
	WorldImports.LevelLoad.setsizeneeded = &setsizeneeded;
	WorldImports.LevelLoad.ST_SetNeedRefresh = ST_SetNeedRefresh;
	// Replacing the status bar means creating a new one through ST_CreateStatusBar.
	WorldImports.LevelLoad.ReplaceStatusBar = ST_CreateStatusBar;
	// Returns -1 when there is no status bar script in the first slot, and otherwise that script's
	// game type.
	WorldImports.LevelLoad.CustomStatusBarGameType = [] {
		return SBarInfoScript[0] != nullptr ? SBarInfoScript[0]->GameType : -1;
	};
	WorldImports.LevelLoad.AttachStatusBar = [](player_t *player) {
		if (StatusBar != nullptr)
			StatusBar->AttachToPlayer(player);
	};
	// Nothing to detach while there is no status bar.
	WorldImports.LevelLoad.DetachAllMessages = [] {
		if (StatusBar != nullptr)
			StatusBar->DetachAllMessages();
	};
	WorldImports.LevelLoad.automapactive = &automapactive;
	WorldImports.LevelLoad.AM_LevelInit = AM_LevelInit;
	WorldImports.LevelLoad.S_ResumeSound = S_ResumeSound;
	// Init is a member of bglobal, so a lambda turns it into a call with no arguments.
	WorldImports.LevelLoad.BotInit = [] { bglobal.Init(); };
	WorldImports.LevelLoad.D_SetupUserInfo = D_SetupUserInfo;
	WorldImports.LevelLoad.Net_WriteByte = Net_WriteByte;
	// Wraps the static function to take the uint16_t, AActor and bool arguments. The player flow
	// table below uses the same function without a wrapper.
	WorldImports.LevelLoad.StartTypedScripts = [](uint16_t type, AActor *activator, bool always) {
		FBehavior::StaticStartTypedScripts(type, activator, always);
	};
	WorldImports.LevelLoad.P_ClearACSVars = P_ClearACSVars;
	WorldImports.LevelLoad.P_DoDeferedScripts = P_DoDeferedScripts;
}

// Players put into the level and taken out: the map scripts, and the size of
// a player skin, which a queued corpse keeps.
void FillPlayerFlowInterface()
{
	// Both script calls are static members of FBehavior, so they go in directly.
	WorldImports.PlayerFlow.StopMyScripts = FBehavior::StaticStopMyScripts;
	WorldImports.PlayerFlow.StartTypedScripts = FBehavior::StaticStartTypedScripts;
	// The skin is checked as negative first, so the unsigned cast only sees values of 0 or more.
	// Skin -1, or a skin equal to Skins.Size(), returns false and leaves scale untouched.
	WorldImports.PlayerFlow.SkinScale = [](int skin, DVector2 *scale) {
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
	// The level's time and air supply are read on each call, not kept.
	WorldImports.PlayerPawn.LevelTime = [] { return level.time; };
	WorldImports.PlayerPawn.LevelAirSupply = [] { return level.airsupply; };
	// Only the LEVEL2_FROZEN bit of flags2 decides the answer.
	WorldImports.PlayerPawn.LevelFrozen = [] { return (level.flags2 & LEVEL2_FROZEN) != 0; };
	// Without level information, the answer is NAME_None.
	WorldImports.PlayerPawn.DeathSequence = [] {
		return level.info != nullptr ? level.info->DeathSequence : FName(NAME_None);
	};
	WorldImports.PlayerPawn.Multiplayer = [] { return multiplayer; };
	WorldImports.PlayerPawn.SaveFull = [] { return save_full; };
	WorldImports.PlayerPawn.ConsolePlayer = []() -> const player_t * { return &players[consoleplayer]; };
	// The index comes from pointer subtraction, so the player must point into players. For
	// example, &players[2] gives 2.
	WorldImports.PlayerPawn.PlayerNumber = [](const player_t *player) { return int(player - players); };
	WorldImports.PlayerPawn.StartIntermission = F_StartIntermission;
	WorldImports.PlayerPawn.FlashItem = [](const PClass *itemtype) {
		if (StatusBar != nullptr)
			StatusBar->FlashItem(itemtype);
	};
	WorldImports.PlayerPawn.SkinCount = [] { return Skins.Size(); };
	// There is no range check here. Callers must keep skin below what SkinCount returns.
	WorldImports.PlayerPawn.SkinName = [](unsigned skin) { return Skins[skin].SkinName.GetChars(); };
	// Returns the arbitrator's current value at call time.
	WorldImports.PlayerPawn.NetArbitrator = [] { return Net_Arbitrator; };
}

// A player's thinking and its prediction: the game state and the level
// (game flow), the network's tic counters, command ring and debug file, and
// the renderer's skins and view interpolation.
void FillPlayerThinkInterface()
{
	WorldImports.PlayerThink.GameTic = [] { return gametic; };
	WorldImports.PlayerThink.TitleLevel = [] { return gamestate == TitleLevel; };
	WorldImports.PlayerThink.NetGame = [] { return netgame; };
	WorldImports.PlayerThink.Multiplayer = [] { return multiplayer; };
	WorldImports.PlayerThink.DemoPlayback = [] { return demoplayback; };
	// The setting is read on each call and turned into a bool.
	WorldImports.PlayerThink.AlwaysApplyDMFlags = [] { return bool(alwaysapplydmflags); };
	WorldImports.PlayerThink.LevelFlags = [] { return level.flags; };
	WorldImports.PlayerThink.LevelFlags2 = [] { return level.flags2; };
	WorldImports.PlayerThink.AirControl = [] { return level.aircontrol; };
	// The three permission entries ask the level each time, so a change to the level's settings is
	// seen at once.
	WorldImports.PlayerThink.CrouchingAllowed = [] { return level.IsCrouchingAllowed(); };
	WorldImports.PlayerThink.JumpingAllowed = [] { return level.IsJumpingAllowed(); };
	WorldImports.PlayerThink.FreelookAllowed = [] { return level.IsFreelookAllowed(); };
	// Returns null when there is no level information, or when the number is not a key of
	// MusicChanges. Otherwise it returns the chars of the music name stored there.
	WorldImports.PlayerThink.ChangedMusic = [](int number) -> const char * {
		if (level.info == nullptr)
			return nullptr;
		const FName *music = level.info->MusicChanges.CheckKey(number);
		return music != nullptr ? music->GetChars() : nullptr;
	};
	WorldImports.PlayerThink.ClearLocalViewPitch = [] { LocalViewPitch = 0; };
	WorldImports.PlayerThink.DebugFile = [] { return debugfile; };
	WorldImports.PlayerThink.MakeTic = [] { return maketic; };
	WorldImports.PlayerThink.TicDup = [] { return ticdup; };
	// The tic is taken modulo LOCALCMDTICS, so tic and tic + LOCALCMDTICS name the same slot. Only
	// the last LOCALCMDTICS tics can be told apart.
	WorldImports.PlayerThink.LocalCmd = [](int tic) -> const ticcmd_t * { return &localcmds[tic % LOCALCMDTICS]; };
	// Same range check as SkinScale. The scale and both sprite numbers are written only when the
	// skin is in range, and all three come from the same entry.
	WorldImports.PlayerThink.SkinSprites = [](int skin, DVector2 *scale, int *sprite, int *crouchsprite) {
		if (skin < 0 || unsigned(skin) >= Skins.Size())
			return false;
		*scale = Skins[skin].Scale;
		*sprite = Skins[skin].sprite;
		*crouchsprite = Skins[skin].crouchsprite;
		return true;
	};
	// Both view interpolation entries forward to the renderer at call time.
	WorldImports.PlayerThink.ViewInterpolationSuppressed = [] { return R_GetViewInterpolationStatus(); };
	WorldImports.PlayerThink.RebuildViewInterpolation = [](player_t *player) { R_RebuildViewInterpolation(player); };
}

// The status bar: the calls of the world's actions, messages, ticks and
// savegames, quiet while there is no bar.
void FillStatusBarInterface()
{
	// h is a reference into WorldImports.StatusBar, so the lambdas below fill that table in place.
	FStatusBarImports &h = WorldImports.StatusBar;
	h.AttachToPlayer = [](player_t *player) {
		if (StatusBar != nullptr)
			StatusBar->AttachToPlayer(player);
	};
	h.MultiplayerChanged = [] {
		if (StatusBar != nullptr)
			StatusBar->MultiplayerChanged();
	};
	// With no status bar, the answer is -1.
	h.GetPlayer = [] { return StatusBar != nullptr ? StatusBar->GetPlayer() : -1; };
	// With no status bar, the answer is null.
	h.ShownPlayer = []() -> const player_t * { return StatusBar != nullptr ? StatusBar->ShownPlayer : nullptr; };
	// The && stops at a null bar, so the answer is false without the bar being touched.
	h.SetMugShotState = [](const char *state_name, bool wait_till_done, bool reset) {
		return StatusBar != nullptr && StatusBar->SetMugShotState(state_name, wait_till_done, reset);
	};
	// Returns false and builds nothing when the bar or the small font is missing. Otherwise it
	// attaches a fade-out message with the id and layer given, and returns true.
	h.AttachMessage = [](const char *text, float x, float y, int hudwidth, int hudheight, EColorRange textColor,
	                      float holdTime, float fadeOutTime, uint32_t id, int layer) {
		if (StatusBar == nullptr || SmallFont == nullptr)
			return false;
		StatusBar->AttachMessage(
		    new DHUDMessageFadeOut(SmallFont, text, x, y, hudwidth, hudheight, textColor, holdTime, fadeOutTime), id,
		    layer);
		return true;
	};
	// The message class follows Kind. Kind 1 passes Times[0] after HoldTime. Kind 2 passes
	// Times[0] before HoldTime and Times[1] after it. Kind 3 passes HoldTime, then Times[0] and
	// Times[1]. Any other Kind builds a plain DHUDMessage and ignores Times.
	h.AttachScriptMessage = [](const FScriptHUDMessage &m) {
		// Only the bar is tested here; the font comes from the request itself.
		if (StatusBar == nullptr)
			return false;
		DHUDMessage *message;
		switch (m.Kind)
		{
		case 1:
			message = new DHUDMessageFadeOut(m.Font, m.Text, m.X, m.Y, m.HUDWidth, m.HUDHeight, m.Color, m.HoldTime,
			    m.Times[0]);
			break;
		case 2:
			message = new DHUDMessageTypeOnFadeOut(m.Font, m.Text, m.X, m.Y, m.HUDWidth, m.HUDHeight, m.Color,
			    m.Times[0], m.HoldTime, m.Times[1]);
			break;
		case 3:
			message = new DHUDMessageFadeInOut(m.Font, m.Text, m.X, m.Y, m.HUDWidth, m.HUDHeight, m.Color,
			    m.HoldTime, m.Times[0], m.Times[1]);
			break;
		default:
			message = new DHUDMessage(m.Font, m.Text, m.X, m.Y, m.HUDWidth, m.HUDHeight, m.Color, m.HoldTime);
			break;
		}
		// The clip rectangle and the aspect setting are copied onto the message after it is built.
		message->ClipX = m.ClipLeft;
		message->ClipY = m.ClipTop;
		message->ClipWidth = m.ClipWidth;
		message->ClipHeight = m.ClipHeight;
		message->HandleAspect = m.HandleAspect;
		// A WrapWidth of 0 keeps the wrapping the message was built with. Any other width is set,
		// and then the text is reset from SourceText.
		if (m.WrapWidth != 0)
		{
			message->WrapWidth = m.WrapWidth;
			message->ResetText(message->SourceText);
		}
		message->VisibilityFlags = m.Visibility;
		// When both a wrap width and NoWrap are given, ResetText runs twice, and the second run
		// sees NoWrap set.
		if (m.NoWrap)
		{
			message->NoWrap = true;
			message->ResetText(message->SourceText);
		}
		// Alpha changes only when SetAlpha asks for it, and Additive replaces the style with the
		// additive style.
		if (m.SetAlpha)
			message->Alpha = m.Alpha;
		if (m.Additive)
			message->Style = LegacyRenderStyles[STYLE_Add];
		// The message is attached under the request's id and layer, and the call reports success.
		StatusBar->AttachMessage(message, m.Id, m.Layer);
		return true;
	};
	// Saving and loading messages does nothing while there is no status bar.
	h.SerializeMessages = [](FSerializer &arc) {
		if (StatusBar != nullptr)
			StatusBar->SerializeMessages(arc);
	};
	// The per-tic update and the crosshair flash both do nothing while there is no status bar.
	h.Tick = [] {
		if (StatusBar != nullptr)
			StatusBar->Tick();
	};
	h.FlashCrosshair = [] {
		if (StatusBar != nullptr)
			StatusBar->FlashCrosshair();
	};
	h.ST_SetNeedRefresh = ST_SetNeedRefresh;
	h.ST_Clear = ST_Clear;
	// The same gST_Y that the views read as ViewStatusBarTop.
	h.gST_Y = &gST_Y;
	h.SB_ForceActive = &SB_ForceActive;
}

// The network's tic runner: the title loop, the menus and the game's tic.
void FillNetworkInterface()
{
	// The network's tic runner sees the same flag that D_PageTicker sets and D_DoAdvanceDemo
	// clears, so title steps also run during networked tics.
	WorldImports.Network.advancedemo = &advancedemo;
	WorldImports.Network.D_DoAdvanceDemo = D_DoAdvanceDemo;
	WorldImports.Network.M_Ticker = M_Ticker;
	WorldImports.Network.G_Ticker = G_Ticker;
}

void FillAutomapInterface()
{
	// The same automapactive variable that the level-load table points at.
	WorldImports.Automap.automapactive = &automapactive;
	WorldImports.Automap.AM_Stop = AM_Stop;
	WorldImports.Automap.AM_SerializeMarkers = AM_SerializeMarkers;
	WorldImports.Automap.am_cheat = &am_cheat;
	WorldImports.Automap.am_textured = &am_textured;
}

void FillDisplayInterface()
{
	// The same NoWipe and wipegamestate that the view imports use. The Calvur credit page writes
	// -2 into wipegamestate.
	WorldImports.Display.NoWipe = &NoWipe;
	WorldImports.Display.wipegamestate = &wipegamestate;
	WorldImports.Display.D_DrawIcon = &D_DrawIcon;
}

void FillMenuInterface()
{
	WorldImports.Menu.menuactive = &menuactive;
	// The menu is passed out as a DObject.
	WorldImports.Menu.CurrentMenu = []() -> DObject * { return CurrentMenu; };
	// static_cast does no run-time check, so the object passed to Close and M_ActivateMenu must
	// really be a DMenu.
	WorldImports.Menu.Close = [](DObject *menu) { static_cast<DMenu *>(menu)->Close(); };
	WorldImports.Menu.M_StartControlPanel = M_StartControlPanel;
	WorldImports.Menu.M_ActivateMenu = [](DObject *menu) { M_ActivateMenu(static_cast<DMenu *>(menu)); };
	// Forwards to the savegame manager, so a save made by the world shows up in the menus' list.
	WorldImports.Menu.NotifyNewSave = [](const FString &file, const FString &title, bool okForQuicksave) {
		savegameManager.NotifyNewSave(file, title, okForQuicksave);
	};
}

void FillIntermissionInterface()
{
	FIntermissionImports &h = WorldImports.Intermission;
	// The intermission and finale functions go in directly.
	h.F_StartFinale = F_StartFinale;
	h.F_StartIntermission = F_StartIntermission;
	h.F_AdvanceIntermission = F_AdvanceIntermission;
	h.WI_Start = WI_Start;
	h.MakeEndPic = MakeEndPic;
	h.DeinitIntermissions = DeinitIntermissions;
}

void FillTitleInterface()
{
	// These are the same title calls the view imports use.
	WorldImports.Title.D_StartTitle = D_StartTitle;
	WorldImports.Title.D_AdvanceDemo = D_AdvanceDemo;
}

void FillRendererInterface()
{
	// The world reaches the sprite setup only through this entry.
	WorldImports.Renderer.R_InitSprites = R_InitSprites;
}

} // namespace

// Each group writes only its own sub-table, so the order of these calls does not change the
// result.
void D_FillWorldImports()
{
	FillInputInterface();
	FillLevelLoadInterface();
	FillPlayerFlowInterface();
	FillPlayerPawnInterface();
	FillPlayerThinkInterface();
	FillStatusBarInterface();
	FillNetworkInterface();
	FillAutomapInterface();
	FillDisplayInterface();
	FillMenuInterface();
	FillIntermissionInterface();
	FillTitleInterface();
	FillRendererInterface();
}

// Each sub-table is checked under its own name, in the order the groups are filled. An unset entry
// is reported with the sub-table it belongs to.
void D_CheckWorldImports()
{
	// Each list must name every entry its Fill function sets. The input list holds all fourteen
	// set above.
	I_CheckHookTable("WorldImports.Input", {
	    HOOK_ENTRY(WorldImports.Input, Net_WriteByte),
	    HOOK_ENTRY(WorldImports.Input, Net_WriteLong),
	    HOOK_ENTRY(WorldImports.Input, Net_WriteString),
	    HOOK_ENTRY(WorldImports.Input, MakeTic),
	    HOOK_ENTRY(WorldImports.Input, TicDup),
	    HOOK_ENTRY(WorldImports.Input, MouseSensitivity),
	    HOOK_ENTRY(WorldImports.Input, OpenMainMenu),
	    HOOK_ENTRY(WorldImports.Input, AM_Responder),
	    HOOK_ENTRY(WorldImports.Input, F_Responder),
	    HOOK_ENTRY(WorldImports.Input, LocalSound),
	    HOOK_ENTRY(WorldImports.Input, UpdateSounds),
	    HOOK_ENTRY(WorldImports.Input, ShowNameTag),
	    HOOK_ENTRY(WorldImports.Input, AttachStatusBar),
	    HOOK_ENTRY(WorldImports.Input, ShowPlayerName)});
	I_CheckHookTable("WorldImports.LevelLoad", {
	    HOOK_ENTRY(WorldImports.LevelLoad, skyflatnum),
	    HOOK_ENTRY(WorldImports.LevelLoad, sky1texture),
	    HOOK_ENTRY(WorldImports.LevelLoad, sky2texture),
	    HOOK_ENTRY(WorldImports.LevelLoad, R_InitSkyMap),
	    HOOK_ENTRY(WorldImports.LevelLoad, setsizeneeded),
	    HOOK_ENTRY(WorldImports.LevelLoad, ST_SetNeedRefresh),
	    HOOK_ENTRY(WorldImports.LevelLoad, ReplaceStatusBar),
	    HOOK_ENTRY(WorldImports.LevelLoad, CustomStatusBarGameType),
	    HOOK_ENTRY(WorldImports.LevelLoad, AttachStatusBar),
	    HOOK_ENTRY(WorldImports.LevelLoad, DetachAllMessages),
	    HOOK_ENTRY(WorldImports.LevelLoad, automapactive),
	    HOOK_ENTRY(WorldImports.LevelLoad, AM_LevelInit),
	    HOOK_ENTRY(WorldImports.LevelLoad, S_ResumeSound),
	    HOOK_ENTRY(WorldImports.LevelLoad, BotInit),
	    HOOK_ENTRY(WorldImports.LevelLoad, D_SetupUserInfo),
	    HOOK_ENTRY(WorldImports.LevelLoad, Net_WriteByte),
	    HOOK_ENTRY(WorldImports.LevelLoad, StartTypedScripts),
	    HOOK_ENTRY(WorldImports.LevelLoad, P_ClearACSVars),
	    HOOK_ENTRY(WorldImports.LevelLoad, P_DoDeferedScripts)});
	// Covers both script calls and the skin scale lookup.
	I_CheckHookTable("WorldImports.PlayerFlow", {
	    HOOK_ENTRY(WorldImports.PlayerFlow, StopMyScripts),
	    HOOK_ENTRY(WorldImports.PlayerFlow, StartTypedScripts),
	    HOOK_ENTRY(WorldImports.PlayerFlow, SkinScale)});
	I_CheckHookTable("WorldImports.PlayerPawn", {
	    HOOK_ENTRY(WorldImports.PlayerPawn, LevelTime),
	    HOOK_ENTRY(WorldImports.PlayerPawn, LevelAirSupply),
	    HOOK_ENTRY(WorldImports.PlayerPawn, LevelFrozen),
	    HOOK_ENTRY(WorldImports.PlayerPawn, DeathSequence),
	    HOOK_ENTRY(WorldImports.PlayerPawn, Multiplayer),
	    HOOK_ENTRY(WorldImports.PlayerPawn, SaveFull),
	    HOOK_ENTRY(WorldImports.PlayerPawn, ConsolePlayer),
	    HOOK_ENTRY(WorldImports.PlayerPawn, PlayerNumber),
	    HOOK_ENTRY(WorldImports.PlayerPawn, StartIntermission),
	    HOOK_ENTRY(WorldImports.PlayerPawn, FlashItem),
	    HOOK_ENTRY(WorldImports.PlayerPawn, SkinCount),
	    HOOK_ENTRY(WorldImports.PlayerPawn, SkinName),
	    HOOK_ENTRY(WorldImports.PlayerPawn, NetArbitrator)});
	I_CheckHookTable("WorldImports.PlayerThink", {
	    HOOK_ENTRY(WorldImports.PlayerThink, GameTic),
	    HOOK_ENTRY(WorldImports.PlayerThink, TitleLevel),
	    HOOK_ENTRY(WorldImports.PlayerThink, NetGame),
	    HOOK_ENTRY(WorldImports.PlayerThink, Multiplayer),
	    HOOK_ENTRY(WorldImports.PlayerThink, DemoPlayback),
	    HOOK_ENTRY(WorldImports.PlayerThink, AlwaysApplyDMFlags),
	    HOOK_ENTRY(WorldImports.PlayerThink, LevelFlags),
	    HOOK_ENTRY(WorldImports.PlayerThink, LevelFlags2),
	    HOOK_ENTRY(WorldImports.PlayerThink, AirControl),
	    HOOK_ENTRY(WorldImports.PlayerThink, CrouchingAllowed),
	    HOOK_ENTRY(WorldImports.PlayerThink, JumpingAllowed),
	    HOOK_ENTRY(WorldImports.PlayerThink, FreelookAllowed),
	    HOOK_ENTRY(WorldImports.PlayerThink, ChangedMusic),
	    HOOK_ENTRY(WorldImports.PlayerThink, ClearLocalViewPitch),
	    HOOK_ENTRY(WorldImports.PlayerThink, DebugFile),
	    HOOK_ENTRY(WorldImports.PlayerThink, MakeTic),
	    HOOK_ENTRY(WorldImports.PlayerThink, TicDup),
	    HOOK_ENTRY(WorldImports.PlayerThink, LocalCmd),
	    HOOK_ENTRY(WorldImports.PlayerThink, SkinSprites),
	    HOOK_ENTRY(WorldImports.PlayerThink, ViewInterpolationSuppressed),
	    HOOK_ENTRY(WorldImports.PlayerThink, RebuildViewInterpolation)});
	// The status bar list includes the two variables, gST_Y and SB_ForceActive, along with the
	// calls.
	I_CheckHookTable("WorldImports.StatusBar", {
	    HOOK_ENTRY(WorldImports.StatusBar, AttachToPlayer),
	    HOOK_ENTRY(WorldImports.StatusBar, MultiplayerChanged),
	    HOOK_ENTRY(WorldImports.StatusBar, GetPlayer),
	    HOOK_ENTRY(WorldImports.StatusBar, ShownPlayer),
	    HOOK_ENTRY(WorldImports.StatusBar, SetMugShotState),
	    HOOK_ENTRY(WorldImports.StatusBar, AttachMessage),
	    HOOK_ENTRY(WorldImports.StatusBar, AttachScriptMessage),
	    HOOK_ENTRY(WorldImports.StatusBar, SerializeMessages),
	    HOOK_ENTRY(WorldImports.StatusBar, Tick),
	    HOOK_ENTRY(WorldImports.StatusBar, FlashCrosshair),
	    HOOK_ENTRY(WorldImports.StatusBar, ST_SetNeedRefresh),
	    HOOK_ENTRY(WorldImports.StatusBar, ST_Clear),
	    HOOK_ENTRY(WorldImports.StatusBar, gST_Y),
	    HOOK_ENTRY(WorldImports.StatusBar, SB_ForceActive)});
	// The network list holds the flag and the three tick functions.
	I_CheckHookTable("WorldImports.Network", {
	    HOOK_ENTRY(WorldImports.Network, advancedemo),
	    HOOK_ENTRY(WorldImports.Network, D_DoAdvanceDemo),
	    HOOK_ENTRY(WorldImports.Network, M_Ticker),
	    HOOK_ENTRY(WorldImports.Network, G_Ticker)});
	I_CheckHookTable("WorldImports.Automap", {
	    HOOK_ENTRY(WorldImports.Automap, automapactive),
	    HOOK_ENTRY(WorldImports.Automap, AM_Stop),
	    HOOK_ENTRY(WorldImports.Automap, AM_SerializeMarkers),
	    HOOK_ENTRY(WorldImports.Automap, am_cheat),
	    HOOK_ENTRY(WorldImports.Automap, am_textured)});
	I_CheckHookTable("WorldImports.Display", {
	    HOOK_ENTRY(WorldImports.Display, NoWipe),
	    HOOK_ENTRY(WorldImports.Display, wipegamestate),
	    HOOK_ENTRY(WorldImports.Display, D_DrawIcon)});
	I_CheckHookTable("WorldImports.Menu", {
	    HOOK_ENTRY(WorldImports.Menu, menuactive),
	    HOOK_ENTRY(WorldImports.Menu, CurrentMenu),
	    HOOK_ENTRY(WorldImports.Menu, Close),
	    HOOK_ENTRY(WorldImports.Menu, M_StartControlPanel),
	    HOOK_ENTRY(WorldImports.Menu, M_ActivateMenu),
	    HOOK_ENTRY(WorldImports.Menu, NotifyNewSave)});
	I_CheckHookTable("WorldImports.Intermission", {
	    HOOK_ENTRY(WorldImports.Intermission, F_StartFinale),
	    HOOK_ENTRY(WorldImports.Intermission, F_StartIntermission),
	    HOOK_ENTRY(WorldImports.Intermission, F_AdvanceIntermission),
	    HOOK_ENTRY(WorldImports.Intermission, WI_Start),
	    HOOK_ENTRY(WorldImports.Intermission, MakeEndPic),
	    HOOK_ENTRY(WorldImports.Intermission, DeinitIntermissions)});
	I_CheckHookTable("WorldImports.Title", {
	    HOOK_ENTRY(WorldImports.Title, D_StartTitle),
	    HOOK_ENTRY(WorldImports.Title, D_AdvanceDemo)});
	// A single entry; a second renderer call added above must be added here too.
	I_CheckHookTable("WorldImports.Renderer", {
	    HOOK_ENTRY(WorldImports.Renderer, R_InitSprites)});
}

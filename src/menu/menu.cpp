// The menu stack: opening by name, closing, and the routing of events, tics
// and frames into the current menu.

#include "menu/menu.h"

#include <cstring>
#include <strings.h>

#include "console/c_bind.h"
#include "console/c_buttons.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/ct_chat.h"
#include "console/g_state.h"
#include "core/calltrace.h"
#include "core/i_error.h"
#include "core/numconv.h"
#include "core/stringtable.h"
#include "gameflow/d_gameoptions.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_screenshot.h"
#include "gameflow/g_skill.h"
#include "mapspecials/p_tick.h"
#include "menu/menudef.h"
#include "menu/menuitembase.h"
#include "menu/optionvalues.h"
#include "menu/savegamemanager.h"
#include "menu/videomenu.h"
#include "objects/dobjtype.h"
#include "platform/d_event.h"
#include "platform/i_system.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"
#include "scripting/vm/vmvirtual.h"
#include "sound/s_sound.h"
#include "video/v_video.h"

// Null when no menu is open; older menus hang off it through mParentMenu.
DMenu *CurrentMenu;
int menuactive;
int MenuTime;
int BackbuttonTime;
float BackbuttonAlpha;
bool MenuEnabled = true;
FGameStartup GameStartupInfo;
FOptionMenuSettings OptionSettings;
int M_ResponderCalls;
bool M_DemoNoPlay;

CVAR(Float, mouse_sensitivity, 1.f, CVF_ARCHIVE | CVF_GLOBAL)
// Off: only the messages that force their way through are shown at the top
// of the screen.
CVAR(Bool, show_messages, true, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, m_showinputgrid, 0, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, m_blockcontrollers, false, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Float, snd_menuvolume, 0.6f, CVF_ARCHIVE)
CVAR(Int, m_use_mouse, 2, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, m_show_backbutton, 0, CVF_ARCHIVE | CVF_GLOBAL)

namespace
{

// The physical keys holding each menu key, whether the last press came from
// a controller, and the repeat countdown.
FButtonStatus MenuButtons[NUM_MENUKEYS];
bool MenuButtonOrigin[NUM_MENUKEYS];
int MenuButtonTickers[NUM_MENUKEYS];

// Tics a held repeating key waits before its first repeat.
constexpr int KeyRepeatDelay = 14;
// Raw key codes: escape, f1, and the last mouse button; joystick, hat, axis
// and game-pad keys follow it.
constexpr int KeyEscape = 1;
constexpr int KeyF1 = 59;
constexpr int KeyLastMouseButton = 263;
// GUI key codes outside the platform's named ones.
constexpr int GuiBackspace = 8;
constexpr int GuiBack = 30;
// Tics between later repeats. For example, a held key fires once at the press, again 14 tics
// later, then every 3 tics.
constexpr int KeyRepeatRate = 3;
// Channel 2 of the interface, unpositioned.
constexpr int MenuSoundChannel = 34;

// Only the four directions and page up and down repeat, because they come first in EMenuKey.
bool Repeats(int mkey)
{
	return mkey <= MK_PageDown;
}

// Presses or releases a menu key; a release answers false so that the game
// sees it too.
bool PressMenuKey(int mkey, int keycode, bool down, bool fromController)
{
	if (!down)
	{
		MenuButtons[mkey].ReleaseKey(keycode);
		return false;
	}
	MenuButtons[mkey].PressKey(keycode);
	// A press arms the countdown that M_Ticker runs down to produce repeats.
	if (Repeats(mkey))
		MenuButtonTickers[mkey] = KeyRepeatDelay;
	MenuButtonOrigin[mkey] = fromController;
	// The menu event's result is ignored, so a press is always reported as taken.
	CurrentMenu->CallMenuEvent(mkey, fromController);
	return true;
}

// Maps a GUI key code to a menu key, or -1 for any other key; both escape and the back code give
// MK_Back.
int GuiMenuKey(int code)
{
	switch (code)
	{
	case GK_UP: return MK_Up;
	case GK_DOWN: return MK_Down;
	case GK_LEFT: return MK_Left;
	case GK_RIGHT: return MK_Right;
	case GK_PGUP: return MK_PageUp;
	case GK_PGDN: return MK_PageDown;
	case GK_RETURN: return MK_Enter;
	case GK_ESCAPE:
	case GuiBack: return MK_Back;
	case GuiBackspace: return MK_Clear;
	default: return -1;
	}
}

struct FControllerKey
{
	const char *Name;
	int MenuKey;
};
// Several names lead to each menu key so that hats, axes, sticks and pads can all navigate.
constexpr FControllerKey ControllerKeys[] = {{"pov1up", MK_Up}, {"axis1minus", MK_Up}, {"lstickup", MK_Up},
    {"dpadup", MK_Up}, {"pov1down", MK_Down}, {"axis1plus", MK_Down}, {"lstickdown", MK_Down}, {"dpaddown", MK_Down},
    {"pov1left", MK_Left}, {"axis2minus", MK_Left}, {"lstickleft", MK_Left}, {"dpadleft", MK_Left},
    {"pov1right", MK_Right}, {"axis2plus", MK_Right}, {"lstickright", MK_Right}, {"dpadright", MK_Right},
    {"joy5", MK_PageUp}, {"lshoulder", MK_PageUp}, {"joy6", MK_PageDown}, {"rshoulder", MK_PageDown},
    {"joy1", MK_Enter}, {"pad_a", MK_Enter}, {"joy2", MK_Back}, {"pad_b", MK_Back}, {"joy3", MK_Clear},
    {"pad_x", MK_Clear}};

// Finds the menu key for a raw key code by its key name, compared without case; the first match
// wins, and -1 means none.
int ControllerMenuKey(int code)
{
	// Codes past the table have no name.
	if (code < 0 || code >= NUM_KEYS || KeyNames[code] == nullptr)
		return -1;
	for (const FControllerKey &key : ControllerKeys)
	{
		if (strcasecmp(KeyNames[code], key.Name) == 0)
			return key.MenuKey;
	}
	return -1;
}

// The closed menu system: escape, a left click and the developer's
// screenshot key.
bool ClosedResponder(const event_t *ev)
{
	if (!MenuEnabled)
		return false;
	if (ev->type == EV_KeyDown)
	{
		if (ev->data1 == KeyEscape)
		{
			M_StartControlPanel(true);
			M_SetMenu(NAME_Mainmenu, -1);
			return true;
		}
		// F1 takes screenshots only in developer mode; otherwise it is left for the game.
		if (ev->data1 == KeyF1 && devparm)
		{
			G_ScreenShot(nullptr);
			return true;
		}
		return false;
	}
	// A left click opens the main menu only while the console is not lowered and m_use_mouse is
	// nonzero.
	if (ev->type == EV_GUI_Event && ev->subtype == EV_GUI_LButtonDown && ConsoleState != CON_LOWERED &&
	    m_use_mouse != 0)
	{
		M_StartControlPanel(true);
		M_SetMenu(NAME_Mainmenu, -1);
		return true;
	}
	return false;
}

bool GuiResponder(const event_t *ev)
{
	switch (ev->subtype)
	{
	// With translation on, GUI repeats are swallowed, because M_Ticker makes its own repeats of
	// held menu keys.
	case EV_GUI_KeyRepeat:
		if (CurrentMenu->TranslateKeyboardEvents())
			return true;
		return CurrentMenu->CallResponder(ev);
	case EV_GUI_BackButtonDown:
	case EV_GUI_BackButtonUp:
		return PressMenuKey(MK_Back, 0, ev->subtype == EV_GUI_BackButtonDown, false);
	case EV_GUI_KeyDown:
	case EV_GUI_KeyUp:
	{
		// A menu that reads the keyboard itself gets every key event, and the event is always
		// taken.
		if (!CurrentMenu->TranslateKeyboardEvents())
		{
			CurrentMenu->CallResponder(ev);
			return true;
		}
		const int mkey = GuiMenuKey(ev->data1);
		// Keys with no menu meaning go to the script's own event handler.
		if (mkey < 0)
			return CurrentMenu->CallResponder(ev);
		return PressMenuKey(mkey, ev->data1, ev->subtype == EV_GUI_KeyDown, false);
	}
	default:
		// Subtypes 5 through 24 are taken without reaching the menu while m_use_mouse is 0.
		if (ev->subtype >= 5 && ev->subtype <= 24 && m_use_mouse == 0)
			return true;
		return CurrentMenu->CallResponder(ev);
	}
}

bool RawResponder(const event_t *ev)
{
	// While waiting for a key binding, and for any event that is not a key, the menu gets the raw
	// event and it is always taken.
	if (menuactive == MS_WaitKey || (ev->type != EV_KeyDown && ev->type != EV_KeyUp))
	{
		CurrentMenu->CallResponder(ev);
		return true;
	}
	// Codes past the last mouse button belong to controllers, which m_blockcontrollers swallows.
	if (ev->data1 > KeyLastMouseButton && m_blockcontrollers)
		return true;
	const int mkey = ControllerMenuKey(ev->data1);
	if (mkey >= 0)
		return PressMenuKey(mkey, ev->data1, ev->type == EV_KeyDown, true);
	const bool handled = CurrentMenu->CallResponder(ev);
	// A key-down is always taken, so the game sees no presses while a menu is open. A key-up
	// passes on unless the menu took it.
	return ev->type == EV_KeyDown || handled;
}

// The "Init" slot of a menu kind, looked up once on the kind's own class.
struct FInitSlot
{
	const char *ClassName;
	int Index = -1;
	bool Resolved = false;
};
FInitSlot ListInit = {"ListMenu"};
FInitSlot OptionInit = {"OptionMenu"};
FInitSlot GenericInit = {"GenericMenu"};

// The Init index is found once per kind. Each menu then reads that slot from its own class's
// virtual table, which yields its override. A failed class lookup leaves Resolved false, so the
// lookup is retried next time.
VMFunction *FindInit(FInitSlot &slot, DMenu *menu)
{
	if (!slot.Resolved)
	{
		PClass *cls = PClass::FindClass(FName(slot.ClassName));
		slot.Index = GetVirtualIndex(cls, "Init");
		slot.Resolved = cls != nullptr;
	}
	PClass *cls = menu->GetClass();
	// Index -1, or a class whose virtual table is too short, yields no Init.
	if (slot.Index < 0 || unsigned(slot.Index) >= cls->VirtualTable.Size())
		return nullptr;
	return cls->VirtualTable[slot.Index];
}

void OpenDescriptorMenu(PClass *cls, FInitSlot &slot, DMenuDescriptor *desc)
{
	auto *menu = static_cast<DMenu *>(cls->CreateNew());
	// Init receives the new menu, the still-current menu as parent, and the descriptor; activation
	// follows afterwards.
	if (VMFunction *init = FindInit(slot, menu))
	{
		VMValue params[] = {VMValue(static_cast<DObject *>(menu)), VMValue(static_cast<DObject *>(CurrentMenu)),
		    VMValue(static_cast<DObject *>(desc))};
		GlobalVMStack.Call(init, params, 3, nullptr, 0);
	}
	M_ActivateMenu(menu);
}

// Whether cls is GenericMenu or derives from it, by type name.
bool IsGenericMenu(PClass *cls)
{
	for (PClass *c = cls; c != nullptr; c = c->Parent)
	{
		if (c->TypeIdent == FName("GenericMenu"))
			return true;
	}
	return false;
}

void OpenNormally(FName name)
{
	DMenuDescriptor **found = MenuDescriptors.CheckKey(name);
	if (found != nullptr)
	{
		DMenuDescriptor *desc = *found;
		// In a network game outside demo playback, a descriptor with a netgame message shows that
		// notice instead of opening.
		if (desc->mNetgameMessage.IsNotEmpty() && netgame && !demoplayback)
		{
			M_StartMessage(desc->mNetgameMessage.GetChars(), 1, NAME_None);
			return;
		}
		if (auto *ld = dyn_cast<DListMenuDescriptor>(desc))
		{
			// A valid mAutoselect activates that item at once, and no menu opens.
			if (ld->mAutoselect >= 0 && ld->mAutoselect < int(ld->mItems.Size()))
			{
				ld->mItems[ld->mAutoselect]->Activate();
				return;
			}
			// The class is the descriptor's own, else the default list menu class, else the script
			// class ListMenu; if none exists, nothing opens.
			PClass *cls = ld->mClass != nullptr ? ld->mClass : DefaultListMenuClass;
			if (cls == nullptr)
				cls = PClass::FindClass(FName("ListMenu"));
			if (cls != nullptr)
				OpenDescriptorMenu(cls, ListInit, ld);
			return;
		}
		if (auto *od = dyn_cast<DOptionMenuDescriptor>(desc))
		{
			PClass *cls = od->mClass != nullptr ? od->mClass : DefaultOptionMenuClass;
			if (cls == nullptr)
				cls = PClass::FindClass(FName("OptionMenu"));
			if (cls != nullptr)
				OpenDescriptorMenu(cls, OptionInit, od);
		}
		return;
	}
	// A name without a descriptor may name a script menu class, which must derive from both
	// GenericMenu and the native menu class.
	PClass *cls = PClass::FindClass(name);
	if (cls != nullptr && IsGenericMenu(cls) && cls->InheritsFrom(RUNTIME_CLASS(DMenu)))
	{
		auto *menu = static_cast<DMenu *>(cls->CreateNew());
		if (VMFunction *init = FindInit(GenericInit, menu))
		{
			VMValue params[] = {VMValue(static_cast<DObject *>(menu)), VMValue(static_cast<DObject *>(CurrentMenu))};
			GlobalVMStack.Call(init, params, 2, nullptr, 0);
		}
		M_ActivateMenu(menu);
		return;
	}
	// An unknown name closes every open menu, not only the requested one.
	Printf("Attempting to open menu of unknown type '%s'\n", name.GetChars());
	M_ClearMenus();
}

} // namespace

void M_MenuSound(const char *name)
{
	S_Sound(MenuSoundChannel, S_FindSound(name), snd_menuvolume, 0);
}

void M_EnableMenu(bool on)
{
	MenuEnabled = on;
}

void M_StartControlPanel(bool makeSound)
{
	// Does nothing while a menu is open. Otherwise it resets the game's button states and releases
	// the menu keys, so keys held before opening do not act in the menu.
	if (CurrentMenu != nullptr)
		return;
	ResetButtonStates();
	for (FButtonStatus &button : MenuButtons)
		button.ReleaseKey(0);
	C_HideConsole();
	menuactive = MS_On;
	P_CheckTickerPaused();
	if (makeSound)
		M_MenuSound("menu/activate");
	BackbuttonTime = 0;
	BackbuttonAlpha = 0;
}

void M_SetMenu(FName menu, int param)
{
	switch (menu.GetIndex())
	{
	case NAME_Episodemenu:
		GameStartupInfo.Episode = -1;
		GameStartupInfo.Skill = -1;
		// A param of -1000 clears the class and -1 picks Random. A valid index takes that class's
		// display name, and anything else clears it.
		if (param == -1000)
			GameStartupInfo.PlayerClass = nullptr;
		else if (param == -1)
			GameStartupInfo.PlayerClass = "Random";
		else if (param >= 0 && unsigned(param) < PlayerClasses.Size())
		{
			// The name table keeps the text for as long as the program runs.
			GameStartupInfo.PlayerClass =
			    FName(GetPrintableDisplayName(PlayerClasses[param].Type).GetChars()).GetChars();
		}
		else
			GameStartupInfo.PlayerClass = nullptr;
		break;
	case NAME_Skillmenu:
		GameStartupInfo.Episode = param;
		M_StartupSkillMenu(&GameStartupInfo);
		break;
	case NAME_Startgame:
	case NAME_StartgameConfirmed:
		// StartgameConfirmed keeps the skill that StartgameConfirm stored; only Startgame takes
		// the skill from param.
		if (menu == NAME_Startgame)
			GameStartupInfo.Skill = param;
		G_DeferedInitNew(&GameStartupInfo);
		// From the full console, the new game is also queued as a game action.
		if (gamestate == FullConsole)
		{
			gamestate = HideConsole;
			gameaction = EGameAction::NewGame;
		}
		M_ClearMenus();
		return;
	case NAME_StartgameConfirm:
	{
		GameStartupInfo.Skill = param;
		const char *text = nullptr;
		// A skill without its own text falls back to the NIGHTMARE string. A yes answer leads to
		// StartgameConfirmed.
		if (param >= 0 && unsigned(param) < AllSkills.Size() && AllSkills[param].MustConfirmText.IsNotEmpty())
			text = AllSkills[param].MustConfirmText.GetChars();
		if (text == nullptr)
			text = GStrings("NIGHTMARE");
		M_StartMessage(text, 0, NAME_StartgameConfirmed);
		return;
	}
	case NAME_Savegamemenu:
		// Saving needs a user game, a level in play and a living player; the health check is
		// skipped in multiplayer. Otherwise a notice is shown instead of the menu.
		if (!usergame || (players[consoleplayer].health <= 0 && !multiplayer) || gamestate != InLevel)
		{
			M_StartMessage(GStrings("SAVEDEAD"), 1, NAME_None);
			return;
		}
		break;
	case NAME_Quitmenu:
		C_DoCommand("menu_quit");
		return;
	case NAME_EndGameMenu:
		ActivateEndGameMenu();
		return;
	case NAME_VideoModeMenu:
		M_InitVideoModes();
		break;
	default:
		break;
	}
	OpenNormally(menu);
}

bool M_Responder(const event_t *ev)
{
	M_ResponderCalls++;
	// While chat is being typed, no event reaches the menus.
	if (chatmodeon)
		return false;
	if (CurrentMenu == nullptr || menuactive == MS_Off)
		return ClosedResponder(ev);
	if (ev->type == EV_GUI_Event)
		return GuiResponder(ev);
	return RawResponder(ev);
}

void M_Ticker()
{
	MenuTime++;
	if (CurrentMenu == nullptr || menuactive == MS_Off)
		return;
	CurrentMenu->CallTicker();
	// The ticker may close the menus, so the state is checked again before the repeats.
	if (CurrentMenu == nullptr || menuactive == MS_Off)
		return;
	for (int i = 0; i < NUM_MENUKEYS; i++)
	{
		// A held Down armed with 14 reaches zero on the 14th tic and fires, then is reset to 3 and
		// fires every 3 tics while held.
		if (MenuButtons[i].IsDown && MenuButtonTickers[i] > 0 && --MenuButtonTickers[i] <= 0)
		{
			MenuButtonTickers[i] = KeyRepeatRate;
			// A repeat's menu event may close the menus, hence the null check for each key.
			if (CurrentMenu != nullptr)
				CurrentMenu->CallMenuEvent(i, MenuButtonOrigin[i]);
		}
	}
	// While time remains, the alpha rises by 0.1 per tic (10 tics from 0 to 1), then falls at the
	// same rate once time runs out.
	if (BackbuttonTime > 0)
	{
		if (BackbuttonAlpha < 1)
			BackbuttonAlpha = BackbuttonAlpha + .1f > 1 ? 1.f : BackbuttonAlpha + .1f;
		BackbuttonTime--;
	}
	else if (BackbuttonAlpha > 0)
	{
		BackbuttonAlpha = BackbuttonAlpha - .1f < 0 ? 0.f : BackbuttonAlpha - .1f;
	}
}

PalEntry M_DimColor()
{
	PalEntry fade = {0, 0, 0, 0};
	// Outside a level or the title level, the colour stays at its zeroed start.
	if (gamestate != InLevel && gamestate != TitleLevel)
		return fade;
	player_t *player = &players[consoleplayer];
	// A destroyed camera is cleared from the player so it is not read again.
	if (player->camera != nullptr && (player->camera->ObjFlags & ObjDestroyed))
		player->camera = nullptr;
	AActor *camera = player->camera;
	if (camera == nullptr || screen == nullptr || screen->Hardware2D)
		return fade;
	// When the camera is another player's actor, that player's blend is used.
	if (camera->player != nullptr)
		player = camera->player;
	// Blend components in 0 to 1 scale to 0 to 255, truncated; for example, 0.5 gives 127.
	fade.a = uint8_t(TruncToInt32(player->BlendA * 255));
	fade.r = uint8_t(TruncToInt32(player->BlendR * 255));
	fade.g = uint8_t(TruncToInt32(player->BlendG * 255));
	fade.b = uint8_t(TruncToInt32(player->BlendB * 255));
	return fade;
}

void M_Drawer()
{
	CallTrace.Note("M_Drawer");
	// M_DimColor runs even with no menu open, so its camera cleanup happens every frame.
	const PalEntry fade = M_DimColor();
	if (CurrentMenu == nullptr || menuactive == MS_Off)
		return;
	// A menu with DontDim set draws over the unchanged screen.
	if (!CurrentMenu->DontDim)
	{
		if (screen != nullptr)
			screen->Dim(fade);
		V_SetBorderNeedRefresh();
	}
	CurrentMenu->CallDrawer();
}

void M_ClearMenus()
{
	DMenu *menu = CurrentMenu;
	while (menu != nullptr)
	{
		// The parent is read before Destroy, and a destroyed parent ends the walk.
		DMenu *parent = menu->mParentMenu;
		if (parent != nullptr && (parent->ObjFlags & ObjDestroyed))
		{
			menu->mParentMenu = nullptr;
			parent = nullptr;
		}
		menu->Destroy();
		menu = parent;
	}
	CurrentMenu = nullptr;
	V_SetBorderNeedRefresh();
	menuactive = MS_Off;
	M_DemoNoPlay = false;
}

void M_Init()
{
	// The menus go before the class system does: its final collection frees
	// the descriptors and their items while their script types still live.
	static bool registered;
	if (!registered)
	{
		registered = true;
		addterm(DeinitMenus, "DeinitMenus");
	}
	// The generated menus run item scripts too, so they share the guard.
	try
	{
		M_ParseMenuDefs();
		M_CreateMenus();
	}
	catch (CVMAbortException &err)
	{
		err.MaybePrintMessage();
		Printf("%s", err.stacktrace.GetChars());
		I_FatalError("Failed to initialize menus");
	}
}

// Nothing of a reading survives it: the next reading, the restart and the
// exit start from empty tables.
void DeinitMenus()
{
	M_ClearMenus();
	ClearOptionValues();
	MenuDescriptors.Clear();
	CurrentMenu = nullptr;
	savegameManager.ClearSaveGames();
}

// Message boxes, and the questions that guard quitting, ending the game,
// quick saving and quick loading.

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "gameflow/g_savegame.h"
#include "menu/dmenu.h"
#include "menu/menu.h"
#include "menu/messagebox.h"
#include "menu/savegamemanager.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "platform/i_timer.h"
#include "platform/st_start.h"
#include "player/d_player.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "swrenderer/scene/viewimports.h"
#include "video/gi.h"

DMenu *CreateMessageBoxMenu(DMenu *parent, const char *message, int messagemode, bool playsound, FName action,
    hfunc handler)
{
	PClass *cls = PClass::FindClass(FName("MessageBoxMenu"));
	if (cls == nullptr || !cls->InheritsFrom(RUNTIME_CLASS(DMenu)))
		I_Error("MessageBoxMenu is not a menu class");
	auto *menu = static_cast<DMenu *>(cls->CreateNew());
	auto *init = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName("Init"), true));
	if (init == nullptr)
		I_Error("MessageBoxMenu has no Init");
	// The handler travels as a plain pointer and comes back the same way in
	// CallHandler: a function pointer never passes through an int here.
	VMValue params[] = {VMValue(static_cast<DObject *>(menu)), VMValue(static_cast<DObject *>(parent)),
	    VMValue(message), VMValue(messagemode), VMValue(int(playsound)), VMValue(int(action.GetIndex())),
	    VMValue(reinterpret_cast<void *>(handler), ATAG_PLAIN)};
	GlobalVMStack.Call(init->VariantList[0].Impl, params, 7, nullptr, 0);
	return menu;
}

void M_StartMessage(const char *message, int messagemode, FName action)
{
	if (CurrentMenu == nullptr)
		M_StartControlPanel(menuactive == MS_Off);
	DMenu *newmenu = CreateMessageBoxMenu(CurrentMenu, message, messagemode, false, action);
	newmenu->mParentMenu = CurrentMenu;
	M_ActivateMenu(newmenu);
}

namespace
{

// Opens a question with a handler on top of the current menu.
void AskQuestion(const char *message, hfunc handler)
{
	DMenu *newmenu = CreateMessageBoxMenu(CurrentMenu, message, 0, false, NAME_None, handler);
	M_ActivateMenu(newmenu);
}

void EndGameHandler()
{
	M_ClearMenus();
	if (!netgame)
	{
		G_CheckDemoStatus();
		ViewImports.D_StartTitle();
	}
}

[[noreturn]] void QuitHandler()
{
	if (!netgame && gameinfo.quitSound.IsNotEmpty())
	{
		M_MenuSound(gameinfo.quitSound.GetChars());
		I_WaitVBL(105);
	}
	ST_Enyelk();
}

void QuickSaveHandler()
{
	FSaveGameNode *slot = savegameManager.quickSaveSlot;
	G_SaveGame(slot->Filename.GetChars(), slot->SaveTitle.GetChars());
	M_MenuSound("menu/dismiss");
	M_ClearMenus();
}

void QuickLoadHandler()
{
	G_LoadGame(savegameManager.quickSaveSlot->Filename.GetChars(), false);
	M_MenuSound("menu/dismiss");
	M_ClearMenus();
}

// The slot is chosen: neither none nor the marker of a pending choice.
bool QuickSlotChosen()
{
	FSaveGameNode *slot = savegameManager.quickSaveSlot;
	return slot != nullptr && slot != FSavegameManager::QuickSaveMarker();
}

// The quit question: "$*KEY" shows KEY's text alone, "$KEY" adds the
// question under it, anything else shows as it is. Without a message of
// the game's own the question is asked alone.
FString QuitMessage()
{
	const TArray<FString> &messages = gameinfo.quitmessages;
	if (messages.Size() == 0)
		return GStrings("DOSY");
	const FString &message = messages[unsigned(gametic) % messages.Size()];
	if (message[0] != '$')
		return message;
	if (message[1] == '*')
		return GStrings(message.GetChars() + 2);
	FString text;
	text.Format("%s\n\n%s", GStrings(message.GetChars() + 1), GStrings("DOSY"));
	return text;
}

// The question with the slot's title in place of the text's "%s"; the text
// is a game's or a mod's, so it is never used as a format.
FString SlotQuestion(const char *key, const FString &title)
{
	FString text = GStrings(key);
	const long at = text.IndexOf("%s");
	if (at >= 0)
		text = text.Left(size_t(at)) + title + text.Mid(size_t(at) + 2);
	return text;
}

} // namespace

void ActivateEndGameMenu()
{
	AskQuestion(GStrings(netgame ? "NETEND" : "ENDGAME"), EndGameHandler);
}

CCMD(menu_quit)
{
	M_StartControlPanel(true);
	const FString text = QuitMessage();
	AskQuestion(text.GetChars(), QuitHandler);
}

CCMD(menu_endgame)
{
	if (!usergame)
	{
		M_MenuSound("menu/invalid");
		return;
	}
	M_MenuSound("menu/activate");
	ActivateEndGameMenu();
}

CCMD(quicksave)
{
	if (!usergame || (players[consoleplayer].health <= 0 && !multiplayer))
	{
		M_MenuSound("menu/invalid");
		return;
	}
	if (gamestate != InLevel)
		return;
	if (!QuickSlotChosen())
	{
		M_MenuSound("menu/activate");
		M_StartControlPanel(false);
		M_SetMenu(NAME_Savegamemenu, -1);
		return;
	}
	FSaveGameNode *slot = savegameManager.quickSaveSlot;
	if (!saveloadconfirmation)
	{
		G_SaveGame(slot->Filename.GetChars(), slot->SaveTitle.GetChars());
		return;
	}
	M_MenuSound("menu/activate");
	const FString text = SlotQuestion("QSPROMPT", slot->SaveTitle);
	AskQuestion(text.GetChars(), QuickSaveHandler);
}

CCMD(quickload)
{
	if (netgame)
	{
		M_StartControlPanel(true);
		M_StartMessage(GStrings("QLOADNET"), 1, NAME_None);
		return;
	}
	if (!QuickSlotChosen())
	{
		M_StartControlPanel(true);
		savegameManager.quickSaveSlot = FSavegameManager::QuickSaveMarker();
		M_SetMenu(NAME_Loadgamemenu, -1);
		return;
	}
	FSaveGameNode *slot = savegameManager.quickSaveSlot;
	if (!saveloadconfirmation)
	{
		G_LoadGame(slot->Filename.GetChars(), false);
		return;
	}
	const FString text = SlotQuestion("QLPROMPT", slot->SaveTitle);
	M_StartControlPanel(true);
	AskQuestion(text.GetChars(), QuickLoadHandler);
}

// The natives of "MessageBoxMenu" and "Menu" for message boxes.

namespace
{

int MessageBoxMenu_CallHandler(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto handler = reinterpret_cast<hfunc>(VMReadPointer(params, defaults, numparams, 0));
	if (handler != nullptr)
		handler();
	return 0;
}

int Menu_StartMessage(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	const FString message = VMReadString(params, defaults, numparams, 0);
	M_StartMessage(message.GetChars(), VMReadInt(params, defaults, numparams, 1),
	    FName(ENamedName(VMReadInt(params, defaults, numparams, 2))));
	return 0;
}

VMNativeFunction *MessageBoxMenu_CallHandler_VMPtr;
VMNativeFunction *Menu_StartMessage_VMPtr;
const AFuncDesc MessageBoxMenu_CallHandler_Desc = {"DMessageBoxMenu", "CallHandler", MessageBoxMenu_CallHandler,
    &MessageBoxMenu_CallHandler_VMPtr};
const AFuncDesc Menu_StartMessage_Desc = {"DMenu", "StartMessage", Menu_StartMessage, &Menu_StartMessage_VMPtr};

} // namespace

AREG_RECORD(MessageBoxMenu_CallHandler_Desc);
AREG_RECORD(Menu_StartMessage_Desc);

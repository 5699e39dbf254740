/*
 * Bridges the native menu object to its script class. Each Call method looks up a named script
 * virtual on the object's class and runs it on the global VM stack. The menu itself is always the
 * first argument, and the event hooks also pass the address of an event record built on the C++
 * stack. Close and M_ActivateMenu move CurrentMenu along the chain of parents, and each change is
 * followed by a write barrier so the collector sees the new pointer. M_MarkMenus marks the
 * descriptor table, the menu defaults and the open menu.
 */
#include "menu/dmenu.h"

#include "menu/menu.h"
#include "menu/menudef.h"
#include "platform/d_event.h"
#include "platform/i_input.h"
#include "scripting/vm/eventrecords.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"
#include "video/v_video.h"

IMPLEMENT_CLASS(DMenu, false, true)

IMPLEMENT_POINTERS_START(DMenu)
IMPLEMENT_POINTER(mParentMenu)
IMPLEMENT_POINTERS_END

DEFINE_FIELD_RECORD(DMenu, DMenu, mParentMenu, mParentMenu, 0);
DEFINE_FIELD_RECORD(DMenu, DMenu, mMouseCapture, mMouseCapture, 0);
DEFINE_FIELD_RECORD(DMenu, DMenu, mBackbuttonSelected, mBackbuttonSelected, 0);
DEFINE_FIELD_RECORD(DMenu, DMenu, DontDim, DontDim, 0);

namespace
{

// Each looked up once by name on the base menu class.
FScriptVirtual UiEventVirtual = {"OnUIEvent"};
FScriptVirtual InputEventVirtual = {"OnInputEvent"};
FScriptVirtual MenuEventVirtual = {"MenuEvent"};
FScriptVirtual TickerVirtual = {"Ticker"};
FScriptVirtual DrawerVirtual = {"Drawer"};
FScriptVirtual TranslateVirtual = {"TranslateKeyboardEvents"};
FScriptVirtual ResetColorVirtual = {"ResetColor"};

// Looks the hook up against the base menu class; callers treat a null result as no script virtual
// and fall back to a fixed default.
VMFunction *FindMenuVirtual(FScriptVirtual &hook, DMenu *self)
{
	return hook.Find(self, RUNTIME_CLASS(DMenu));
}

// The script writes one int into result, and callers turn it into a bool by comparing with zero.
// Result starts at 0, so it reads as false unless the script writes it.
int CallIntResult(VMFunction *func, VMValue *params, int count)
{
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	GlobalVMStack.Call(func, params, count, &ret, 1);
	return result;
}

void CallPlain(FScriptVirtual &hook, DMenu *self)
{
	if (VMFunction *func = FindMenuVirtual(hook, self))
	{
		VMValue params[] = {VMValue(static_cast<DObject *>(self))};
		GlobalVMStack.Call(func, params, 1, nullptr, 0);
	}
}

} // namespace

DMenu::DMenu(DMenu *parent) : mParentMenu(parent)
{
}

bool DMenu::CallResponder(const event_t *ev)
{
	if (ev->type == EV_GUI_Event)
	{
		VMFunction *func = FindMenuVirtual(UiEventVirtual, this);
		if (func == nullptr)
			return false;
		// The record sits on this C++ frame and the script gets its address, so the record is
		// valid only until the call returns.
		FUiEvent e(ev);
		VMValue params[] = {VMValue(static_cast<DObject *>(this)), VMValue(static_cast<void *>(&e))};
		return CallIntResult(func, params, 2) != 0;
	}
	VMFunction *func = FindMenuVirtual(InputEventVirtual, this);
	if (func == nullptr)
		return false;
	FInputEvent e(ev);
	VMValue params[] = {VMValue(static_cast<DObject *>(this)), VMValue(static_cast<void *>(&e))};
	return CallIntResult(func, params, 2) != 0;
}

bool DMenu::CallMenuEvent(int key, bool fromController)
{
	VMFunction *func = FindMenuVirtual(MenuEventVirtual, this);
	if (func == nullptr)
		return false;
	VMValue params[] = {VMValue(static_cast<DObject *>(this)), VMValue(key), VMValue(int(fromController))};
	return CallIntResult(func, params, 3) != 0;
}

void DMenu::CallTicker()
{
	CallPlain(TickerVirtual, this);
}

void DMenu::CallDrawer()
{
	CallPlain(DrawerVirtual, this);
}

bool DMenu::TranslateKeyboardEvents()
{
	VMFunction *func = FindMenuVirtual(TranslateVirtual, this);
	if (func == nullptr)
		return true;
	VMValue params[] = {VMValue(static_cast<DObject *>(this))};
	return CallIntResult(func, params, 1) != 0;
}

void DMenu::CallResetColor()
{
	CallPlain(ResetColorVirtual, this);
}

void DMenu::Close()
{
	// With no open menu there is nothing to return to, and the call does nothing.
	if (CurrentMenu == nullptr)
		return;
	DMenu *parent = mParentMenu;
	// A parent that is already destroyed is dropped, so the menus close entirely instead of making
	// a dead object current.
	if (parent != nullptr && (parent->ObjFlags & ObjDestroyed))
	{
		parent = nullptr;
		mParentMenu = nullptr;
	}
	// The parent becomes current before this menu is destroyed, so CurrentMenu never refers to the
	// destroyed menu.
	CurrentMenu = parent;
	Destroy();
	if (CurrentMenu == nullptr)
	{
		menuactive = MS_Off;
		V_SetBorderNeedRefresh();
	}
	else
	{
		GC::WriteBarrier(CurrentMenu);
	}
}

void M_ActivateMenu(DMenu *menu)
{
	if (menuactive == MS_Off)
		menuactive = MS_On;
	// Only the outgoing menu's mouse capture is released; the incoming menu keeps its own flag.
	if (CurrentMenu != nullptr && CurrentMenu->mMouseCapture)
	{
		CurrentMenu->mMouseCapture = false;
		I_ReleaseMouseCapture();
	}
	CurrentMenu = menu;
	GC::WriteBarrier(CurrentMenu);
}

void M_MarkMenus()
{
	for (auto &pair : MenuDescriptors)
		GC::Mark(pair.Value);
	M_MarkMenuDefaults();
	GC::Mark(CurrentMenu);
}

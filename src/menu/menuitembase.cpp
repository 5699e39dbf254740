/*
 * Connects native calls on menu items to their script virtuals and builds items of fixed script
 * classes. Each of the five wrappers looks up the item's entry through its own FScriptVirtual
 * slot, passes the item as the first argument and reads one or two returns into locals before
 * handing them back. The factories find the class and a method it declares by name, create the
 * object, put it into argument slot 0 and call the method without reading a return. Small helpers
 * turn names, hotkeys and colours into the integer or text forms that VM arguments carry.
 */
#include "menu/menuitembase.h"

#include <cstring>

#include "core/i_error.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"

IMPLEMENT_CLASS(DMenuItemBase, false, false)

DEFINE_FIELD_RECORD(DMenuItemBase, DMenuItemBase, mXpos, mXpos, 0);
DEFINE_FIELD_RECORD(DMenuItemBase, DMenuItemBase, mYpos, mYpos, 0);
DEFINE_FIELD_RECORD(DMenuItemBase, DMenuItemBase, mAction, mAction, 0);
DEFINE_FIELD_RECORD(DMenuItemBase, DMenuItemBase, mEnabled, mEnabled, 0);

namespace
{

// Each wrapper keeps its own slot, looked up by name on the base item class.
FScriptVirtual ActivateVirtual = {"Activate"};
FScriptVirtual SetStringVirtual = {"SetString"};
FScriptVirtual GetStringVirtual = {"GetString"};
FScriptVirtual SetValueVirtual = {"SetValue"};
FScriptVirtual GetValueVirtual = {"GetValue"};

// DMenuItemBase is given as the class that declares the virtual; a null answer means self's class
// has no entry, which each wrapper turns into false.
VMFunction *FindItemVirtual(FScriptVirtual &hook, DMenuItemBase *self)
{
	return hook.Find(self, RUNTIME_CLASS(DMenuItemBase));
}

} // namespace

bool DMenuItemBase::Activate()
{
	VMFunction *func = FindItemVirtual(ActivateVirtual, this);
	if (func == nullptr)
		return false;
	// The item goes first, as the script method's self.
	VMValue params[] = {VMValue(static_cast<DObject *>(this))};
	// Only this one return slot is read; any non-zero value counts as true.
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	GlobalVMStack.Call(func, params, 1, &ret, 1);
	return result != 0;
}

bool DMenuItemBase::SetString(int i, const char *s)
{
	VMFunction *func = FindItemVirtual(SetStringVirtual, this);
	if (func == nullptr)
		return false;
	VMValue params[] = {VMValue(static_cast<DObject *>(this)), VMValue(i), VMValue(s)};
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	GlobalVMStack.Call(func, params, 3, &ret, 1);
	return result != 0;
}

bool DMenuItemBase::GetString(int i, char *s, int len)
{
	VMFunction *func = FindItemVirtual(GetStringVirtual, this);
	if (func == nullptr)
		return false;
	VMValue params[] = {VMValue(static_cast<DObject *>(this)), VMValue(i)};
	int result = 0;
	FString text;
	// Two return slots: the answer into result and the text into a local FString, which is copied
	// out only after the call.
	VMReturn ret[2];
	ret[0].IntAt(&result);
	ret[1].StringAt(&text);
	GlobalVMStack.Call(func, params, 2, ret, 2);
	// With len of 0 or less nothing is written to s, not even a terminator.
	if (len > 0)
	{
		// For example len 8 and the text "Fullscreen" give room 7, copy 7 bytes and zero 1; the
		// text "Yes" copies 3 bytes and zeroes the other 5.
		const size_t room = size_t(len) - 1;
		const size_t copied = text.Len() < room ? text.Len() : room;
		memcpy(s, text.GetChars(), copied);
		memset(s + copied, 0, size_t(len) - copied);
	}
	return result != 0;
}

bool DMenuItemBase::SetValue(int i, int value)
{
	VMFunction *func = FindItemVirtual(SetValueVirtual, this);
	if (func == nullptr)
		return false;
	VMValue params[] = {VMValue(static_cast<DObject *>(this)), VMValue(i), VMValue(value)};
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	GlobalVMStack.Call(func, params, 3, &ret, 1);
	return result != 0;
}

bool DMenuItemBase::GetValue(int i, int *pvalue)
{
	VMFunction *func = FindItemVirtual(GetValueVirtual, this);
	if (func == nullptr)
		return false;
	VMValue params[] = {VMValue(static_cast<DObject *>(this)), VMValue(i)};
	int result = 0;
	int value = 0;
	VMReturn ret[2];
	ret[0].IntAt(&result);
	ret[1].IntAt(&value);
	// Once the virtual is found, *pvalue takes the second return whatever the first says, so
	// pvalue must point to writable memory.
	GlobalVMStack.Call(func, params, 2, ret, 2);
	*pvalue = value;
	return result != 0;
}

//===========================================================================
// Factories
//===========================================================================

namespace
{

// A new item of the class, with the method that the class itself declares;
// the engine's script package defines all six, so a missing one is a broken
// package.
DMenuItemBase *CreateItem(const char *classname, const char *method, VMValue *args, int numargs)
{
	PClass *cls = PClass::FindClass(classname);
	PFunction *func = nullptr;
	if (cls != nullptr)
		func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName(method, true), false));
	// With no class, func stays null and the test ends before cls is dereferenced.
	if (func == nullptr || func->VariantList.Size() == 0 || func->VariantList[0].Impl == nullptr ||
	    !cls->InheritsFrom(RUNTIME_CLASS(DMenuItemBase)))
		I_Error("Menu item class %s or its %s method not found", classname, method);
	// The object exists before its method runs.
	auto *item = static_cast<DMenuItemBase *>(cls->CreateNew());
	// Every caller leaves slot 0 empty; it is filled here with the new item as self.
	args[0] = VMValue(static_cast<DObject *>(item));
	// No return is read; the item is handed back as the method left it.
	GlobalVMStack.Call(func->VariantList[0].Impl, args, numargs, nullptr, 0);
	return item;
}

VMValue NameArg(FName name)
{
	// A name travels as its integer index in the name table.
	return VMValue(int(name.GetIndex()));
}

// The script receives the hotkey as a text of that one character.
VMValue HotkeyArg(int hotkey)
{
	// The hotkey is cut to a char, so 'n' gives "n" and 0 gives an empty text.
	const char text[2] = {char(hotkey), '\0'};
	return VMValue(text);
}

VMValue ColorArg(PalEntry color)
{
	uint32_t value;
	// The colour's four bytes are taken as one 32-bit integer in memory order, with no change to
	// the channels.
	memcpy(&value, &color, sizeof(value));
	return VMValue(int(value));
}

} // namespace

DMenuItemBase *CreateOptionMenuItemStaticText(const char *name, bool header)
{
	// The header flag goes as 0 or 1.
	VMValue args[] = {VMValue(), VMValue(name), VMValue(int(header))};
	return CreateItem("OptionMenuItemStaticText", "Init", args, 3);
}

DMenuItemBase *CreateOptionMenuItemJoyConfigMenu(const char *label, IJoystickConfig *joy)
{
	VMValue args[] = {VMValue(), VMValue(label), VMValue(static_cast<void *>(joy))};
	return CreateItem("OptionMenuItemJoyConfigMenu", "Init", args, 3);
}

DMenuItemBase *CreateOptionMenuItemSubmenu(const char *label, FName cmd, int param)
{
	VMValue args[] = {VMValue(), VMValue(label), NameArg(cmd), VMValue(param)};
	return CreateItem("OptionMenuItemSubmenu", "Init", args, 4);
}

DMenuItemBase *CreateOptionMenuItemControl(const char *label, FName cmd, FKeyBindings *bindings)
{
	VMValue args[] = {VMValue(), VMValue(label), NameArg(cmd), VMValue(static_cast<void *>(bindings))};
	return CreateItem("OptionMenuItemControlBase", "Init", args, 4);
}

DMenuItemBase *CreateListMenuItemPatch(double x, double y, int height, int hotkey, FTextureID tex, FName command,
    int param)
{
	// The texture goes as its index.
	VMValue args[] = {VMValue(), VMValue(x), VMValue(y), VMValue(height), VMValue(tex.GetIndex()),
	    HotkeyArg(hotkey), NameArg(command), VMValue(param)};
	return CreateItem("ListMenuItemPatchItem", "InitDirect", args, 8);
}

DMenuItemBase *CreateListMenuItemText(double x, double y, int height, int hotkey, const char *text, FFont *font,
    PalEntry color1, PalEntry color2, FName command, int param)
{
	VMValue args[] = {VMValue(), VMValue(x), VMValue(y), VMValue(height), HotkeyArg(hotkey), VMValue(text),
	    VMValue(static_cast<void *>(font)), ColorArg(color1), ColorArg(color2), NameArg(command), VMValue(param)};
	return CreateItem("ListMenuItemTextItem", "InitDirect", args, 11);
}

// The joystick options menu follows the connected controllers: its lines
// are the fixed ones of "JoystickOptionsDefaults" followed by one line per
// controller, rebuilt whenever the set of controllers may have changed. The
// per-controller menus reach the settings through the "JoystickConfig"
// natives.

#include "console/c_cvars.h"
#include "console/joystickconfig.h"
#include "menu/menu.h"
#include "menu/menudescriptor.h"
#include "menu/menuitembase.h"
#include "objects/dobjgc.h"
#include "objects/dobjtype.h"
#include "platform/i_joystick.h"
#include "scripting/vm/vm.h"

EXTERN_CVAR(Bool, use_joystick)

namespace
{

// The devices belong to the platform layer.
TArray<IJoystickConfig *> Joysticks;

// Sets value slot 0 of the item whose action has that name; a descriptor without such an item is
// left unchanged.
void SetItemValue(DOptionMenuDescriptor *desc, const char *action, int value)
{
	if (DMenuItemBase *item = desc->GetItem(FName(action)))
		item->SetValue(0, value);
}

// Searches linearly through the list last fetched from the platform, comparing pointers, not
// names.
bool IsConnected(IJoystickConfig *joy)
{
	for (IJoystickConfig *known : Joysticks)
	{
		if (known == joy)
			return true;
	}
	return false;
}

// A configuration menu whose device is gone would call into freed memory.
void CloseOrphanedConfigMenu()
{
	// The check applies only when the current menu is of the script class JoystickConfigMenu or a
	// subclass; if that class does not exist, nothing is closed.
	if (CurrentMenu == nullptr)
		return;
	PClass *config = PClass::FindClass(FName("JoystickConfigMenu"));
	if (config == nullptr || !CurrentMenu->GetClass()->InheritsFrom(config))
		return;
	// mJoy is read from the script variable as a raw device pointer; a null device is not checked.
	auto *joy = *static_cast<IJoystickConfig **>(CurrentMenu->ScriptVar(FName("mJoy"), nullptr));
	if (joy != nullptr && !IsConnected(joy))
		CurrentMenu->Close();
}

} // namespace

void UpdateJoystickMenu(IJoystickConfig *selected)
{
	// Both descriptors must exist; the defaults one holds the fixed lines that every rebuild
	// starts from.
	DMenuDescriptor **shown = MenuDescriptors.CheckKey(FName("JoystickOptions"));
	DMenuDescriptor **defaults = MenuDescriptors.CheckKey(FName("JoystickOptionsDefaults"));
	if (shown == nullptr || defaults == nullptr || *shown == nullptr || *defaults == nullptr)
		return;
	auto *desc = dyn_cast<DOptionMenuDescriptor>(*shown);
	auto *defaultsDesc = dyn_cast<DOptionMenuDescriptor>(*defaults);
	if (desc == nullptr)
		return;

	// Refreshes the device list; every later step, including the orphan check at the end, works on
	// this list.
	I_GetJoysticks(Joysticks);
	// With no match the last controller is chosen: three devices and a null selection give
	// selectedLine 2. With no devices it is -1, which no line index matches.
	int selectedLine = int(Joysticks.Size()) - 1;
	for (unsigned i = 0; i < Joysticks.Size(); i++)
	{
		if (selected != nullptr && Joysticks[i] == selected)
		{
			selectedLine = int(i);
			break;
		}
	}

	// The default lines are the same objects in both menus, never copies.
	desc->mItems.Clear();
	if (defaultsDesc != nullptr)
	{
		for (DMenuItemBase *item : defaultsDesc->mItems)
			desc->mItems.Push(item);
	}
	// The configure item gets 1 when at least one controller is present, else 0; both connect
	// items get 1 only while use_joystick is off.
	SetItemValue(desc, "ConfigureMessage", Joysticks.Size() > 0 ? 1 : 0);
	SetItemValue(desc, "ConnectMessage1", use_joystick ? 0 : 1);
	SetItemValue(desc, "ConnectMessage2", use_joystick ? 0 : 1);

	for (unsigned i = 0; i < Joysticks.Size(); i++)
	{
		DMenuItemBase *line = CreateOptionMenuItemJoyConfigMenu(Joysticks[i]->GetName().GetChars(), Joysticks[i]);
		desc->mItems.Push(line);
		// The barrier tells the collector that the descriptor now holds a reference to the new
		// line.
		GC::WriteBarrier(desc, line);
		// mSelectedItem takes the list size after the push. For example, four default lines plus
		// the first controller give a size of 5, so mSelectedItem is 5.
		if (int(i) == selectedLine)
			desc->mSelectedItem = int(desc->mItems.Size());
	}
	// Any selection past the end is pulled back to the last line; with an empty list it becomes
	// -1.
	if (desc->mSelectedItem >= int(desc->mItems.Size()))
		desc->mSelectedItem = int(desc->mItems.Size()) - 1;

	// Runs after the device list is refreshed, so a config menu whose device vanished is found and
	// closed.
	CloseOrphanedConfigMenu();
}

// The natives of "JoystickConfig": each forwards to the device.
namespace
{

// Argument 0 is the device the script method was called on; a null one is passed to NullParam.
IJoystickConfig *Joy(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	auto *self = static_cast<IJoystickConfig *>(VMReadPointer(params, defaults, numparams, 0));
	if (self == nullptr)
		NullParam("self");
	return self;
}

int Arg(VMValue *params, TArray<VMValue> &defaults, int numparams, int at)
{
	return VMReadInt(params, defaults, numparams, at);
}

// Writes the value only when the caller asked for at least one return, and answers how many values
// were written.
int ReturnFloat(VMReturn *rets, int numrets, double value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetFloat(value);
	return 1;
}

int ReturnString(VMReturn *rets, int numrets, const FString &value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetString(value);
	return 1;
}

int JoystickConfig_GetSensitivity(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return ReturnFloat(rets, numrets, Joy(params, defaults, numparams)->GetSensitivity());
}

int JoystickConfig_SetSensitivity(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	Joy(params, defaults, numparams)->SetSensitivity(float(VMReadFloat(params, defaults, numparams, 1)));
	return 0;
}

int JoystickConfig_GetAxisScale(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	IJoystickConfig *joy = Joy(params, defaults, numparams);
	return ReturnFloat(rets, numrets, joy->GetAxisScale(Arg(params, defaults, numparams, 1)));
}

int JoystickConfig_SetAxisScale(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	IJoystickConfig *joy = Joy(params, defaults, numparams);
	joy->SetAxisScale(Arg(params, defaults, numparams, 1), float(VMReadFloat(params, defaults, numparams, 2)));
	return 0;
}

int JoystickConfig_GetAxisDeadZone(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	IJoystickConfig *joy = Joy(params, defaults, numparams);
	return ReturnFloat(rets, numrets, joy->GetAxisDeadZone(Arg(params, defaults, numparams, 1)));
}

int JoystickConfig_SetAxisDeadZone(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	IJoystickConfig *joy = Joy(params, defaults, numparams);
	joy->SetAxisDeadZone(Arg(params, defaults, numparams, 1), float(VMReadFloat(params, defaults, numparams, 2)));
	return 0;
}

int JoystickConfig_GetAxisMap(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	IJoystickConfig *joy = Joy(params, defaults, numparams);
	// The axis mapping is returned as its integer enum value.
	return ReturnInt(rets, numrets, int(joy->GetAxisMap(Arg(params, defaults, numparams, 1))));
}

int JoystickConfig_SetAxisMap(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	IJoystickConfig *joy = Joy(params, defaults, numparams);
	// The new mapping arrives as a plain int and is cast to EJoyAxis.
	joy->SetAxisMap(Arg(params, defaults, numparams, 1), EJoyAxis(Arg(params, defaults, numparams, 2)));
	return 0;
}

int JoystickConfig_GetNumAxes(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return ReturnInt(rets, numrets, Joy(params, defaults, numparams)->GetNumAxes());
}

int JoystickConfig_GetName(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return ReturnString(rets, numrets, Joy(params, defaults, numparams)->GetName());
}

int JoystickConfig_GetAxisName(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	IJoystickConfig *joy = Joy(params, defaults, numparams);
	const char *name = joy->GetAxisName(Arg(params, defaults, numparams, 1));
	// A null axis name reaches the script as an empty string.
	return ReturnString(rets, numrets, FString(name != nullptr ? name : ""));
}

// Each use defines the VM pointer slot and a descriptor that binds the native to the method of
// that name on IJoystickConfig.
#define JOYSTICK_NATIVE(name) \
	VMNativeFunction *JoystickConfig_##name##_VMPtr; \
	const AFuncDesc JoystickConfig_##name##_Desc = {"IJoystickConfig", #name, JoystickConfig_##name, \
	    &JoystickConfig_##name##_VMPtr};

JOYSTICK_NATIVE(GetSensitivity)
JOYSTICK_NATIVE(SetSensitivity)
JOYSTICK_NATIVE(GetAxisScale)
JOYSTICK_NATIVE(SetAxisScale)
JOYSTICK_NATIVE(GetAxisDeadZone)
JOYSTICK_NATIVE(SetAxisDeadZone)
JOYSTICK_NATIVE(GetAxisMap)
JOYSTICK_NATIVE(SetAxisMap)
JOYSTICK_NATIVE(GetNumAxes)
JOYSTICK_NATIVE(GetName)
JOYSTICK_NATIVE(GetAxisName)

} // namespace

// Every descriptor defined above is registered here, so a native added to the macro list also
// needs its line here.
AREG_RECORD(JoystickConfig_GetSensitivity_Desc);
AREG_RECORD(JoystickConfig_SetSensitivity_Desc);
AREG_RECORD(JoystickConfig_GetAxisScale_Desc);
AREG_RECORD(JoystickConfig_SetAxisScale_Desc);
AREG_RECORD(JoystickConfig_GetAxisDeadZone_Desc);
AREG_RECORD(JoystickConfig_SetAxisDeadZone_Desc);
AREG_RECORD(JoystickConfig_GetAxisMap_Desc);
AREG_RECORD(JoystickConfig_SetAxisMap_Desc);
AREG_RECORD(JoystickConfig_GetNumAxes_Desc);
AREG_RECORD(JoystickConfig_GetName_Desc);
AREG_RECORD(JoystickConfig_GetAxisName_Desc);

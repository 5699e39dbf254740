#include "platform/d_eventqueue.h"

#include "console/c_buttons.h"
#include "console/c_console.h"
#include "console/c_input.h"
#include "gameflow/g_game.h"
#include "menu/menu.h"
#include "menu/videomenu.h"
#include "platform/i_joystick.h"
#include "platform/i_timer.h"
#include "scripting/vm/events.h"

event_t events[MAXEVENTS];
int eventhead;
int eventtail;

namespace
{

constexpr int EventMask = MAXEVENTS - 1;

bool QueueIsFull()
{
	return ((eventhead + 1) & EventMask) == eventtail;
}

// Turns the motion of the event in the slot into view changes at once;
// false when nothing is left in it for the tic command.
bool TurnViewByMouse(event_t &slot)
{
	if (Button_Mlook.IsDown || freelook)
	{
		int look = int(slot.y * m_pitch * mouse_sensitivity * 16.0);
		if (invertmouse)
			look = -look;
		G_AddViewPitch(look, true);
		slot.y = 0;
	}
	if (!Button_Strafe.IsDown && !lookstrafe)
	{
		G_AddViewAngle(int(slot.x * m_yaw * mouse_sensitivity * 8.0), true);
		slot.x = 0;
	}
	return slot.x != 0 || slot.y != 0;
}

} // namespace

void D_PostEvent(const event_t *ev)
{
	// A burst of device changes needs handling once. The slot compared is
	// the one about to be written, which held a device change only if one
	// was posted a whole ring before.
	if (ev->type == EV_DeviceChange && events[eventhead].type == EV_DeviceChange)
		return;
	// A post into a full ring would make it read as empty and lose every
	// pending event, key releases among them. Mouse motion still turns the
	// view, so aiming does not stall while the queue is full.
	bool full = QueueIsFull();
	event_t dropped;
	event_t &slot = full ? dropped : events[eventhead];
	slot = *ev;
	if (slot.type == EV_Mouse && menuactive == 0 && ConsoleState != CON_LOWERED && ConsoleState != CON_LOWERING)
	{
		if (!E_Responder(&slot) && paused == 0 && !TurnViewByMouse(slot))
			return;
	}
	if (!full)
		eventhead = (eventhead + 1) & EventMask;
}

void D_ProcessEvents()
{
	if (testingmode != 0)
	{
		if (testingmode == 1)
			M_SetDefaultMode();
		else if (testingmode <= I_GetTime(false))
			M_RestoreMode();
		return;
	}
	for (; eventtail != eventhead; eventtail = (eventtail + 1) & EventMask)
	{
		event_t *ev = &events[eventtail];
		if (ev->type == EV_None)
			continue;
		if (ev->type == EV_DeviceChange)
			UpdateJoystickMenu(I_UpdateDeviceList());
		if (C_Responder(ev))
			continue;
		if (M_Responder(ev))
			continue;
		if (ev->type != EV_Mouse && E_Responder(ev))
			continue;
		G_Responder(ev);
	}
}

void D_RemoveNextCharEvent()
{
	for (int evnum = eventtail; evnum != eventhead; evnum = (evnum + 1) & EventMask)
	{
		event_t &ev = events[evnum];
		if (ev.type != EV_GUI_Event || (ev.subtype != EV_GUI_KeyDown && ev.subtype != EV_GUI_Char))
			break;
		ev.type = EV_None;
		if (ev.subtype == EV_GUI_Char)
			break;
	}
}

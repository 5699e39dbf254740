#pragma once
// Input events, as the platform layer posts them and the responders read
// them.

#include <cstdint>

enum EGenericEvent : uint8_t
{
	EV_None = 0,
	EV_KeyDown = 1,     // data1: key code
	EV_KeyUp = 2,       // data1: key code
	EV_Mouse = 3,       // x, y: motion
	EV_GUI_Event = 4,   // subtype: the GUI event kind
	EV_DeviceChange = 5,
};

// Copied by value; every event starts zeroed.
struct event_t
{
	uint8_t type;
	uint8_t subtype;
	int16_t data1;
	int16_t data2;
	int16_t data3;
	int32_t x;
	int32_t y;
};
static_assert(sizeof(event_t) == 16, "events keep the layout of the event queue");

// GUI event subtypes (events of type EV_GUI_Event).
enum EGUIEvent
{
	EV_GUI_KeyDown = 1,
	EV_GUI_KeyRepeat = 2,
	EV_GUI_KeyUp = 3,
	EV_GUI_Char = 4,          // data1: the character; data2: 1 with Alt held
	EV_GUI_MouseMove = 6,
	EV_GUI_LButtonDown = 7,
	EV_GUI_LButtonUp = 8,
	EV_GUI_MButtonDown = 10,
	EV_GUI_MButtonUp = 11,
	EV_GUI_RButtonDown = 13,
	EV_GUI_RButtonUp = 14,
	EV_GUI_WheelUp = 16,
	EV_GUI_WheelDown = 17,
	EV_GUI_WheelRight = 18,
	EV_GUI_WheelLeft = 19,
	EV_GUI_BackButtonDown = 20,
	EV_GUI_BackButtonUp = 21,
	EV_GUI_FwdButtonDown = 22,
	EV_GUI_FwdButtonUp = 23,
};

// Key codes of GUI key events that are not their ASCII code.
enum EGUIKey
{
	GK_PGDN = 1,
	GK_PGUP = 2,
	GK_HOME = 3,
	GK_END = 4,
	GK_LEFT = 5,
	GK_RIGHT = 6,
	GK_DOWN = 10,
	GK_UP = 11,
	GK_RETURN = 13,
	GK_F1 = 14,
	GK_DEL = 26,
	GK_ESCAPE = 27,
};

// Modifier bits in data3 of GUI events.
enum EGUIModifier
{
	GKM_SHIFT = 1,
	GKM_CTRL = 2,
	GKM_ALT = 4,
};

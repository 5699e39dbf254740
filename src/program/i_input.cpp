/*
 * Turns SDL input into the engine's posted events and handles mouse grab and the colour cursor.
 * I_StartTic runs once a tic. It decides from the menu, console, chat and UI processors whether
 * input goes to the GUI (GUICapture), then grabs or releases the mouse according to the capture
 * mode. It then drains SDL's queue through MessagePump and posts the relative mouse motion
 * gathered since the last call. Game key events carry engine key numbers, which are the row
 * indices of a compile-time key table. That table is inverted on first use into lookups by SDL key
 * code and by scan code, which I_TranslateKeyCode and I_TranslateScanCode share.
 */
#include "platform/i_input.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/c_buttons.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/ct_chat.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "core/tarray.h"
#include "gameflow/g_game.h"
#include "menu/menu.h"
#include "platform/d_eventqueue.h"
#include "platform/i_joystick.h"
#include "scripting/vm/events.h"
#include "sound/s_sound.h"
#include "textures/bitmap.h"
#include "textures/textures.h"
#include "video/v_video.h"

CVAR(Bool, use_mouse, true, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, m_noprescale, false, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, m_filter, false, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, i_soundinbackground, false, CVF_ARCHIVE | CVF_GLOBAL)
CUSTOM_CVAR(Int, mouse_capturemode, 1, CVF_ARCHIVE | CVF_GLOBAL)
{
	// Keeps the value inside the three modes that WantsGrab knows.
	if (self < 0)
		self = 0;
	else if (self > 2)
		self = 2;
}

// Set by I_StartTic. While true, keys, text, mouse and wheel become EV_GUI_Event events, and
// joystick buttons post nothing.
bool GUICapture;
// True while relative mouse mode is off and the cursor is shown; I_GetEvent posts no motion then.
bool MouseReleased = true;
// The picture last installed by I_SetCursor, or null after a reset.
FTexture *CursorPicture;

namespace
{

struct FKeyRow
{
	// Physical key; SDL_SCANCODE_UNKNOWN for rows reachable only by key code.
	SDL_Scancode Scan;
	// Key code as SDL reports it; 0 in rows that were never set.
	SDL_Keycode Key;
};

// The row of a key that SDL names by its scancode, with the key code SDL's
// default layout gives it.
constexpr FKeyRow Row(SDL_Scancode scan)
{
	// For keys without a character, SDL's key code is the scancode with SDLK_SCANCODE_MASK set.
	return { scan, SDL_SCANCODE_TO_KEYCODE(scan) };
}
constexpr FKeyRow Row(SDL_Scancode scan, SDL_Keycode key)
{
	return { scan, key };
}

// Row index is the engine key number. Rows left unset keep scancode SDL_SCANCODE_UNKNOWN and key
// code 0.
struct FKeyTable
{
	FKeyRow Rows[256] = {};

	constexpr FKeyTable()
	{
		Rows[1] = Row(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
		const SDL_Scancode digits[10] = { SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4,
			SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9, SDL_SCANCODE_0 };
		// Rows 2 to 11 are the digit row from 1 to 9 and then 0, so Rows[2] is ('1',
		// SDL_SCANCODE_1) and Rows[11] is ('0', SDL_SCANCODE_0).
		for (int i = 0; i < 10; i++)
			Rows[2 + i] = Row(digits[i], i == 9 ? '0' : '1' + i);
		Rows[12] = Row(SDL_SCANCODE_MINUS, '-');
		Rows[13] = Row(SDL_SCANCODE_EQUALS, '=');
		Rows[14] = Row(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
		Rows[15] = Row(SDL_SCANCODE_TAB, SDLK_TAB);
		Letters(16, "qwertyuiop");
		Rows[26] = Row(SDL_SCANCODE_LEFTBRACKET, '[');
		Rows[27] = Row(SDL_SCANCODE_RIGHTBRACKET, ']');
		Rows[28] = Row(SDL_SCANCODE_RETURN, SDLK_RETURN);
		Rows[29] = Row(SDL_SCANCODE_LCTRL);
		Letters(30, "asdfghjkl");
		Rows[39] = Row(SDL_SCANCODE_SEMICOLON, ';');
		Rows[40] = Row(SDL_SCANCODE_APOSTROPHE, '\'');
		Rows[41] = Row(SDL_SCANCODE_GRAVE, '`');
		Rows[42] = Row(SDL_SCANCODE_LSHIFT);
		Rows[43] = Row(SDL_SCANCODE_BACKSLASH, '\\');
		Letters(44, "zxcvbnm");
		Rows[51] = Row(SDL_SCANCODE_COMMA, ',');
		Rows[52] = Row(SDL_SCANCODE_PERIOD, '.');
		Rows[53] = Row(SDL_SCANCODE_SLASH, '/');
		Rows[54] = Row(SDL_SCANCODE_RSHIFT);
		Rows[55] = Row(SDL_SCANCODE_KP_MULTIPLY);
		Rows[56] = Row(SDL_SCANCODE_LALT);
		Rows[57] = Row(SDL_SCANCODE_SPACE, ' ');
		Rows[58] = Row(SDL_SCANCODE_CAPSLOCK);
		for (int i = 0; i < 10; i++)
			Rows[59 + i] = Row(SDL_Scancode(SDL_SCANCODE_F1 + i));
		Rows[69] = Row(SDL_SCANCODE_NUMLOCKCLEAR);
		Rows[70] = Row(SDL_SCANCODE_SCROLLLOCK);
		Rows[71] = Row(SDL_SCANCODE_KP_7);
		Rows[72] = Row(SDL_SCANCODE_KP_8);
		Rows[73] = Row(SDL_SCANCODE_KP_9);
		Rows[74] = Row(SDL_SCANCODE_KP_MINUS);
		Rows[75] = Row(SDL_SCANCODE_KP_4);
		Rows[76] = Row(SDL_SCANCODE_KP_5);
		Rows[77] = Row(SDL_SCANCODE_KP_6);
		Rows[78] = Row(SDL_SCANCODE_KP_PLUS);
		Rows[79] = Row(SDL_SCANCODE_KP_1);
		Rows[80] = Row(SDL_SCANCODE_KP_2);
		Rows[81] = Row(SDL_SCANCODE_KP_3);
		Rows[82] = Row(SDL_SCANCODE_KP_0);
		Rows[83] = Row(SDL_SCANCODE_KP_PERIOD);
		Rows[87] = Row(SDL_SCANCODE_F11);
		Rows[88] = Row(SDL_SCANCODE_F12);
		Rows[100] = Row(SDL_SCANCODE_F13);
		Rows[101] = Row(SDL_SCANCODE_F14);
		Rows[102] = Row(SDL_SCANCODE_F15);
		Rows[141] = Row(SDL_SCANCODE_KP_EQUALS);
		// These two rows are found only by key code, because the scancode map's entry for
		// SDL_SCANCODE_UNKNOWN is reset to 0.
		Rows[145] = Row(SDL_SCANCODE_UNKNOWN, '@');
		Rows[146] = Row(SDL_SCANCODE_UNKNOWN, ':');
		Rows[156] = Row(SDL_SCANCODE_KP_ENTER);
		Rows[157] = Row(SDL_SCANCODE_RCTRL);
		Rows[179] = Row(SDL_SCANCODE_KP_COMMA);
		Rows[181] = Row(SDL_SCANCODE_KP_DIVIDE);
		Rows[183] = Row(SDL_SCANCODE_SYSREQ);
		Rows[184] = Row(SDL_SCANCODE_RALT);
		Rows[197] = Row(SDL_SCANCODE_PAUSE);
		Rows[199] = Row(SDL_SCANCODE_HOME);
		Rows[200] = Row(SDL_SCANCODE_UP);
		Rows[201] = Row(SDL_SCANCODE_PAGEUP);
		Rows[203] = Row(SDL_SCANCODE_LEFT);
		Rows[205] = Row(SDL_SCANCODE_RIGHT);
		Rows[207] = Row(SDL_SCANCODE_END);
		Rows[208] = Row(SDL_SCANCODE_DOWN);
		Rows[209] = Row(SDL_SCANCODE_PAGEDOWN);
		Rows[210] = Row(SDL_SCANCODE_INSERT);
		Rows[211] = Row(SDL_SCANCODE_DELETE, SDLK_DELETE);
		Rows[219] = Row(SDL_SCANCODE_LGUI);
		Rows[220] = Row(SDL_SCANCODE_RGUI);
		Rows[221] = Row(SDL_SCANCODE_MENU);
		Rows[222] = Row(SDL_SCANCODE_POWER);
		Rows[223] = Row(SDL_SCANCODE_SLEEP);
		Rows[229] = Row(SDL_SCANCODE_AC_SEARCH);
		Rows[230] = Row(SDL_SCANCODE_AC_BOOKMARKS);
		Rows[231] = Row(SDL_SCANCODE_AC_REFRESH);
		Rows[232] = Row(SDL_SCANCODE_AC_STOP);
		Rows[233] = Row(SDL_SCANCODE_AC_FORWARD);
		Rows[234] = Row(SDL_SCANCODE_AC_BACK);
		Rows[235] = Row(SDL_SCANCODE_COMPUTER);
		Rows[236] = Row(SDL_SCANCODE_MAIL);
		Rows[237] = Row(SDL_SCANCODE_MEDIASELECT);
	}

	// Fills consecutive rows from first. Letters(16, "qwertyuiop") puts 'q' at 16 and 'p' at 25,
	// relying on SDL's letter scancodes running A to Z without gaps.
	constexpr void Letters(int first, const char *letters)
	{
		for (int i = 0; letters[i] != 0; i++)
			Rows[first + i] = Row(SDL_Scancode(SDL_SCANCODE_A + (letters[i] - 'a')), letters[i]);
	}
};

// constexpr, so the whole table is built at compile time.
constexpr FKeyTable KeyTable;

struct FTranslationMaps
{
	TMap<SDL_Keycode, uint16_t> KeyCodes;
	TMap<int, uint16_t> ScanCodes;

	FTranslationMaps()
	{
		// A later row overwrites an earlier one with the same key. All unset rows share key 0 and
		// SDL_SCANCODE_UNKNOWN, so those two entries end up holding the last unset index; the
		// resets below put them back to 0, which means "unmapped".
		for (uint16_t i = 0; i < 256; i++)
		{
			KeyCodes[KeyTable.Rows[i].Key] = i;
			ScanCodes[int(KeyTable.Rows[i].Scan)] = i;
		}
		KeyCodes[0] = 0;
		// Right Shift, Ctrl and Alt found by key code report the left keys' numbers (42, 29, 56),
		// and Print Screen reports the SysRq row. By scancode, the right keys still map to their
		// own rows, for example 54.
		KeyCodes[SDLK_RSHIFT] = 42;
		KeyCodes[SDLK_RCTRL] = 29;
		KeyCodes[SDLK_RALT] = 56;
		KeyCodes[SDLK_PRINTSCREEN] = 183;
		ScanCodes[int(SDL_SCANCODE_UNKNOWN)] = 0;
	}
};

const FTranslationMaps &Maps()
{
	// Built on the first call.
	static const FTranslationMaps maps;
	return maps;
}
// Built at program load, so that the first tic finds them ready.
const FTranslationMaps &MapsAtLoad = Maps();

// The previous tic's motion, in posted orientation (y already negated), averaged in by m_filter.
int PrevX, PrevY;
// Both are owned here. I_SetCursor creates, replaces and frees them.
SDL_Surface *CursorSurface;
SDL_Cursor *Cursor;

int GUIModifiers()
{
	const SDL_Keymod mod = SDL_GetModState();
	return ((mod & KMOD_SHIFT) ? GKM_SHIFT : 0) | ((mod & KMOD_CTRL) ? GKM_CTRL : 0) |
	    ((mod & KMOD_ALT) ? GKM_ALT : 0);
}

// Maps window pixels to screen coordinates. With no screen, the values stay in window pixels.
void ScaleFromWindow(int16_t &x, int16_t &y)
{
	if (screen != nullptr)
		screen->ScaleCoordsFromWindow(x, y);
}

// Gives named keys the GK_ codes and maps F1 to F12 onto consecutive codes, so SDLK_F3 gives GK_F1
// + 2. Other codes below 256 pass through, and anything else gives 0.
int GUIKeyCode(SDL_Keycode key)
{
	switch (key)
	{
	case SDLK_ESCAPE: return GK_ESCAPE;
	case SDLK_DELETE: return GK_DEL;
	case SDLK_HOME: return GK_HOME;
	case SDLK_PAGEUP: return GK_PGUP;
	case SDLK_END: return GK_END;
	case SDLK_PAGEDOWN: return GK_PGDN;
	case SDLK_RIGHT: return GK_RIGHT;
	case SDLK_LEFT: return GK_LEFT;
	case SDLK_DOWN: return GK_DOWN;
	case SDLK_UP: return GK_UP;
	case SDLK_KP_ENTER: return GK_RETURN;
	default:
		if (key >= SDLK_F1 && key <= SDLK_F12)
			return GK_F1 + (key - SDLK_F1);
		return key < 256 ? key : 0;
	}
}

bool WantsGrab()
{
	// A window without keyboard focus, a disabled mouse, GUI input, a pause or a playing demo
	// never holds the mouse.
	if (SDL_GetKeyboardFocus() == nullptr || !use_mouse || GUICapture || paused != 0 || demoplayback)
		return false;
	// The variable's own clamp runs only once callbacks do.
	switch (std::clamp(*mouse_capturemode, 0, 2))
	{
	// Mode 0 grabs only in a level, mode 1 also in intermission and finale, and mode 2 in every
	// state.
	case 0: return gamestate == InLevel;
	case 1: return gamestate == InLevel || gamestate == Intermission || gamestate == Finale;
	default: return true;
	}
}

void MessagePump(const SDL_Event &sev)
{
	// Zeroed, so fields a case does not set reach the queue as 0.
	event_t event = {};
	switch (sev.type)
	{
	case SDL_QUIT:
		exit(0);

	case SDL_WINDOWEVENT:
		// Passes true on focus gain; on focus loss it passes i_soundinbackground.
		if (sev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || sev.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
			S_SetSoundPaused(sev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || i_soundinbackground);
		break;

	case SDL_KEYDOWN:
	case SDL_KEYUP:
		if (GUICapture)
		{
			event.type = EV_GUI_Event;
			event.subtype = sev.type == SDL_KEYUP ? EV_GUI_KeyUp : sev.key.repeat ? EV_GUI_KeyRepeat : EV_GUI_KeyDown;
			event.data3 = int16_t(GUIModifiers());
			const int code = GUIKeyCode(sev.key.keysym.sym);
			// Codes above 127 post nothing. Upper-casing makes letter keys arrive as 'A' to 'Z'.
			if (code > 127)
				break;
			event.data1 = int16_t(toupper(code));
			D_PostEvent(&event);
		}
		else
		{
			// Auto-repeat is dropped, so a binding sees one down and one up per press.
			if (sev.key.repeat)
				break;
			event.type = sev.type == SDL_KEYDOWN ? EV_KeyDown : EV_KeyUp;
			// Lookup by key code comes first; a key code not in the table falls back to the
			// physical position. A result of 0 means the key is unmapped.
			const uint16_t *code = Maps().KeyCodes.CheckKey(sev.key.keysym.sym);
			if (code == nullptr)
				code = Maps().ScanCodes.CheckKey(int(sev.key.keysym.scancode));
			if (code == nullptr || *code == 0)
				break;
			event.data1 = int16_t(*code);
			// Also passes the SDL key code when it fits in a byte, for example 'a' for the A key.
			if (sev.key.keysym.sym <= 255)
				event.data2 = int16_t(sev.key.keysym.sym);
			D_PostEvent(&event);
		}
		break;

	case SDL_TEXTINPUT:
		if (GUICapture)
		{
			event.type = EV_GUI_Event;
			event.subtype = EV_GUI_Char;
			// Only the first byte of the text is sent, sign-extended through int8_t, so a byte of
			// 0x80 or more arrives negative.
			event.data1 = int16_t(int8_t(sev.text.text[0]));
			event.data2 = (SDL_GetModState() & KMOD_ALT) ? 1 : 0;
			D_PostEvent(&event);
		}
		break;

	case SDL_MOUSEMOTION:
		if (GUICapture)
		{
			event.type = EV_GUI_Event;
			event.subtype = EV_GUI_MouseMove;
			event.data1 = int16_t(sev.motion.x);
			event.data2 = int16_t(sev.motion.y);
			ScaleFromWindow(event.data1, event.data2);
			event.data3 = int16_t(GUIModifiers());
			D_PostEvent(&event);
		}
		break;

	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		if (GUICapture)
		{
			// Indexed by SDL button minus 1 (left, middle, right, X1, X2), then by column 0 for
			// down and 1 for up.
			static constexpr uint8_t kinds[5][2] = {
				{ EV_GUI_LButtonDown, EV_GUI_LButtonUp }, { EV_GUI_MButtonDown, EV_GUI_MButtonUp },
				{ EV_GUI_RButtonDown, EV_GUI_RButtonUp }, { EV_GUI_BackButtonDown, EV_GUI_BackButtonUp },
				{ EV_GUI_FwdButtonDown, EV_GUI_FwdButtonUp } };
			const int button = sev.button.button;
			if (button < 1 || button > 5)
				break;
			int x, y;
			// The position comes from the current mouse state, scaled like motion events.
			SDL_GetMouseState(&x, &y);
			event.type = EV_GUI_Event;
			event.subtype = kinds[button - 1][sev.type == SDL_MOUSEBUTTONUP];
			event.data1 = int16_t(x);
			event.data2 = int16_t(y);
			ScaleFromWindow(event.data1, event.data2);
			event.data3 = int16_t(GUIModifiers());
			D_PostEvent(&event);
		}
		else
		{
			// SDL's middle button is 2 and right is 3, but their engine numbers are swapped: the
			// right button (3) reads codes[2] and posts 257. Buttons 4 to 8 give 259 to 263.
			static constexpr int16_t codes[8] = { 256, 258, 257, 259, 260, 261, 262, 263 };
			const int button = sev.button.button;
			const bool down = sev.type == SDL_MOUSEBUTTONDOWN;
			if (button < 1 || button > 8)
			{
				printf("SDL mouse button %s %d\n", down ? "down" : "up", button);
				break;
			}
			event.type = down ? EV_KeyDown : EV_KeyUp;
			event.data1 = codes[button - 1];
			D_PostEvent(&event);
		}
		break;

	case SDL_MOUSEWHEEL:
		if (GUICapture)
		{
			event.type = EV_GUI_Event;
			if (sev.wheel.y != 0)
				event.subtype = sev.wheel.y > 0 ? EV_GUI_WheelUp : EV_GUI_WheelDown;
			else
				event.subtype = sev.wheel.x > 0 ? EV_GUI_WheelRight : EV_GUI_WheelLeft;
			event.data3 = int16_t(GUIModifiers());
			D_PostEvent(&event);
		}
		else if (sev.wheel.y != 0)
		{
			// A wheel step has no release, so it posts a key down at once followed by a key up.
			// Code 408 is up, 409 is down, and horizontal motion is dropped.
			event.data1 = sev.wheel.y > 0 ? 408 : 409;
			event.type = EV_KeyDown;
			D_PostEvent(&event);
			event.type = EV_KeyUp;
			D_PostEvent(&event);
		}
		break;

	case SDL_JOYBUTTONDOWN:
	case SDL_JOYBUTTONUP:
		// Buttons from 128 on would post the codes of hats, wheels and axes,
		// and from 188 on codes past the key table's end.
		if (!GUICapture && sev.jbutton.button < 128)
		{
			event.type = sev.type == SDL_JOYBUTTONDOWN ? EV_KeyDown : EV_KeyUp;
			// Button 0 posts 264.
			event.data1 = int16_t(264 + sev.jbutton.button);
			D_PostEvent(&event);
		}
		break;

	default:
		break;
	}
}

void I_GetEvent()
{
	SDL_Event sev;
	while (SDL_PollEvent(&sev))
		MessagePump(sev);

	// Motion is read only while the mouse is grabbed.
	if (!use_mouse || MouseReleased)
		return;
	int dx, dy;
	SDL_GetRelativeMouseState(&dx, &dy);
	// Prescaling multiplies horizontal motion by 3 and vertical by 2. SDL's dy grows downward and
	// is negated so that upward motion is positive.
	if (!m_noprescale)
	{
		dx *= 3;
		dy *= 2;
	}
	// A still tic returns before PrevX and PrevY change, so the filter keeps the last motion.
	if (dx == 0 && dy == 0)
		return;
	int x = dx, y = -dy;
	if (m_filter)
	{
		// Example: dx 4, dy -2 prescale to 12 and -4, so y is 4. With PrevX 6 and PrevY 0 the
		// posted motion is (9, 2), and the previous motion becomes (12, 4).
		x = (dx + PrevX) / 2;
		y = (-dy + PrevY) / 2;
	}
	PrevX = dx;
	PrevY = -dy;
	// Averaging can cancel out; for example, x 3 with PrevX -3 gives 0.
	if (x != 0 || y != 0)
	{
		event_t event = {};
		event.type = EV_Mouse;
		event.x = x;
		event.y = y;
		D_PostEvent(&event);
	}
}

} // namespace

int I_TranslateKeyCode(int sdlkey)
{
	// Returns -1 for a key code not in the map and 0 for one the table leaves unmapped.
	const uint16_t *code = Maps().KeyCodes.CheckKey(sdlkey);
	return code != nullptr ? *code : -1;
}

int I_TranslateScanCode(int scancode)
{
	const uint16_t *code = Maps().ScanCodes.CheckKey(scancode);
	return code != nullptr ? *code : -1;
}

// Stops stale motion from being averaged into the first motion after this call.
void I_ResetMouseFilter()
{
	PrevX = PrevY = 0;
}

bool I_SetCursor(FTexture *cursorpic)
{
	// A null picture, or one whose UseType is TEXUSE_Null, takes the reset branch below.
	if (cursorpic != nullptr && cursorpic->UseType != TEXUSE_Null)
	{
		// SDL colour cursors are made from a 32 x 32 surface.
		if (cursorpic->Width > 32 || cursorpic->Height > 32)
			return false;
		// The surface is created once and reused by later pictures.
		if (CursorSurface == nullptr)
			CursorSurface = SDL_CreateRGBSurface(0, 32, 32, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
		if (CursorSurface == nullptr)
			I_Error("Could not create the cursor surface: %s", SDL_GetError());
		SDL_LockSurface(CursorSurface);
		// The bitmap's BGRA bytes are the surface's pixel layout.
		FBitmap bmp;
		bmp.Allocate(32, 32);
		cursorpic->CopyTrueColorPixels(&bmp, 0, 0);
		// Copied row by row, because the surface's pitch and the bitmap's pitch need not match.
		for (int row = 0; row < 32; row++)
			memcpy(static_cast<uint8_t *>(CursorSurface->pixels) + row * CursorSurface->pitch,
			    bmp.GetPixels() + row * bmp.GetPitch(), 32 * 4);
		SDL_UnlockSurface(CursorSurface);
		// The previous cursor is freed before the new one is made. The hotspot is the top-left
		// pixel.
		if (Cursor != nullptr)
			SDL_FreeCursor(Cursor);
		Cursor = SDL_CreateColorCursor(CursorSurface, 0, 0);
		SDL_SetCursor(Cursor);
		CursorPicture = cursorpic;
		// A picture wider or taller than 32 returns false earlier and leaves the current cursor in
		// place.
		return true;
	}
	// Frees both the cursor and the surface, so the next picture creates a fresh surface.
	if (Cursor != nullptr)
	{
		SDL_SetCursor(nullptr);
		SDL_FreeCursor(Cursor);
		Cursor = nullptr;
	}
	if (CursorSurface != nullptr)
	{
		SDL_FreeSurface(CursorSurface);
		CursorSurface = nullptr;
	}
	CursorPicture = nullptr;
	return true;
}

// Null while no picture is installed.
SDL_Surface *I_CursorSurface()
{
	return CursorSurface;
}

// Leaves MouseReleased and the cursor's visibility unchanged.
void I_SetMouseCapture()
{
	// Motion made before the capture must not turn the view.
	SDL_GetRelativeMouseState(nullptr, nullptr);
	SDL_SetRelativeMouseMode(SDL_TRUE);
}

void I_ReleaseMouseCapture()
{
	// Leaves MouseReleased unchanged, so I_StartTic's grab logic is unaware of this release.
	SDL_SetRelativeMouseMode(SDL_FALSE);
}

void I_StartFrame()
{
	// Called once a frame, unlike I_StartTic, which is called once a tic.
	I_ProcessJoysticks();
}

void I_StartTic()
{
	bool capture;
	// In a menu, menuactive values 1 and 3 always capture, and other values capture only when a UI
	// processor asks. Outside a menu, a lowered or lowering console, or chat, captures.
	if (menuactive != 0)
		capture = menuactive == 1 || menuactive == 3 || E_CheckUiProcessors();
	else
		capture = ConsoleState == CON_LOWERED || ConsoleState == CON_LOWERING || chatmodeon ||
		    E_CheckUiProcessors();
	if (capture != GUICapture)
	{
		GUICapture = capture;
		// Releases that happen during GUI capture arrive as GUI events and never reach game
		// buttons, so buttons are reset whenever capture changes.
		ResetButtonStates();
	}

	// Grab is settled before events are pumped, so this tic's events and motion already follow the
	// new state.
	if (WantsGrab())
	{
		if (MouseReleased)
		{
			MouseReleased = false;
			SDL_ShowCursor(SDL_DISABLE);
			// Discards motion gathered while the mouse was free before relative mode begins.
			SDL_GetRelativeMouseState(nullptr, nullptr);
			SDL_SetRelativeMouseMode(SDL_TRUE);
		}
	}
	else if (!MouseReleased)
	{
		MouseReleased = true;
		SDL_ShowCursor(SDL_ENABLE);
		SDL_SetRelativeMouseMode(SDL_FALSE);
	}

	// Must run after the capture and grab updates above, since MessagePump and motion posting read
	// GUICapture and MouseReleased.
	I_GetEvent();
}

// The game's side of input: the responder, the tic-command builder and the
// view changes that mouse motion makes at once.

#include "gameflow/g_game.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <strings.h>

#include "actors/worldimports.h"
#include "console/c_bind.h"
#include "console/c_buttons.h"
#include "console/ct_chat.h"
#include "console/g_state.h"
#include "core/numconv.h"
#include "gameflow/g_input.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "platform/d_event.h"
#include "platform/d_ticcmd.h"
#include "platform/i_joystick.h"
#include "platform/i_system.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/m_cheat.h"

int paused;
bool pauseext;
int LocalViewAngle;
int LocalViewPitch;
bool LocalKeyboardTurner;
int mousex;
int mousey;
int G_ResponderCalls;
// Counts tics that a turn key has been held, in steps of ticdup, and resets to 0 when no turn key
// is down.
int turnheld;

// Index 0 is walking and index 1 is running, selected by speed in G_BuildTiccmd.
int forwardmove[2] = {25, 50};
int sidemove[2] = {24, 40};
const float normforwardmove[2] = {25, 50};
const float normsidemove[2] = {24, 40};
// Indexes 0 and 1 are the normal turn for walking and running; 2 and 3 are the slow turn used
// during the first SlowTurnTics tics of a key turn.
int angleturn[4] = {640, 1280, 320, 320};
int lookspeed[2] = {450, 512};
int flyspeed[2] = {256, 768};

CVAR(Bool, cl_run, false, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, invertmouse, false, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, freelook, false, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, lookstrafe, false, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Float, m_pitch, 1.f, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Float, m_yaw, 1.f, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Float, m_forward, 1.f, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Float, m_side, 2.f, CVF_ARCHIVE | CVF_GLOBAL)

namespace
{

// Looking stops short of straight up and down.
constexpr int64_t MaxViewPitch = 0x78000000;
// Commands while a turn key has been held this long turn slowly.
constexpr int SlowTurnTics = 5;
// The consistency words kept per player.
constexpr int InputConsistencyTics = 36;

// The attract-mode key presses that run their binding instead of opening
// the menu.
const char *const AttractBindings[] = {"toggleconsole", "sizeup", "sizedown", "togglemap", "spynext", "spyprev",
    "chase", "+showscores", "bumpgamma", "screenshot"};

int InputTicDup()
{
	// Never below 1, so the consistency slot computation in G_BuildTiccmd does not divide by zero.
	return WorldImports.Input.TicDup != nullptr ? std::max(WorldImports.Input.TicDup(), 1) : 1;
}

// The ready weapon's zoom scales turning while the local player lives.
double InputFOVScale()
{
	const player_t &player = players[consoleplayer];
	if (player.playerstate == EPlayerState::Dead)
		return 1.;
	const AWeapon *weapon = player.ReadyWeapon;
	if (weapon == nullptr || !(weapon->FOVScale > 0))
		return 1.;
	return weapon->FOVScale;
}

// A view change of amount 1/65,536 turns, scaled by the zoom.
int64_t InputViewChange(int amount)
{
	// Scales to 32-bit angle units; for example, 640 becomes 41,943,040, and with a zoom FOVScale
	// of 0.5 it becomes 20,971,520.
	const int64_t change = int64_t(amount) * 65536;
	const double scale = InputFOVScale();
	if (scale == 1.)
		return change;
	return TruncToInt32(double(change) * scale);
}

// Away from zero to the next whole number: a small push of a stick still
// moves.
int InputRound(double value)
{
	// For example, a stick value of 0.2 gives 1 and -0.2 gives -1, while 2.0 stays 2.
	return TruncToInt32(value >= 0 ? std::ceil(value) : std::floor(value));
}

void InputTurn(int64_t change, bool mouse)
{
	// The subtraction is done as unsigned 32-bit, so the angle wraps around instead of
	// overflowing. A positive change lowers the accumulated angle.
	LocalViewAngle = int(uint32_t(LocalViewAngle) - uint32_t(change));
	if (change != 0)
		LocalKeyboardTurner = !mouse;
}

void InputOpenMainMenu()
{
	if (WorldImports.Input.OpenMainMenu != nullptr)
		WorldImports.Input.OpenMainMenu();
}

// In attract mode a key down opens the main menu and is consumed, unless its binding starts with
// "menu_" or is in AttractBindings. A key up runs only "+" bindings, so a held action still gets
// released.
bool InputAttractResponder(event_t *ev)
{
	const bool inTable = ev->data1 >= 0 && ev->data1 < NUM_KEYS;
	if (ev->type == EV_KeyDown)
	{
		if (!inTable)
		{
			InputOpenMainMenu();
			return true;
		}
		const FString &binding = Bindings.GetBinding(ev->data1);
		if (binding.Len() > 0)
		{
			bool passes = strncasecmp(binding.GetChars(), "menu_", 5) == 0;
			for (const char *name : AttractBindings)
				passes = passes || strcasecmp(binding.GetChars(), name) == 0;
			if (passes)
				return C_DoKey(ev, &Bindings, &DoubleBindings);
		}
		InputOpenMainMenu();
		return true;
	}
	if (ev->type == EV_KeyUp && inTable && Bindings.GetBinding(ev->data1)[0] == '+')
		return C_DoKey(ev, &Bindings, &DoubleBindings);
	return false;
}

void InputWriteByte(uint8_t byte)
{
	if (WorldImports.Input.Net_WriteByte != nullptr)
		WorldImports.Input.Net_WriteByte(byte);
}

void InputWriteLong(int value)
{
	if (WorldImports.Input.Net_WriteLong != nullptr)
		WorldImports.Input.Net_WriteLong(value);
}

void InputWriteString(const char *string)
{
	if (WorldImports.Input.Net_WriteString != nullptr)
		WorldImports.Input.Net_WriteString(string);
}

int16_t InputClamp16(int value)
{
	// Saturates instead of wrapping; for example, 40,000 becomes 32,767.
	return int16_t(std::clamp(value, int(INT16_MIN), int(INT16_MAX)));
}

} // namespace

void G_AddViewAngle(int yaw, bool mouse)
{
	if (gamestate == TitleLevel)
		return;
	InputTurn(InputViewChange(yaw), mouse);
}

void G_AddViewPitch(int look, bool mouse)
{
	if (gamestate == TitleLevel)
		return;
	const int64_t change = InputViewChange(look);
	// Without freelook the pending pitch is dropped, though the source of a nonzero change is
	// still recorded.
	if (!level.IsFreelookAllowed())
	{
		LocalViewPitch = 0;
		if (change != 0)
			LocalKeyboardTurner = !mouse;
		return;
	}
	if (change == 0)
		return;
	// Summed in 64 bits and then clamped, so two large changes cannot overflow; for example,
	// 0x70000000 + 0x10000000 stops at 0x78000000.
	const int64_t sum = std::clamp(int64_t(LocalViewPitch) + change, -MaxViewPitch, MaxViewPitch);
	LocalViewPitch = int(sum);
	LocalKeyboardTurner = !mouse;
}

bool G_Responder(event_t *ev)
{
	G_ResponderCalls++;

	// Attract handling applies only while no game action is pending, so a key pressed during a
	// pending load or new game reaches the normal path.
	if (gameaction == EGameAction::Nothing &&
	    (demoplayback || gamestate == DemoScreen || gamestate == TitleLevel))
		return InputAttractResponder(ev);

	// Chat sees events first, then the status bar responder and the automap or finale responder
	// for the current state, and only then the key bindings.
	if (CT_Responder(ev))
		return true;
	if (gamestate == InLevel)
	{
		if (ST_Responder(ev))
			return true;
		if (!viewactive && WorldImports.Input.AM_Responder != nullptr && WorldImports.Input.AM_Responder(ev, false))
			return true;
	}
	else if (gamestate == Finale)
	{
		if (WorldImports.Input.F_Responder != nullptr && WorldImports.Input.F_Responder(ev))
			return true;
	}

	switch (ev->type)
	{
	case EV_KeyDown:
		if (C_DoKey(ev, &Bindings, &DoubleBindings))
			return true;
		break;
	case EV_KeyUp:
		C_DoKey(ev, &Bindings, &DoubleBindings);
		break;
	case EV_Mouse:
	{
		const double sensitivity = WorldImports.Input.MouseSensitivity != nullptr ? WorldImports.Input.MouseSensitivity() : 1.;
		// Raw motion is scaled by the sensitivity hook, or by 1 when it is absent, and stored for
		// the next tic command.
		mousex = TruncToInt32(ev->x * sensitivity);
		mousey = TruncToInt32(ev->y * sensitivity);
		break;
	}
	default:
		break;
	}

	// While the view is active, the result is the automap responder's answer with true. Otherwise
	// key downs and mouse motion count as used and key ups do not.
	if (gamestate == InLevel && viewactive)
		return WorldImports.Input.AM_Responder != nullptr && WorldImports.Input.AM_Responder(ev, true);
	return ev->type == EV_KeyDown || ev->type == EV_Mouse;
}

// Movement, buttons and view changes are gathered in this order: keys, then stick, then mouse.
// Movement is clamped, the one-shot requests are turned into net commands, and the pending view
// and mouse amounts are cleared for the next tic.
void G_BuildTiccmd(ticcmd_t *cmd)
{
	const int ticdup = InputTicDup();
	const int maketic = WorldImports.Input.MakeTic != nullptr ? WorldImports.Input.MakeTic() : 0;
	usercmd_t &ucmd = cmd->ucmd;

	*cmd = *I_BaseTiccmd();
	// The slot is the current tic count in ticdup units, modulo 36; for example, maketic 75 with
	// ticdup 2 selects slot 1.
	cmd->consistancy = consistancy[consoleplayer][(maketic / ticdup) % InputConsistencyTics];

	const bool strafe = Button_Strafe.IsDown;
	// The speed key inverts cl_run, so holding it while auto-run is on walks (speed 0).
	const int speed = (Button_Speed.IsDown ? 1 : 0) ^ (cl_run ? 1 : 0);
	int forward = 0, side = 0, fly = 0;

	if (Button_Right.IsDown || Button_Left.IsDown)
		turnheld += ticdup;
	else
		turnheld = 0;
	// During the first five held tics the turn uses slot 2 or 3 (320); after that it uses 640 or
	// 1280.
	const int tspeed = turnheld <= SlowTurnTics ? speed + 2 : speed;

	// With strafe held, the turn keys sidestep instead of turning.
	if (strafe)
	{
		if (Button_Right.IsDown)
			side += sidemove[speed];
		if (Button_Left.IsDown)
			side -= sidemove[speed];
	}
	else if (gamestate != TitleLevel)
	{
		if (Button_Right.IsDown)
			InputTurn(InputViewChange(angleturn[tspeed]), false);
		if (Button_Left.IsDown)
			InputTurn(InputViewChange(-angleturn[tspeed]), false);
	}

	if (Button_LookUp.IsDown)
		G_AddViewPitch(lookspeed[speed], false);
	if (Button_LookDown.IsDown)
		G_AddViewPitch(-lookspeed[speed], false);

	if (Button_MoveUp.IsDown)
		fly += flyspeed[speed];
	if (Button_MoveDown.IsDown)
		fly -= flyspeed[speed];

	// With keyboard look held, forward and back change the pitch instead of moving.
	if (Button_Klook.IsDown)
	{
		if (Button_Forward.IsDown)
			G_AddViewPitch(lookspeed[speed], false);
		if (Button_Back.IsDown)
			G_AddViewPitch(-lookspeed[speed], false);
	}
	else
	{
		if (Button_Forward.IsDown)
			forward += forwardmove[speed];
		if (Button_Back.IsDown)
			forward -= forwardmove[speed];
	}

	if (Button_MoveRight.IsDown)
		side += sidemove[speed];
	if (Button_MoveLeft.IsDown)
		side -= sidemove[speed];

	const struct
	{
		const FButtonStatus &button;
		uint32_t bit;
	} bits[] = {
	    {Button_Attack, 0x1}, {Button_Use, 0x2}, {Button_Jump, 0x4}, {Button_Crouch, 0x8},
	    {Button_AltAttack, 0x20}, {Button_Reload, 0x40}, {Button_Zoom, 0x80}, {Button_Speed, 0x100},
	    {Button_Strafe, 0x200}, {Button_MoveRight, 0x400}, {Button_MoveLeft, 0x800}, {Button_Back, 0x1000},
	    {Button_Forward, 0x2000}, {Button_Right, 0x4000}, {Button_Left, 0x8000}, {Button_LookUp, 0x10000},
	    {Button_LookDown, 0x20000}, {Button_MoveUp, 0x40000}, {Button_MoveDown, 0x80000},
	    {Button_ShowScores, BT_SHOWSCORES}, {Button_User1, 0x200000}, {Button_User2, 0x400000},
	    {Button_User3, 0x800000}, {Button_User4, 0x1000000},
	};
	// Each held button sets its bit in the tic command's button word.
	for (const auto &entry : bits)
	{
		if (entry.button.IsDown)
			ucmd.buttons |= entry.bit;
	}
	if (speed == 1)
		ucmd.buttons |= BT_RUN;

	float axes[NUM_JOYAXIS];
	I_GetAxes(axes);
	// When strafing, or when mouselook is held with lookstrafe on, the stick's yaw axis moves
	// sideways instead of turning.
	if (strafe || (Button_Mlook.IsDown && lookstrafe))
	{
		axes[JOYAXIS_Side] = axes[JOYAXIS_Yaw];
		axes[JOYAXIS_Yaw] = 0;
	}
	if (Button_Mlook.IsDown)
	{
		// While mouselook is held, the stick's forward axis looks up and down instead.
		axes[JOYAXIS_Pitch] = axes[JOYAXIS_Forward];
		axes[JOYAXIS_Forward] = 0;
	}
	if (axes[JOYAXIS_Pitch] != 0)
		G_AddViewPitch(InputRound(axes[JOYAXIS_Pitch] * 2048.), false);
	if (axes[JOYAXIS_Yaw] != 0)
	{
		const int turn = InputRound(axes[JOYAXIS_Yaw] * -1280.);
		if (gamestate != TitleLevel)
			InputTurn(InputViewChange(turn), false);
	}
	side -= InputRound(sidemove[speed] * double(axes[JOYAXIS_Side]));
	forward += InputRound(forwardmove[speed] * double(axes[JOYAXIS_Forward]));
	const int joyup = InputRound(2048. * axes[JOYAXIS_Up]);

	// Vertical mouse motion moves forward only when neither mouselook nor freelook is in use.
	if (!Button_Mlook.IsDown && !freelook)
		forward += TruncToInt32(mousey * double(m_forward));

	// The top 16 bits of the accumulated pitch are sent; for example, 0x78000000 becomes 0x7800.
	ucmd.pitch = int16_t(LocalViewPitch >> 16);

	int up;
	if (SendLand)
	{
		SendLand = false;
		// A landing request sends the lowest upward move once, in place of the stick and fly
		// amounts.
		up = -32768;
	}
	else
		up = joyup + fly;

	if (strafe || lookstrafe)
		side += TruncToInt32(mousex * double(m_side));
	// The mouse totals are consumed by this command, so the next one starts from zero.
	mousex = mousey = 0;

	// The running speed bounds both directions, so that no mix of keys,
	// stick and mouse moves faster than running straight.
	const int limit = forwardmove[1];
	// For example, running forward (50) plus a full forward stick push (50) gives 100, which is
	// clamped to 50.
	forward = std::clamp(forward, -limit, limit);
	side = std::clamp(side, -limit, limit);
	// The base command's own movement is added after the clamp, so it is not bounded by the
	// running limit.
	const int totalforward = ucmd.forwardmove + forward;
	const int totalside = ucmd.sidemove + side;
	ucmd.upmove = InputClamp16(up);

	ucmd.yaw = int16_t(LocalViewAngle >> 16);
	// The accumulated angle and pitch have been sent, so they restart from zero for the next
	// command.
	LocalViewAngle = 0;
	LocalViewPitch = 0;

	if (sendturn180)
	{
		sendturn180 = false;
		ucmd.buttons |= BT_TURN180;
	}
	if (sendpause)
	{
		sendpause = false;
		InputWriteByte(INPUT_DEM_PAUSE);
	}
	if (sendsave)
	{
		sendsave = false;
		InputWriteByte(INPUT_DEM_SAVEGAME);
		InputWriteString(savegamefile.GetChars());
		InputWriteString(savedescription.GetChars());
		savegamefile = "";
	}
	// SendItemUseAll is a marker value meaning every item, and it sends no item id.
	if (SendItemUse == SendItemUseAll)
	{
		InputWriteByte(INPUT_DEM_INVUSEALL);
		SendItemUse = nullptr;
	}
	else if (SendItemUse != nullptr)
	{
		InputWriteByte(INPUT_DEM_INVUSE);
		InputWriteLong(int(SendItemUse->inventoryid));
		SendItemUse = nullptr;
	}
	if (SendItemDrop != nullptr)
	{
		InputWriteByte(INPUT_DEM_INVDROP);
		InputWriteLong(int(SendItemDrop->inventoryid));
		InputWriteLong(SendItemDropAmount);
		SendItemDrop = nullptr;
	}

	// Movement travels in 1/256 units.
	ucmd.forwardmove = InputClamp16(totalforward * 256);
	// For example, a side total of 40 becomes 10,240; a total above 127 saturates at 32,767.
	ucmd.sidemove = InputClamp16(totalside * 256);
}

// The game's side of input: the responder, the tic-command builder and the
// view changes that mouse motion makes at once.

#include "gameflow/g_game.h"

#include <cstdint>
#include <cstring>

#include "gameflow/g_state.h"
#include "platform/d_ticcmd.h"

int paused;
bool pauseext;
int LocalViewAngle;
int LocalViewPitch;
bool LocalKeyboardTurner;
int mousex;
int mousey;
int G_ResponderCalls;

CVAR(Float, m_pitch, 1.f, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Float, m_yaw, 1.f, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, freelook, false, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, lookstrafe, false, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, invertmouse, false, CVF_ARCHIVE | CVF_GLOBAL)

namespace
{

// Looking stops short of straight up and down.
constexpr int64_t MaxViewPitch = 0x78000000;

} // namespace

void G_AddViewAngle(int yaw, bool)
{
	if (gamestate == TitleLevel)
		return;
	// Angles wrap around a full turn, which is what unsigned arithmetic does.
	LocalViewAngle = int(uint32_t(LocalViewAngle) - (uint32_t(yaw) << 16));
}

void G_AddViewPitch(int look, bool)
{
	if (gamestate == TitleLevel || look == 0)
		return;
	int64_t sum = int64_t(LocalViewPitch) + int64_t(look) * 65536;
	if (sum > MaxViewPitch)
		sum = MaxViewPitch;
	if (sum < -MaxViewPitch)
		sum = -MaxViewPitch;
	LocalViewPitch = int(sum);
}

bool G_Responder(event_t *)
{
	G_ResponderCalls++;
	return false;
}

void G_BuildTiccmd(ticcmd_t *cmd)
{
	memset(cmd, 0, sizeof(*cmd));
}

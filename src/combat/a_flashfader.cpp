// The least screen fader: it records its making in StandInLog and keeps its
// colours, until the screen blends of the player view exist.

#include "combat/a_flashfader.h"

#include "playsim/actor.h"
#include "playsim/standinlog.h"

IMPLEMENT_CLASS(DFlashFader, false, true)
IMPLEMENT_POINTERS_START(DFlashFader)
IMPLEMENT_POINTER(ForWho)
IMPLEMENT_POINTERS_END

DFlashFader::DFlashFader() = default;

DFlashFader::DFlashFader(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2, float time,
    AActor *who)
    : Blends{{r1, g1, b1, a1}, {r2, g2, b2, a2}}, Time(time), ForWho(who)
{
	StandInLog.Record("DFlashFader", r1, g1, b1, a1, r2, g2, b2, a2, time, who);
}

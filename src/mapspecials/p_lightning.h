#pragma once
// Lightning: sky flashes that light the sectors under the sky.

// Starts lightning on the current level. Until the lightning thinker
// exists, the call is recorded in StandInLog.
void P_StartLightning();

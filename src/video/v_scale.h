#pragma once
// Scaling 320 x 200 material to the screen: aspect-ratio kinds, the clean
// scale factors of each mode and the conversion of virtual coordinates.

#include "console/c_cvars.h"

// Aspect-ratio kinds: 0 4:3, 1 16:9, 2 16:10, 3 and 5 17:10, 4 5:4, 6 21:9.
extern const float AspectRatios[7];

// The aspect in force for a screen size; trueratio receives width / height.
float ActiveRatio(int width, int height, float *trueratio = nullptr);
// The forced kind, or -1 when the aspect follows the screen.
int ActiveFakeRatio(int width, int height);
// The kind in force; trueratio receives the kind the screen size gives.
int CheckRatio(int width, int height, int *trueratio = nullptr);
int AspectBaseWidth(float aspect);
int AspectBaseHeight(float aspect);
int AspectMultiplier(float aspect);
double AspectPspriteOffset(float aspect);
bool AspectTallerThanWide(float aspect);

void V_CalcCleanFacs(int designwidth, int designheight, int realwidth, int realheight, int *cleanx, int *cleany,
    int *cx1 = nullptr, int *cx2 = nullptr);
// Sets the clean factors and the display size of a new mode.
void V_UpdateModeSize(int width, int height);

extern int CleanYfac, CleanWidth, CleanHeight;
extern int CleanXfac_1, CleanYfac_1, CleanWidth_1, CleanHeight_1;

EXTERN_CVAR(Int, vid_aspect)
EXTERN_CVAR(Bool, vid_nowidescreen)
EXTERN_CVAR(Bool, hud_scale)

#pragma once
// Joystick and game controller input.

#include "console/joystickconfig.h"
#include "core/tarray.h"

// Opens every device present now; devices connected later are not picked up.
void I_StartupJoysticks();
// Saves each device's settings, closes it and stops SDL's joystick part.
void I_ShutdownJoysticks();
// Every device, each with its saved settings loaded anew.
void I_GetJoysticks(TArray<IJoystickConfig *> &sticks);
#ifdef THYRREL_TEST_HOOKS
// When set, I_GetJoysticks lists these devices, unchanged, in place of the
// platform's.
extern TArray<IJoystickConfig *> *TestJoysticks;
#endif
// The five game axes summed over every device's mapped axes.
void I_GetAxes(float axes[NUM_JOYAXIS]);
// Once per frame: reads the axes and posts the buttons they make.
void I_ProcessJoysticks();

// The device that changed, for the joystick menu; null, as devices
// connected after start-up are not picked up.
IJoystickConfig *I_UpdateDeviceList();

#pragma once
// Joystick and game controller input.

void I_StartupJoysticks();
void I_ShutdownJoysticks();
// Once per frame: reads the axes and posts the buttons they make.
void I_ProcessJoysticks();

class IJoystickConfig;
// The device that changed, for the joystick menu; null, as devices
// connected after start-up are not picked up.
IJoystickConfig *I_UpdateDeviceList();

#pragma once
// Joystick and game controller input.

void I_StartupJoysticks();
void I_ShutdownJoysticks();

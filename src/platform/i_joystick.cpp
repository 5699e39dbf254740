#include "platform/i_joystick.h"

// No device list exists yet: starting and stopping it has nothing to do.
void I_StartupJoysticks()
{
}

void I_ShutdownJoysticks()
{
}

void I_ProcessJoysticks()
{
}

IJoystickConfig *I_UpdateDeviceList()
{
	return nullptr;
}

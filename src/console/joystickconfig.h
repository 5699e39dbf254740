#pragma once
// Game controller settings: the interface through which the platform's
// controllers expose their sensitivity and per-axis settings, their
// "Joy:<identifier>" sections of the configuration file, and the helpers
// that turn controller state into key events.

#include <cstdint>

#include "core/fstring.h"

// The game axis a device axis drives.
enum EJoyAxis
{
	JOYAXIS_None = -1,
	JOYAXIS_Yaw,
	JOYAXIS_Pitch,
	JOYAXIS_Forward,
	JOYAXIS_Side,
	JOYAXIS_Up,
	NUM_JOYAXIS,
};

class IJoystickConfig
{
public:
	virtual ~IJoystickConfig() = default;

	virtual FString GetName() = 0;
	virtual float GetSensitivity() = 0;
	virtual void SetSensitivity(float scale) = 0;

	virtual int GetNumAxes() = 0;
	virtual float GetAxisDeadZone(int axis) = 0;
	virtual EJoyAxis GetAxisMap(int axis) = 0;
	virtual const char *GetAxisName(int axis) = 0;
	virtual float GetAxisScale(int axis) = 0;

	virtual void SetAxisDeadZone(int axis, float zone) = 0;
	virtual void SetAxisMap(int axis, EJoyAxis gameaxis) = 0;
	virtual void SetAxisScale(int axis, float scale) = 0;

	virtual bool IsSensitivityDefault() = 0;
	virtual bool IsAxisDeadZoneDefault(int axis) = 0;
	virtual bool IsAxisMapDefault(int axis) = 0;
	virtual bool IsAxisScaleDefault(int axis) = 0;

	virtual void SetDefaultConfig() = 0;
	virtual FString GetIdentifier() = 0;
};

// Resets the controller to its defaults, then applies its section; false
// when it has none.
bool M_LoadJoystickConfig(IJoystickConfig *joy);
// Writes the settings that differ from the defaults; a controller at its
// defaults leaves no section.
void M_SaveJoystickConfig(IJoystickConfig *joy);

// The value with the dead zone cut out and the rest stretched to 0..1 in
// magnitude; buttons (when given) gets 1 for a positive, 2 for a negative
// direction and 0 inside the dead zone.
double Joy_RemoveDeadZone(double value, double deadzone, uint8_t *buttons);
// The eight-way direction of a stick: bit 1 +x, 2 -x, 4 +y, 8 -y.
int Joy_XYAxesToButtons(double x, double y);
// Posts a key-down or key-up event for every bit below numbuttons that
// changed, in bit order: with key codes base + bit, or from the table.
void Joy_GenerateButtonEvents(int oldbuttons, int newbuttons, int numbuttons, int base);
void Joy_GenerateButtonEvents(int oldbuttons, int newbuttons, int numbuttons, const int *keys);

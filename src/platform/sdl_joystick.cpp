#include "platform/sdl_joystick.h"

#include <algorithm>

#include "core/stringformat.h"

namespace
{

// The single-precision value nearest to a millionth: small enough to count
// as no dead zone, and what a setting of 0 or less becomes.
constexpr float MinDeadZone = 0.000001f;

// Device axes 0 to 4 drive side, forward, pitch, yaw and up.
constexpr EJoyAxis DefaultAxes[5] = {JOYAXIS_Side, JOYAXIS_Forward, JOYAXIS_Pitch, JOYAXIS_Yaw, JOYAXIS_Up};

// Key codes: axis1plus, then two per axis; pov1up, then four per hat.
constexpr int KeyAxis1Plus = 412;
constexpr int KeyPov1Up = 392;
// Only the first axes and hats have key names.
constexpr int ButtonAxes = 8;
constexpr int ButtonHats = 4;

EJoyAxis DefaultAxisMap(int axis)
{
	return axis < int(std::size(DefaultAxes)) ? DefaultAxes[axis] : JOYAXIS_None;
}

} // namespace

SDLInputJoystick::SDLInputJoystick(int deviceIndex)
	: DeviceIndex(deviceIndex), Device(SDL_JoystickOpen(deviceIndex))
{
	if (Device != nullptr)
	{
		NumAxes = std::max(SDL_JoystickNumAxes(Device), 0);
		NumHats = std::max(SDL_JoystickNumHats(Device), 0);
		SetDefaultConfig();
	}
}

SDLInputJoystick::~SDLInputJoystick()
{
	if (Device != nullptr)
	{
		M_SaveJoystickConfig(this);
		SDL_JoystickClose(Device);
	}
}

FString SDLInputJoystick::GetName()
{
	const char *name = Device != nullptr ? SDL_JoystickName(Device) : nullptr;
	return name != nullptr ? FString(name) : FString();
}

float SDLInputJoystick::GetSensitivity()
{
	return Sensitivity;
}

void SDLInputJoystick::SetSensitivity(float scale)
{
	Sensitivity = scale;
}

int SDLInputJoystick::GetNumAxes()
{
	return NumAxes + 2 * NumHats;
}

// The menu and the settings file ask by number: a number past the records
// reads as a default and changes nothing.
float SDLInputJoystick::GetAxisDeadZone(int axis)
{
	return HasAxis(axis) ? Axes[axis].DeadZone : MinDeadZone;
}

EJoyAxis SDLInputJoystick::GetAxisMap(int axis)
{
	return HasAxis(axis) ? Axes[axis].GameAxis : JOYAXIS_None;
}

const char *SDLInputJoystick::GetAxisName(int axis)
{
	return HasAxis(axis) ? Axes[axis].Name.GetChars() : "";
}

float SDLInputJoystick::GetAxisScale(int axis)
{
	return HasAxis(axis) ? Axes[axis].Scale : 1.f;
}

void SDLInputJoystick::SetAxisDeadZone(int axis, float zone)
{
	if (HasAxis(axis))
		Axes[axis].DeadZone = std::clamp(zone, MinDeadZone, 1.f);
}

// A game axis outside the five would index past the sums of I_GetAxes.
void SDLInputJoystick::SetAxisMap(int axis, EJoyAxis gameaxis)
{
	if (HasAxis(axis))
		Axes[axis].GameAxis = (gameaxis >= JOYAXIS_None && gameaxis < NUM_JOYAXIS) ? gameaxis : JOYAXIS_None;
}

void SDLInputJoystick::SetAxisScale(int axis, float scale)
{
	if (HasAxis(axis))
		Axes[axis].Scale = scale;
}

bool SDLInputJoystick::IsSensitivityDefault()
{
	return Sensitivity == 1.f;
}

bool SDLInputJoystick::IsAxisDeadZoneDefault(int axis)
{
	return !HasAxis(axis) || Axes[axis].DeadZone <= MinDeadZone;
}

bool SDLInputJoystick::IsAxisMapDefault(int axis)
{
	return !HasAxis(axis) || Axes[axis].GameAxis == DefaultAxisMap(axis);
}

bool SDLInputJoystick::IsAxisScaleDefault(int axis)
{
	return !HasAxis(axis) || Axes[axis].Scale == 1.f;
}

void SDLInputJoystick::SetDefaultConfig()
{
	Axes.clear();
	int numaxes = GetNumAxes();
	Axes.reserve(numaxes);
	for (int i = 0; i < numaxes; ++i)
	{
		AxisInfo info;
		if (i < NumAxes)
			info.Name.Format("Axis %d", i + 1);
		else
			info.Name.Format("Hat %d (%c)", (i - NumAxes) / 2 + 1, (i - NumAxes) % 2 == 0 ? 'x' : 'y');
		info.DeadZone = MinDeadZone;
		info.Scale = 1.f;
		info.GameAxis = DefaultAxisMap(i);
		info.Value = 0;
		info.ButtonValue = 0;
		Axes.push_back(info);
	}
}

FString SDLInputJoystick::GetIdentifier()
{
	char id[16];
	mysnprintf(id, sizeof(id), "JS:%d", DeviceIndex);
	return id;
}

void SDLInputJoystick::ProcessInput()
{
	for (int i = 0; i < NumAxes; ++i)
	{
		AxisInfo &info = Axes[i];
		uint8_t buttons = 0;
		info.Value = Joy_RemoveDeadZone(SDL_JoystickGetAxis(Device, i) / 32767.0, info.DeadZone, &buttons);
		if (NumAxes == 1 || (i >= 2 && i < ButtonAxes))
		{
			Joy_GenerateButtonEvents(info.ButtonValue, buttons, 2, KeyAxis1Plus + 2 * i);
			info.ButtonValue = buttons;
		}
	}

	if (NumAxes > 1)
	{
		// The first two axes act as one stick with eight directions.
		int buttons = Joy_XYAxesToButtons(Axes[0].Value, Axes[1].Value);
		Joy_GenerateButtonEvents(Axes[0].ButtonValue, buttons, 4, KeyAxis1Plus);
		Axes[0].ButtonValue = uint8_t(buttons);
	}

	for (int h = 0; h < NumHats; ++h)
	{
		AxisInfo &x = Axes[NumAxes + 2 * h];
		AxisInfo &y = Axes[NumAxes + 2 * h + 1];
		uint8_t state = SDL_JoystickGetHat(Device, h);
		x.Value = (state & SDL_HAT_RIGHT) ? 1.0 : (state & SDL_HAT_LEFT) ? -1.0 : 0.0;
		y.Value = (state & SDL_HAT_UP) ? -1.0 : (state & SDL_HAT_DOWN) ? 1.0 : 0.0;
		if (h < ButtonHats)
		{
			// SDL's hat bits run up, right, down, left, as the key codes do.
			uint8_t buttons = state & (SDL_HAT_UP | SDL_HAT_RIGHT | SDL_HAT_DOWN | SDL_HAT_LEFT);
			Joy_GenerateButtonEvents(x.ButtonValue, buttons, 4, KeyPov1Up + 4 * h);
			x.ButtonValue = buttons;
		}
	}
}

void SDLInputJoystick::AddAxes(float axes[NUM_JOYAXIS])
{
	for (const AxisInfo &info : Axes)
	{
		if (info.GameAxis != JOYAXIS_None)
			axes[info.GameAxis] -= float(Sensitivity * info.Value * info.Scale);
	}
}

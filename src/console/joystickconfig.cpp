#include "console/joystickconfig.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "console/c_cvars.h"
#include "console/gameconfigfile.h"
#include "core/stringformat.h"
#include "platform/d_eventqueue.h"
#include "platform/m_config.h"

// Read by the platform's controller code when it polls.
CUSTOM_CVAR(Bool, use_joystick, false, CVF_ARCHIVE | CVF_NOSTARTCALL | CVF_GLOBAL)
{
}

namespace
{

// Octants counter-clockwise from +x.
const int JoyAngleButtons[8] = {1, 5, 4, 6, 2, 10, 8, 9};

FString JoySectionName(IJoystickConfig *joy)
{
	return FString("Joy:") + joy->GetIdentifier();
}

// Like a 32-bit strtol, which saturates.
int ReadInt(const char *text)
{
	long value = strtol(text, nullptr, 10);
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return int(value);
}

// A value read by strtod, as the float the controller keeps. Text that is
// no finite float (nan, inf, or beyond the float range, where the
// conversion itself is undefined) would only feed the input code's
// arithmetic with nonsense: the key is ignored and the default stays.
bool ReadFloat(const char *text, float &value)
{
	double read = strtod(text, nullptr);
	if (!std::isfinite(read) || std::fabs(read) > FLT_MAX)
		return false;
	value = float(read);
	return true;
}

template<class Poster>
void GenerateButtonEvents(int oldbuttons, int newbuttons, int numbuttons, Poster keyOf)
{
	uint32_t changed = uint32_t(oldbuttons ^ newbuttons);
	if (changed == 0)
		return;
	for (int j = 0; j < numbuttons && j < 32; ++j)
	{
		uint32_t mask = 1u << j;
		if (!(changed & mask))
			continue;
		event_t ev = {};
		ev.type = (uint32_t(newbuttons) & mask) ? EV_KeyDown : EV_KeyUp;
		ev.data1 = int16_t(keyOf(j));
		D_PostEvent(&ev);
	}
}

} // namespace

bool M_LoadJoystickConfig(IJoystickConfig *joy)
{
	joy->SetDefaultConfig();
	if (GameConfig == nullptr || !GameConfig->SetSection(JoySectionName(joy).GetChars()))
		return false;

	float number;
	if (const char *value = GameConfig->GetValueForKey("Sensitivity"); value != nullptr && ReadFloat(value, number))
		joy->SetSensitivity(number);

	int numaxes = joy->GetNumAxes();
	for (int i = 0; i < numaxes; ++i)
	{
		char key[32];
		int axislen = mysnprintf(key, sizeof(key), "Axis%u", unsigned(i));
		char *suffix = key + axislen;
		long room = long(sizeof(key)) - axislen;

		mysnprintf(suffix, room, "deadzone");
		if (const char *value = GameConfig->GetValueForKey(key); value != nullptr && ReadFloat(value, number))
			joy->SetAxisDeadZone(i, number);

		mysnprintf(suffix, room, "scale");
		if (const char *value = GameConfig->GetValueForKey(key); value != nullptr && ReadFloat(value, number))
			joy->SetAxisScale(i, number);

		mysnprintf(suffix, room, "map");
		if (const char *value = GameConfig->GetValueForKey(key))
		{
			int gameaxis = ReadInt(value);
			if (gameaxis < JOYAXIS_None || gameaxis >= NUM_JOYAXIS)
				gameaxis = JOYAXIS_None;
			joy->SetAxisMap(i, EJoyAxis(gameaxis));
		}
	}
	return true;
}

void M_SaveJoystickConfig(IJoystickConfig *joy)
{
	if (GameConfig == nullptr)
		return;
	GameConfig->SetSection(JoySectionName(joy).GetChars(), true);
	GameConfig->ClearCurrentSection();

	char value[32];
	if (!joy->IsSensitivityDefault())
	{
		mysnprintf(value, sizeof(value), "%g", joy->GetSensitivity());
		GameConfig->SetValueForKey("Sensitivity", value);
	}

	int numaxes = joy->GetNumAxes();
	for (int i = 0; i < numaxes; ++i)
	{
		char key[32];
		int axislen = mysnprintf(key, sizeof(key), "Axis%u", unsigned(i));
		char *suffix = key + axislen;
		long room = long(sizeof(key)) - axislen;

		if (!joy->IsAxisDeadZoneDefault(i))
		{
			mysnprintf(suffix, room, "deadzone");
			mysnprintf(value, sizeof(value), "%g", joy->GetAxisDeadZone(i));
			GameConfig->SetValueForKey(key, value);
		}
		if (!joy->IsAxisScaleDefault(i))
		{
			mysnprintf(suffix, room, "scale");
			mysnprintf(value, sizeof(value), "%g", joy->GetAxisScale(i));
			GameConfig->SetValueForKey(key, value);
		}
		if (!joy->IsAxisMapDefault(i))
		{
			mysnprintf(suffix, room, "map");
			mysnprintf(value, sizeof(value), "%d", int(joy->GetAxisMap(i)));
			GameConfig->SetValueForKey(key, value);
		}
	}

	// A controller at its defaults leaves no lone header behind.
	if (GameConfig->SectionIsEmpty())
		GameConfig->DeleteCurrentSection();
}

// A dead zone of 1 or more covers the whole range: the stretch would divide
// by zero (or flip the sign), so everything counts as centred.
double Joy_RemoveDeadZone(double value, double deadzone, uint8_t *buttons)
{
	uint8_t butt;
	if (deadzone >= 1 || deadzone > std::fabs(value))
	{
		value = 0;
		butt = 0;
	}
	else if (value < 0)
	{
		value = (value + deadzone) / (1.0 - deadzone);
		butt = 2;
	}
	else
	{
		value = (value - deadzone) / (1.0 - deadzone);
		butt = 1;
	}
	if (buttons != nullptr)
		*buttons = butt;
	return value;
}

int Joy_XYAxesToButtons(double x, double y)
{
	if (x == 0 && y == 0)
		return 0;
	double rad = std::atan2(y, x);
	if (rad < 0)
		rad += 2 * std::numbers::pi;
	// Each octant is π/4 wide; the π/8 offset centres the first on +x.
	return JoyAngleButtons[int((rad + std::numbers::pi / 8) * (4 / std::numbers::pi)) & 7];
}

void Joy_GenerateButtonEvents(int oldbuttons, int newbuttons, int numbuttons, int base)
{
	GenerateButtonEvents(oldbuttons, newbuttons, numbuttons, [base](int j) { return base + j; });
}

void Joy_GenerateButtonEvents(int oldbuttons, int newbuttons, int numbuttons, const int *keys)
{
	GenerateButtonEvents(oldbuttons, newbuttons, numbuttons, [keys](int j) { return keys[j]; });
}

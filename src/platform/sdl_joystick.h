#pragma once
// One SDL game controller as the settings interface the joystick menu and
// the configuration file work through.

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "console/joystickconfig.h"
#include "core/fstring.h"

class SDLInputJoystick : public IJoystickConfig
{
public:
	explicit SDLInputJoystick(int deviceIndex);
	~SDLInputJoystick() override;
	SDLInputJoystick(const SDLInputJoystick &) = delete;
	SDLInputJoystick &operator=(const SDLInputJoystick &) = delete;

	bool IsValid() const { return Device != nullptr; }

	FString GetName() override;
	float GetSensitivity() override;
	void SetSensitivity(float scale) override;
	int GetNumAxes() override;
	float GetAxisDeadZone(int axis) override;
	EJoyAxis GetAxisMap(int axis) override;
	const char *GetAxisName(int axis) override;
	float GetAxisScale(int axis) override;
	void SetAxisDeadZone(int axis, float zone) override;
	void SetAxisMap(int axis, EJoyAxis gameaxis) override;
	void SetAxisScale(int axis, float scale) override;
	bool IsSensitivityDefault() override;
	bool IsAxisDeadZoneDefault(int axis) override;
	bool IsAxisMapDefault(int axis) override;
	bool IsAxisScaleDefault(int axis) override;
	void SetDefaultConfig() override;
	FString GetIdentifier() override;

	// Samples the axes and hats and posts the button changes they make.
	void ProcessInput();
	// Subtracts this device's mapped values from the game axes.
	void AddAxes(float axes[NUM_JOYAXIS]);

private:
	struct AxisInfo
	{
		FString Name;
		float DeadZone;
		float Scale;
		EJoyAxis GameAxis;
		double Value;
		uint8_t ButtonValue;
	};

	bool HasAxis(int axis) const { return axis >= 0 && size_t(axis) < Axes.size(); }

	int DeviceIndex;
	SDL_Joystick *Device;
	float Sensitivity = 1.f;
	std::vector<AxisInfo> Axes;
	int NumAxes = 0;
	int NumHats = 0;
};

#include "platform/i_joystick.h"

#include <SDL.h>

#include <memory>
#include <vector>

#include "console/c_cvars.h"
#include "platform/sdl_joystick.h"

EXTERN_CVAR(Bool, use_joystick)

namespace
{

// Exists only while SDL's joystick part runs; without it every call sees no
// device.
std::unique_ptr<std::vector<std::unique_ptr<SDLInputJoystick>>> Joysticks;

} // namespace

void I_StartupJoysticks()
{
	if (Joysticks != nullptr)
		return;
	// Devices keep reporting while the window has no focus.
	SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
	if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0)
		return;

	Joysticks = std::make_unique<std::vector<std::unique_ptr<SDLInputJoystick>>>();
	int count = SDL_NumJoysticks();
	for (int i = 0; i < count; ++i)
	{
		auto device = std::make_unique<SDLInputJoystick>(i);
		// A device that cannot be opened is skipped without a word.
		if (device->IsValid())
			Joysticks->push_back(std::move(device));
	}
}

void I_ShutdownJoysticks()
{
	if (Joysticks == nullptr)
		return;
	// Each device saves its settings as it goes.
	Joysticks.reset();
	SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

#ifdef THYRREL_TEST_HOOKS
TArray<IJoystickConfig *> *TestJoysticks;
#endif

void I_GetJoysticks(TArray<IJoystickConfig *> &sticks)
{
	sticks.Clear();
#ifdef THYRREL_TEST_HOOKS
	if (TestJoysticks != nullptr)
	{
		sticks = *TestJoysticks;
		return;
	}
#endif
	if (Joysticks == nullptr)
		return;
	for (auto &device : *Joysticks)
	{
		M_LoadJoystickConfig(device.get());
		sticks.Push(device.get());
	}
}

void I_GetAxes(float axes[NUM_JOYAXIS])
{
	for (int i = 0; i < NUM_JOYAXIS; ++i)
		axes[i] = 0;
	if (!use_joystick || Joysticks == nullptr)
		return;
	for (auto &device : *Joysticks)
		device->AddAxes(axes);
}

void I_ProcessJoysticks()
{
	if (!use_joystick || Joysticks == nullptr)
		return;
	for (auto &device : *Joysticks)
		device->ProcessInput();
}

IJoystickConfig *I_UpdateDeviceList()
{
	return nullptr;
}

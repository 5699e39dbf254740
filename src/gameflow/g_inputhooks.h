#pragma once
// What the input responder, the tic-command builder and the input commands
// ask of the views and of their neighbours in the world: the net command
// stream and tic counters, the menus, the automap and the finale, sound and
// the status bar. The program fills every entry at start-up
// (D_FillInterfaces); none is optional, and G_CheckHooks stops a program
// that lacks one.

#include <cstdint>

class AActor;
struct event_t;
struct player_t;

struct FInputHooks
{
	// The network: the open net command stream, the tic being made and the
	// tics each command stands for.
	void (*Net_WriteByte)(uint8_t byte) = nullptr;
	void (*Net_WriteLong)(int value) = nullptr;
	void (*Net_WriteString)(const char *string) = nullptr;
	int (*MakeTic)() = nullptr;
	int (*TicDup)() = nullptr;

	// The menus: the mouse factor, and the main menu opened.
	float (*MouseSensitivity)() = nullptr;
	void (*OpenMainMenu)() = nullptr;

	// The automap (lastchance: the overlay's keys after the bindings) and
	// the finale's input.
	bool (*AM_Responder)(event_t *ev, bool lastchance) = nullptr;
	bool (*F_Responder)(event_t *ev) = nullptr;

	// Sound: a sound of the interface; the listener follows a new camera.
	void (*LocalSound)(const char *name) = nullptr;
	void (*UpdateSounds)(AActor *listener) = nullptr;

	// The status bar: a fading name tag at y under the message id, when
	// there is a bar and a font to show it; attaching the bar to a player,
	// and showing that player's name.
	void (*ShowNameTag)(const char *tag, float y, uint32_t id) = nullptr;
	void (*AttachStatusBar)(player_t *player) = nullptr;
	void (*ShowPlayerName)() = nullptr;
};
inline FInputHooks InputHooks;

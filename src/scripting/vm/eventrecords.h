#pragma once
// The records that event notifications pass to script callbacks by address.
// Scripts know them as native structs with registered fields. The two input
// records are also built by the menus for their own script callbacks, so
// this header stands apart from the handler list.

#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "core/vectors.h"

class AActor;
struct event_t;

struct FRenderEvent
{
	DVector3 ViewPos;
	double ViewAngle = 0;
	double ViewPitch = 0;
	double ViewRoll = 0;
	double FracTic = 0;
	AActor *Camera = nullptr;
};

struct FWorldEvent
{
	bool IsSaveGame = false;
	bool IsReopen = false;
	AActor *Thing = nullptr;
	AActor *Inflictor = nullptr;
	AActor *DamageSource = nullptr;
	int Damage = 0;
	FName DamageType = NAME_None;
	int DamageFlags = 0;
	double DamageAngle = 0;
};

struct FPlayerEvent
{
	int PlayerNumber = 0;
	bool IsReturn = false;
};

// From a GUI event (type 4).
struct FUiEvent
{
	int Type = 0;
	FString KeyString;
	int KeyChar = 0;
	int MouseX = 0;
	int MouseY = 0;
	bool IsShift = false;
	bool IsCtrl = false;
	bool IsAlt = false;

	explicit FUiEvent(const event_t *ev);
};

// From any other input event.
struct FInputEvent
{
	int Type = 0;
	int KeyScan = 0;
	FString KeyString;
	int KeyChar = 0;
	int MouseX = 0;
	int MouseY = 0;

	explicit FInputEvent(const event_t *ev);
};

struct FConsoleEvent
{
	int Player = -1;
	FString Name;
	int Args[3] = {0, 0, 0};
	bool IsManual = false;
};

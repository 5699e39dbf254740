#pragma once
// Button actions: the held inputs of the game (moving, turning, attacking,
// the automap's panning). Each records which keys hold it, so that it stays
// down while any of its keys is down, and whether it went down or up since
// the triggers were last cleared.

#include <cstdint>

struct FButtonStatus
{
	static constexpr int MAX_KEYS = 6;
	// Held without a key: pressed from the console.
	static constexpr uint16_t CONSOLE_KEY = 0xFFFF;

	uint16_t HeldKeys[MAX_KEYS]; // 0 marks a free slot
	bool IsDown;
	bool WentDown;
	bool WentUp;

	// True when the button went from up to down.
	bool PressKey(int keynum);
	// True when the button went from down to up.
	bool ReleaseKey(int keynum);
	void ResetTriggers() { WentDown = WentUp = false; }
	void Reset();
};

// One row of the action table. The name fits 11 characters.
struct FActionMap
{
	FButtonStatus *Button;
	uint32_t Key;   // MakeKey of Name
	char Name[12];
};

// Sorted by key, ascending, so that a name is found by its key alone.
constexpr int NUM_ACTIONS = 32;
extern const FActionMap ActionMaps[NUM_ACTIONS];

// The button whose action has that key, or null.
FButtonStatus *FindButton(uint32_t key);

// Releases every button but the mouse-look and keyboard-look ones, which a
// menu opening must leave held, and clears every trigger.
void ResetButtonStates();
void ResetButtonTriggers();

extern FButtonStatus Button_Mlook, Button_Klook, Button_Use, Button_AltAttack,
	Button_Attack, Button_Speed, Button_MoveRight, Button_MoveLeft,
	Button_Strafe, Button_LookDown, Button_LookUp, Button_Back,
	Button_Forward, Button_Right, Button_Left, Button_MoveDown,
	Button_MoveUp, Button_Jump, Button_ShowScores, Button_Crouch,
	Button_Zoom, Button_Reload,
	Button_User1, Button_User2, Button_User3, Button_User4,
	Button_AM_PanLeft, Button_AM_PanRight, Button_AM_PanDown, Button_AM_PanUp,
	Button_AM_ZoomIn, Button_AM_ZoomOut;

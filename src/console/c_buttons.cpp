// The button states and the action table that the plus and minus commands
// reach them through.

#include "console/c_buttons.h"

#include <algorithm>

#include "console/c_console.h"
#include "console/c_cvars.h"

// Static storage starts these zeroed: every button is up with all key slots free.
FButtonStatus Button_Mlook, Button_Klook, Button_Use, Button_AltAttack,
	Button_Attack, Button_Speed, Button_MoveRight, Button_MoveLeft,
	Button_Strafe, Button_LookDown, Button_LookUp, Button_Back,
	Button_Forward, Button_Right, Button_Left, Button_MoveDown,
	Button_MoveUp, Button_Jump, Button_ShowScores, Button_Crouch,
	Button_Zoom, Button_Reload,
	Button_User1, Button_User2, Button_User3, Button_User4,
	Button_AM_PanLeft, Button_AM_PanRight, Button_AM_PanDown, Button_AM_PanUp,
	Button_AM_ZoomIn, Button_AM_ZoomOut;

// Constant data, ready before any constructor of a global object runs: the
// command constructors offer these names to completion.
const FActionMap ActionMaps[NUM_ACTIONS] = {
	{ &Button_AM_PanLeft,   0x0d52d67b, "am_panleft" },
	{ &Button_User2,        0x125f5226, "user2" },
	{ &Button_Jump,         0x1eefa611, "jump" },
	{ &Button_Right,        0x201f1c55, "right" },
	{ &Button_Zoom,         0x20ccc4d5, "zoom" },
	{ &Button_Back,         0x23a99cd7, "back" },
	{ &Button_AM_ZoomIn,    0x41df90c2, "am_zoomin" },
	{ &Button_Reload,       0x426b69e7, "reload" },
	{ &Button_LookDown,     0x4463f43a, "lookdown" },
	{ &Button_AM_ZoomOut,   0x51f7a334, "am_zoomout" },
	{ &Button_User4,        0x534c30ee, "user4" },
	{ &Button_Attack,       0x5622bf42, "attack" },
	{ &Button_User1,        0x577712d0, "user1" },
	{ &Button_Klook,        0x57c25cb2, "klook" },
	{ &Button_Forward,      0x59f3e907, "forward" },
	{ &Button_MoveDown,     0x6167ce99, "movedown" },
	{ &Button_AltAttack,    0x676885b8, "altattack" },
	{ &Button_MoveLeft,     0x6fa41b84, "moveleft" },
	{ &Button_MoveRight,    0x818f08e6, "moveright" },
	{ &Button_AM_PanRight,  0x8197097b, "am_panright" },
	{ &Button_AM_PanUp,     0x8d89955e, "am_panup" },
	{ &Button_Mlook,        0xa2b62d8b, "mlook" },
	{ &Button_Crouch,       0xab2c3e71, "crouch" },
	{ &Button_Left,         0xb000b483, "left" },
	{ &Button_LookUp,       0xb62b1e49, "lookup" },
	{ &Button_User3,        0xb6f8fe92, "user3" },
	{ &Button_Strafe,       0xb7e6a54b, "strafe" },
	{ &Button_AM_PanDown,   0xce301c81, "am_pandown" },
	{ &Button_ShowScores,   0xd5897c73, "showscores" },
	{ &Button_Speed,        0xe0ccb317, "speed" },
	{ &Button_Use,          0xe0cfc260, "use" },
	{ &Button_MoveUp,       0xfdd701c7, "moveup" },
};

CVAR(Bool, lookspring, true, CVF_ARCHIVE)

FButtonStatus *FindButton(uint32_t key)
{
	// The binary search needs ActionMaps sorted by Key, ascending; a key missing from the table,
	// or a table out of order, gives null.
	const FActionMap *end = ActionMaps + NUM_ACTIONS;
	const FActionMap *row = std::lower_bound(ActionMaps, end, key,
	    [](const FActionMap &map, uint32_t k) { return map.Key < k; });
	return row != end && row->Key == key ? row->Button : nullptr;
}

bool FButtonStatus::PressKey(int keynum)
{
	// Clears bit 15, the KEY_DBLCLICKED flag, so a double-clicked key counts as the same key as
	// its plain press: 30 | 0x8000 becomes 30.
	keynum &= 0x7FFF;
	if (keynum == 0)
	{
		// From the console: held without a key, until released the same way.
		HeldKeys[0] = CONSOLE_KEY;
		// A console press drops every key hold. CONSOLE_KEY (0xFFFF) never equals a masked code,
		// at most 0x7FFF, so no key release frees it; only a release with code 0 does.
		std::fill(HeldKeys + 1, HeldKeys + MAX_KEYS, 0);
	}
	else
	{
		uint16_t *slot = std::find(HeldKeys, HeldKeys + MAX_KEYS, keynum);
		// The key already holds the button, as when a key repeats: nothing changes and WentDown is
		// not set again.
		if (slot != HeldKeys + MAX_KEYS)
			return false;
		slot = std::find(HeldKeys, HeldKeys + MAX_KEYS, 0);
		if (slot == HeldKeys + MAX_KEYS)
		{
			Printf("More than %u keys pressed for a single action!\n", unsigned(MAX_KEYS));
			// A seventh distinct key is refused and leaves the state unchanged.
			return false;
		}
		*slot = uint16_t(keynum);
	}
	bool wasDown = IsDown;
	// WentDown is set even when another key already held the button; the result is true only for
	// the up-to-down change.
	WentDown = IsDown = true;
	return !wasDown;
}

bool FButtonStatus::ReleaseKey(int keynum)
{
	bool wasDown = IsDown;
	keynum &= 0x7FFF;
	if (keynum == 0)
	{
		// A console release frees every slot, whichever keys still hold the button.
		std::fill(HeldKeys, HeldKeys + MAX_KEYS, 0);
		WentUp = true;
		IsDown = false;
		return wasDown;
	}

	uint16_t *slot = std::find(HeldKeys, HeldKeys + MAX_KEYS, keynum);
	// A key that does not hold the button changes nothing, not even WentUp.
	if (slot == HeldKeys + MAX_KEYS)
		return false;
	*slot = 0;
	// WentUp is set even when another key keeps the button down.
	WentUp = true;
	// Any nonzero slot, CONSOLE_KEY included, keeps the button down, and the result is false.
	bool stillHeld = std::any_of(HeldKeys, HeldKeys + MAX_KEYS, [](uint16_t k) { return k != 0; });
	if (stillHeld)
		return false;
	IsDown = false;
	return wasDown;
}

void FButtonStatus::Reset()
{
	std::fill(HeldKeys, HeldKeys + MAX_KEYS, 0);
	IsDown = WentDown = WentUp = false;
}

void ResetButtonStates()
{
	for (const FActionMap &map : ActionMaps)
	{
		FButtonStatus *button = map.Button;
		// The two look buttons keep their held keys; only their triggers are cleared.
		if (button != &Button_Klook && button != &Button_Mlook)
			button->Reset();
		else
			button->ResetTriggers();
	}
}

void ResetButtonTriggers()
{
	// Held state stays for every button.
	for (const FActionMap &map : ActionMaps)
		map.Button->ResetTriggers();
}

#pragma once
// What the sprite and skin tables ask of sound and of the network: the
// player sounds of the sound code and the user-information words of the
// network code. The program fills every entry at start-up
// (D_FillInterfaces); none is optional, and R_CheckHooks stops a program
// that lacks one.

struct FSpriteHooks
{
	// The gender number of a word, and the player class of a display name
	// (-1 none).
	int (*GenderToInt)(const char *gender) = nullptr;
	int (*PlayerClassToInt)(const char *name) = nullptr;

	// The sound id of a logical name (0 none); a player sound of a class
	// name and gender from a lump, or as an alias of an existing id; the
	// sound hash and the player sound lists after skins added theirs.
	int (*FindSound)(const char *name) = nullptr;
	int (*AddPlayerSound)(const char *pclass, int gender, int refid, int lumpnum, bool fromskin) = nullptr;
	int (*AddPlayerSoundExisting)(const char *pclass, int gender, int refid, int aliasto, bool fromskin) = nullptr;
	void (*HashSounds)() = nullptr;
	void (*ShrinkPlayerSoundLists)() = nullptr;
};

extern FSpriteHooks SpriteHooks;

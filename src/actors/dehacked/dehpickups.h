#pragma once
// Which pickup class a sprite stands for, for the replacement pickups that
// patched items become.

struct PickupSpriteRow
{
	char Sprite[5];
	const char *ClassName;
};

constexpr int NumPickupSprites = 36;
// Sorted by sprite name, byte by byte.
extern PickupSpriteRow PickupSpriteTable[NumPickupSprites];

// The rows as a fresh process has them.
void ResetPickupSpriteTable();
// The first row of the old name takes the new one and moves until the
// table is sorted again.
void RenamePickupSprite(const char *oldname, const char *newname);
// The row of a sprite name, or null.
const PickupSpriteRow *FindPickupSprite(const char *name);

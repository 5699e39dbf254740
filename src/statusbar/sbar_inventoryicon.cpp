// The picture the HUDs show for an item.

#include "actors/sprites.h"
#include "actors/states.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "statusbar/sbar.h"
#include "textures/r_sprites.h"

namespace
{

// The first rotation of the state's sprite frame, or an invalid id when
// the state names no frame of the sprite table.
FTextureID InventoryIconOfState(const FState *state)
{
	// A null state, a sprite index of zero or less, or one past the sprite table all yield the
	// invalid id.
	if (state == nullptr || state->sprite <= 0 || unsigned(state->sprite) >= sprites.Size())
		return FTextureID();
	const spritedef_t &sprite = sprites[state->sprite];
	if (state->Frame >= sprite.numFrames)
		return FTextureID();
	// Every sprite's frames sit in one shared table from firstFrame on, so the state's frame is an
	// offset from it, and the bound check below guards that sum.
	const unsigned frame = unsigned(sprite.firstFrame) + state->Frame;
	if (frame >= SpriteFrames.Size())
		return FTextureID();
	return SpriteFrames[frame].rotations[0];
}

} // namespace

FTextureID GetInventoryIcon(AInventory *item, uint32_t flags, bool *applyscale)
{
	if (item == nullptr)
		return FTextureID(0);
	FTextureID picture(0);
	// Icon is tried before AltHUDIcon unless AltIconFirst swaps them; a skip flag leaves its icon
	// out, and the first valid one is returned.
	if (flags & INVICON_AltIconFirst)
	{
		if (!(flags & INVICON_SkipAltIcon))
		{
			picture = item->AltHUDIcon;
			if (picture.isValid())
				return picture;
		}
		if (!(flags & INVICON_SkipIcon))
		{
			picture = item->Icon;
			if (picture.isValid())
				return picture;
		}
	}
	else
	{
		if (!(flags & INVICON_SkipIcon))
		{
			picture = item->Icon;
			if (picture.isValid())
				return picture;
		}
		if (!(flags & INVICON_SkipAltIcon))
		{
			picture = item->AltHUDIcon;
			if (picture.isValid())
				return picture;
		}
	}

	const FState *state = nullptr;
	if (!(flags & INVICON_SkipSpawn) && item->SpawnState != nullptr && item->SpawnState->sprite != 0)
	{
		state = item->SpawnState;
		// Only the spawn sprite asks the caller to scale, and ForceScale leaves the caller's flag
		// untouched.
		if (applyscale != nullptr && !(flags & INVICON_ForceScale))
			*applyscale = true;
	}
	else if (!(flags & INVICON_SkipReady) && item->IsKindOf(RUNTIME_CLASS(AWeapon)))
	{
		state = item->FindState(NAME_Ready);
	}
	const FTextureID sprite = InventoryIconOfState(state);
	// When no sprite resolves, picture still holds the last icon tried, which may be invalid, or
	// id 0 when both icons were skipped.
	return sprite.isValid() ? sprite : picture;
}

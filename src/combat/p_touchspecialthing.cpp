// The reach test of picking up an item an actor touches.

#include <algorithm>

#include "combat/p_interaction.h"
#include "network/b_bot.h"
#include "player/d_player.h"
#include "playsim/actor.h"

void P_TouchSpecialThing(AActor *special, AActor *toucher)
{
#ifdef THYRREL_TEST_HOOKS
	if (DamageTestHooks.TouchObserver != nullptr)
		DamageTestHooks.TouchObserver(special, toucher);
	if (DamageTestHooks.TouchReplacement != nullptr)
	{
		DamageTestHooks.TouchReplacement(special, toucher);
		return;
	}
#endif
	// Out of reach above the toucher's head or too far below its feet;
	// a tall item reaches further down.
	const double delta = special->pos.Z - toucher->pos.Z;
	if (delta > toucher->Height || delta < std::min(-32., -special->Height))
		return;
	// A sliding corpse picks nothing up.
	if (toucher->health <= 0)
		return;
	if (toucher->player != nullptr && toucher->player->Bot != nullptr && special == toucher->player->Bot->dest)
	{
		toucher->player->Bot->prev = toucher->player->Bot->dest;
		toucher->player->Bot->dest = nullptr;
	}
	special->CallTouch(toucher);
}

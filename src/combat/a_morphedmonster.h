#pragma once
// The body a morphed monster wears: it holds the hidden monster and brings
// it back when the morph's time is up.

#include "playsim/actor.h"

class AMorphedMonster : public AActor
{
	DECLARE_CLASS(AMorphedMonster, AActor)
	HAS_OBJECT_POINTERS
public:
	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;
	void Tick() override;
	void Die(AActor *source, AActor *inflictor, int dmgflags) override;

	TGCPtr<AActor> UnmorphedMe; // the hidden monster
	int UnmorphTime;            // the level time of the return; 0 never
	int MorphStyle;             // MRF_* bits
	PClassActor *MorphExitFlash;
	// The hidden monster's flags at the morph, without JUSTHIT; JUSTHIT set
	// means it was invisible.
	uint32_t SavedFlags;
};

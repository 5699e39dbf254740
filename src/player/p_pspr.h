#pragma once
// Weapon sprite layers: the overlays a player's view shows its weapon and
// flash in. Each player keeps a chain of them, ordered by layer.

#include "objects/dobject.h"

class DPSprite : public DObject
{
	DECLARE_CLASS(DPSprite, DObject)
	HAS_OBJECT_POINTERS
public:
	int ID = 0;   // the layer number; the weapon is 1
	int Tics = 0; // left in the current state
	TGCPtr<DPSprite> Next;

	// Destroying a layer destroys the layers after it, so the head takes
	// the whole chain with it.
	void OnDestroy() override;
	// Every player's layers keep their positions as the previous ones, for
	// interpolation across the new tic.
	static void NewTick();
};

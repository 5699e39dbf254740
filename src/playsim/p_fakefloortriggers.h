#pragma once
// The sector actions fired when an actor, or its eyes, cross the planes of
// a fake floor or ceiling.

class AActor;

// Fires the actions of the actor's sector for the fake-floor and fake-ceiling
// planes it crossed moving from oldz to its z: 1024 landing on the fake
// floor, 128 and 64 the eyes rising above or going below it, 512 and 256 the
// same for the fake ceiling. oldz_has_viewheight says oldz already is the
// old eye height.
void P_CheckFakeFloorTriggers(AActor *mo, double oldz, bool oldz_has_viewheight = false);

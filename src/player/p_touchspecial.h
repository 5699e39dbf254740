#pragma once
// Touching an item.

class AActor;

// The toucher touches the special (pickup) actor.
void P_TouchSpecialThing(AActor *special, AActor *toucher);

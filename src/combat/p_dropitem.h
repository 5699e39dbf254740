#pragma once
// Items that dying monsters leave: the toss and the amount a dropped item
// is worth.

class AActor;
class AInventory;

// Gives a dropped item its toss: whole-unit sideways speeds with the low
// drop style, else a hop with a random sideways drift.
void P_TossItem(AActor *item);
// The amount a dropped item holds: dropamount when above 0, else the
// item's own amount reduced by the skill's drop factor (half without one).
void ModifyDropAmount(AInventory *item, int dropamount);

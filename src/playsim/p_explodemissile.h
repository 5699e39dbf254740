#pragma once
// A missile's end: its death state with its effects.

class AActor;
struct line_t;

// Puts the missile into its death state; line and victim are what it hit,
// either may be null. onsky: it hit a sky and vanishes without effects.
void P_ExplodeMissile(AActor *missile, line_t *line, AActor *victim, bool onsky = false);

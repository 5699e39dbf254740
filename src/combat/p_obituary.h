#pragma once
// The texts printed when a player dies: placeholders for the victim, the
// killer and the victim's pronouns.

#include <cstddef>

// Expands from into to (tosize bytes, at least 1): "%g", "%h" and "%p" give
// the subject, object and possessive pronouns of the gender (0 male,
// 1 female, anything else neuter), "%o" the victim's name and "%k" the
// killer's. A null name, or any other letter after "%", leaves the "%" and
// treats the letter as ordinary text. Names come from other machines and
// texts from game data: the result is cut to fit and always ends with NUL.
void SexMessage(const char *from, char *to, int gender, const char *victim, const char *killer, size_t tosize);

class AActor;

// Prints who or what killed the player whose own body victim is, when
// "show_obituaries" is on. dmgflags reach the attacker's GetObituary.
void ClientObituary(AActor *victim, AActor *inflictor, AActor *attacker, int dmgflags);

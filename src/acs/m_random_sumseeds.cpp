// The consistency value of network games: the state of four generators of
// the play simulation. It reads generators that the play code, the monster
// code and the script interpreter define, so it is defined after all of them.

#include "core/m_random.h"

uint32_t FRandom::StaticSumSeeds()
{
	return pr_acs.Word(0) + uint32_t(pr_acs.idx) + pr_spawnmobj.Word(0) + uint32_t(pr_spawnmobj.idx) +
	       pr_chase.Word(0) + uint32_t(pr_chase.idx) + pr_damagemobj.Word(0) + uint32_t(pr_damagemobj.idx);
}

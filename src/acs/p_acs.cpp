#include "acs/p_acs.h"

#include "core/m_random.h"

IMPLEMENT_CLASS(DACSThinker, false, false)

DACSThinker *DACSThinker::ActiveThinker;

FRandom pr_acs("ACS");

/*
 * Defines the script interpreter's random generator, which the consistency sum reads.
 */
#include "acs/p_acs.h"

#include "core/m_random.h"

FRandom pr_acs("ACS");

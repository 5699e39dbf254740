// Monster decisions.

#include "core/m_random.h"

FRandom pr_chase("Chase");

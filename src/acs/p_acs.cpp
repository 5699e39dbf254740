#include "acs/p_acs.h"

#include "core/m_random.h"

FRandom pr_acs("ACS");

namespace
{

void MarkActiveThinker()
{
	GC::Mark(DACSThinker::ActiveThinker);
}

GC::FGCRootHook ACSRoots(GC::ROOT_ACSThinker, MarkActiveThinker);

} // namespace

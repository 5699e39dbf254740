#include "acs/p_acs.h"

#include "core/m_random.h"

IMPLEMENT_CLASS(DACSThinker, false, false)

DACSThinker *DACSThinker::ActiveThinker;

FRandom pr_acs("ACS");

namespace
{

void MarkActiveThinker()
{
	GC::Mark(DACSThinker::ActiveThinker);
}

GC::FGCRootHook ACSRoots(GC::ROOT_ACSThinker, MarkActiveThinker);

} // namespace

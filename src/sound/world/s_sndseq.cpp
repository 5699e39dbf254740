#include "sound/world/s_sndseq.h"

IMPLEMENT_CLASS(DSeqNode, false, false)

DSeqNode *DSeqNode::SequenceListHead;

namespace
{

void MarkSequences()
{
	GC::Mark(DSeqNode::SequenceListHead);
}

GC::FGCRootHook SequenceRoots(GC::ROOT_SoundSequences, MarkSequences);

} // namespace

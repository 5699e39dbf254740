#include "sound/world/s_sndseq.h"

IMPLEMENT_CLASS(DSeqNode, false, false)

DSeqNode *DSeqNode::SequenceListHead;

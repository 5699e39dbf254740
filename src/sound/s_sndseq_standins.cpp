// The least version of stopping sound sequences: none plays yet, so the
// call is recorded and the list emptied.

#include "playsim/standinlog.h"
#include "sound/s_sndseq.h"

void SN_StopAllSequences()
{
	StandInLog.Record("SN_StopAllSequences");
	DSeqNode::SequenceListHead = nullptr;
}

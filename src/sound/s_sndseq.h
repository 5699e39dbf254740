#pragma once
// Running sound sequences.

#include "objects/dobject.h"

class DSeqNode : public DObject
{
	DECLARE_CLASS(DSeqNode, DObject)
public:
	// The first running sequence.
	static DSeqNode *SequenceListHead;
};

// Stops every sound sequence.
void SN_StopAllSequences();

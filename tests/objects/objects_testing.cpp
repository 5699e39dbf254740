// The registration records and members of the object tests' native classes,
// compiled once into every test program whose files read their header.

#include "objects_testing.h"

// A and B are registered as collected pointer fields, so marking follows them. Items is reached
// only through ArrayOffsets, which EnsureClassesRegistered installs.
IMPLEMENT_CLASS(DTestNode, false, true)
IMPLEMENT_POINTERS_START(DTestNode)
IMPLEMENT_POINTER(A)
IMPLEMENT_POINTER(B)
IMPLEMENT_POINTERS_END

_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
const uint32_t DTestNode::ArrayOffsets[] = {uint32_t(offsetof(DTestNode, Items)), ~0u};
_Pragma("GCC diagnostic pop")

int DTestNode::NextId;
std::vector<int> DTestNode::Freed;
std::vector<int> DTestNode::Destroyed;

// Runs when the collector frees the node; only the id is kept.
DTestNode::~DTestNode()
{
	Freed.push_back(Id);
}

void DTestNode::OnDestroy()
{
	Destroyed.push_back(Id);
	// The id is recorded before the base hook runs, so Destroyed reflects every call that reached
	// this override.
	Super::OnDestroy();
}

IMPLEMENT_CLASS(DTestNodeA, false, false)
IMPLEMENT_CLASS(DTestNodeB, false, true)
IMPLEMENT_POINTERS_START(DTestNodeB)
IMPLEMENT_POINTER(C)
IMPLEMENT_POINTERS_END
IMPLEMENT_CLASS(DTestOther, false, false)
IMPLEMENT_CLASS(DTestAbstract, true, false)

IMPLEMENT_CLASS(DRootStorer, false, false)
DTestNode *DRootStorer::Holder;

void DRootStorer::OnDestroy()
{
	if (Holder != nullptr)
	{
		Holder->A = this;
		// B is read with ForceGet and handed to the holder before the base hook runs.
		Holder->B = B.ForceGet();
	}
	Super::OnDestroy();
}

IMPLEMENT_CLASS(DTestThinker, false, false)
IMPLEMENT_CLASS(DTestThinkerB, false, false)
int DTestThinker::NextId;
std::vector<std::string> DTestThinker::Log;

void DTestThinker::Tick()
{
	Ticks++;
	Log.push_back("T" + std::to_string(Id));
	// OnTick is optional; an empty function is skipped.
	if (OnTick)
		OnTick(this);
}

void DTestThinker::PostBeginPlay()
{
	Log.push_back("P" + std::to_string(Id));
}

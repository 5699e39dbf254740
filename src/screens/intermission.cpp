#include "screens/intermission.h"

#include "core/calltrace.h"

IMPLEMENT_CLASS(DIntermissionController, false, false)

DIntermissionController *DIntermissionController::CurrentIntermission;

namespace
{

void MarkIntermission()
{
	GC::Mark(DIntermissionController::CurrentIntermission);
}

GC::FGCRootHook IntermissionRoots(GC::ROOT_Intermission, MarkIntermission);

} // namespace

void F_EndFinale()
{
	if (DIntermissionController::CurrentIntermission != nullptr)
	{
		DIntermissionController::CurrentIntermission->Destroy();
		DIntermissionController::CurrentIntermission = nullptr;
	}
}

// No intermission draws anything yet.
void F_Drawer()
{
	CallTrace.Note("F_Drawer");
}

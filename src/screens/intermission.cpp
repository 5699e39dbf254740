#include "screens/intermission.h"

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

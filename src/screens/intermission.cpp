#include "screens/intermission.h"

#include "core/calltrace.h"
#include "playsim/standinlog.h"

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

void F_Ticker()
{
	StandInRecord("F_Ticker");
}

void F_StartFinale(const char *music, int musicorder, int cdtrack, unsigned int cdid, const char *flat,
    const char *text, int textInLump, int finalePic, int lookupText, bool ending, FName endsequence)
{
	StandInRecord("F_StartFinale", music, musicorder, cdtrack, int(cdid), flat, text, textInLump, finalePic,
	    lookupText, ending, endsequence);
}

void F_StartIntermission(FName desc, int state)
{
	StandInRecord("F_StartIntermission", desc, state);
}

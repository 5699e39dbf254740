#include "screens/intermission.h"

#include "core/calltrace.h"
#include "core/standinlog.h"
#include "swrenderer/scene/viewimports.h"

IMPLEMENT_CLASS(DIntermissionController, false, false)

DIntermissionController *DIntermissionController::CurrentIntermission;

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

// Until text screens exist the text is passed over: the pending WorldDone
// goes on to the next map, or an ending goes on to its sequence.
void F_StartFinale(const char *music, int musicorder, int cdtrack, unsigned int cdid, const char *flat,
    const char *text, int textInLump, int finalePic, int lookupText, bool ending, FName endsequence)
{
	StandInRecord("F_StartFinale", music, musicorder, cdtrack, int(cdid), flat, text, textInLump, finalePic,
	    lookupText, ending, endsequence);
	if (ending)
		F_StartIntermission(endsequence, 0);
}

// Until sequences are defined none shows anything; one that ends the game
// (state 0) ends it at once, on the title loop.
void F_StartIntermission(FName desc, int state)
{
	StandInRecord("F_StartIntermission", desc, state);
	if (state == 0)
		ViewImports.D_StartTitle();
}

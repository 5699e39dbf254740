#pragma once
// The controller of MAPINFO intermissions and finales.

#include "core/fstring.h"
#include "core/name.h"
#include "objects/dobject.h"

class DIntermissionController : public DObject
{
	DECLARE_CLASS(DIntermissionController, DObject)
public:
	// The running controller, or null.
	static DIntermissionController *CurrentIntermission;
};

// Destroys the running intermission or finale.
void F_EndFinale();
// Draws the running intermission or finale.
void F_Drawer();
// Asks the running intermission to go on to its next page; from the net
// command that every machine runs. Until intermissions run, the call is
// recorded in StandInLog.
void F_AdvanceIntermission();
// One tic of the running intermission or finale. Until sequences run, the
// call is recorded in StandInLog.
void F_Ticker();
struct event_t;
// The finale's input; true when the event was used. Until finales read
// input, the least version records the call and takes nothing.
bool F_Responder(event_t *ev);
// Starts the intermission sequence of that name; state 2 returns to the
// level when it ends, 0 ends the game. Starting a sequence clears the
// pending game action. Until sequences are defined, the call is recorded in
// StandInLog and no sequence starts; state 0 ends the game at once and
// starts the title loop.
void F_StartIntermission(FName desc, int state);
// Starts a text screen: its music and order (or the CD track and disc), the
// backdrop, the text (a lump's name when textInLump, a string-table key when
// lookupText), finalePic for a picture backdrop in place of a flat; with
// ending, the end sequence follows it. Until text screens exist, the call is
// recorded in StandInLog and no screen starts; an ending goes on to its end
// sequence.
void F_StartFinale(const char *music, int musicorder, int cdtrack, unsigned int cdid, const char *flat,
    const char *text, int textInLump, int finalePic, int lookupText, bool ending, FName endsequence);
// The name of the intermission that shows one end picture: "@EndPic_"
// followed by the picture name. Until intermission descriptors exist, only
// the name is made.
FName MakeEndPic(const char *endsequence);
// Frees every intermission descriptor that MAPINFO defined.
void DeinitIntermissions();
// Until the end-game keywords and their sequences are defined, the one
// keyword that FMapInfoParser::CheckEndSequence recognises (any case), and
// the sequence name it returns for it; empty: none is recognised.
extern FString EndSequenceStandInKeyword;

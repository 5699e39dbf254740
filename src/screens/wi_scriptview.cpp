// What scripts see of a finished level's results: the records
// "WBStartStruct" and "WBPlayerStruct", with the engine's own field names,
// at this build's offsets and sizes.

#include "gameflow/g_level.h"
#include "scripting/vm/vm.h"

#define WBSTART_FIELD(name) DEFINE_FIELD_RECORD(AWBStartStruct, wbstartstruct_t, name, name, 0)
WBSTART_FIELD(finished_ep);
WBSTART_FIELD(next_ep);
WBSTART_FIELD(current);
WBSTART_FIELD(next);
WBSTART_FIELD(LName0);
WBSTART_FIELD(LName1);
WBSTART_FIELD(maxkills);
WBSTART_FIELD(maxitems);
WBSTART_FIELD(maxsecret);
WBSTART_FIELD(maxfrags);
WBSTART_FIELD(partime);
WBSTART_FIELD(sucktime);
WBSTART_FIELD(totaltime);
WBSTART_FIELD(pnum);
WBSTART_FIELD(plyr);

#define WBPLAYER_FIELD(name) DEFINE_FIELD_RECORD(AWBPlayerStruct, wbplayerstruct_t, name, name, 0)
WBPLAYER_FIELD(skills);
WBPLAYER_FIELD(sitems);
WBPLAYER_FIELD(ssecret);
WBPLAYER_FIELD(stime);
WBPLAYER_FIELD(frags);
WBPLAYER_FIELD(fragcount);

// Running a line special from an actor, as if it had crossed a line of
// that type.

#include "actors/actions/actionargs.h"
#include "maploader/p_xlat.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lnspec.h"
#include "playsim/actor.h"

namespace
{


} // namespace

// A_LineEffect(int boomspecial, int tag): once per actor unless the line
// type repeats.
int AActor_A_LineEffect(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const int special = args.Int(0);
	if ((self->flags6 & MF6_LINEDONE) || special == 0)
		return ActionReturnBool(ret, numret, false);
	line_t junk;
	maplinedef_t oldjunk = {};
	oldjunk.special = int16_t(special);
	oldjunk.tag = int16_t(args.Int(1));
	oldjunk.sidenum[0] = oldjunk.sidenum[1] = 0xFFFF;
	P_TranslateLineDef(&junk, &oldjunk, -1);
	if (junk.special == 0 || !P_ExecuteSpecial(junk.special, nullptr, self, false, junk.args[0], junk.args[1],
	                             junk.args[2], junk.args[3], junk.args[4]))
		return ActionReturnBool(ret, numret, false);
	if (!(junk.flags & ML_REPEAT_SPECIAL))
		self->flags6 |= MF6_LINEDONE;
	return ActionReturnBool(ret, numret, true);
}

REGISTER_ACTION_NATIVE(AActor, A_LineEffect);

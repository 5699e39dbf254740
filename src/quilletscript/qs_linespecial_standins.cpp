// The least version of a script's call of a line special: it records the
// special's number and the call's argument count.

#include "core/standinlog.h"
#include "mapspecials/p_lnspec.h"
#include "quilletscript/qs_parser.h"

void FParser::RunLineSpecial(const FLineSpecial *special)
{
	StandInRecord("RunLineSpecial", special->number, ArgCount);
}

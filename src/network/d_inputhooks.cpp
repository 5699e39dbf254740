// The network folder's part in the input: the open net command stream and
// the tic counters the tic-command builder reads.

#include "gameflow/g_inputhooks.h"
#include "network/d_net.h"

namespace
{

const bool NetInputHooks = [] {
	InputHooks.Net_WriteByte = Net_WriteByte;
	InputHooks.Net_WriteLong = Net_WriteLong;
	InputHooks.Net_WriteString = Net_WriteString;
	InputHooks.MakeTic = [] { return maketic; };
	InputHooks.TicDup = [] { return ticdup; };
	return true;
}();

} // namespace

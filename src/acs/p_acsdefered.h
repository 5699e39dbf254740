#pragma once
// A script action that waits for its map to be entered.

// What to do with the script when the map is entered.
struct acsdefered_t
{
	enum EType
	{
		defexecute,
		defexealways,
		defsuspend,
		defterminate,
	};

	EType type = defexecute;
	int script = 0; // a script number, or minus the index of a named script
	int args[3] = {};
	int playernum = -1; // the activator's player, -1 for none
};

class FSerializer;
// One waiting script start as an object: "type", "script" (a number, or the
// name of a named script), "args" and "player".
FSerializer &Serialize(FSerializer &arc, const char *key, acsdefered_t &defer, acsdefered_t *def);

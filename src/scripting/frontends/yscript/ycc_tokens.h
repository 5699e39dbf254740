#pragma once
// The step from a scanner token to a grammar terminal with its value.

#include <cstdint>

#include "scripting/frontends/yscript/ycc_ast.h"
#include "scripting/frontends/yscript/ycc_terminals.h"

// The value a terminal carries into the parser: eight bytes read by terminal
// as one of the members, and the token's line.
struct YCCToken
{
	union {
		int32_t Int;
		uint32_t UInt;
		double Float;
		FString *String; // interned in the tree's string arena
		int32_t Name;    // a name index
		uint64_t Bits;   // the whole cell; the upper half is 0 unless a double or a pointer fills it
	};
	int32_t SourceLoc; // the scanner's message line of the token

	FName NameValue() const { return FName(Name); }
};

// Turns the token the scanner has just read into a terminal and its value.
// False when the token has no terminal: the message is printed and the file's
// token stream must stop there; no error is counted.
bool YCC_ConvertToken(FScanner &sc, YCC_AST &ast, int &terminal, YCCToken &value);

#pragma once
// The reader shared by every text format of UYMF syntax: blocks of
// assignments "key = value;". It reads one assignment at a time, checks the
// value's type for the key that wants it, and skips what it does not know.
// The text-map reader and the dialogue reader both derive from it.

#include "core/fstring.h"
#include "core/name.h"
#include "core/sc_man.h"

class UYMFParserBase
{
protected:
	// The lexer over the text, in C mode.
	FScanner sc;
	// The namespace the text declares; None until it is read.
	FName nsName;
	// The namespace as a number; each derived reader chooses its values.
	int nsBit = 0;
	// The text of the last string constant read as a value.
	FString valueString;

	// Reads a key. With checkblock, a "{" after the key reports a block and
	// is left to the caller; otherwise "=", the value and ";" are read. The
	// value's kind is then the scanner's TokenKind: an integer constant
	// fills IntValue and FloatValue, a float constant only FloatValue, a
	// string constant neither (both 0) and valueString.
	FName ParseKey(bool checkblock = false, bool *isblock = nullptr);
	// Skips the rest of an unknown key whose name has just been read: a
	// block through its matching "}", or an assignment through its ";".
	void Skip();

	// Each prints a scanner message naming the key when the value is not of
	// its kind, and returns what the scanner holds (0, 0.0, false, or the
	// string value read before).
	int CheckInt(FName key);
	double CheckFloat(FName key);
	// A float normalised to [0, 360) in steps of 1/2^32 of a turn.
	double CheckAngle(FName key);
	bool CheckBool(FName key);
	FString CheckString(FName key);
};

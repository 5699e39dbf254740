#pragma once
// The name table keeps each name as it was first spelled, for the life of
// the process, and every message and listing prints that spelling. A case
// that checks how a name is printed therefore depends on which case met the
// name first. A file whose cases check spellings enters them while the
// program loads, before any case runs, so that the order of the cases never
// changes the text they read:
//
//     const FNameSpellings ParserSpellings{"c", "d", "Num"};
//
// Two files of one program that check different spellings of one name
// cannot both hold; give one of them another name.

#include <initializer_list>

#include "core/name.h"

class FNameSpellings
{
public:
	FNameSpellings(std::initializer_list<const char *> spellings)
	{
		for (const char *spelling : spellings)
			FName entered(spelling);
	}
};

// The least reader of the intermission blocks of MAPINFO: it takes the
// block off the text and defines nothing. Of the end-game keywords only
// the one a caller sets is recognised, as the sequence of its own name.

#include "gameflow/g_mapinfo.h"
#include "screens/intermission.h"

void FMapInfoParser::ParseIntermission()
{
	sc.MustGetString();
	SkipBlock("intermission");
}

FString EndSequenceStandInKeyword;

FName FMapInfoParser::CheckEndSequence()
{
	if (EndSequenceStandInKeyword.IsEmpty() || !sc.Compare(EndSequenceStandInKeyword.GetChars()))
		return NAME_None;
	return FName(EndSequenceStandInKeyword.GetChars());
}

FName MakeEndPic(const char *endsequence)
{
	FString name = "@EndPic_";
	name += endsequence;
	return FName(name.GetChars());
}

void DeinitIntermissions()
{
}

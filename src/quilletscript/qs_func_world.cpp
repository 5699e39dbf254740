// The least versions of the sector, line, camera and sound built-ins: each
// gives the integer 0. The music change is real.

#include "quilletscript/qs_functions.h"
#include "quilletscript/qs_parser.h"

void FParser::SF_FloorHeight()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_FloorTexture()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_MoveFloor()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_CeilingHeight()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_MoveCeiling()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_CeilingTexture()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_LightLevel()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_FadeLight()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_SetCamera()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ClearCamera()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_MoveCamera()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_StartSound()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_StartSectorSound()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_AmbientSound()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ChangeMusic()
{
	CheckArgs(1);
	QS_ChangeMusic(stringvalue(ArgValues[0]).GetChars());
}

void FParser::SF_OpenDoor()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_CloseDoor()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_SetLineTexture()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_LineTrigger()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_LineFlag()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_SetLineBlocking()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_SetLineTrigger()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_SetLineMonsterBlocking()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_SetColor()
{
	ReturnValue.SetInt(0);
}

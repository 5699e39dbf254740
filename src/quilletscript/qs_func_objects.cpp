// The least versions of the object and player built-ins: each gives the
// integer 0.

#include "quilletscript/qs_parser.h"

void FParser::SF_PlayerInGame()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_PlayerName()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_PlayerAddFrag()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_PlayerObj()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_IsPlayerObj()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_PlayerKeys()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_PlayerAmmo()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_MaxPlayerAmmo()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_PlayerWeapon()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_PlayerSelectedWeapon()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_Spawn()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_SpawnExplosion()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_RadiusAttack()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_KillObj()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_RemoveObj()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ObjX()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ObjY()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ObjZ()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_TestLocation()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_Teleport()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_SilentTeleport()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_DamageObj()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_HealObj()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_Player()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ObjSector()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ObjFlag()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_PushThing()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ObjAngle()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ObjHealth()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ObjDead()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ReactionTime()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_MobjTarget()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_MobjMomx()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_MobjMomy()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_MobjMomz()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_SpawnMissile()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_MapThings()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ObjType()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_MapThingNumExist()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ObjState()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_Resurrect()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_LineAttack()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_SetObjPosition()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ObjAwaken()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_SpawnShot2()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_MobjRadius()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_MobjHeight()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_ThingCount()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_KillInSector()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_GiveInventory()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_TakeInventory()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_CheckInventory()
{
	ReturnValue.SetInt(0);
}

void FParser::SF_SetWeapon()
{
	ReturnValue.SetInt(0);
}

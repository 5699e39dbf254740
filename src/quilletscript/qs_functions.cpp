// The global script's registry: the legacy thing types, the engine
// variables, the line specials and the built-in functions, made once per
// global script.

#include "quilletscript/qs_functions.h"

#include "console/g_state.h"
#include "mapspecials/p_lnspec.h"
#include "objects/dobjtype.h"
#include "quilletscript/qs_parser.h"
#include "quilletscript/qs_thinker.h"

// Indexed by the numbers old scripts use.
const char *const ThingTypeNames[NUMTHINGTYPES] = {
	"YelkPlayer", "ZombieMan", "ShotgunGuy", "Dodadoza", "DodadozaFire", "Revenant", "RevenantTracer",
	"RevenantTracerSmoke", "Fatso", "FatShot", "ChaingunGuy", "YelkImp", "Demon", "Spectre",
	"Cacodemon", "BaronOfHell", "BaronBall", "HellKnight", "LostSoul", "SpiderMastermind",
	"Arachnotron", "Cyberdemon", "PainElemental", "KelvanmoorSS", "Dravonel", "BossBrain", "BossEye",
	"BossTarget", "SpawnShot", "SpawnFire", "ExplosiveBarrel", "YelkImpBall", "CacodemonBall",
	"Rocket", "PlasmaBall", "BFGBall", "ArachnotronPlasma", "BulletPuff", "Blood", "TeleportFog",
	"ItemFog", "TeleportDest", "BFGExtra", "GreenArmor", "BlueArmor", "HealthBonus", "ArmorBonus",
	"BlueCard", "RedCard", "YellowCard", "YellowSkull", "RedSkull", "BlueSkull", "Stimpack",
	"Medikit", "Soulsphere", "InvulnerabilitySphere", "Berserk", "BlurSphere", "RadSuit", "Allmap",
	"Infrared", "Megasphere", "Clip", "ClipBox", "RocketAmmo", "RocketBox", "Cell", "CellPack",
	"Shell", "ShellBox", "Backpack", "BFG9000", "Chaingun", "Chainsaw", "RocketLauncher",
	"PlasmaRifle", "Shotgun", "SuperShotgun", "TechLamp", "TechLamp2", "Column", "TallGreenColumn",
	"ShortGreenColumn", "TallRedColumn", "ShortRedColumn", "SkullColumn", "HeartColumn", "EvilEye",
	"FloatingSkull", "TorchTree", "BlueTorch", "GreenTorch", "RedTorch", "ShortBlueTorch",
	"ShortGreenTorch", "ShortRedTorch", "Slalagtite", "TechPillar", "CandleStick", "Candelabra",
	"BloodyTwitch", "Meat2", "Meat3", "Meat4", "Meat5", "NonsolidMeat2", "NonsolidMeat4",
	"NonsolidMeat3", "NonsolidMeat5", "NonsolidTwitch", "DeadCacodemon", "DeadMarine",
	"DeadZombieMan", "DeadDemon", "DeadLostSoul", "DeadYelkImp", "DeadShotgunGuy", "GibbedMarine",
	"GibbedMarineExtra", "HeadsOnAStick", "Gibs", "HeadOnAStick", "HeadCandles", "DeadStick",
	"LiveStick", "BigTree", "BurningBarrel", "HangNoGuts", "HangBNoBrain", "HangTLookingDown",
	"HangTSkull", "HangTLookingUp", "HangTNoBrain", "ColonGibs", "SmallBloodPool", "BrainStem",
	"PointPusher", "PointPuller",
};

// Filled by ResolveThingTypes in ThingTypeNames order. An entry stays null when no class of that
// name exists, and T_GetMobjType rejects such an entry.
PClassActor *ThingTypes[NUMTHINGTYPES];

namespace
{

// Behind "zoom" and "fov", which old scripts may set; nothing reads it.
int32_t zoom = 1;

// Pairs a script-visible name with the FParser member that handles it.
struct FBuiltin
{
	// The name scripts call the function by; several entries may share one handler.
	const char *name;
	// The member function that runs when a script calls the name.
	QsHandler handler;
};

// In the order old scripts' engine registered them; names that share a
// handler are spellings of one function.
const FBuiltin Builtins[] = {
	    {"break", &FParser::SF_Break},
	    {"continue", &FParser::SF_Continue},
	    {"return", &FParser::SF_Return},
	    {"goto", &FParser::SF_Goto},
	    {"include", &FParser::SF_Include},
	    {"print", &FParser::SF_Print},
	    {"rnd", &FParser::SF_Rnd},
	    {"prnd", &FParser::SF_Rnd},
	    {"input", &FParser::SF_Input},
	    {"beep", &FParser::SF_Beep},
	    {"clock", &FParser::SF_Clock},
	    {"wait", &FParser::SF_Wait},
	    {"tagwait", &FParser::SF_TagWait},
	    {"scriptwait", &FParser::SF_ScriptWait},
	    {"startscript", &FParser::SF_StartScript},
	    {"scriptrunning", &FParser::SF_ScriptRunning},
	    {"startskill", &FParser::SF_StartSkill},
	    {"exitlevel", &FParser::SF_ExitLevel},
	    {"tip", &FParser::SF_Tip},
	    {"timedtip", &FParser::SF_TimedTip},
	    {"message", &FParser::SF_Message},
	    {"gameskill", &FParser::SF_Gameskill},
	    {"gamemode", &FParser::SF_Gamemode},
	    {"playermsg", &FParser::SF_PlayerMsg},
	    {"playertip", &FParser::SF_PlayerTip},
	    {"playeringame", &FParser::SF_PlayerInGame},
	    {"playername", &FParser::SF_PlayerName},
	    {"playeraddfrag", &FParser::SF_PlayerAddFrag},
	    {"playerobj", &FParser::SF_PlayerObj},
	    {"isplayerobj", &FParser::SF_IsPlayerObj},
	    {"isobjplayer", &FParser::SF_IsPlayerObj},
	    {"skincolor", &FParser::SF_SkinColor},
	    {"playerkeys", &FParser::SF_PlayerKeys},
	    {"playerammo", &FParser::SF_PlayerAmmo},
	    {"maxplayerammo", &FParser::SF_MaxPlayerAmmo},
	    {"playerweapon", &FParser::SF_PlayerWeapon},
	    {"playerselwep", &FParser::SF_PlayerSelectedWeapon},
	    {"spawn", &FParser::SF_Spawn},
	    {"spawnexplosion", &FParser::SF_SpawnExplosion},
	    {"radiusattack", &FParser::SF_RadiusAttack},
	    {"kill", &FParser::SF_KillObj},
	    {"removeobj", &FParser::SF_RemoveObj},
	    {"objx", &FParser::SF_ObjX},
	    {"objy", &FParser::SF_ObjY},
	    {"objz", &FParser::SF_ObjZ},
	    {"testlocation", &FParser::SF_TestLocation},
	    {"teleport", &FParser::SF_Teleport},
	    {"silentteleport", &FParser::SF_SilentTeleport},
	    {"damageobj", &FParser::SF_DamageObj},
	    {"healobj", &FParser::SF_HealObj},
	    {"player", &FParser::SF_Player},
	    {"objsector", &FParser::SF_ObjSector},
	    {"objflag", &FParser::SF_ObjFlag},
	    {"pushobj", &FParser::SF_PushThing},
	    {"pushthing", &FParser::SF_PushThing},
	    {"objangle", &FParser::SF_ObjAngle},
	    {"objhealth", &FParser::SF_ObjHealth},
	    {"objdead", &FParser::SF_ObjDead},
	    {"reactiontime", &FParser::SF_ReactionTime},
	    {"objreactiontime", &FParser::SF_ReactionTime},
	    {"objtarget", &FParser::SF_MobjTarget},
	    {"objmomx", &FParser::SF_MobjMomx},
	    {"objmomy", &FParser::SF_MobjMomy},
	    {"objmomz", &FParser::SF_MobjMomz},
	    {"spawnmissile", &FParser::SF_SpawnMissile},
	    {"mapthings", &FParser::SF_MapThings},
	    {"objtype", &FParser::SF_ObjType},
	    {"mapthingnumexist", &FParser::SF_MapThingNumExist},
	    {"objstate", &FParser::SF_ObjState},
	    {"resurrect", &FParser::SF_Resurrect},
	    {"lineattack", &FParser::SF_LineAttack},
	    {"setobjposition", &FParser::SF_SetObjPosition},
	    {"floorheight", &FParser::SF_FloorHeight},
	    {"floortext", &FParser::SF_FloorTexture},
	    {"floortexture", &FParser::SF_FloorTexture},
	    {"movefloor", &FParser::SF_MoveFloor},
	    {"ceilheight", &FParser::SF_CeilingHeight},
	    {"ceilingheight", &FParser::SF_CeilingHeight},
	    {"moveceil", &FParser::SF_MoveCeiling},
	    {"moveceiling", &FParser::SF_MoveCeiling},
	    {"ceilingtexture", &FParser::SF_CeilingTexture},
	    {"ceiltext", &FParser::SF_CeilingTexture},
	    {"lightlevel", &FParser::SF_LightLevel},
	    {"fadelight", &FParser::SF_FadeLight},
	    {"colormap", &FParser::SF_SectorColormap},
	    {"setcamera", &FParser::SF_SetCamera},
	    {"clearcamera", &FParser::SF_ClearCamera},
	    {"movecamera", &FParser::SF_MoveCamera},
	    {"pointtoangle", &FParser::SF_PointToAngle},
	    {"pointtodist", &FParser::SF_PointToDist},
	    {"startsound", &FParser::SF_StartSound},
	    {"startsectorsound", &FParser::SF_StartSectorSound},
	    {"ambientsound", &FParser::SF_AmbientSound},
	    {"startambiantsound", &FParser::SF_AmbientSound},
	    {"changemusic", &FParser::SF_ChangeMusic},
	    {"changehublevel", &FParser::SF_ChangeHubLevel},
	    {"opendoor", &FParser::SF_OpenDoor},
	    {"closedoor", &FParser::SF_CloseDoor},
	    {"newhupic", &FParser::SF_NewHUPic},
	    {"createpic", &FParser::SF_NewHUPic},
	    {"deletehupic", &FParser::SF_DeleteHUPic},
	    {"modifyhupic", &FParser::SF_ModifyHUPic},
	    {"modifypic", &FParser::SF_ModifyHUPic},
	    {"sethupicdisplay", &FParser::SF_SetHUPicDisplay},
	    {"setpicvisible", &FParser::SF_SetHUPicDisplay},
	    {"playdemo", &FParser::SF_PlayDemo},
	    {"runcommand", &FParser::SF_RunCommand},
	    {"checkcvar", &FParser::SF_CheckCVar},
	    {"setlinetexture", &FParser::SF_SetLineTexture},
	    {"linetrigger", &FParser::SF_LineTrigger},
	    {"lineflag", &FParser::SF_LineFlag},
	    {"max", &FParser::SF_Max},
	    {"min", &FParser::SF_Min},
	    {"abs", &FParser::SF_Abs},
	    {"sin", &FParser::SF_Sin},
	    {"asin", &FParser::SF_ASin},
	    {"cos", &FParser::SF_Cos},
	    {"acos", &FParser::SF_ACos},
	    {"tan", &FParser::SF_Tan},
	    {"atan", &FParser::SF_ATan},
	    {"exp", &FParser::SF_Exp},
	    {"log", &FParser::SF_Log},
	    {"sqrt", &FParser::SF_Sqrt},
	    {"floor", &FParser::SF_Floor},
	    {"pow", &FParser::SF_Pow},
	    {"setlineblocking", &FParser::SF_SetLineBlocking},
	    {"setlinetrigger", &FParser::SF_SetLineTrigger},
	    {"setlinemnblock", &FParser::SF_SetLineMonsterBlocking},
	    {"scriptwaitpre", &FParser::SF_ScriptWaitPre},
	    {"exitsecret", &FParser::SF_ExitSecret},
	    {"objawaken", &FParser::SF_ObjAwaken},
	    {"mobjvalue", &FParser::SF_MobjValue},
	    {"stringvalue", &FParser::SF_StringValue},
	    {"intvalue", &FParser::SF_IntValue},
	    {"fixedvalue", &FParser::SF_FixedValue},
	    {"spawnshot2", &FParser::SF_SpawnShot2},
	    {"setcolor", &FParser::SF_SetColor},
	    {"objradius", &FParser::SF_MobjRadius},
	    {"objheight", &FParser::SF_MobjHeight},
	    {"thingcount", &FParser::SF_ThingCount},
	    {"killinsector", &FParser::SF_KillInSector},
	    {"levelnum", &FParser::SF_LevelNum},
	    {"giveinventory", &FParser::SF_GiveInventory},
	    {"takeinventory", &FParser::SF_TakeInventory},
	    {"checkinventory", &FParser::SF_CheckInventory},
	    {"setweapon", &FParser::SF_SetWeapon},
	    {"setcorona", &FParser::SF_SetCorona},
};

// Pins the table at 147 entries, so adding or removing one without updating the count stops the
// build.
static_assert(sizeof(Builtins) / sizeof(Builtins[0]) == 147, "every built-in name");

// Each name is looked up once here, so legacy numbers resolve through ThingTypes afterwards
// without further name lookups.
void ResolveThingTypes()
{
	for (int i = 0; i < NUMTHINGTYPES; i++)
		ThingTypes[i] = PClass::FindActor(ThingTypeNames[i]);
}

// Each variable stores the address of an engine value rather than its contents, so scripts see
// that value as it changes.
void CreateEngineVariables()
{
	// consoleplayer is exposed by address, so a script reads the engine's current value at each
	// use.
	DQsVariable *variable = global_script->NewVariable("consoleplayer", SV_INTREF);
	variable->intref = &consoleplayer;
	variable = global_script->NewVariable("displayplayer", SV_INTREF);
	variable->intref = &consoleplayer;
	variable = global_script->NewVariable("zoom", SV_INTREF);
	// zoom and fov both point at the one file-local zoom value, so setting either changes what the
	// other reads.
	variable->intref = &zoom;
	variable = global_script->NewVariable("fov", SV_INTREF);
	variable->intref = &zoom;
	variable = global_script->NewVariable("trigger", SV_MOBJREF);
	// trigger refers to trigger_obj by address rather than holding an actor.
	variable->mobjref = &trigger_obj;
}

void CreateLineSpecials()
{
	// Walks every number from 0 up to and including the highest.
	const int highest = P_GetMaxLineSpecial();
	for (int number = 0; number <= highest; number++)
	{
		const FLineSpecial *special = P_GetLineSpecialInfo(number);
		// A special of at most -1 arguments is for map lines only.
		if (special == nullptr || special->max_args < 0)
			continue;
		// The variable is named after the special and holds a pointer to its info record.
		global_script->NewVariable(special->name, SV_LINESPECIAL)->special = special;
	}
}

} // namespace

// Needs global_script to exist, since every step adds variables or functions to it.
void init_functions()
{
	// Resolves the legacy class table before anything else is registered.
	ResolveThingTypes();
	CreateEngineVariables();
	CreateLineSpecials();
	// Each table entry becomes one function, so aliases register the same handler under several
	// names.
	for (const FBuiltin &builtin : Builtins)
		global_script->NewFunction(builtin.name, builtin.handler);
}

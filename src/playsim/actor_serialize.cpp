// Saving and restoring actors. Each key is written only when its value
// differs from the actor class's default object (unless save_full asks for
// everything); the key names, their order and their spelling are those of
// stored savegames and must not change, misspellings included. What is not
// saved (world links, the thing-ID hash, interpolation points) is rebuilt
// by PostSerialize once the whole level is read.

#include <cstddef>
#include <cstdint>

#include "actors/info.h"
#include "actors/states.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "objects/serializer.h"
#include "player/a_pickups.h"
#include "playsim/actor.h"
#include "textures/r_sprites.h"

namespace
{

// Whether the actor being serialized writes every key: with save_full, or
// for a class without defaults. Objects referred to are written later,
// through the object table, so one actor is serialized at a time.
bool WriteAll;

// The serializer's default argument: the class default's field, or none
// when every key is written.
template<class T>
T *Default(T &field)
{
	return WriteAll ? nullptr : &field;
}

template<class T>
void Key(FSerializer &arc, const char *key, T &field, T &deffield)
{
	::Serialize(arc, key, field, Default(deffield));
}

// A field saved in another integer kind than it is held in.
template<class Kind, class T>
void KeyAs(FSerializer &arc, const char *key, T &field, const T &deffield)
{
	Kind value = Kind(field), def = Kind(deffield);
	::Serialize(arc, key, value, Default(def));
	if (arc.isReading())
		field = T(value);
}

// Object pointers are written without a default and always go through the
// object table.
template<class T>
void ObjectKey(FSerializer &arc, const char *key, TGCPtr<T> &field)
{
	::Serialize(arc, key, field, static_cast<TGCPtr<T> *>(nullptr));
}

// A fixed array of N elements: left out when equal to the default byte for
// byte; reading takes as many elements as both the document and the array
// have, the others keep their values.
template<class T, size_t N>
void ArrayKey(FSerializer &arc, const char *key, T (&values)[N], T (&defaults)[N])
{
	::Serialize(arc, key, values, WriteAll ? nullptr : &defaults);
}

void VectorKey(FSerializer &arc, const char *key, DVector3 &field, const DVector3 &deffield)
{
	double values[3] = {field.X, field.Y, field.Z};
	double defaults[3] = {deffield.X, deffield.Y, deffield.Z};
	ArrayKey(arc, key, values, defaults);
	if (arc.isReading())
		field = DVector3(values[0], values[1], values[2]);
}

// A colour as the number 0xAARRGGBB.
uint32_t Packed(PalEntry color)
{
	return uint32_t(color.a) << 24 | uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b;
}

} // namespace

void AActor::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	auto *def = reinterpret_cast<AActor *>(GetClass()->DefaultInstance);
	WriteAll = save_full || def == nullptr;
	if (def == nullptr)
		def = this;

	// Compared with the default even in full saves.
	arc.Sprite("sprite", sprite, &def->sprite);
	VectorKey(arc, "pos", pos, def->pos);
	{
		double values[3] = {pitch.Degrees, angle.Degrees, roll.Degrees};
		double defaults[3] = {def->pitch.Degrees, def->angle.Degrees, def->roll.Degrees};
		ArrayKey(arc, "angles", values, defaults);
		if (arc.isReading())
		{
			pitch = DAngle(values[0]);
			angle = DAngle(values[1]);
			roll = DAngle(values[2]);
		}
	}
	Key(arc, "frame", frame, def->frame);
	{
		double values[2] = {Scale.X, Scale.Y};
		double defaults[2] = {def->Scale.X, def->Scale.Y};
		ArrayKey(arc, "scale", values, defaults);
		if (arc.isReading())
			Scale = DVector2(values[0], values[1]);
	}
	Key(arc, "renderstyle", RenderStyle, def->RenderStyle);
	Key(arc, "renderflags", renderflags, def->renderflags);
	Key(arc, "picnum", picnum, def->picnum);
	Key(arc, "floorpic", floorpic, def->floorpic);
	Key(arc, "ceilingpic", ceilingpic, def->ceilingpic);
	Key(arc, "tidtohate", TIDtoHate, def->TIDtoHate);
	Key(arc, "lastlookpn", LastLookPlayerNumber, def->LastLookPlayerNumber);
	ObjectKey(arc, "lastlookactor", LastLookActor);
	Key(arc, "effects", effects, def->effects);
	Key(arc, "fountaincolor", fountaincolor, def->fountaincolor);
	Key(arc, "alpha", Alpha, def->Alpha);
	Key(arc, "fillcolor", fillcolor, def->fillcolor);
	Key(arc, "sector", Sector, def->Sector);
	Key(arc, "floorz", floorz, def->floorz);
	Key(arc, "ceilingz", ceilingz, def->ceilingz);
	Key(arc, "dropoffz", dropoffz, def->dropoffz);
	Key(arc, "floorsector", floorsector, def->floorsector);
	Key(arc, "ceilingsector", ceilingsector, def->ceilingsector);
	Key(arc, "radius", radius, def->radius);
	Key(arc, "renderradius", renderradius, def->renderradius);
	Key(arc, "height", Height, def->Height);
	Key(arc, "ppassheight", projectilepassheight, def->projectilepassheight);
	VectorKey(arc, "vel", Vel, def->Vel);
	Key(arc, "tics", tics, def->tics);
	Key(arc, "state", curstate, def->curstate);
	Key(arc, "damage", Damage, def->Damage);
	arc.Terrain("floorterrain", floorterrain, Default(def->floorterrain));
	Key(arc, "projectilekickback", projectileKickback, def->projectileKickback);
	Key(arc, "flags", flags, def->flags);
	Key(arc, "flags2", flags2, def->flags2);
	Key(arc, "flags3", flags3, def->flags3);
	Key(arc, "flags4", flags4, def->flags4);
	Key(arc, "flags5", flags5, def->flags5);
	Key(arc, "flags6", flags6, def->flags6);
	Key(arc, "flags7", flags7, def->flags7);
	Key(arc, "flags8", flags8, def->flags8);
	Key(arc, "weaponspecial", weaponspecial, def->weaponspecial);
	Key(arc, "special1", special1, def->special1);
	Key(arc, "special2", special2, def->special2);
	Key(arc, "specialf1", specialf1, def->specialf1);
	Key(arc, "specialf2", specialf2, def->specialf2);
	Key(arc, "health", health, def->health);
	Key(arc, "movedir", movedir, def->movedir);
	Key(arc, "visdir", visdir, def->visdir);
	Key(arc, "movecount", movecount, def->movecount);
	Key(arc, "strafecount", strafecount, def->strafecount);
	ObjectKey(arc, "target", target);
	ObjectKey(arc, "lastenemy", lastenemy);
	ObjectKey(arc, "lastheard", LastHeard);
	Key(arc, "reactiontime", reactiontime, def->reactiontime);
	Key(arc, "threshold", threshold, def->threshold);
	Key(arc, "player", player, def->player);
	VectorKey(arc, "spawnpoint", SpawnPoint, def->SpawnPoint);
	Key(arc, "spawnangle", SpawnAngle, def->SpawnAngle);
	Key(arc, "starthealth", StartHealth, def->StartHealth);
	Key(arc, "skillrespawncount", skillrespawncount, def->skillrespawncount);
	ObjectKey(arc, "tracer", tracer);
	Key(arc, "floorclip", Floorclip, def->Floorclip);
	Key(arc, "tid", tid, def->tid);
	Key(arc, "special", special, def->special);
	arc.Args("args", args, WriteAll ? nullptr : def->args, special);
	Key(arc, "accuracy", accuracy, def->accuracy);
	Key(arc, "stamina", stamina, def->stamina);
	ObjectKey(arc, "goal", goal);
	Key(arc, "waterlevel", waterlevel, def->waterlevel);
	Key(arc, "minmissilechance", MinMissileChance, def->MinMissileChance);
	Key(arc, "spawnflags", SpawnFlags, def->SpawnFlags);
	ObjectKey(arc, "inventory", Inv);
	Key(arc, "inventoryid", inventoryid, def->inventoryid);
	Key(arc, "floatbobphase", FloatBobPhase, def->FloatBobPhase);
	Key(arc, "translation", Translation, def->Translation);
	{
		uint32_t value = Packed(BloodColor), defvalue = Packed(def->BloodColor);
		::Serialize(arc, "bloodcolor", value, Default(defvalue));
		if (arc.isReading())
			BloodColor = PalEntry{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
	}
	Key(arc, "bloodtranslation", BloodTranslation, def->BloodTranslation);
	Key(arc, "seesound", SeeSound, def->SeeSound);
	Key(arc, "attacksound", AttackSound, def->AttackSound);
	Key(arc, "paimsound", PainSound, def->PainSound);
	Key(arc, "deathsound", DeathSound, def->DeathSound);
	Key(arc, "activesound", ActiveSound, def->ActiveSound);
	Key(arc, "usesound", UseSound, def->UseSound);
	Key(arc, "bouncesound", BounceSound, def->BounceSound);
	Key(arc, "wallbouncesound", WallBounceSound, def->WallBounceSound);
	Key(arc, "crushpainsound", CrushPainSound, def->CrushPainSound);
	Key(arc, "speed", Speed, def->Speed);
	Key(arc, "floatspeed", FloatSpeed, def->FloatSpeed);
	Key(arc, "mass", Mass, def->Mass);
	Key(arc, "painchance", PainChance, def->PainChance);
	Key(arc, "spawnstate", SpawnState, def->SpawnState);
	Key(arc, "seestate", SeeState, def->SeeState);
	Key(arc, "meleestate", MeleeState, def->MeleeState);
	Key(arc, "missilestate", MissileState, def->MissileState);
	Key(arc, "maxdropoffheight", MaxDropOffHeight, def->MaxDropOffHeight);
	Key(arc, "maxstepheight", MaxStepHeight, def->MaxStepHeight);
	Key(arc, "bounceflags", bounceflags, def->bounceflags);
	Key(arc, "bouncefactor", bouncefactor, def->bouncefactor);
	Key(arc, "wallbouncefactor", wallbouncefactor, def->wallbouncefactor);
	Key(arc, "bouncecount", bouncecount, def->bouncecount);
	Key(arc, "maxtargetrange", maxtargetrange, def->maxtargetrange);
	Key(arc, "meleethreshold", meleethreshold, def->meleethreshold);
	Key(arc, "meleerange", meleerange, def->meleerange);
	Key(arc, "damagetype", DamageType, def->DamageType);
	Key(arc, "damagetypereceived", DamageTypeReceived, def->DamageTypeReceived);
	Key(arc, "paintype", PainType, def->PainType);
	Key(arc, "deathtype", DeathType, def->DeathType);
	Key(arc, "gravity", Gravity, def->Gravity);
	Key(arc, "fastchasestrafecount", FastChaseStrafeCount, def->FastChaseStrafeCount);
	ObjectKey(arc, "master", master);
	Key(arc, "smokecounter", smokecounter, def->smokecounter);
	{
		// Not traced, so it goes through a pointer of its own.
		AActor *blocking = BlockingMobj;
		::Serialize(arc, "blockingmobj", blocking, static_cast<AActor **>(nullptr));
		BlockingMobj = blocking;
	}
	Key(arc, "blockingline", BlockingLine, def->BlockingLine);
	KeyAs<uint32_t>(arc, "visibletoteam", VisibleToTeam, def->VisibleToTeam);
	Key(arc, "pushfactor", pushfactor, def->pushfactor);
	Key(arc, "species", Species, def->Species);
	Key(arc, "score", Score, def->Score);
	Key(arc, "designatedteam", DesignatedTeam, def->DesignatedTeam);
	Key(arc, "lastpush", lastpush, def->lastpush);
	Key(arc, "lastbump", lastbump, def->lastbump);
	Key(arc, "painthreshold", PainThreshold, def->PainThreshold);
	Key(arc, "damagefactor", DamageFactor, def->DamageFactor);
	Key(arc, "damagemultiply", DamageMultiply, def->DamageMultiply);
	Key(arc, "waveindexxy", WeaveIndexXY, def->WeaveIndexXY);
	Key(arc, "weaveindexz", WeaveIndexZ, def->WeaveIndexZ);
	Key(arc, "pdmgreceived", PoisonDamageReceived, def->PoisonDamageReceived);
	Key(arc, "pdurreceived", PoisonDurationReceived, def->PoisonDurationReceived);
	Key(arc, "ppreceived", PoisonPeriodReceived, def->PoisonPeriodReceived);
	ObjectKey(arc, "poisoner", Poisoner);
	Key(arc, "posiondamage", PoisonDamage, def->PoisonDamage);
	Key(arc, "poisonduration", PoisonDuration, def->PoisonDuration);
	Key(arc, "poisonperiod", PoisonPeriod, def->PoisonPeriod);
	Key(arc, "poisondamagetype", PoisonDamageType, def->PoisonDamageType);
	Key(arc, "poisondmgtypereceived", PoisonDamageTypeReceived, def->PoisonDamageTypeReceived);
	Key(arc, "conversationroot", ConversationRoot, def->ConversationRoot);
	Key(arc, "conversation", Conversation, def->Conversation);
	Key(arc, "friendplayer", FriendPlayer, def->FriendPlayer);
	Key(arc, "telefogsourcetype", TeleFogSourceType, def->TeleFogSourceType);
	Key(arc, "telefogdesttype", TeleFogDestType, def->TeleFogDestType);
	Key(arc, "ripperlevel", RipperLevel, def->RipperLevel);
	Key(arc, "riplevelmin", RipLevelMin, def->RipLevelMin);
	Key(arc, "riplevelmax", RipLevelMax, def->RipLevelMax);
	Key(arc, "devthreshold", DefThreshold, def->DefThreshold);
	Key(arc, "spriteangle", SpriteAngle, def->SpriteAngle);
	Key(arc, "spriterotation", SpriteRotation, def->SpriteRotation);
	ObjectKey(arc, "alternative", alternative);
	Key(arc, "cameraheight", CameraHeight, def->CameraHeight);
	Key(arc, "tag", tag, def->tag);
	Key(arc, "visiblestartangle", VisibleStartAngle, def->VisibleStartAngle);
	Key(arc, "visibleendangle", VisibleEndAngle, def->VisibleEndAngle);
	Key(arc, "visiblestartpitch", VisibleStartPitch, def->VisibleStartPitch);
	Key(arc, "visibleendpitch", VisibleEndPitch, def->VisibleEndPitch);
	Key(arc, "woundhealth", WoundHealth, def->WoundHealth);
	Key(arc, "rdfactor", RadiusDamageFactor, def->RadiusDamageFactor);
	Key(arc, "selfdamagefactor", SelfDamageFactor, def->SelfDamageFactor);
	Key(arc, "stealthalpha", StealthAlpha, def->StealthAlpha);
	Key(arc, "friction", Friction, def->Friction);
	// Switchable things toggle it on every use, so it is game state; it
	// comes last, after the keys of older saves, which read the default.
	Key(arc, "activationtype", activationtype, def->activationtype);
}

void AActor::PostSerialize()
{
	touchingSectors = nullptr;
	touchingSectorPortals = nullptr;
	// Outside a level (a document read for its objects alone) there is no
	// world to link into.
	if (level.sectors.Size() != 0)
	{
		// A savegame is outside data: a sector it left out or saved as none
		// is taken from where the actor stands, as the movement code would
		// find it, rather than dereferenced as null by the next tic.
		LinkToWorld(nullptr, false, Sector);
		if (floorsector == nullptr)
			floorsector = Sector;
		if (ceilingsector == nullptr)
			ceilingsector = Sector;
	}
	AddToHash();

	if (player != nullptr)
	{
		const int playernum = int(player - players);
		if (playernum >= 0 && playernum < MAXPLAYERS && playeringame[playernum] && player->cls != nullptr &&
		    !(flags4 & MF4_NOSKIN) && curstate != nullptr)
		{
			auto *classdef = reinterpret_cast<AActor *>(player->cls->DefaultInstance);
			const unsigned skin = unsigned(player->userinfo.GetSkin());
			if (classdef->SpawnState != nullptr && curstate->sprite == classdef->SpawnState->sprite &&
			    skin < Skins.Size())
				sprite = Skins[skin].sprite;
		}
		if (Speed == 0)
			Speed = reinterpret_cast<AActor *>(GetClass()->DefaultInstance)->Speed;
	}

	// No interpolation from wherever the actor was before the load.
	Prev = pos;
	PrevAngles = {pitch, angle, roll};
	PrevPortalGroup = Sector != nullptr ? Sector->PortalGroup : 0;
	UpdateWaterLevel(false);
}

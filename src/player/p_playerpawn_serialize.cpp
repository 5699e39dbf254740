// Saving and restoring a player's pawn: its own keys after the actor's,
// each written only when it differs from the class's default (unless
// save_full asks for everything). The keys, their order and their spelling
// are those of stored savegames, "fallingscreammaxn" included.

#include "actors/worldimports.h"
#include "objects/serializer.h"
#include "player/a_pickups.h"
#include "player/d_player.h"

namespace
{

// Writes and reads the pawn's own savegame keys after the actor's. PlayerPawnKey hands the
// serializer each field together with its class default, or with no default when every key must be
// written. PlayerPawnColorKey does the same for colours packed into a single number, and unpacks
// the value when reading. Serialize decides once whether all keys are written, and uses the pawn
// itself as the default when its class has none.
template<class T>
void PlayerPawnKey(FSerializer &arc, const char *key, T &field, T &deffield, bool all)
{
	::Serialize(arc, key, field, all ? nullptr : &deffield);
}

// A colour as the number 0xAARRGGBB.
uint32_t PlayerPawnPacked(PalEntry color)
{
	return uint32_t(color.a) << 24 | uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b;
}

void PlayerPawnColorKey(FSerializer &arc, const char *key, PalEntry &field, const PalEntry &deffield, bool all)
{
	// Packing first lets the colour be compared with its default as a single number.
	uint32_t value = PlayerPawnPacked(field), def = PlayerPawnPacked(deffield);
	::Serialize(arc, key, value, all ? nullptr : &def);
	if (arc.isReading())
		field = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

} // namespace

void APlayerPawn::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	auto *def = reinterpret_cast<APlayerPawn *>(GetClass()->DefaultInstance);
	// Without class defaults there is nothing to compare against, so every key is written.
	const bool all = (WorldImports.PlayerPawn.SaveFull != nullptr && WorldImports.PlayerPawn.SaveFull()) || def == nullptr;
	if (def == nullptr)
		def = this;

	PlayerPawnKey(arc, "jumpz", JumpZ, def->JumpZ, all);
	PlayerPawnKey(arc, "maxhealth", MaxHealth, def->MaxHealth, all);
	PlayerPawnKey(arc, "bonushealth", BonusHealth, def->BonusHealth, all);
	PlayerPawnKey(arc, "runhealth", RunHealth, def->RunHealth, all);
	PlayerPawnKey(arc, "spawnmask", SpawnMask, def->SpawnMask, all);
	PlayerPawnKey(arc, "forwardmove1", ForwardMove1, def->ForwardMove1, all);
	PlayerPawnKey(arc, "forwardmove2", ForwardMove2, def->ForwardMove2, all);
	PlayerPawnKey(arc, "sidemove1", SideMove1, def->SideMove1, all);
	PlayerPawnKey(arc, "sidemove2", SideMove2, def->SideMove2, all);
	PlayerPawnKey(arc, "scoreicon", ScoreIcon, def->ScoreIcon, all);
	::Serialize(arc, "invfirst", InvFirst, static_cast<TGCPtr<AInventory> *>(nullptr));
	::Serialize(arc, "invsel", InvSel, static_cast<TGCPtr<AInventory> *>(nullptr));
	PlayerPawnKey(arc, "morphweapon", MorphWeapon, def->MorphWeapon, all);
	PlayerPawnColorKey(arc, "damagefade", DamageFade, def->DamageFade, all);
	PlayerPawnKey(arc, "playerflags", PlayerFlags, def->PlayerFlags, all);
	PlayerPawnKey(arc, "flechettetype", FlechetteType, def->FlechetteType, all);
	PlayerPawnKey(arc, "gruntspeed", GruntSpeed, def->GruntSpeed, all);
	PlayerPawnKey(arc, "fallingscreammin", FallingScreamMinSpeed, def->FallingScreamMinSpeed, all);
	PlayerPawnKey(arc, "fallingscreammaxn", FallingScreamMaxSpeed, def->FallingScreamMaxSpeed, all);
	PlayerPawnKey(arc, "userange", UseRange, def->UseRange, all);
	PlayerPawnKey(arc, "aircapacity", AirCapacity, def->AirCapacity, all);
	PlayerPawnKey(arc, "viewheight", ViewHeight, def->ViewHeight, all);
	PlayerPawnKey(arc, "viewbob", ViewBob, def->ViewBob, all);
	PlayerPawnKey(arc, "fullheight", FullHeight, def->FullHeight, all);
}

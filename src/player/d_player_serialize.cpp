// The savegame form of the player record. The keys and their order are
// those of stored files, spellings included.

#include "network/b_bot.h"
#include "objects/serializer.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"

namespace
{

// Serializes one value under key; the null pointer of the value's type stands as the default
// argument and picks the overload for T.
template<class T>
void Key(FSerializer &arc, const char *key, T &value)
{
	Serialize(arc, key, value, static_cast<T *>(nullptr));
}

// Two components written; reading takes as many as there are, at most two.
void SerializeVel(FSerializer &arc, DVector2 &vel)
{
	// A save without a "vel" array leaves Vel as it was.
	if (!arc.BeginArray("vel"))
		return;
	if (arc.isWriting())
	{
		Serialize(arc, nullptr, vel.X, static_cast<double *>(nullptr));
		Serialize(arc, nullptr, vel.Y, static_cast<double *>(nullptr));
	}
	else
	{
		// A stored array of one component sets only X and an empty one sets neither; for example a
		// stored [3.0] gives X = 3 and leaves Y unchanged.
		unsigned count = arc.ArraySize();
		if (count >= 1)
			Serialize(arc, nullptr, vel.X, static_cast<double *>(nullptr));
		if (count >= 2)
			Serialize(arc, nullptr, vel.Y, static_cast<double *>(nullptr));
	}
	arc.EndArray();
}

// All eight written; reading takes at most the first eight.
void SerializeFrags(FSerializer &arc, int (&frags)[MAXPLAYERS])
{
	if (!arc.BeginArray("frags"))
		return;
	// Writing always stores all MAXPLAYERS entries; reading a shorter array, say of 4, fills
	// frags[0] to frags[3] and leaves the rest unchanged.
	unsigned count = MAXPLAYERS;
	if (arc.isReading() && arc.ArraySize() < count)
		count = arc.ArraySize();
	for (unsigned i = 0; i < count; i++)
		Serialize(arc, nullptr, frags[i], static_cast<int *>(nullptr));
	arc.EndArray();
}

} // namespace

void player_t::Serialize(FSerializer &arc)
{
	// Filled only when reading; the skin is applied at the very end, because the lookup needs
	// CurrentPlayerClass, which is read later.
	FString skinname;

	Key(arc, "class", cls);
	Key(arc, "mo", mo);
	Key(arc, "camera", camera);
	// The state goes through a byte, so a stored value past Gone is reported rather than cast into
	// the enum; on that error playerstate keeps its previous value.
	uint8_t state = uint8_t(playerstate);
	Key(arc, "playerstate", state);
	if (state <= uint8_t(EPlayerState::Gone))
		playerstate = EPlayerState(state);
	else
		arc.ReportError("Invalid player state %d", state);
	Key(arc, "cmd", cmd);
	// Reading also yields the stored skin name through skinname; writing has no such output.
	if (arc.isReading())
		ReadUserInfo(arc, userinfo, skinname);
	else
		WriteUserInfo(arc, userinfo);
	Key(arc, "desiredfov", DesiredFOV);
	Key(arc, "fov", FOV);
	Key(arc, "viewz", viewz);
	Key(arc, "viewheight", viewheight);
	Key(arc, "deltaviewheight", deltaviewheight);
	Key(arc, "bob", bob);
	SerializeVel(arc, Vel);
	Key(arc, "centering", centering);
	Key(arc, "health", health);
	Key(arc, "inventorytics", inventorytics);
	Key(arc, "fragcount", fragcount);
	Key(arc, "spreecount", spreecount);
	Key(arc, "multicount", multicount);
	Key(arc, "lastkilltime", lastkilltime);
	Key(arc, "readyweapon", ReadyWeapon);
	// ForceGet takes the raw pointer, so the "no change" marker is stored as it is instead of
	// passing through Get; the assignment back runs the barrier on the value read or written.
	AWeapon *pending = PendingWeapon.ForceGet();
	Key(arc, "pendingweapon", pending);
	PendingWeapon = pending;
	Key(arc, "cheats", cheats);
	Key(arc, "refire", refire);
	Key(arc, "inconsistant", inconsistent);
	Key(arc, "killcount", killcount);
	Key(arc, "itemcount", itemcount);
	Key(arc, "secretcount", secretcount);
	Key(arc, "damagecount", damagecount);
	Key(arc, "bonuscount", bonuscount);
	Key(arc, "hazardcount", hazardcount);
	Key(arc, "poisoncount", poisoncount);
	Key(arc, "poisoner", poisoner);
	Key(arc, "attacker", attacker);
	Key(arc, "extralight", extralight);
	Key(arc, "fixedcolormap", fixedcolormap);
	Key(arc, "fixedlightlevel", fixedlightlevel);
	Key(arc, "morphTics", morphTics);
	Key(arc, "morphedplayerclass", MorphedPlayerClass);
	Key(arc, "morphstyle", MorphStyle);
	Key(arc, "morphexitflash", MorphExitFlash);
	Key(arc, "premorphweapon", PremorphWeapon);
	Key(arc, "chickenpeck", chickenPeck);
	Key(arc, "jumptics", jumpTics);
	Key(arc, "respawntime", respawn_time);
	Key(arc, "airfinished", air_finished);
	Key(arc, "turnticks", turnticks);
	Key(arc, "oldbuttons", oldbuttons);
	Key(arc, "hazardtype", hazardtype);
	Key(arc, "hazardinterval", hazardinterval);
	Key(arc, "bot", Bot);
	Key(arc, "blendr", BlendR);
	Key(arc, "blendg", BlendG);
	Key(arc, "blendb", BlendB);
	Key(arc, "blenda", BlendA);
	Key(arc, "weaponstate", WeaponState);
	Key(arc, "logtext", LogText);
	Key(arc, "conversionnpc", ConversationNPC);
	Key(arc, "conversionpc", ConversationPC);
	Key(arc, "conversionnpcangle", ConversationNPCAngle);
	Key(arc, "conversionfacetalker", ConversationFaceTalker);
	SerializeFrags(arc, frags);
	Key(arc, "psprites", psprites);
	Key(arc, "currentplayerclass", CurrentPlayerClass);
	Key(arc, "crouchfactor", crouchfactor);
	Key(arc, "crouching", crouching);
	Key(arc, "crouchdir", crouchdir);
	Key(arc, "crouchviewdelta", crouchviewdelta);
	Key(arc, "original_cmd", original_cmd);
	Key(arc, "original_oldbuttons", original_oldbuttons);
	Key(arc, "poisontype", poisontype);
	Key(arc, "poisonpaintype", poisonpaintype);
	Key(arc, "timefreezer", timefreezer);
	Key(arc, "settings_controller", settings_controller);
	Key(arc, "onground", onground);
	Key(arc, "musinfoactor", MUSINFOactor);
	Key(arc, "musinfotics", MUSINFOtics);

	// This comes after every key is written, so the save holds the real button values and only the
	// live record is changed afterwards.
	if (arc.isWriting())
	{
		// The buttons held when the game was saved must not count as
		// pressed again in the next tic.
		oldbuttons = 0xFFFFFFFF;
		original_oldbuttons = 0xFFFFFFFF;
	}
	// The skin is set only when the save named one, with the class just read.
	if (arc.isReading() && skinname.IsNotEmpty())
		userinfo.SkinChanged(skinname.GetChars(), CurrentPlayerClass);
}

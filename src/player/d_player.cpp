// The player record: its copy, its collected pointers, its savegame form
// and the small requests it sends for the console player.

#include <algorithm>

#include "actors/info.h"
#include "console/c_console.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "objects/serializer.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "resourcefiles/w_wad.h"
#include "swrenderer/view/r_renderer.h"

// The player's field of view; a change asks for it through the network.
CUSTOM_CVAR(Float, fov, 90.f, CVF_ARCHIVE | CVF_USERINFO | CVF_NOSTARTCALL)
{
	// Any change to the variable goes to the console player's SetFOV, which clamps the value and
	// sends it as a net command instead of setting the view here.
	players[consoleplayer].SetFOV(self);
}

namespace
{

// Net commands this file writes.
constexpr uint8_t DEM_MYFOV = 28;
// Each value is written as the first byte of its command, with the arguments in the bytes after
// it.
constexpr uint8_t DEM_SETPITCHLIMIT = 63;

// Gives true, which FixPointers counts as 1, only when the field held old and now holds
// replacement. A null field never matches, so a null old replaces nothing.
template<class T>
bool ReplacePointer(TGCPtr<T> &field, const DObject *old, DObject *replacement)
{
	// By layout, as the collected pointer itself reaches its target: the
	// bot's class is not complete here.
	if (field.ForceGet() == nullptr || reinterpret_cast<const DObject *>(field.ForceGet()) != old)
		return false;
	field = reinterpret_cast<T *>(replacement);
	return true;
}

} // namespace

// A pending weapon that points at a destroyed object is cleared to null on read. Null and the
// no-change marker are returned as they are, since the marker is a class descriptor with no object
// flags to test.
AWeapon *FPendingWeaponPtr::Get() const
{
	if (Ptr != nullptr && Ptr != WP_NOCHANGE && (reinterpret_cast<const DObject *>(Ptr)->ObjFlags & ObjDestroyed))
		Ptr = nullptr;
	return Ptr;
}

// The write barrier is called for a stored pending weapon but not for the marker, because the
// marker is no collected object.
void FPendingWeaponPtr::Barrier() const
{
	if (Ptr != WP_NOCHANGE)
		GC::WriteBarrier(reinterpret_cast<DObject *>(Ptr));
}

player_t::~player_t()
{
	// The weapon layers are destroyed together with the record.
	DestroyPSprites();
}

// Copies the record field by field, except userinfo. A field added to player_t must be added here
// as well, or copies will not carry it.
player_t &player_t::operator=(const player_t &p)
{
	if (this == &p)
		return *this;
	mo = p.mo;
	playerstate = p.playerstate;
	cmd = p.cmd;
	original_cmd = p.original_cmd;
	original_oldbuttons = p.original_oldbuttons;
	// userinfo stays the target's own.
	cls = p.cls;
	DesiredFOV = p.DesiredFOV;
	FOV = p.FOV;
	viewz = p.viewz;
	viewheight = p.viewheight;
	deltaviewheight = p.deltaviewheight;
	bob = p.bob;
	Vel = p.Vel;
	centering = p.centering;
	turnticks = p.turnticks;
	attackdown = p.attackdown;
	usedown = p.usedown;
	oldbuttons = p.oldbuttons;
	health = p.health;
	inventorytics = p.inventorytics;
	CurrentPlayerClass = p.CurrentPlayerClass;
	// frags is an array, so it is copied element by element.
	std::copy(std::begin(p.frags), std::end(p.frags), std::begin(frags));
	fragcount = p.fragcount;
	lastkilltime = p.lastkilltime;
	multicount = p.multicount;
	spreecount = p.spreecount;
	WeaponState = p.WeaponState;
	ReadyWeapon = p.ReadyWeapon;
	PendingWeapon = p.PendingWeapon;
	psprites = p.psprites;
	cheats = p.cheats;
	timefreezer = p.timefreezer;
	refire = p.refire;
	inconsistent = p.inconsistent;
	waiting = p.waiting;
	killcount = p.killcount;
	itemcount = p.itemcount;
	secretcount = p.secretcount;
	damagecount = p.damagecount;
	bonuscount = p.bonuscount;
	hazardcount = p.hazardcount;
	hazardinterval = p.hazardinterval;
	hazardtype = p.hazardtype;
	poisoncount = p.poisoncount;
	poisontype = p.poisontype;
	poisonpaintype = p.poisonpaintype;
	poisoner = p.poisoner;
	attacker = p.attacker;
	extralight = p.extralight;
	fixedcolormap = p.fixedcolormap;
	fixedlightlevel = p.fixedlightlevel;
	morphTics = p.morphTics;
	MorphedPlayerClass = p.MorphedPlayerClass;
	MorphStyle = p.MorphStyle;
	MorphExitFlash = p.MorphExitFlash;
	PremorphWeapon = p.PremorphWeapon;
	chickenPeck = p.chickenPeck;
	jumpTics = p.jumpTics;
	onground = p.onground;
	respawn_time = p.respawn_time;
	camera = p.camera;
	air_finished = p.air_finished;
	LastDamageType = p.LastDamageType;
	MUSINFOactor = p.MUSINFOactor;
	MUSINFOtics = p.MUSINFOtics;
	settings_controller = p.settings_controller;
	crouching = p.crouching;
	crouchdir = p.crouchdir;
	Bot = p.Bot;
	BlendR = p.BlendR;
	BlendG = p.BlendG;
	BlendB = p.BlendB;
	BlendA = p.BlendA;
	LogText = p.LogText;
	MinPitch = p.MinPitch;
	MaxPitch = p.MaxPitch;
	crouchfactor = p.crouchfactor;
	crouchoffset = p.crouchoffset;
	crouchviewdelta = p.crouchviewdelta;
	weapons = p.weapons;
	ConversationNPC = p.ConversationNPC;
	ConversationPC = p.ConversationPC;
	ConversationNPCAngle = p.ConversationNPCAngle;
	ConversationFaceTalker = p.ConversationFaceTalker;
	return *this;
}

// Points every player pointer equal to old at replacement and returns how many pointers changed.
// For example, it returns 2 when old was both mo and camera.
int player_t::FixPointers(const DObject *old, DObject *replacement)
{
	int changed = 0;
	changed += ReplacePointer(mo, old, replacement);
	changed += ReplacePointer(poisoner, old, replacement);
	changed += ReplacePointer(attacker, old, replacement);
	changed += ReplacePointer(camera, old, replacement);
	changed += ReplacePointer(Bot, old, replacement);
	changed += ReplacePointer(ReadyWeapon, old, replacement);
	// PendingWeapon has its own pointer type, which ReplacePointer does not take, so its stored
	// value is compared here instead.
	if (PendingWeapon.ForceGet() != nullptr && reinterpret_cast<const DObject *>(PendingWeapon.ForceGet()) == old)
	{
		PendingWeapon = static_cast<AWeapon *>(replacement);
		changed++;
	}
	changed += ReplacePointer(PremorphWeapon, old, replacement);
	// The layer list is checked through its read rule: a destroyed head
	// is no longer a list.
	if (psprites.Get() != nullptr && static_cast<const DObject *>(psprites.Get()) == old)
	{
		psprites = static_cast<DPSprite *>(replacement);
		changed++;
	}
	changed += ReplacePointer(ConversationNPC, old, replacement);
	changed += ReplacePointer(ConversationPC, old, replacement);
	changed += ReplacePointer(MUSINFOactor, old, replacement);
	return changed;
}

// Marks each object the record points to, so the collector keeps it alive, and returns
// sizeof(player_t) to the caller.
size_t player_t::PropagateMark()
{
	GC::Mark(mo);
	GC::Mark(poisoner);
	GC::Mark(attacker);
	GC::Mark(camera);
	GC::Mark(Bot);
	GC::Mark(ReadyWeapon);
	GC::Mark(ConversationNPC);
	GC::Mark(ConversationPC);
	GC::Mark(MUSINFOactor);
	GC::Mark(PremorphWeapon);
	GC::Mark(psprites);
	// The "no change" marker is a class descriptor, not an object.
	if (PendingWeapon.ForceGet() != WP_NOCHANGE)
	{
		// The pointer is read out into a plain variable for marking and then written back into
		// PendingWeapon.
		AWeapon *pending = PendingWeapon.ForceGet();
		GC::Mark(pending);
		PendingWeapon = pending;
	}
	return sizeof(player_t);
}

// Loads the lump LOG<num> from the global namespace (LOG12 for 12) and makes it the log text; if
// the lump is missing, the log is left unchanged.
void player_t::SetLogNumber(int num)
{
	// 26 bytes hold LOG, the widest int and the terminator.
	char lumpname[26];
	snprintf(lumpname, sizeof(lumpname), "LOG%d", num);
	int lumpnum = Wads.CheckNumForName(lumpname, NAMESPACE_GLOBAL);
	if (lumpnum < 0)
		return;
	FMemLump data = Wads.ReadLump(lumpnum);
	// The lump's text is taken byte for byte, up to its own end.
	FString text(static_cast<const char *>(data.GetMem() != nullptr ? data.GetMem() : ""),
	    data.GetSize() > 0 ? data.GetSize() - 1 : 0);
	SetLogText(text.GetChars());
}

// Stores the text and, when CheckLocalView reports the console player's view on this actor, echoes
// it to the console in the switched colour, followed by a newline.
void player_t::SetLogText(const char *text)
{
	LogText = text;
	if (mo != nullptr && mo->CheckLocalView(consoleplayer))
	{
		// Byte 0x1C and "F" switch the console's text colour.
		AddToConsole(-1, "\x1c" "F");
		AddToConsole(-1, text);
		AddToConsole(-1, "\n");
	}
}

// Checks the console player's actor and sends one request, whichever record it is called on. For
// example, 200 is sent as 179 and 2 is sent as 5.
void player_t::SetFOV(float value)
{
	player_t *console = &players[consoleplayer];
	if (console->mo == nullptr)
		return;
	// With DF_NO_FOV set, only the net arbitrator's request goes through.
	if ((dmflags & DF_NO_FOV) && consoleplayer != Net_Arbitrator)
	{
		Printf("A setting controller has disabled FOV changes.\n");
		return;
	}
	// Not-a-number compares false everywhere; it asks for the narrowest view.
	float clamped = value >= 5.f ? std::min(value, 179.f) : 5.f;
	Net_WriteByte(DEM_MYFOV);
	// The clamped value, from 5 to 179, fits in one byte; the conversion drops the fraction, so
	// 90.7 is sent as 90.
	Net_WriteByte(uint8_t(clamped));
}

// Only the console player's own record sends anything: the command byte, then the renderer's
// maximum view pitch for false and then for true, one byte each.
void player_t::SendPitchLimits() const
{
	// Without a renderer (a run that draws nothing) there are no limits to
	// tell.
	if (this != &players[consoleplayer] || Renderer == nullptr)
		return;
	Net_WriteByte(DEM_SETPITCHLIMIT);
	Net_WriteByte(uint8_t(Renderer->GetMaxViewPitch(false)));
	Net_WriteByte(uint8_t(Renderer->GetMaxViewPitch(true)));
}

// Searches the table from its last entry back, so a later entry wins over an earlier one for the
// same damage type. The actor's class must inherit from the entry's class, and color is written
// only when an entry matches.
bool player_t::GetPainFlash(FName type, PalEntry *color) const
{
	if (mo == nullptr)
		return false;
	const PClass *type_cls = mo->GetClass();
	for (unsigned i = PainFlashes.Size(); i-- > 0;)
	{
		if (PainFlashes[i].DamageType == type && type_cls->InheritsFrom(PainFlashes[i].Class))
		{
			*color = PainFlashes[i].Color;
			return true;
		}
	}
	return false;
}

// An unmorphed player (morphTics 0) can always crouch; a morphed one can only if its actor has
// PPF_CROUCHABLEMORPH.
bool player_t::CanCrouch() const
{
	return morphTics == 0 || (mo != nullptr && (mo->PlayerFlags & PPF_CROUCHABLEMORPH));
}

// Returns the player to standing: a crouch factor of 1 is full height, and the view height goes
// back to the actor's, or to 0 when there is no actor.
void player_t::Uncrouch()
{
	crouching = 0;
	crouchdir = 0;
	crouchfactor = 1;
	crouchviewdelta = 0;
	viewheight = mo != nullptr ? mo->ViewHeight : 0;
}

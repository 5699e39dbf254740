// The lumps that give the test game a fight: its item and monster classes
// (compiled at every start like any game's scripts), the lock of its locked
// door, the editor numbers its maps use, the translator of its binary
// maps' line types, the switch texture pair and the small font of the
// status bar's numbers. Every value is this project's own, chosen to suit
// the test game's small maps.

#include <string>

#include "generator/testgame.h"
#include "generator/testgame_cells.h"
#include "generator/testgame_letters.h"

namespace
{

// What each kind of item does when picked up; the engine's own item class
// joins an item to its toucher's inventory or adds to the one held.
const char *const ItemScript = R"(version "2.4"

class Health : Inventory
{
	default
	{
		Inventory.Amount 1;
		Inventory.MaxAmount 100;
		Inventory.PickupSound "misc/i_pkup";
	}

	override bool TryPickup(Actor toucher)
	{
		if (!toucher.GiveBody(Amount, MaxAmount))
			return false;
		toucher.A_PlaySound(PickupSound, 3);
		Destroy();
		return true;
	}
}

class BasicArmorPickup : Inventory
{
	int SaveAmount;

	default
	{
		Inventory.PickupSound "misc/i_pkup";
	}

	override bool TryPickup(Actor toucher)
	{
		let armor = BasicArmor(toucher.FindInventory("BasicArmor"));
		if (armor == null || armor.Amount >= SaveAmount)
			return false;
		armor.Amount = SaveAmount;
		armor.MaxAmount = SaveAmount;
		armor.SavePercent = 0.5;
		toucher.A_PlaySound(PickupSound, 3);
		Destroy();
		return true;
	}
}

class Key : Inventory
{
	default
	{
		Inventory.MaxAmount 1;
		Inventory.PickupSound "misc/k_pkup";
	}

	// The sound is read first: taking a key it already holds ends this
	// one.
	override bool TryPickup(Actor toucher)
	{
		Sound taken = PickupSound;
		if (!Super.TryPickup(toucher))
			return false;
		toucher.A_PlaySound(taken, 3);
		return true;
	}
}

// Where a teleporter line sends what crosses it. Kept out of the sectors,
// it is never drawn; its frame only lets the map spawn it.
class TeleportDest : Actor
{
	default
	{
		+NOBLOCKMAP
		+NOSECTOR
		+DONTSPLASH
	}
	states
	{
	Spawn:
		TDST A -1;
		stop;
	}
}

// The hitscan weapon: one exact shot of fifteen points every ten tics.
class Tapper : Weapon
{
	default
	{
		Weapon.AmmoType "Pellets";
		Weapon.AmmoGive 40;
		Weapon.AmmoUse 1;
		Weapon.SlotNumber 2;
		Weapon.SelectionOrder 100;
		Inventory.PickupSound "misc/w_pkup";
		AttackSound "weapons/tapper";
		Radius 20;
		Height 16;
	}

	override String PickupMessage() { return "You got the tapper!"; }

	// A second one gives only its ammunition; the first is raised when
	// the player holds no weapon.
	override bool TryPickup(Actor toucher)
	{
		bool gaveAmmo = AmmoGive1 > 0 && toucher.GiveAmmo(AmmoType1, AmmoGive1);
		if (toucher.FindInventory(GetClass()) != null)
		{
			if (!gaveAmmo)
				return false;
			toucher.A_PlaySound(PickupSound, 3);
			Destroy();
			return true;
		}
		toucher.A_PlaySound(PickupSound, 3);
		BecomeItem();
		toucher.AddInventory(self);
		Ammo1 = toucher.FindInventory(AmmoType1);
		if (toucher.player != null && toucher.player.ReadyWeapon == null)
			toucher.player.PendingWeapon = self;
		return true;
	}

	// The weapon layer moves six units a tic between its lowered and
	// raised rows.
	action void A_TapperRaise()
	{
		let psp = player.GetPSprite(WeaponLayer);
		psp.y = max(psp.y - 6, 32);
		if (psp.y <= 32)
			player.SetPSprite(WeaponLayer, invoker.GetReadyState());
	}

	action void A_TapperLower()
	{
		let psp = player.GetPSprite(WeaponLayer);
		psp.y = min(psp.y + 6, 128);
		if (psp.y >= 128)
		{
			player.ReadyWeapon = null;
			player.BringUpWeapon();
		}
	}

	const WeaponLayer = 1;

	states
	{
	Spawn:
		TAPP A -1;
		stop;
	Select:
		TAPG A 1 A_TapperRaise;
		loop;
	Deselect:
		TAPG A 1 A_TapperLower;
		loop;
	Ready:
		TAPG A 1 A_WeaponReady;
		loop;
	Fire:
		TAPG B 4 A_FireBullets(0, 0, 1, 15, "TapperPuff", 3);
		TAPG A 6;
		TAPG A 0 A_ReFire;
		goto Ready;
	}
}

class TapperPuff : Actor
{
	default
	{
		+NOBLOCKMAP
		+NOGRAVITY
	}
	states
	{
	Spawn:
		PUFF AB 4;
		stop;
	}
}

class Pellets : Ammo
{
	default
	{
		Inventory.Amount 10;
		Inventory.MaxAmount 200;
		Inventory.PickupSound "misc/i_pkup";
		Radius 20;
		Height 16;
		+COUNTITEM
	}
	override String PickupMessage() { return "Picked up some pellets."; }
	// The sound is read first: pellets joining those held end this item.
	override bool TryPickup(Actor toucher)
	{
		Sound taken = PickupSound;
		if (!Super.TryPickup(toucher))
			return false;
		toucher.A_PlaySound(taken, 3);
		return true;
	}
	states
	{
	Spawn:
		PELL A -1;
		stop;
	}
}

class Mendkit : Health
{
	default
	{
		Inventory.Amount 25;
		Radius 20;
		Height 16;
		+COUNTITEM
	}
	override String PickupMessage() { return "Picked up a mending kit."; }
	states
	{
	Spawn:
		MEND A -1;
		stop;
	}
}

class Plating : BasicArmorPickup
{
	default
	{
		Radius 20;
		Height 16;
		+COUNTITEM
	}
	override void BeginPlay()
	{
		Super.BeginPlay();
		SaveAmount = 50;
	}
	override String PickupMessage() { return "Picked up the plating."; }
	states
	{
	Spawn:
		PLAT A -1;
		stop;
	}
}

class SquareKey : Key
{
	default
	{
		Radius 20;
		Height 16;
	}
	override String PickupMessage() { return "Picked up the square key."; }
	states
	{
	Spawn:
		SKEY A -1;
		stop;
	}
}

// Walks up to the player and strikes.
class Lunger : Actor
{
	default
	{
		Health 20;
		Radius 20;
		Height 56;
		Speed 10;
		PainChance 100;
		MeleeRange 64;
		Species "Hostile";
		DropItem "Pellets";
		SeeSound "lunger/sight";
		PainSound "lunger/pain";
		DeathSound "lunger/death";
		+NODAMAGETHRUST
		+DONTTHRUST
		+SOLID
		+SHOOTABLE
		+COUNTKILL
		+ISMONSTER
		+CANPASS
	}
	states
	{
	Spawn:
		LUNG A 10 A_Look;
		loop;
	See:
		LUNG AB 2 A_Chase;
		loop;
	Melee:
		LUNG C 6 A_Face(target);
		LUNG D 6 A_CustomMeleeAttack(2);
		goto See;
	Pain:
		LUNG E 4 A_Pain;
		goto See;
	Death:
		LUNG F 6 A_Scream;
		LUNG G 6 A_NoBlocking;
		LUNG H -1;
		stop;
	}
}

// Stays where it stands and lobs bolts: one every 22 tics once it has
// seen the player, and one back 8 tics after every hit, so that it always
// answers the shots that kill it.
class Lobber : Actor
{
	default
	{
		Health 45;
		Radius 20;
		Height 56;
		Speed 0;
		PainChance 256;
		Species "Hostile";
		DropItem "Mendkit";
		SeeSound "lobber/sight";
		PainSound "lobber/pain";
		DeathSound "lobber/death";
		+DONTTHRUST
		+SOLID
		+SHOOTABLE
		+COUNTKILL
		+ISMONSTER
		+CANPASS
	}
	states
	{
	Spawn:
		LOBB A 10 A_Look;
		loop;
	See:
		LOBB AB 6 A_Face(target);
		goto Missile;
	Missile:
		LOBB C 4 A_Face(target);
		LOBB D 6 A_SpawnProjectile("LobberBolt", 32);
		goto See;
	Pain:
		LOBB E 4 A_Pain;
		goto Missile;
	Death:
		LOBB F 6 A_Scream;
		LOBB G 6 A_NoBlocking;
		LOBB H -1;
		stop;
	}
}

class LobberBolt : Actor
{
	default
	{
		Radius 6;
		Height 8;
		Speed 12;
		Damage 1;
		SeeSound "lobber/bolt";
		DeathSound "lobber/boltdie";
		+NODAMAGETHRUST
		+NOBLOCKMAP
		+NOGRAVITY
		+DROPOFF
		+MISSILE
	}
	states
	{
	Spawn:
		BOLT AB 3;
		loop;
	Death:
		BOLT CD 4;
		stop;
	}
}
)";

// The square key opens lock 1.
const char *const LockDefinitions = R"(lock 1
{
	SquareKey
	message "You need the square key to open this door."
	mapcolor 200 200 60
}
)";

// The editor numbers of the game's own things, beside the player starts
// the engine's base definitions give; 14 is the teleport destination the
// world map's pad sends the player to; 9200-9301 are the machinery map's
// decal and polyobject things.
const char *const GameMapInfo = R"(yelkednums
{
	14 = "TeleportDest"
	2001 = "Tapper"
	2002 = "Pellets"
	2003 = "Mendkit"
	2004 = "Plating"
	2005 = "SquareKey"
	3001 = "Lunger"
	3002 = "Lobber"
	9200 = "MachineryMarker"
	9300 = "$PolyAnchor"
	9301 = "$PolySpawn"
}

// The last map: its exit ends the game with the closing sequence.
map MAP04 "The Fight"
{
	next = endsequence, "TestGameFinale"
	translator = "TGXLAT"
	music = "TGMFIGHT"
	titlepatch = "TGLNAM04"
	exitpic = "TGINTER"
	enterpic = "TGINTER"
}

map MAP05 "Machinery"
{
}
)";

// The line types of the game's binary maps, used by a player from the
// line's front: the doors open, wait and close again and can be used
// again; the exit ends the map once. The line flags of the binary layout
// mean what the engine's own translator gives them.
std::string Translator()
{
	using std::to_string;
	return "include \"xlat/yelk_base.txt\"\n"
	       "\n"
	       "define REPEAT (1)\n"
	       "define USE (2)\n"
	       "\n" +
	       to_string(testgame::TG_LINE_DOOR) + " = USE|REPEAT, Door_Raise(tag, 64, 255)\n" +
	       to_string(testgame::TG_LINE_SQUARE_LOCKED_DOOR) + " = USE|REPEAT, Door_LockedRaise(tag, 64, 255, 1)\n" +
	       to_string(testgame::TG_LINE_EXIT) + " = USE, Exit_Normal(0)\n";
}

const char *const SwitchDefinitions = R"(switch TGSWOFF on pic TGSWON tics 0
)";

} // namespace

void AddFightLumps(WadBuilder &wad)
{
	wad.Lump("YSCRIPT", TextBytes(ItemScript));
	wad.Lump("LOCKDEFS", TextBytes(LockDefinitions));
	wad.Lump("MAPINFO", TextBytes(GameMapInfo));
	wad.Lump(testgame::TESTGAME_TRANSLATOR, TextBytes(Translator()));
	wad.Lump("ANIMDEFS", TextBytes(SwitchDefinitions));
	// The status bar's numbers and the messages: one colour, a blank column
	// and row after each glyph.
	wad.Lump("SMALLFNT", TestGameLetterFont("height 6\ncolor 1 255 255 255\n", 1, 1, false));
}

// The lightning thinker. Every draw is from "Lightning": flashes are part of
// the play simulation, which demos and network games replay.

#include "combat/a_lightning.h"

#include <algorithm>

#include "acs/p_acs.h"
#include "combat/p_effects.h"
#include "core/m_random.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "objects/serializer.h"
#include "scripting/vm/events.h"
#include "sound/s_sound.h"
#include "textures/r_sky.h"
#include "video/gi.h"

// Drives lightning through one thinker per level, found on the STAT_LIGHTNING list. Tick counts
// NextFlashDelay down; at zero, or while a flash lasts, LightningFlash either starts a flash or
// dims the flash in progress and restores the light at its end. Starting a flash brightens the
// chosen sectors, stores their old light in SavedLightLevels, sounds thunder and picks the next
// delay. SavedLightLevels is indexed by sector, so FitSavedLevels sizes it to the sector count
// before it is read. P_StartLightning and P_ForceLightning reuse the running thinker or make one.
IMPLEMENT_CLASS(DLightningThinker, false, false)

static FRandom pr_lightning("Lightning");

namespace
{

constexpr int16_t LIGHTNING_UNLIT = 0x7FFF;

bool UnderTheSky(const sector_t &sector)
{
	return sector.GetTexture(sector_t::ceiling) == skyflatnum;
}

DLightningThinker *FindLightning()
{
	FThinkerIterator it(RUNTIME_CLASS(DLightningThinker), STAT_LIGHTNING);
	return static_cast<DLightningThinker *>(it.Next());
}

} // namespace

DLightningThinker::DLightningThinker() : DThinker(STAT_LIGHTNING)
{
	// A thinker made while reading a savegame skips the draw, so loading takes no number from the
	// Lightning stream.
	if (bSerialOverride)
		return;
	NextFlashDelay = ((pr_lightning() & 15) + 5) * 35;
	FitSavedLevels();
}

void DLightningThinker::FitSavedLevels()
{
	const unsigned count = level.sectors.Size();
	const unsigned had = std::min(SavedLightLevels.Size(), count);
	SavedLightLevels.Resize(count);
	for (unsigned i = had; i < count; i++)
		SavedLightLevels[i] = LIGHTNING_UNLIT;
}

void DLightningThinker::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "stopped", Stopped, static_cast<bool *>(nullptr));
	::Serialize(arc, "next", NextFlashDelay, static_cast<int *>(nullptr));
	::Serialize(arc, "count", FlashTimeLeft, static_cast<int *>(nullptr));
	::Serialize(arc, "levels", SavedLightLevels, static_cast<TArray<int16_t> *>(nullptr));
	// A savegame of another length (damaged, or from before the map
	// changed) must not lead a flash outside the array.
	if (arc.isReading())
		FitSavedLevels();
}

void DLightningThinker::Tick()
{
	// While a flash runs, NextFlashDelay does not count down; it resumes only once FlashTimeLeft
	// is 0.
	if (NextFlashDelay == 0 || FlashTimeLeft != 0)
	{
		LightningFlash();
		return;
	}
	--NextFlashDelay;
	// Stopping happens only on a tic with no flash, so a flash in progress always finishes and
	// restores its light first.
	if (Stopped)
		Destroy();
}

void DLightningThinker::LightningFlash()
{
	FitSavedLevels();
	TArray<sector_t> &sectors = level.sectors;
	if (FlashTimeLeft != 0)
	{
		if (--FlashTimeLeft == 0)
		{
			for (unsigned i = 0; i < sectors.Size(); i++)
			{
				if (SavedLightLevels[i] != LIGHTNING_UNLIT)
					sectors[i].lightlevel = SavedLightLevels[i];
				SavedLightLevels[i] = LIGHTNING_UNLIT;
			}
			level.flags &= ~LEVEL_LIGHTNINGFLASH;
		}
		else
		{
			for (unsigned i = 0; i < sectors.Size(); i++)
			{
				// An unlit entry is 0x7FFF, and no 16-bit light exceeds that plus 4, so sectors
				// the flash left alone are never dimmed; lit ones drop 4 per tic and stay above
				// their saved light until the restore.
				if (sectors[i].lightlevel > SavedLightLevels[i] + 4)
					sectors[i].lightlevel = int16_t(sectors[i].lightlevel - 4);
			}
		}
		return;
	}

	// A flash lasts 8 to 15 tics at a light of 200 to 231.
	FlashTimeLeft = (pr_lightning() & 7) + 8;
	const int flash = (pr_lightning() & 31) + 200;
	for (unsigned i = 0; i < sectors.Size(); i++)
	{
		sector_t &sector = sectors[i];
		if (!UnderTheSky(sector) && (sector.special < 197 || sector.special > 199))
			continue;
		SavedLightLevels[i] = sector.lightlevel;
		int lit = flash;
		// Specials 198 and 199 cap the rise: a sector at 120 with a flash of 210 becomes min(210,
		// 184) = 184 for 198, or 152 for 199.
		if (sector.special == 198)
			lit = std::min(flash, sector.lightlevel + 64);
		else if (sector.special == 199)
			lit = std::min(flash, sector.lightlevel + 32);
		// A sector brighter than the flash keeps its light and is not
		// restored afterwards.
		if (lit < SavedLightLevels[i])
			SavedLightLevels[i] = LIGHTNING_UNLIT;
		else
			sector.lightlevel = int16_t(lit);
	}

	level.flags |= LEVEL_LIGHTNINGFLASH;
	S_Sound(0, FSoundID("world/thunder"), 1, 0);
	E_WorldLightning();
	FBehavior::StaticStartTypedScripts(SCRIPT_Lightning, nullptr, false);

	if (NextFlashDelay == 0)
	{
		// The next wait is 16 to 31 tics for a quick repeat, otherwise 175 to 700 tics, or 70 to
		// 315 when both the draw's top bit and bit 0x20 of the level time are clear.
		if (pr_lightning() < 50)
			NextFlashDelay = (pr_lightning() & 15) + 16;
		else if ((pr_lightning() & 128) || (level.maptime & 0x20))
			NextFlashDelay = ((pr_lightning() & 15) + 5) * 35;
		else
			NextFlashDelay = ((pr_lightning() & 7) + 2) * 35;
	}
}

void DLightningThinker::ForceLightning(int mode)
{
	switch (mode)
	{
	case 1:
		NextFlashDelay = 0;
		Stopped = true;
		break;
	case 2:
		Stopped = true;
		break;
	default:
		NextFlashDelay = 0;
		break;
	}
}

void P_StartLightning()
{
	if (gameinfo.gametype == GAME_Orsek && (level.flags2 & LEVEL2_OLDMAPDEFINITION))
	{
		// Maps of that game ask for lightning where nothing could flash.
		const bool lightable = std::any_of(level.sectors.begin(), level.sectors.end(),
		    [](const sector_t &sector) { return UnderTheSky(sector) || sector.special == 198 || sector.special == 199; });
		if (!lightable)
		{
			level.flags &= ~LEVEL_STARTLIGHTNING;
			return;
		}
	}
	if (FindLightning() == nullptr)
		new DLightningThinker();
}

void P_ForceLightning(int mode)
{
	DLightningThinker *lightning = FindLightning();
	if (lightning == nullptr)
		lightning = new DLightningThinker();
	lightning->ForceLightning(mode);
}

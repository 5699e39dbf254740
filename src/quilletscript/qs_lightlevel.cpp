#include "quilletscript/qs_lightlevel.h"

#include "maploader/r_defs.h"
#include "objects/serializer.h"

IMPLEMENT_CLASS(DLightLevel, false, false)

DLightLevel::DLightLevel(sector_t *sector, int destlevel, int speed)
    : DLighting(sector), destlevel(uint8_t(destlevel)), speed(uint8_t(speed))
{
	sector->lightingdata = this;
}

void DLightLevel::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "destlevel", destlevel, static_cast<uint8_t *>(nullptr));
	::Serialize(arc, "speed", speed, static_cast<uint8_t *>(nullptr));
}

void DLightLevel::Tick()
{
	Super::Tick();
	// A save may hold an effect without its sector; it has nothing to
	// change.
	if (sector == nullptr)
	{
		Destroy();
		return;
	}
	const int level = sector->lightlevel;
	const int dest = destlevel;
	const int step = speed;
	if (level < dest && level + step < dest)
	{
		sector->lightlevel = int16_t(level + step);
		return;
	}
	if (level >= dest && dest < level - step)
	{
		sector->lightlevel = int16_t(level - step);
		return;
	}
	sector->lightlevel = int16_t(dest);
	Destroy();
}

void DLightLevel::OnDestroy()
{
	// The base lets go of whichever of the sector's parts is this effect;
	// the light is the one this effect took.
	sector_t *sec = sector;
	Super::OnDestroy();
	if (sec != nullptr && sec->lightingdata.ForceGet() == this)
		sec->lightingdata = nullptr;
}

#pragma once
// The light fade of the legacy scripts: a sector's light level moves by a
// fixed step each tic toward a destination, then the effect ends.

#include <cstdint>

#include "mapspecials/p_lights.h"

class DLightLevel : public DLighting
{
	DECLARE_CLASS(DLightLevel, DLighting)
public:
	// The form a savegame restores into.
	DLightLevel() = default;
	// Takes the sector's light: lightingdata refers to the new effect.
	DLightLevel(sector_t *sector, int destlevel, int speed);

	void Serialize(FSerializer &arc) override;
	void Tick() override;
	void OnDestroy() override;

	uint8_t destlevel = 0;
	uint8_t speed = 0;
};

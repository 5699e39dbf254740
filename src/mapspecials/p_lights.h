#pragma once
// Sector light effects: thinkers that change one sector's light level every
// tic, the entry points of the light specials, and the light effects that
// sector specials start at level start.

#include <cstdint>

#include "mapspecials/dsectoreffect.h"

enum
{
	// The status list of the light effects.
	STAT_LIGHT = 38,
};

// Clamps a light sum to the 16 bits of a sector's light level.
int16_t P_ClampLight(int64_t level);

// The base of every light effect; it only moves the thinker to the light
// effects' list.
class DLighting : public DSectorEffect
{
	DECLARE_CLASS(DLighting, DSectorEffect)
public:
	DLighting() = default;
	explicit DLighting(sector_t *sector);
};

class DFireFlicker : public DLighting
{
	DECLARE_CLASS(DFireFlicker, DLighting)
public:
	DFireFlicker() = default;
	explicit DFireFlicker(sector_t *sector);
	DFireFlicker(sector_t *sector, int upper, int lower);
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	int32_t count = 0, maxLight = 0, minLight = 0;
};

class DFlicker : public DLighting
{
	DECLARE_CLASS(DFlicker, DLighting)
public:
	DFlicker() = default;
	DFlicker(sector_t *sector, int upper, int lower);
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	int32_t count = 0, maxLight = 0, minLight = 0;
};

class DLightFlash : public DLighting
{
	DECLARE_CLASS(DLightFlash, DLighting)
public:
	DLightFlash() = default;
	explicit DLightFlash(sector_t *sector);
	DLightFlash(sector_t *sector, int min, int max);
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	int32_t count = 0, maxLight = 0, minLight = 0, maxTime = 0, minTime = 0;
};

class DStrobe : public DLighting
{
	DECLARE_CLASS(DStrobe, DLighting)
public:
	DStrobe() = default;
	DStrobe(sector_t *sector, int upper, int lower, int utics, int ltics);
	DStrobe(sector_t *sector, int utics, int ltics, bool inSync);
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	int32_t count = 0, minLight = 0, maxLight = 0, darkTime = 0, brightTime = 0;
};

class DGlow : public DLighting
{
	DECLARE_CLASS(DGlow, DLighting)
public:
	DGlow() = default;
	explicit DGlow(sector_t *sector);
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	int32_t minLight = 0, maxLight = 0, direction = 0;
};

// Glows between two levels over maxTics tics, back and forth, or once.
class DGlow2 : public DLighting
{
	DECLARE_CLASS(DGlow2, DLighting)
public:
	DGlow2() = default;
	DGlow2(sector_t *sector, int start, int end, int tics, bool oneshot);
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	int32_t start = 0, end = 0, maxTics = 0, tics = 0;
	bool oneShot = false;
};

// A light that peaks once every 64 tics; a chain of them makes a light
// sequence whose peaks run along the chain.
class DPhased : public DLighting
{
	DECLARE_CLASS(DPhased, DLighting)
public:
	DPhased() = default;
	// Starts the light sequence at the sector (special 2).
	explicit DPhased(sector_t *sector);
	DPhased(sector_t *sector, int baselevel, int phase = 0);
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	uint8_t baseLevel = 0, phase = 0;
};

// The light specials, over the sectors carrying the tag.
void EV_StartLightFlickering(int tag, int upper, int lower);
void EV_StartLightStrobing(int tag, int upper, int lower, int utics, int ltics);
void EV_StartLightStrobing(int tag, int utics, int ltics);
void EV_TurnTagLightsOff(int tag);
void EV_LightTurnOn(int tag, int bright);
void EV_LightTurnOnPartway(int tag, double frac);
void EV_LightChange(int tag, int value);
void EV_StartLightGlowing(int tag, int upper, int lower, int tics);
void EV_StartLightFading(int tag, int value, int tics);
void EV_StopLightEffect(int tag);

// The light effect of the sector's special, at level start.
void P_SpawnLights(sector_t *sector);

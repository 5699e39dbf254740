#pragma once
// Light transfers: surfaces that follow the light level of a control
// sector, the planes of the sectors with a tag or the sides of the lines
// with an ID. The control light may itself be animated, so each tic copies
// it again when it changed.

#include <cstdint>

#include "objects/dthinker.h"

struct sector_t;

enum
{
	// The status list of the light transfers.
	STAT_LIGHTTRANSFER = 39,
};

// Bits of DWallLightTransfer::Flags.
enum : uint8_t
{
	WLF_SIDE1 = 1,
	WLF_SIDE2 = 2,
	WLF_NOFAKECONTRAST = 4,
};

class DLightTransfer : public DThinker
{
	DECLARE_CLASS(DLightTransfer, DThinker)
public:
	DLightTransfer() = default;
	DLightTransfer(sector_t *srcSec, int target, bool copyFloor);
	void Serialize(FSerializer &arc) override;
	void Tick() override;
	void DoTransfer(int16_t level, int target, bool floor);

	sector_t *Source = nullptr;
	int32_t TargetTag = 0;
	bool CopyFloor = false;
	int16_t LastLight = 0;
};

class DWallLightTransfer : public DThinker
{
	DECLARE_CLASS(DWallLightTransfer, DThinker)
public:
	DWallLightTransfer() = default;
	DWallLightTransfer(sector_t *srcSec, int target, uint8_t flags);
	void Serialize(FSerializer &arc) override;
	void Tick() override;
	void DoTransfer(int16_t level, int target, uint8_t flags);

	sector_t *Source = nullptr;
	int32_t TargetID = 0;
	uint8_t Flags = 0;
	int16_t LastLight = 0;
};

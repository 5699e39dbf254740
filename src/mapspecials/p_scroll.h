#pragma once
// Scrollers: thinkers that move the texture offsets of a wall side, a floor
// or a ceiling every tic, or carry the actors standing in a sector, at a
// fixed speed or at one driven by the height changes of a control sector.

#include <cstdint>

#include "objects/dthinker.h"

class DInterpolation;
struct line_t;
struct sector_t;
struct side_t;

enum
{
	// The status list of the scrollers, the first one ticked.
	STAT_SCROLLER = 32,
};

enum EScroll : int
{
	sc_side = 0,
	sc_floor = 1,
	sc_ceiling = 2,
	sc_carry = 3,
};

// The wall parts a wall scroller moves; a bit set.
enum EScrollPos : int
{
	scw_top = 1,
	scw_mid = 2,
	scw_bottom = 4,
	scw_all = 7,
};

class DScroller : public DThinker
{
	DECLARE_CLASS(DScroller, DThinker)
	HAS_OBJECT_POINTERS
public:
	DScroller() = default;
	// control is a sector index, -1 for none; affectee a side index for a
	// wall scroller and a sector index for the others.
	DScroller(EScroll type, double dx, double dy, int control, int affectee, int accel, EScrollPos scrollpos = scw_all);
	// A wall scroller on the line's front side whose speed follows the
	// line's direction.
	DScroller(double dx, double dy, const line_t *l, int control, int accel, EScrollPos scrollpos = scw_all);
	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;
	void Tick() override;

	bool AffectsWall(const side_t *wall) const;
	side_t *GetWall() const;
	sector_t *GetSector() const;
	void SetRate(double dx, double dy)
	{
		m_dx = dx;
		m_dy = dy;
	}
	bool IsType(EScroll type) const { return type == m_Type; }
	EScrollPos GetScrollParts() const { return m_Parts; }

	EScroll m_Type = sc_side;
	double m_dx = 0, m_dy = 0;
	int m_Affectee = 0;
	int m_Control = -1;
	double m_LastHeight = 0;
	double m_vdx = 0, m_vdy = 0;
	int m_Accel = 0;
	EScrollPos m_Parts = scw_all;
	TGCPtr<DInterpolation> m_Interpolations[3];

private:
	void TakeInterpolations();
};

// The scroller of a sector special or a script.
void P_CreateScroller(EScroll type, double dx, double dy, int control, int affectee, int accel,
    EScrollPos scrollpos = scw_all);
// The run-time wall scroll specials: the scrollers of exactly these parts on
// side sidechoice of the lines with the ID get the speed; sides without one
// get a new one; a speed of 0 ends them.
void SetWallScroller(int id, int sidechoice, double dx, double dy, EScrollPos parts);
// The run-time floor, ceiling and carry scroll specials over the tagged
// sectors.
void SetScroller(int tag, EScroll type, double dx, double dy);
// The scrollers of the level's scroll line specials, at level start.
void P_SpawnScrollers();

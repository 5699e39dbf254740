#pragma once
// Pushers: wind and current push the actors of one sector with a constant
// vector; a point pusher pushes (or pulls) the actors around its source
// thing with a force that falls off with distance.

#include "console/c_cvars.h"
#include "core/vectors.h"
#include "objects/dthinker.h"

class AActor;
struct line_t;
struct sector_t;

// Pushers push at all.
EXTERN_CVAR(Bool, var_pushers)

class DPusher : public DThinker
{
	DECLARE_CLASS(DPusher, DThinker)
	HAS_OBJECT_POINTERS
public:
	enum EPusher : int
	{
		p_push = 0,
		p_wind = 2,
		p_current = 3,
	};

	DPusher() = default;
	// With a line the push is its delta and its length; without, angle is
	// in 256ths of a turn. A source makes a point pusher reaching twice
	// the magnitude.
	DPusher(EPusher type, const line_t *l, int magnitude, int angle, AActor *source, int affectee);
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	// The pusher's sector when it is of that kind and carries the tag, else -1.
	int CheckForSectorMatch(EPusher type, int tag) const;
	void ChangeValues(int magnitude, int angle);

	EPusher m_Type = p_push;
	TGCPtr<AActor> m_Source;
	DVector2 m_PushVec;
	double m_Magnitude = 0;
	double m_Radius = 0;
	int m_Affectee = 0;

private:
	void PushAroundSource(AActor *source);
	void PushSectorActors(sector_t *sector);
};

// The pushers of the wind, current and point-push lines, at level start.
void P_SpawnPushers();
// The run-time wind and current specials: the pushers of that kind in the
// tagged sectors change, tagged sectors without one get one.
void AdjustPusher(int tag, int magnitude, int angle, bool wind);
// The first point pusher or puller thing in the sector's thing list.
AActor *P_GetPushThing(int s);

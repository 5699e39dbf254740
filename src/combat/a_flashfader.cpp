// The screen flash fader: one player's blend moved from a start colour to an
// end colour over a number of tics, kept with the level's thinkers.

#include "combat/a_flashfader.h"

#include "gameflow/g_level.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "playsim/actor.h"

IMPLEMENT_CLASS(DFlashFader, false, true)
IMPLEMENT_POINTERS_START(DFlashFader)
IMPLEMENT_POINTER(ForWho)
IMPLEMENT_POINTERS_END

DFlashFader::DFlashFader() : DThinker(STAT_DEFAULT) {}

DFlashFader::DFlashFader(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2, float time,
    AActor *who)
    : DThinker(STAT_DEFAULT), Blends{{r1, g1, b1, a1}, {r2, g2, b2, a2}}, TotalTics(int(time * 35)),
      StartTic(level.maptime), ForWho(who)
{
}

void DFlashFader::OnDestroy()
{
	SetBlend(1.f);
	Super::OnDestroy();
}

void DFlashFader::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "totaltics", TotalTics, static_cast<int *>(nullptr));
	::Serialize(arc, "starttic", StartTic, static_cast<int *>(nullptr));
	::Serialize(arc, "forwho", ForWho, static_cast<TGCPtr<AActor> *>(nullptr));
	if (arc.BeginArray("blends"))
	{
		// Start blend first; a shorter array leaves the rest as they are.
		unsigned count = 8;
		if (arc.isReading() && arc.ArraySize() < count)
			count = arc.ArraySize();
		for (unsigned i = 0; i < count; i++)
			::Serialize(arc, nullptr, Blends[i / 4][i % 4], static_cast<float *>(nullptr));
		arc.EndArray();
	}
}

void DFlashFader::Tick()
{
	if (ForWho == nullptr || ForWho->player == nullptr)
	{
		Destroy();
		return;
	}
	const int elapsed = level.maptime - StartTic;
	if (elapsed >= TotalTics)
	{
		SetBlend(1.f);
		Destroy();
		return;
	}
	// A savegame may place the start after the level's time.
	SetBlend(elapsed > 0 ? float(elapsed) / float(TotalTics) : 0.f);
}

void DFlashFader::SetBlend(float f)
{
	AActor *who = ForWho;
	if (who == nullptr || who->player == nullptr)
		return;
	player_t *player = who->player;
	player->BlendR = Blends[0][0] * (1 - f) + Blends[1][0] * f;
	player->BlendG = Blends[0][1] * (1 - f) + Blends[1][1] * f;
	player->BlendB = Blends[0][2] * (1 - f) + Blends[1][2] * f;
	player->BlendA = Blends[0][3] * (1 - f) + Blends[1][3] * f;
}

void DFlashFader::Cancel()
{
	TotalTics = level.maptime - StartTic;
	Blends[1][3] = 0;
}

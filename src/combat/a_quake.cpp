// Earthquakes. Damage and pushes draw from "Quake" in player-slot order:
// they are part of the play simulation. The view's shaking depends on the
// frame's tic fraction and never feeds back into play.

#include "combat/a_quake.h"

#include <algorithm>
#include <cmath>

#include "combat/p_effects.h"
#include "combat/p_interaction.h"
#include "core/m_random.h"
#include "gameflow/g_players.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "swrenderer/view/r_viewpoint.h"

IMPLEMENT_CLASS(DEarthquake, false, true)
IMPLEMENT_POINTERS_START(DEarthquake)
IMPLEMENT_POINTER(Spot)
IMPLEMENT_POINTERS_END

static FRandom pr_quake("Quake");

namespace
{

constexpr int QUAKE_CHAN_BODY = 4;
// The sound is started on QUAKE_CHAN_BODY with QUAKE_CHAN_LOOP added, while the checks and the
// stop in Tick name QUAKE_CHAN_BODY alone.
constexpr int QUAKE_CHAN_LOOP = 256;

// An array of three read as far as the savegame holds it.
void SerializeQuakeAxes(FSerializer &arc, const char *key, DVector3 &value)
{
	if (!arc.BeginArray(key))
		return;
	double *axes[3] = {&value.X, &value.Y, &value.Z};
	unsigned count = 3;
	// A shorter saved array fills only the leading axes, and the others keep what they held, which
	// is zero for a quake made by the savegame constructor. A longer array has its extra elements
	// left unread.
	if (arc.isReading() && arc.ArraySize() < count)
		count = arc.ArraySize();
	for (unsigned i = 0; i < count; i++)
		::Serialize(arc, nullptr, *axes[i], static_cast<double *>(nullptr));
	arc.EndArray();
}

int ClampQuakeIntensity(int intensity)
{
	// 0 stays 0, so that axis does not shake at all. Any other value lands in 1..9, so -3 becomes
	// 1 and 12 becomes 9.
	return intensity == 0 ? 0 : std::clamp(intensity, 1, 9);
}

// A player on the ground within the damage radius may be hurt, and is
// pushed.
void QuakeHurtAndPush(const DEarthquake &quake, AActor *spot, AActor *victim)
{
	if (pr_quake() < 50)
		P_DamageMobj(victim, nullptr, nullptr, (pr_quake() & 7) + 1, NAME_Quake);
	const DAngle an = victim->angle + DAngle(double(pr_quake()));
	victim->Vel.X += an.Cos() * quake.Intensity.X * 0.5;
	victim->Vel.Y += an.Sin() * quake.Intensity.Y * 0.5;
	(void)spot;
}

} // namespace

DEarthquake::DEarthquake() : DThinker(STAT_EARTHQUAKE) {}

DEarthquake::DEarthquake(AActor *center, int intensityX, int intensityY, int intensityZ, int duration, int damrad,
    int tremrad, FSoundID quakesfx, int flags, double waveSpeedX, double waveSpeedY, double waveSpeedZ, int falloff,
    int highpoint, double rollIntensity, double rollWave)
    : DThinker(STAT_EARTHQUAKE), Spot(center), TremorRadius(tremrad), DamageRadius(damrad), Countdown(duration),
      CountdownStart(duration), QuakeSfx(quakesfx), QuakeFlags(flags), Intensity(intensityX, intensityY, intensityZ),
      WaveSpeed(waveSpeedX, waveSpeedY, waveSpeedZ), Falloff(falloff), Highpoint(highpoint), MiniCount(highpoint),
      RollIntensity(rollIntensity), RollWave(rollWave)
{
}

void DEarthquake::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "spot", Spot, static_cast<TGCPtr<AActor> *>(nullptr));
	// The axes go through SerializeQuakeAxes, so a save holding fewer than three elements still
	// loads.
	SerializeQuakeAxes(arc, "intensity", Intensity);
	::Serialize(arc, "countdown", Countdown, static_cast<int *>(nullptr));
	::Serialize(arc, "tremorradius", TremorRadius, static_cast<double *>(nullptr));
	::Serialize(arc, "damageradius", DamageRadius, static_cast<double *>(nullptr));
	::Serialize(arc, "quakesfx", QuakeSfx, static_cast<FSoundID *>(nullptr));
	::Serialize(arc, "quakeflags", QuakeFlags, static_cast<int *>(nullptr));
	::Serialize(arc, "countdownstart", CountdownStart, static_cast<int *>(nullptr));
	SerializeQuakeAxes(arc, "wavespeed", WaveSpeed);
	::Serialize(arc, "falloff", Falloff, static_cast<double *>(nullptr));
	::Serialize(arc, "highpoint", Highpoint, static_cast<int *>(nullptr));
	::Serialize(arc, "minicount", MiniCount, static_cast<int *>(nullptr));
	::Serialize(arc, "rollintensity", RollIntensity, static_cast<double *>(nullptr));
	::Serialize(arc, "rollwave", RollWave, static_cast<double *>(nullptr));
}

void DEarthquake::Tick()
{
	AActor *spot = Spot;
	// When the quake's actor is gone, the quake ends at once with no sound stop, because there is
	// no actor to stop a sound on.
	if (spot == nullptr)
	{
		Destroy();
		return;
	}
	// The rumble is restarted whenever nothing is playing it on the body channel, so it keeps
	// going after another sound has cut it off.
	if (!S_IsActorPlayingSomething(spot, QUAKE_CHAN_BODY, QuakeSfx))
		S_Sound(spot, QUAKE_CHAN_BODY | QUAKE_CHAN_LOOP, QuakeSfx, 1, ATTN_NORM);
	if (DamageRadius > 0)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (!playeringame[i] || (players[i].cheats & CHEAT_NOCLIP))
				continue;
			AActor *victim = players[i].mo;
			if (victim == nullptr)
				continue;
			const double dist = spot->Distance2D(victim, true);
			// Distance2D ignores height. A player counts only when strictly inside the radius and
			// standing on the floor, since floorz >= z; a player in the air is neither hurt nor
			// pushed.
			if (dist < DamageRadius && victim->floorz >= victim->pos.Z)
				QuakeHurtAndPush(*this, spot, victim);
		}
	}
	// MiniCount starts at Highpoint and runs down to 0. GetModIntensity reads it as the progress
	// of the rising phase.
	if (MiniCount > 0)
		MiniCount--;
	// A quake of no duration (or a savegame's negative count) ends here too
	// rather than rumbling forever.
	if (--Countdown <= 0)
	{
		// The sound is stopped only while this quake's own sound is still playing on the body
		// channel.
		if (S_IsActorPlayingSomething(spot, QUAKE_CHAN_BODY, QuakeSfx))
			S_StopSound(spot, QUAKE_CHAN_BODY);
		Destroy();
	}
}

double DEarthquake::GetModWave(double waveMultiplier) const
{
	// A multiplier of 1 gives one full cycle every 35 countdown steps. For example, Countdown 35
	// with a tic fraction of 0 gives 2π, and the sine is 0. Subtracting the tic fraction keeps the
	// wave moving smoothly between tics.
	const double radians = 2 * M_PI * (Countdown - r_TicFracF) * waveMultiplier / 35;
	return DAngle::FromRadians(radians).Sin();
}

double DEarthquake::GetModIntensity(double value, bool fake) const
{
	// Intensity is doubled before any scaling, so a value of 4 becomes 8, and an unscaled quake
	// returns 8.
	const double I = 2 * value;
	const int F = QuakeFlags, S = CountdownStart, C = Countdown, H = Highpoint, M = MiniCount;
	const bool down = (F & QF_SCALEDOWN) != 0, up = (F & QF_SCALEUP) != 0;
	if (!down && !up)
		return I;
	// A divisor of 0 (a quake of no duration) leaves the strength unscaled
	// instead of handing the view infinite offsets.
	auto scaled = [I](int v, int d) { return d == 0 ? I : I * v / d; };
	// The doubling applies only to the two-way shapes and never to the fake strength that
	// StaticGetQuakeIntensities asks for.
	const bool doubled = (F & QF_FULLINTENSITY) && !fake;
	// A highpoint inside the duration splits the quake into a phase of H tics followed by a phase
	// of S-H tics.
	if (H > 0 && H < S)
	{
		if (down && up)
		{
			int D, v;
			if (M >= 1)
			{
				D = H;
				// While rising, for example with H=20 and M=5, v is 15 and the result is I*15/20.
				// With QF_MAX the shape is inverted, and v is 5.
				v = (F & QF_MAX) ? M : H - M;
			}
			else
			{
				D = S - H;
				// After the highpoint, C starts near S-H and counts down, so the strength falls to
				// 0 at the end. QF_MAX turns this into a rise instead.
				v = (F & QF_MAX) ? D - C : C;
			}
			// The cap is applied before doubling, so QF_FULLINTENSITY can reach twice I.
			v = std::min(v, D);
			return scaled(doubled ? v * 2 : v, D);
		}
		if (down)
			return scaled(std::min(C, H), H);
		return scaled(std::min(H - M, H), H);
	}
	if (down && up)
	{
		// With no usable highpoint the shape peaks at mid-duration. For example, with S=100 and
		// C=30, v is min(30,70)=30, giving I*0.3; with QF_MAX, v is 70, giving I*0.7.
		int v = (F & QF_MAX) ? std::max(C, S - C) : std::min(C, S - C);
		v = std::min(v, S);
		return scaled(doubled ? v * 2 : v, S);
	}
	if (down)
		return scaled(std::min(C, S), S);
	// Scale-up alone with a highpoint at or past the duration grows with MiniCount's progress over
	// S.
	if (H > 0)
		return scaled(std::min(H - M, S), S);
	return scaled(std::min(S - C, S), S);
}

double DEarthquake::GetFalloff(double dist) const
{
	if (dist < Falloff)
		return 1.;
	// The strength fades linearly between Falloff and TremorRadius. For example, with Falloff 100,
	// TremorRadius 300 and distance 200, the result is 1-100/200=0.5. A distance equal to Falloff,
	// or an unusable Falloff, gives full strength.
	if (Falloff > 0 && Falloff < TremorRadius && dist > Falloff && dist < TremorRadius)
		return 1. - (dist - Falloff) / (TremorRadius - Falloff);
	return 1.;
}

int DEarthquake::StaticGetQuakeIntensities(AActor *victim, FQuakeJiggers &jiggers)
{
	// A noclipping player is not shaken at all, and the count is 0.
	if (victim->player != nullptr && (victim->player->cheats & CHEAT_NOCLIP))
		return 0;
	int count = 0;
	FThinkerIterator it(RUNTIME_CLASS(DEarthquake), STAT_EARTHQUAKE);
	while (auto *quake = static_cast<DEarthquake *>(it.Next()))
	{
		AActor *spot = quake->Spot;
		if (spot == nullptr)
			continue;
		const double dist = spot->Distance2D(victim, true);
		// Quakes whose actor is gone or whose radius does not reach the viewer are skipped and not
		// counted.
		if (dist >= quake->TremorRadius)
			continue;
		const double falloff = quake->GetFalloff(dist);
		const double r = quake->GetModIntensity(quake->RollIntensity);
		// This is the bare scaling curve, strength 2 at full, without the QF_FULLINTENSITY
		// doubling.
		const double strength = quake->GetModIntensity(1., true);
		const DVector3 i(quake->GetModIntensity(quake->Intensity.X), quake->GetModIntensity(quake->Intensity.Y),
		    quake->GetModIntensity(quake->Intensity.Z));
		++count;
		if (!(quake->QuakeFlags & QF_WAVE))
		{
			// Random shaking keeps the strongest quake per axis, each weighted by its own falloff.
			jiggers.RollShake = falloff * std::max(r, jiggers.RollShake);
			DVector3 &shake = (quake->QuakeFlags & QF_RELATIVE) ? jiggers.RelativeShakeIntensity : jiggers.ShakeIntensity;
			shake.X = std::max(shake.X, falloff * i.X);
			shake.Y = std::max(shake.Y, falloff * i.Y);
			shake.Z = std::max(shake.Z, falloff * i.Z);
		}
		else
		{
			jiggers.RollWaveOffset = r * quake->GetModWave(quake->RollWave) * falloff * strength;
			DVector3 &wave = (quake->QuakeFlags & QF_RELATIVE) ? jiggers.RelativeWaveOffset : jiggers.WaveOffset;
			// Wave offsets from several quakes add up. Each axis runs its own sine, at its own
			// speed.
			wave.X += falloff * strength * i.X * quake->GetModWave(quake->WaveSpeed.X);
			wave.Y += falloff * strength * i.Y * quake->GetModWave(quake->WaveSpeed.Y);
			wave.Z += falloff * strength * i.Z * quake->GetModWave(quake->WaveSpeed.Z);
		}
	}
	return count;
}

bool P_StartQuakeXYZ(AActor *activator, int tid, int intensityX, int intensityY, int intensityZ, int duration,
    int damrad, int tremrad, FSoundID quakesfx, int flags, double waveSpeedX, double waveSpeedY, double waveSpeedZ,
    int falloff, int highpoint, double rollIntensity, double rollWave)
{
	intensityX = ClampQuakeIntensity(intensityX);
	intensityY = ClampQuakeIntensity(intensityY);
	intensityZ = ClampQuakeIntensity(intensityZ);
	auto start = [&](AActor *center) {
		new DEarthquake(center, intensityX, intensityY, intensityZ, duration, damrad, tremrad, quakesfx, flags,
		    waveSpeedX, waveSpeedY, waveSpeedZ, falloff, highpoint, rollIntensity, rollWave);
	};
	// With tid 0 the activator is the centre, and with no activator nothing starts.
	if (tid == 0)
	{
		if (activator == nullptr)
			return false;
		start(activator);
		return true;
	}
	bool made = false;
	// Actors are found through the hash bucket of the tid's low 7 bits. The tid check skips the
	// other actors that share the bucket, and one quake starts per matching actor.
	for (AActor *center = AActor::TIDHash[uint32_t(tid) & 127]; center != nullptr; center = center->tidnext)
	{
		if (center->tid != tid)
			continue;
		start(center);
		made = true;
	}
	return made;
}

bool P_StartQuake(AActor *activator, int tid, int intensity, int duration, int damrad, int tremrad,
    FSoundID quakesfx)
{
	// X and Y get the same intensity and Z gets none, with no flags, waves, falloff, highpoint or
	// roll.
	return P_StartQuakeXYZ(activator, tid, intensity, intensity, 0, duration, damrad, tremrad, quakesfx, 0, 0, 0, 0, 0,
	    0, 0, 0);
}

#pragma once
// Earthquakes: thinkers bound to an actor that shake the views of nearby
// players, may hurt and push those on the ground, and rumble.

#include "core/vectors.h"
#include "objects/dobjgc.h"
#include "objects/dthinker.h"
#include "sound/s_sound.h"

class AActor;
class FSerializer;

enum
{
	STAT_EARTHQUAKE = 40,
};

// Bits of DEarthquake::QuakeFlags.
enum
{
	QF_RELATIVE = 0x01,      // shakes along the view, into the relative totals
	QF_SCALEDOWN = 0x02,     // weakens over time
	QF_SCALEUP = 0x04,       // strengthens over time
	QF_MAX = 0x08,           // inverts the rise-and-fall shape
	QF_FULLINTENSITY = 0x10, // doubles the rise-and-fall scale
	QF_WAVE = 0x20,          // sine offsets in place of random shaking
};

// How all quakes together shake one viewer; the caller clears it. Shakes
// take the larger per axis, wave offsets add up.
struct FQuakeJiggers
{
	DVector3 ShakeIntensity;
	DVector3 RelativeShakeIntensity;
	DVector3 WaveOffset;
	DVector3 RelativeWaveOffset;
	double RollShake = 0;
	double RollWaveOffset = 0;
};

class DEarthquake : public DThinker
{
	DECLARE_CLASS(DEarthquake, DThinker)
	HAS_OBJECT_POINTERS
public:
	// For savegames, which fill in the fields.
	DEarthquake();
	DEarthquake(AActor *center, int intensityX, int intensityY, int intensityZ, int duration, int damrad,
	    int tremrad, FSoundID quakesfx, int flags, double waveSpeedX, double waveSpeedY, double waveSpeedZ,
	    int falloff, int highpoint, double rollIntensity, double rollWave);

	void Serialize(FSerializer &arc) override;
	void Tick() override;

	// The number of quakes shaking the viewer, their shaking in jiggers.
	static int StaticGetQuakeIntensities(AActor *viewer, FQuakeJiggers &jiggers);

	double GetModWave(double waveMultiplier) const;
	double GetModIntensity(double intensity, bool fake = false) const;
	double GetFalloff(double dist) const;

	TGCPtr<AActor> Spot;
	double TremorRadius = 0, DamageRadius = 0;
	int Countdown = 0;
	int CountdownStart = 0;
	FSoundID QuakeSfx;
	int QuakeFlags = 0;
	DVector3 Intensity;
	DVector3 WaveSpeed;
	double Falloff = 0;
	int Highpoint = 0, MiniCount = 0;
	double RollIntensity = 0, RollWave = 0;
};

#pragma once
// World effects that actions start: earthquakes and sprayed decals.

class AActor;
class FSoundID;

// An earthquake around the actor (or around the actors of the thing ID
// when it is not 0).
bool P_StartQuake(AActor *activator, int tid, int intensity, int duration, int damrad, int tremrad,
    FSoundID quakesfx);
bool P_StartQuakeXYZ(AActor *activator, int tid, int intensityX, int intensityY, int intensityZ, int duration,
    int damrad, int tremrad, FSoundID quakesfx, int flags, double waveSpeedX, double waveSpeedY, double waveSpeedZ,
    int falloff, int highpoint, double rollIntensity, double rollWave);
// Sprays the named decal on the wall in front of the actor.
void SprayDecal(AActor *shooter, const char *name);

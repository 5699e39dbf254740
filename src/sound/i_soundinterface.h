#pragma once
// Records passed between the sound core and the sound back end.

#include <cstdint>

// The back end's sample object; an empty handle (null payload) is no sample.
struct SoundHandle
{
	void *Payload;

	bool isValid() const { return Payload != nullptr; }
	void Clear() { Payload = nullptr; }
};

// Distance attenuation of a sound. CurveKind 0 is the default curve, 1
// linear, 2 logarithmic (FarDist then holds the rolloff factor), 3 the
// custom curve.
struct FRolloffInfo
{
	int32_t CurveKind;
	float NearDist;
	float FarDist;
};

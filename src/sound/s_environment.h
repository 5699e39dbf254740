#pragma once
// Reverb environments: the acoustics a sound zone gives the sounds heard in
// it. An environment is known by its 16-bit ID, two bytes as 0xHHLL, and by
// its name.

#include <cstdint>

// The property set handed to the mixer, in the layout its reverb takes:
// 31 four-byte fields.
struct REVERB_PROPERTIES
{
	int32_t Instance;
	int32_t Environment;
	float EnvironmentSize;
	float EnvironmentDiffusion;
	int32_t Room;
	int32_t RoomHF;
	int32_t RoomLF;
	float DecayTime;
	float DecayHFRatio;
	float DecayLFRatio;
	int32_t Reflections;
	float ReflectionsDelay;
	float ReflectionsPanX;
	float ReflectionsPanY;
	float ReflectionsPanZ;
	int32_t Reverb;
	float ReverbDelay;
	float ReverbPanX;
	float ReverbPanY;
	float ReverbPanZ;
	float EchoTime;
	float EchoDepth;
	float ModulationTime;
	float ModulationDepth;
	float AirAbsorptionHF;
	float HFReference;
	float LFReference;
	float RoomRolloffFactor;
	float Diffusion;
	float Density;
	uint32_t Flags;
};

class ReverbContainer
{
public:
	ReverbContainer *Next = nullptr; // the list is sorted by ID
	const char *Name = nullptr;      // owned, except by the built-in ones
	uint16_t ID = 0;
	bool IsBuiltin = false;          // never freed, never replaced
	bool Modified = false;           // the back end applies it again once
	REVERB_PROPERTIES Properties = {};
	bool SoftwareUnderwater = false; // the back end's own underwater filter
};

// The head of the sorted list of every known environment; it starts at
// the environment without reverb.
extern ReverbContainer *Environments;
// Entry 0 (no reverb) and the 25 presets of IDs 1 0 to 25 0, the bases of
// the defined environments; entry 0 is the fallback.
extern ReverbContainer *DefaultEnvironments[26];
// When set, the back end uses it instead of the listener's environment.
extern ReverbContainer *ForcedEnvironment;

// The environment with that ID, null when there is none.
ReverbContainer *S_FindEnvironment(int id);
// The first environment of that name (any case), null for none or null.
ReverbContainer *S_FindEnvironment(const char *name);
// Inserts by ID: a built-in of the same ID stays (and the new record is
// freed), a defined one is replaced (and freed).
void S_AddEnvironment(ReverbContainer *settings);
// Frees every defined environment, leaving the built-in ones.
void S_UnloadReverbDef();
// Reads every REVERBS lump, after removing what an earlier reading defined.
void S_ParseReverbDef();

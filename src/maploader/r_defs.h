#pragma once
// The map geometry records that hold collected objects.

#include <cstdint>

#include "core/tarray.h"
#include "core/vectors.h"
#include "objects/dobject.h"

class AActor;
class DInterpolation;
class DSectorEffect;

struct vertex_t
{
	double x = 0, y = 0;
};

struct line_t
{
	vertex_t *v1 = nullptr; // the first vertex
	double dx = 0, dy = 0;  // the second vertex minus the first
};

// Bits of a sector's Flags.
enum : uint32_t
{
	SECF_WASSECRET = 0x40000000, // the sector was a secret; stays after it is found
	SECF_SECRET = 0x80000000,    // a secret not yet found
};

// A floor or ceiling as a plane equation: the height at (x, y) is
// (D + normal.X * x + normal.Y * y) * negiC.
struct secplane_t
{
	DVector3 normal;
	double D = 0;
	double negiC = 0; // the negated reciprocal of normal.Z
};

struct sector_t
{
	int sectornum = 0;             // the sector's index in the level
	int16_t lightlevel = 0;
	uint32_t Flags = 0;
	TGCPtr<AActor> SoundTarget;    // the actor that last made noise here
	TGCPtr<AActor> SecActTarget;   // the sector action things
	TGCPtr<DSectorEffect> floordata;
	TGCPtr<DSectorEffect> ceilingdata;
	TGCPtr<DSectorEffect> lightingdata;
	// Floor, ceiling, floor offsets, ceiling offsets.
	TGCPtr<DInterpolation> interpolations[4];
	secplane_t floorplane;
	secplane_t ceilingplane;
	TArray<line_t *> Lines;        // the lines bounding the sector
};

struct side_t
{
	// Top, middle and bottom texture parts.
	struct part
	{
		TGCPtr<DInterpolation> interpolation;
	};
	part textures[3];
};

template<> struct IsRelocatable<vertex_t> : std::true_type {};
template<> struct IsRelocatable<line_t> : std::true_type {};
template<> struct IsRelocatable<sector_t> : std::true_type {};
template<> struct IsRelocatable<side_t> : std::true_type {};

#pragma once
// Particles: projected while the walk visits their subsector into records
// with neither picture nor voxel, and drawn by blending a solid square into
// the canvas itself, after the drawer queue has been flushed.

struct particle_t;
struct sector_t;
struct vissprite_t;

// Projects a particle of the subsector the walk visits; shade is the
// sector's sprite shade (16.16), fakeside as for R_AddSprites.
void R_ProjectParticle(particle_t *particle, const sector_t *sector, int shade, int fakeside);

// The masked walls behind the record first, then the square, blended by the
// record's 0..255 alpha.
void R_DrawParticle_C(vissprite_t *vis);

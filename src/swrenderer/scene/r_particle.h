#pragma once
// The particle drawer: blends a particle's solid square into the canvas
// itself, after the drawer queue has been flushed.

struct particle_t;
struct sector_t;
struct vissprite_t;

// Projects a particle of the subsector the walk visits; shade is the
// sector's sprite shade (16.16), fakeside as for R_AddSprites.
void R_ProjectParticle(particle_t *particle, const sector_t *sector, int shade, int fakeside);

void R_DrawParticle_C(vissprite_t *vis);

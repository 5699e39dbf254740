#pragma once
// The particle drawer: blends a particle's solid square into the canvas
// itself, after the drawer queue has been flushed.

struct vissprite_t;

void R_DrawParticle_C(vissprite_t *vis);

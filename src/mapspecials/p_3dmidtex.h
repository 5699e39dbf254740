#pragma once
// 3D middle textures: the solid middle texture of a two-sided line that
// actors stand on and bump their heads under, and the lines of them that
// follow a control sector's floor or ceiling.

#include "core/tarray.h"

class AActor;
class DInterpolation;
class FSerializer;
struct FLineOpening;
struct line_t;
struct sector_t;

// Attaches to the control sector's floor (ceiling) the 3D middle texture
// lines with the line ID, inside the sectors with the tag when the tag is
// not 0; earlier attachments stay. Nothing when both are 0.
void P_Attach3dMidtexLinesToSector(sector_t *dest, int lineid, int tag, bool ceiling);
// Moves the attached middle textures of the control sector's floor
// (ceiling) by move and checks the sectors around them; false when one of
// them reported a blocked move.
bool P_Scroll3dMidtex(sector_t *sector, int crush, double move, bool ceiling, bool instant = false);
// Appends the middle-texture offset interpolations of the attached lines,
// front side first.
void P_Start3dMidtexInterpolations(TArray<DInterpolation *> &list, sector_t *sector, bool ceiling);
// The heights of the top and bottom of the line's middle texture seen from
// sideno; false when there is none to stand on.
bool P_GetMidTexturePosition(const line_t *line, int sideno, double *ptextop, double *ptexbot);
// Narrows the opening by the line's solid middle texture; whether the actor
// touches it, with the opening's abovemidtex set when it stands above it.
bool P_LineOpening_3dMidtex(AActor *thing, const line_t *linedef, FLineOpening &open, bool restrict = false);
// The attachments in the savegame form of the control sector's object:
// "midtexf_lines", "midtexf_sectors", "midtexc_lines", "midtexc_sectors",
// each left out when empty. Reading empties an array whose key is absent
// and drops the references the level cannot resolve.
void P_Serialize3dMidtexAttachments(FSerializer &arc, sector_t &sector);

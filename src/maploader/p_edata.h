#pragma once
// ExtraData: line, sector and thing records of a map's ExtraData lump.

struct FMapThing;
struct line_t;

// Applies the ExtraData line record of that number to a line whose special
// names one.
void ProcessEDLinedef(line_t *line, int recordnum);
// Applies the ExtraData thing record of that number to a thing whose editor
// number names one.
void ProcessEDMapthing(FMapThing *mt, int recordnum);

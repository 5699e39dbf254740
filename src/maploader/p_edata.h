#pragma once
// ExtraData: line, sector and thing records of a map's ExtraData lump.

struct line_t;

// Applies the ExtraData line record of that number to a line whose special
// names one.
void ProcessEDLinedef(line_t *line, int recordnum);

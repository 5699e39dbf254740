#pragma once
// The number of a line in the current level's line array: the number that
// messages print, the line-ID table keys on and per-line side tables use.

struct line_t;

int LineIndex(const line_t *line);

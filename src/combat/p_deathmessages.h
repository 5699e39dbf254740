#pragma once
// The deathmatch texts of killing sprees and multikills shown on the status
// bar.

#include <cstdint>

#include "console/c_cvars.h"

EXTERN_CVAR(Bool, cl_showsprees)
EXTERN_CVAR(Bool, cl_showmultikills)

// Status bar message ids: the characters packed low byte first.
constexpr uint32_t SpreeMessageId = 'K' | ('S' << 8) | ('P' << 16) | (uint32_t('R') << 24);
constexpr uint32_t MultikillMessageId = 'M' | ('K' << 8) | ('I' << 16) | (uint32_t('L') << 24);

// The string-table key of a spree or multikill count; null for counts that
// say nothing.
const char *SpreeKey(int spreecount);
const char *MultikillKey(int multicount);

// Expands text with the victim's gender and the two names and shows it; a
// null text shows nothing.
void ShowSpreeMessage(const char *text, int gender, const char *victim, const char *killer);
void ShowMultikillMessage(const char *text, int gender, const char *victim, const char *killer);

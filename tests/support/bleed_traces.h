#pragma once
// Blood decals in the recorded calls: each decal a bleed tries is one trace
// from the bleeder, so tests count them and set them apart from the rest.

#include <cstdint>
#include <string>
#include <vector>

#include "playsim/actor.h"
#include "playsim/p_hitscan.h"
#include "core/standinlog.h"

// The blood-decal traces in the log: from the bleeder's middle, 172
// long, against lines that block everything, ignoring the bleeder.
inline bool IsBleedTrace(const std::string &line, AActor *bleeder)
{
	const std::string head = std::string("Trace(") +
	                         StandInText(bleeder->pos + DVector3(0., 0., bleeder->Height / 2)).GetChars() + ", ";
	const std::string tail = std::string(", 172, 0, 32768, ") + StandInText(bleeder).GetChars() + ", 1)";
	return line.compare(0, head.size(), head) == 0 && line.size() > tail.size() &&
	       line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}
inline int BleedTraces(const std::vector<std::string> &log, AActor *bleeder)
{
	int count = 0;
	for (const std::string &line : log)
		count += IsBleedTrace(line, bleeder);
	return count;
}
inline std::vector<std::string> WithoutBleedTraces(std::vector<std::string> log, AActor *bleeder)
{
	std::erase_if(log, [bleeder](const std::string &line) { return IsBleedTrace(line, bleeder); });
	return log;
}
// How many decals a bleed of that damage tries with "TraceBleed" seeded
// so: up to 10 one in 96 of 256 draws, 11 to 14 one, 15 to 24 two, and
// above a smear in 24 of 256 draws, else three. leading: the draws the
// bleed takes before it counts (2 when it picks its own angle and pitch).
inline int BleedCount(int damage, uint32_t seed, int leading = 0)
{
	pr_tracebleed.Init(seed);
	for (int i = 0; i < leading; i++)
		pr_tracebleed();
	int count;
	if (damage <= 10)
		count = pr_tracebleed() < 160 ? 0 : 1;
	else if (damage < 15)
		count = 1;
	else if (damage < 25)
		count = 2;
	else
		count = pr_tracebleed() < 24 ? 1 : 3;
	pr_tracebleed.Init(seed);
	return count;
}


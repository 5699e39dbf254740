// The "secret" command: the hints of a SECRETS text lump for one map. The
// lump has a section per map, opened by a line "[MAPNAME]"; each line of the
// section is one hint. A hint that begins with "$S<sector>" or "$T<tid>"
// (and an optional ';') is coloured by whether that secret has been found.

#include "program/c_infocmds.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/c_console.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "objects/dobjtype.h"
#include "playsim/actor.h"
#include "resourcefiles/w_wad.h"
#include "video/v_font.h"
#include "video/v_video.h"

namespace
{

// Colours of the hints.
const char *const ColorHint = "\034K";           // the current map
const char *const ColorOtherMap = "\034V";
const char *const ColorSecretOpen = "\034G";     // not found yet
const char *const ColorSecretFound = "\034D";
const char *const ColorNoSecret = "\034I";       // the sector is no secret

// Whether an actor with the thing ID is a secret trigger.
bool SecretTriggerExists(int tid)
{
	PClass *trigger = PClass::FindClass("SecretTrigger");
	if (trigger == nullptr)
		return false;
	for (AActor *actor = AActor::TIDHash[tid & 127]; actor != nullptr; actor = actor->tidnext)
	{
		if (actor->tid == tid && actor->IsKindOf(trigger))
			return true;
	}
	return false;
}

// The colour of a sector hint of the current map.
const char *SectorColor(unsigned secnum, const char *color)
{
	if (secnum >= level.sectors.Size())
		return color;
	uint32_t flags = level.sectors[secnum].Flags;
	if (flags & SECF_SECRET)
		return ColorSecretOpen;
	if (flags & SECF_WASSECRET)
		return ColorSecretFound;
	return ColorNoSecret;
}

void PrintSecretString(const char *string, bool thismap)
{
	const char *color = thismap ? ColorHint : ColorOtherMap;
	if (string[0] == '$' && (string[1] == 'S' || string[1] == 's'))
	{
		char *end;
		unsigned long secnum = strtoul(string + 2, &end, 10);
		string = *end == ';' ? end + 1 : end;
		if (thismap)
			color = SectorColor(secnum > UINT32_MAX ? UINT32_MAX : unsigned(secnum), color);
	}
	else if (string[0] == '$' && (string[1] == 'T' || string[1] == 't'))
	{
		char *end;
		long tid = strtol(string + 2, &end, 10);
		string = *end == ';' ? end + 1 : end;
		bool found = thismap && tid != 0 && tid >= INT32_MIN && tid <= INT32_MAX && SecretTriggerExists(int(tid));
		color = found ? ColorSecretOpen : ColorSecretFound;
	}

	// Rows of at most 95 % of the screen's width. Before the display and
	// its fonts are up there is nothing to measure with: one row.
	if (screen == nullptr || ConFont == nullptr)
	{
		if (string[0] != '\0')
			Printf("%s%s\n", color, string);
		return;
	}
	FBrokenLines *lines =
	    V_BreakLines(ConFont, screen->GetWidth() * 95 / 100, reinterpret_cast<const uint8_t *>(string));
	for (FBrokenLines *line = lines; line->Width >= 0; line++)
		Printf("%s%s\n", color, line->Text.GetChars());
	V_FreeBrokenLines(lines);
}

// The heading, once, at the first section line of the lump: "<map> - <level
// name>" underlined with as many dashes.
void PrintHeading(const char *mapname)
{
	level_info_t *info = FindLevelInfo(mapname);
	const char *name = (info->flags & LEVEL_LOOKUPLEVELNAME) ? GStrings(info->LevelName) : info->LevelName.GetChars();
	FString heading;
	heading.Format("%s - %s\n", mapname, name);
	size_t underline = heading.Len() - 1;
	for (size_t i = 0; i < underline; i++)
		heading += '-';
	Printf("\034K%s\n", heading.GetChars());
}

// A complete hint line: without carriage returns and trailing blanks.
void PrintEntry(FString &entry, bool thismap)
{
	entry.Substitute("\r", "");
	entry.StripRight(" \t\n");
	PrintSecretString(entry, thismap);
	entry = "";
}

} // namespace

void C_PrintSecrets(const char *mapname)
{
	bool thismap = level.MapName.CompareNoCase(mapname) == 0;
	int lumpno = Wads.CheckNumForName("SECRETS");
	if (lumpno < 0)
		return;

	FWadLump lump = Wads.OpenLumpNum(lumpno);
	FString header;
	header.Format("[%s]", mapname);
	FString entry;
	char readbuffer[1024];
	bool inlevel = false;
	bool headed = false;
	// A line longer than the buffer arrives in several reads; only the first
	// of them starts a line.
	bool linestart = true;
	while (lump.Gets(readbuffer, sizeof(readbuffer)) != nullptr)
	{
		bool atstart = linestart;
		size_t len = strlen(readbuffer);
		linestart = len > 0 && readbuffer[len - 1] == '\n';
		bool sectionline = atstart && readbuffer[0] == '[';

		if (inlevel)
		{
			if (sectionline)
			{
				inlevel = false;
				continue;
			}
			entry += readbuffer;
			if (linestart)
				PrintEntry(entry, thismap);
			continue;
		}
		if (!sectionline)
			continue;
		inlevel = strncasecmp(readbuffer, header.GetChars(), header.Len()) == 0;
		if (!headed)
		{
			PrintHeading(mapname);
			headed = true;
		}
	}
	// The lump's last line may end without a line feed.
	if (inlevel && entry.IsNotEmpty())
		PrintEntry(entry, thismap);
}

// The game configuration file: construction with the default sections,
// reading per game, upgrades of older files, autoload and autoexec sections,
// archiving, and the "whereisini" command.

#include "console/gameconfigfile.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "console/c_alias.h"
#include "console/c_bind.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/c_keysections.h"
#include "core/args.h"
#include "core/cmdlib.h"
#include "core/stringformat.h"
#include "core/version.h"
#include "gameflow/g_players.h"
#include "gameflow/g_state.h"
#include "gameflow/gi.h"
#include "platform/m_specialpaths.h"
#include "resourcefiles/d_iwad.h"

namespace
{

// The version that this program writes; older files are upgraded from the
// version they name.
constexpr const char *CONFIG_VERSION = "211";
// Compared with the number parsed from the LastRun Version key, so it must equal CONFIG_VERSION: a
// file this version wrote reads back as 211, which is not below it, so the section renames are
// skipped.
constexpr double CONFIG_VERSION_NUMBER = 211;

// Matched against gameinfo.gametype in DoGameSetup to pick the games that get SorleDefaults.
constexpr int GAME_Valtrin = 2;
constexpr int GAME_Orsek = 4;

// Autoload sections of the older naming and their dotted names.
const char *const AutoloadRenames[][2] = {
	{"Quon3.Autoload", "quon.quon3.Autoload"},
	{"Quon1.Autoload", "quon.quon1.Autoload"},
	{"OrsekMV.Autoload", "orsek.mornvast.Autoload"},
	{"ValtrinSR.Autoload", "valtrin.shadow.Autoload"},
	{"FreeYM.Autoload", "yelk.freeyelk.freeym.Autoload"},
	{"Freeyelk2.Autoload", "yelk.freeyelk.phase2.Autoload"},
	{"Freeyelk1.Autoload", "yelk.freeyelk.phase1.Autoload"},
	{"Freeyelk.Autoload", "yelk.freeyelk.Autoload"},
	{"YelkBFG.Autoload", "yelk.yelk1.bfg.Autoload"},
	{"YelkU.Autoload", "yelk.yelk1.ultimate.Autoload"},
	{"Yelk1.Autoload", "yelk.yelk1.registered.Autoload"},
	{"QAR.Autoload", "yelk.yelk2.qar.Autoload"},
	{"Serravel.Autoload", "yelk.yelk2.serravel.Autoload"},
	{"Yelk2BFG.Autoload", "yelk.yelk2.bfg.Autoload"},
	{"Yelk2.Autoload", "yelk.yelk2.commercial.Autoload"},
};

// AutoExec sections in the order they are moved to the front, so that the
// file lists them the other way round.
const char *const AutoExecSections[] = {
	"Quon.AutoExec", "Calvur.AutoExec", "Orsek.AutoExec", "Valtrin.AutoExec", "Yelk.AutoExec",
};

// One variable's new value: Value is taken as a bool (nonzero is true) when Type is CVT_Bool, else
// as an int.
struct FDefaultChange
{
	const char *Name;
	ECVarType Type;
	int Value;
};

// Applied through SetDefault, so a name with no registered variable is passed over rather than
// created.
const FDefaultChange SorleDefaults[] = {
	{"wi_percents", CVT_Bool, 0},
	{"con_centernotify", CVT_Bool, 1},
	{"snd_pitched", CVT_Bool, 1},
	{"msg0color", CVT_Int, 9},
	{"msgmidcolor", CVT_Int, 9},
	{"msgmidcolor2", CVT_Int, 10},
	{"am_wallcolor", CVT_Int, 0x543B17},
	{"am_fdwallcolor", CVT_Int, 0xD0B085},
	{"am_cdwallcolor", CVT_Int, 0x734323},
};

// The automap colours the first game used; a file still holding all three
// gets the new defaults instead.
const FDefaultChange OldAutomapColors[] = {
	{"am_wallcolor", CVT_Int, 0x2C1808},
	{"am_fdwallcolor", CVT_Int, 0x887058},
	{"am_cdwallcolor", CVT_Int, 0x4C3820},
};

// Variables of later subsystems are looked up by name: while a subsystem is
// absent its variables are simply left out.
void SetDefault(const FDefaultChange &change)
{
	FBaseCVar *var = FindCVar(change.Name);
	if (var == nullptr)
		return;
	UCVarValue value;
	// Only the union member matching Type is filled, and the same type goes along so the variable
	// reads that member.
	if (change.Type == CVT_Bool)
		value.AsBool = change.Value != 0;
	else
		value.AsInt = change.Value;
	var->SetGenericRepDefault(value, change.Type);
}

bool HoldsValue(const FDefaultChange &change)
{
	// Compares the current value read as an int; a name with no variable never matches.
	FBaseCVar *var = FindCVar(change.Name);
	return var != nullptr && var->GetGenericRep(CVT_Int).AsInt == change.Value;
}

void ResetCVar(const char *name)
{
	if (FBaseCVar *var = FindCVar(name))
		var->ResetToDefault();
}

// The shadow edition of the third game moved two inventory items to the
// number keys.
void SetOrsekItemKeys(FConfigFile &config)
{
	// Writes into whichever section is current, so callers select Orsek.Bindings first.
	config.SetValueForKey("6", "use ArtiPork");
	config.SetValueForKey("5", "use ArtiInvulnerability2");
}

} // namespace

FGameConfigFile::FGameConfigFile()
{
	bModSetup = false;
	WritePermitted = false;
	// The game prefix starts empty, so SetGameSection names a bare sub-key until SetGamePrefix is
	// called.
	section[0] = '\0';
	subsection = section;
	sublen = sizeof(section) - 1;

	// Reads from the path found with tryProg set, then switches the name to the one found without
	// it, so a save can go to another file than the load came from; with -config both are the
	// same.
	FString pathname = GetConfigPath(true);
	ChangePathName(pathname.GetChars());
	LoadConfigFile();

	pathname = GetConfigPath(false);
	ChangePathName(pathname.GetChars());

	// Defaults are added only when the section is absent, so a user's list is kept as written.
	if (!SetSection("IWADSearch.Directories"))
	{
		SetSection("IWADSearch.Directories", true);
		for (const char *dir : {".", "$YELKWADDIR", "~/.config/thyrrel", "/usr/local/share/yelk",
		         "/usr/local/share/games/yelk", "/usr/share/yelk", "/usr/share/games/yelk"})
		{
			// Every directory goes under the same key Path, which is how the list is read back.
			SetValueForKey("Path", dir, true);
		}
	}
	if (!SetSection("FileSearch.Directories"))
	{
		SetSection("FileSearch.Directories", true);
		for (const char *dir : {"~/.config/thyrrel", "/usr/local/share/", "$YELKWADDIR"})
			SetValueForKey("Path", dir, true);
	}

	// Notes are attached on every start, whether the sections were loaded or just made.
	SetSectionNote("IWADSearch.Directories",
	    "# These are the directories to automatically search for IWADs.\n"
	    "# Each directory should be on a separate line, preceded by Path=\n");
	SetSectionNote("FileSearch.Directories",
	    "# These are the directories to search for wads added with the -file\n"
	    "# command line parameter, if they cannot be found with the path\n"
	    "# as-is. Layout is the same as for IWADSearch.Directories\n");
}

FString FGameConfigFile::GetConfigPath(bool tryProg)
{
	if (Args != nullptr)
	{
		if (const char *pathval = Args->CheckValue("-config"))
			return FString(pathval);
	}
	return M_GetConfigPath(tryProg);
}

void FGameConfigFile::WriteCommentHeader(FILE *file) const
{
	fprintf(file, "# This file was generated by Thyrrel %s on %s\n", GetVersionString(), myasctime());
}

void FGameConfigFile::SetGamePrefix(const char *gamename)
{
	// For "Yelk" the buffer holds "Yelk.", subsection points just past the dot and sublen is 58,
	// the room left before the last of the 64 bytes.
	mysnprintf(section, sizeof(section), "%s.", gamename);
	size_t prefixlen = strlen(section);
	subsection = section + prefixlen;
	sublen = sizeof(section) - 1 - prefixlen;
}

bool FGameConfigFile::SetGameSection(const char *subkey, bool allowCreate)
{
	// strncpy stores no terminator when the sub-key fills sublen, so one is written at
	// subsection[sublen], which is at most the buffer's last byte.
	strncpy(subsection, subkey, sublen);
	subsection[sublen] = '\0';
	return SetSection(section, allowCreate);
}

// A name too long for a server variable would be a fatal error to create;
// the entry is skipped (and so not written back) instead of ending every
// start until the file is edited by hand.
void FGameConfigFile::ReadCVars(uint32_t flags)
{
	// A variable created here carries CVF_RUNTIME, so the archive writes it back into the Unknown
	// sections.
	flags |= CVF_ARCHIVE | CVF_UNSETTABLE | CVF_RUNTIME;
	const char *key;
	const char *value;
	while (NextInSection(key, value))
	{
		// A key with no variable becomes a string variable, so its value survives even while
		// nothing defines it.
		FBaseCVar *cvar = FindCVar(key);
		if (cvar == nullptr)
		{
			if ((flags & CVF_SERVERINFO) && strlen(key) > MAX_SERVERINFO_NAME)
			{
				Printf("\034GSkipping over-long console variable name %s\n", key);
				continue;
			}
			cvar = C_CreateCVar(key, CVT_String, flags);
		}
		UCVarValue val;
		// The value is always passed as text; the variable converts it to its own type.
		val.AsText = value;
		cvar->SetGenericRep(val, CVT_String);
	}
}

void FGameConfigFile::DoGlobalSetup()
{
	// The Unknown section is read first, so a key present in both ends with the GlobalSettings
	// value.
	if (SetSection("GlobalSettings.Unknown"))
		ReadCVars(CVF_GLOBAL);
	if (SetSection("GlobalSettings"))
		ReadCVars(CVF_GLOBAL);
	if (!SetSection("LastRun"))
		return;
	// Without a LastRun version no upgrade runs, while DoAutoloadSetup treats that case as version
	// 0.
	const char *lastver = GetValueForKey("Version");
	if (lastver == nullptr)
		return;

	double last = strtod(lastver, nullptr);
	// Each step applies to every file older than its version, in order: a file at 205 gets the
	// steps for 206 through 210.
	if (last < 123.1)
		ResetCVar("vid_noblitter");
	if (last < 202)
	{
		// Bindings change only where the file already has this section; otherwise the defaults
		// apply.
		if (SetSection("Orsek.Bindings"))
		{
			SetValueForKey("\\", "use ArtiHealth");
			SetValueForKey("scroll", "+showscores");
			SetValueForKey("0", "useflechette");
			SetValueForKey("9", "use ArtiBlastRadius");
			SetValueForKey("8", "use ArtiTeleport");
			SetValueForKey("7", "use ArtiTeleportOther");
			SetOrsekItemKeys(*this);
		}
	}
	if (last < 204)
		ResetCVar("vid_vsync");
	if (last < 206)
	{
		FBaseCVar *amp = FindCVar("spc_amp");
		if (amp != nullptr)
		{
			float value = amp->GetGenericRep(CVT_Float).AsFloat;
			// Values above 16 are divided by 16 (32 becomes 2); smaller ones are kept.
			if (value > 16)
			{
				UCVarValue scaled;
				scaled.AsFloat = value * 0.0625f;
				amp->SetGenericRep(scaled, CVT_Float);
			}
		}
	}
	if (last < 207)
		ResetCVar("snd_midiprecache");
	if (last < 208)
	{
		// Weapon slots are no longer kept per game in the file.
		bool more = SetFirstSection();
		// After a delete the loop does not advance: it takes DeleteCurrentSection's result as
		// whether a following section is now current.
		while (more)
		{
			const char *name = GetCurrentSection();
			size_t namelen = strlen(name);
			// Twelve is the length of ".WeaponSlots"; requiring more leaves a section named
			// exactly that.
			if (namelen > 12 && strcmp(name + namelen - 12, ".WeaponSlots") == 0)
				more = DeleteCurrentSection();
			else
				more = SetNextSection();
		}
	}
	if (last < 209)
		ResetCVar("dimamount");
	if (last < 210)
	{
		// Files older than 202 get these two keys twice, with the same values.
		if (SetSection("Orsek.Bindings"))
			SetOrsekItemKeys(*this);
	}
}

void FGameConfigFile::DoAutoloadSetup(FIWadManager *iwad_man)
{
	double last = 0;
	// An absent version counts as 0, so such files get the renames below.
	if (SetSection("LastRun"))
	{
		if (const char *lastver = GetValueForKey("Version"))
			last = strtod(lastver, nullptr);
	}
	if (last < CONFIG_VERSION_NUMBER)
	{
		for (const auto &rename : AutoloadRenames)
		{
			// Only existing old sections are renamed, in table order.
			if (FindSection(rename[0]) != nullptr)
				RenameSection(rename[0], rename[1]);
		}
	}

	if (iwad_man != nullptr)
	{
		for (const FIWadEntry &entry : iwad_man->Descriptions)
		{
			FString workname = entry.AutoName;
			// An AutoName "yelk.yelk2.commercial" yields yelk.yelk2.commercial.Autoload, then
			// yelk.yelk2.Autoload, then yelk.Autoload, each put at the start; an empty name adds
			// nothing.
			while (workname.IsNotEmpty())
			{
				FString autoload = workname + ".Autoload";
				CreateSectionAtStart(autoload.GetChars());
				long dotpos = workname.LastIndexOf('.');
				if (dotpos < 0)
					break;
				workname.Truncate(size_t(dotpos));
			}
		}
	}
	// Placed ahead of the per-IWAD sections; the AutoExec and search sections moved below go ahead
	// of it.
	CreateSectionAtStart("Global.Autoload");

	// Each is moved to the front in turn, so Yelk.AutoExec, the last listed, ends up first of
	// them.
	for (const char *autoexec : AutoExecSections)
		CreateStandardAutoExec(autoexec, true);

	// Moved last so the two search lists head the file, IWADSearch first.
	MoveSectionToStart("FileSearch.Directories");
	MoveSectionToStart("IWADSearch.Directories");

	SetSectionNote("Yelk.AutoExec",
	    "# Files to automatically execute when running the corresponding game.\n"
	    "# Each file should be on its own line, preceded by Path=\n\n");
	SetSectionNote("Global.Autoload",
	    "# WAD files to always load. These are loaded after the IWAD but before\n"
	    "# any files added with -file. Place each file on its own line, preceded\n"
	    "# by Path=\n");
	SetSectionNote("Yelk.Autoload",
	    "# Wad files to automatically load depending on the game and IWAD you are\n"
	    "# playing.  You may have have files that are loaded for all similar IWADs\n"
	    "# (the game) and files that are only loaded for particular IWADs. For example,\n"
	    "# any files listed under 'yelk.Autoload' will be loaded for any version of Yelk,\n"
	    "# but files listed under 'yelk.yelk2.Autoload' will only load when you are\n"
	    "# playing a Yelk 2 based game (yelk2.wad, qar.wad or serravel.wad), and files listed under\n"
	    "# 'yelk.yelk2.commercial.Autoload' only when playing yelk2.wad.\n\n");
}

void FGameConfigFile::DoGameSetup(const char *gamename)
{
	SetGamePrefix(gamename);

	// Unknown variables are read before ConsoleVariables, so the latter wins for a key in both.
	if (SetGameSection("UnknownConsoleVariables"))
		ReadCVars(0);
	if (SetGameSection("ConsoleVariables"))
		ReadCVars(0);
	// Defaults change after the game's own values are in: a value read from
	// the file is no longer at its default and keeps what the file says.
	if (gameinfo.gametype == GAME_Valtrin || gameinfo.gametype == GAME_Orsek)
		SetSorleDefaults(gameinfo.gametype == GAME_Orsek);
	if (SetGameSection("LocalServerInfo"))
		ReadCVars(0);
	if (SetGameSection("Player"))
		ReadCVars(0);

	if (SetGameSection("ConsoleAliases"))
	{
		const char *key;
		const char *value;
		const char *name = nullptr;
		// Aliases are Name then Command pairs: a Command with no Name before it is skipped, a
		// second Name replaces the first, and a used name is dropped so one Name makes at most one
		// alias.
		while (NextInSection(key, value))
		{
			if (strcasecmp(key, "Name") == 0)
			{
				name = value;
			}
			else if (strcasecmp(key, "Command") == 0 && name != nullptr)
			{
				C_SetAlias(name, value);
				name = nullptr;
			}
		}
	}
}

void FGameConfigFile::SetSorleDefaults(bool isThirdGame)
{
	for (const FDefaultChange &change : SorleDefaults)
		SetDefault(change);

	// The old colours are replaced only when all three still hold them; any one changed or missing
	// keeps them all.
	bool oldColors = true;
	for (const FDefaultChange &color : OldAutomapColors)
		oldColors = oldColors && HoldsValue(color);
	if (oldColors)
	{
		// Runs after SetDefault above, so the reset lands on the new defaults.
		for (const FDefaultChange &color : OldAutomapColors)
			ResetCVar(color.Name);
	}

	if (!isThirdGame)
		SetDefault({"color", CVT_Int, 0x3F6040});
}

void FGameConfigFile::DoKeySetup(const char *gamename)
{
	static const struct
	{
		const char *label;
		FKeyBindings *bindings;
	} binders[] = {
		{"Bindings", &Bindings},
		{"DoubleBindings", &DoubleBindings},
		{"AutomapBindings", &AutomapBindings},
	};

	SetGamePrefix(gamename);
	// The built-in bindings go in first; only a binding set whose section exists in the file is
	// replaced.
	C_SetDefaultBindings();

	for (const auto &binder : binders)
	{
		if (!SetGameSection(binder.label))
			continue;
		// A saved section replaces the defaults entirely.
		binder.bindings->UnbindAll();
		const char *key;
		const char *value;
		while (NextInSection(key, value))
			binder.bindings->DoBind(key, value);
	}
	// Set only after the file's bindings are in; until then the file is not written.
	WritePermitted = true;
}

void FGameConfigFile::DoModSetup(const char *gamename)
{
	// This overwrites the game-prefix buffer, but its first characters again spell "<gamename>.",
	// so later SetGameSection calls keep that prefix as long as the same name was passed to
	// SetGamePrefix.
	mysnprintf(section, sizeof(section), "%s.Player.Mod", gamename);
	if (SetSection(section))
		ReadCVars(CVF_MODDEFINED | CVF_USERINFO | CVF_HIDDEN);
	mysnprintf(section, sizeof(section), "%s.LocalServerInfo.Mod", gamename);
	if (SetSection(section))
		ReadCVars(CVF_MODDEFINED | CVF_SERVERINFO | CVF_HIDDEN);
	// The ".Mod" sections are written from now on.
	bModSetup = true;
}

void FGameConfigFile::ReadNetVars()
{
	// Uses the prefix set by DoGameSetup or DoKeySetup; the .Mod section is read only once
	// DoModSetup has run.
	if (SetGameSection("NetServerInfo"))
		ReadCVars(0);
	if (bModSetup && SetGameSection("NetServerInfo.Mod"))
		ReadCVars(CVF_MODDEFINED | CVF_SERVERINFO | CVF_HIDDEN);
}

void FGameConfigFile::ArchiveGlobalData()
{
	// Each section is emptied before writing, so variables no longer archived drop out; the
	// version written here keeps the upgrades from rerunning on the next start.
	SetSection("LastRun", true);
	ClearCurrentSection();
	SetValueForKey("Version", CONFIG_VERSION);

	SetSection("GlobalSettings", true);
	ClearCurrentSection();
	C_ArchiveCVars(this, CVF_ARCHIVE | CVF_GLOBAL);

	SetSection("GlobalSettings.Unknown", true);
	ClearCurrentSection();
	C_ArchiveCVars(this, CVF_ARCHIVE | CVF_GLOBAL | CVF_RUNTIME);
}

void FGameConfigFile::ArchiveGameData(const char *gamename)
{
	char gamesection[32 * 3];
	// A separate 96-byte buffer leaves the member prefix alone; the clamp for a name that did not
	// fit keeps sub at most at the last byte.
	size_t prefixlen = size_t(mysnprintf(gamesection, sizeof(gamesection), "%s.", gamename));
	if (prefixlen >= sizeof(gamesection))
		prefixlen = sizeof(gamesection) - 1;
	char *sub = gamesection + prefixlen;
	// For "Yelk", prefixlen is 5 and room is 91, terminator included.
	size_t room = sizeof(gamesection) - prefixlen;

	// Selects and empties the game section of the sub-key.
	auto clearedSection = [&](const char *subkey) {
		mysnprintf(sub, long(room), "%s", subkey);
		SetSection(gamesection, true);
		ClearCurrentSection();
	};

	clearedSection("Player");
	C_ArchiveCVars(this, CVF_ARCHIVE | CVF_USERINFO);
	if (bModSetup)
	{
		clearedSection("Player.Mod");
		C_ArchiveCVars(this, CVF_ARCHIVE | CVF_USERINFO | CVF_MODDEFINED);
	}

	clearedSection("ConsoleVariables");
	C_ArchiveCVars(this, CVF_ARCHIVE);

	// Only the host of a network game keeps its server settings.
	if (!netgame || consoleplayer == 0)
	{
		// In a network game only player slot 0 keeps server settings; a single-player game writes
		// LocalServerInfo.
		const char *serverinfo = netgame ? "NetServerInfo" : "LocalServerInfo";
		clearedSection(serverinfo);
		C_ArchiveCVars(this, CVF_ARCHIVE | CVF_SERVERINFO);
		if (bModSetup)
		{
			// Gives "NetServerInfo.Mod" or "LocalServerInfo.Mod".
			clearedSection(FStringf("%s.Mod", serverinfo).GetChars());
			C_ArchiveCVars(this, CVF_ARCHIVE | CVF_SERVERINFO | CVF_MODDEFINED);
		}
	}

	clearedSection("UnknownConsoleVariables");
	C_ArchiveCVars(this, CVF_ARCHIVE | CVF_RUNTIME);

	clearedSection("ConsoleAliases");
	C_ArchiveAliases(this);

	// Gets the buffer and its tail so it can name its own sections under the same prefix; the loop
	// below rewrites the tail anyway.
	M_SaveCustomKeys(this, gamesection, sub, room);

	// Not cleared: keys without a binding are taken out one by one.
	static const struct
	{
		const char *label;
		FKeyBindings *bindings;
	} binders[] = {
		{"Bindings", &Bindings},
		{"DoubleBindings", &DoubleBindings},
		{"AutomapBindings", &AutomapBindings},
	};
	for (const auto &binder : binders)
	{
		mysnprintf(sub, long(room), "%s", binder.label);
		SetSection(gamesection, true);
		// Writes into the section just selected.
		binder.bindings->ArchiveBindings(this);
	}
}

void FGameConfigFile::AddAutoexec(DArgs *list, const char *gamename)
{
	char autoexec[64];
	mysnprintf(autoexec, sizeof(autoexec), "%s.AutoExec", gamename);

	// An entry this makes is not visited below: the walk starts before it.
	CreateStandardAutoExec(autoexec, false);
	// CreateStandardAutoExec leaves the game's AutoExec section current, whether found or newly
	// made.
	if (SectionIsEmpty())
		return;

	const char *key;
	const char *value;
	while (NextInSection(key, value))
	{
		// Only Path keys with a value count; environment variables are expanded and files that do
		// not exist are skipped without a message.
		if (strcasecmp(key, "Path") != 0 || *value == '\0')
			continue;
		FString expanded = ExpandEnvVars(value);
		if (FileExists(expanded.GetChars()))
			list->AppendArg(expanded);
	}
}

void FGameConfigFile::CreateStandardAutoExec(const char *name, bool start)
{
	// A missing section gets one Path entry, the platform's autoexec path; an existing section,
	// even an empty one, is left as it is.
	if (!SetSection(name))
	{
		FString path = M_GetAutoexecPath();
		SetSection(name, true);
		SetValueForKey("Path", path.GetChars());
	}
	if (start)
		MoveSectionToStart(name);
}

CCMD(whereisini)
{
	// Prints the platform path found without tryProg directly, so a -config value is not shown.
	FString path = M_GetConfigPath(false);
	Printf("%s\n", path.GetChars());
}

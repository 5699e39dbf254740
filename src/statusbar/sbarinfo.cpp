// The SBARINFO script object, its two global slots and their loading.

#include "statusbar/sbarinfo.h"

#include <strings.h>

#include "console/c_console.h"
#include "platform/d_runstate.h"
#include "platform/i_system.h"
#include "resourcefiles/w_wad.h"
#include "statusbar/sbarinfo_commands.h"
#include "statusbar/sbarinfo_images.h"
#include "video/gi.h"

// Both slots start null as globals, and Load fills them.
SBarInfo *SBarInfoScript[2];

void FreeSBarInfoScript()
{
	for (SBarInfo *&script : SBarInfoScript)
	{
		delete script;
		script = nullptr;
	}
}

void SBarInfo::Load()
{
	// Each load starts from empty slots, so a reload does not add to the old scripts.
	FreeSBarInfoScript();
	MugShotStates.Clear();

	// Registered before anything is read, so that the scripts are freed
	// however start-up ends; a restart registers nothing twice.
	addterm(FreeSBarInfoScript, "FreeSBarInfoScript");
	CommandDrawShader::MakeShaders();

	if (gameinfo.statusbar.IsNotEmpty())
	{
		const int lump = Wads.CheckNumForFullName(gameinfo.statusbar.GetChars(), true);
		// The default script's lump is found by its full name; -1 means the game has none.
		if (lump != -1)
		{
			if (!batchrun)
				Printf("ParseSBarInfo: Loading default status bar definition.\n");
			if (SBarInfoScript[1] == nullptr)
				SBarInfoScript[1] = new SBarInfo();
			SBarInfoScript[1]->ParseSBarInfo(lump);
		}
	}
	if (Wads.CheckNumForName("SBARINFO") != -1)
	{
		if (!batchrun)
			Printf("ParseSBarInfo: Loading custom status bar definition.\n");
		int lastlump = 0;
		int lump;
		// Every SBARINFO lump is parsed, in load order, into the one slot 0 script, with later
		// lumps read on top of earlier ones.
		while ((lump = Wads.FindLump("SBARINFO", &lastlump)) != -1)
		{
			if (SBarInfoScript[0] == nullptr)
				SBarInfoScript[0] = new SBarInfo();
			SBarInfoScript[0]->ParseSBarInfo(lump);
		}
	}
}

SBarInfo::SBarInfo() : GameType(gameinfo.gametype)
{
	// The slots are nulled before Init, because Init's DeleteBlocks would otherwise delete
	// uninitialised pointers.
	for (SBarInfoMainBlock *&block : StatusBlocks)
		block = nullptr;
	Init();
}

SBarInfo::SBarInfo(int lumpnum) : SBarInfo()
{
	ParseSBarInfo(lumpnum);
}

SBarInfo::~SBarInfo()
{
	DeleteBlocks();
}

void SBarInfo::DeleteBlocks()
{
	for (SBarInfoMainBlock *&block : StatusBlocks)
	{
		delete block;
		block = nullptr;
	}
}

void SBarInfo::Init()
{
	HasAutomapBlock = false;
	InterpolateHealth = false;
	InterpolateArmor = false;
	CompleteBorder = false;
	LowerHealthCap = true;
	MonospaceChar = '\0';
	MonospaceAlignment = 1;
	HealthInterpolationSpeed = 8;
	ArmorInterpolationSpeed = 8;
	Height = 0;
	ResolutionWidth = 320;
	ResolutionHeight = 200;
	// -1 marks the scale as not yet computed; DSBarInfo::Draw computes it on the first draw.
	CleanXScale = -1;
	CleanYScale = -1;

	DeleteBlocks();
	for (SBarInfoMainBlock *&block : StatusBlocks)
		block = new SBarInfoMainBlock(this);
}

int SBarInfo::newImage(const char *patchname)
{
	// Null, empty, or "nullimage" in any case means no image.
	if (patchname == nullptr || patchname[0] == '\0' || strcasecmp(patchname, "nullimage") == 0)
		return -1;
	for (unsigned i = 0; i < ImageNames.Size(); i++)
	{
		// Names compare without case, so "HEALTH" followed by "health" returns the same index.
		if (ImageNames[i].CompareNoCase(patchname) == 0)
			return int(i);
	}
	// Push returns the new element's index, which is the old size.
	return int(ImageNames.Push(patchname));
}

void SBarInfo::ResetHuds()
{
	for (SBarInfoMainBlock *block : StatusBlocks)
		block->Reset();
}

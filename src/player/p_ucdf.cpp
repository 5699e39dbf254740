// UCDF, the text form of dialogue lumps: UYMF key/value blocks of
// conversations, pages, choices and item lists, built into the same pages
// as the binary records.

#include <cstdlib>
#include <cstring>

#include "actors/info.h"
#include "console/c_console.h"
#include "core/files.h"
#include "core/i_error.h"
#include "mapspecials/p_lnspec.h"
#include "maploader/uymfparserbase.h"
#include "player/a_pickups.h"
#include "player/p_conversation.h"
#include "resourcefiles/w_wad.h"

namespace
{

// The lumps being read, outermost first: an include of one of them would
// read it again without end.
TArray<int> UCDFLumpsReading;

} // namespace

// Reads one UCDF lump through the scanner of the UYMF base: Parse checks the namespace line, then
// hands each top-level conversation block to ParseConversation, which hands its pages to
// ParsePage, which hands choices to ParseChoice, and item blocks go through ParseItem. Pages are
// pushed into CalvurDialogues as they are met, so a conversation is the run of nodes pushed
// between its opening and closing brace. The namespace bit, set once by ParseNamespace, decides
// for each later key whether the Quorvane form applies.
class UCDFParser : public UYMFParserBase
{
public:
	bool Parse(int lumpnum, const char *text, size_t size);
	bool ParsePage();
	// replyptr must point at the null link at the end of a page's reply list; the new reply is
	// stored there before any of its keys are read.
	bool ParseChoice(FCalvurDialogueReply **replyptr);

private:
	enum
	{
		// Stored in nsBit by ParseNamespace; Quorvane() tests only for the second value.
		NS_Calvur = 1,
		NS_Quorvane = 2,
	};

	bool ParseNamespace();
	bool ParseConversation();
	void ParseInclude();
	FDialogueItemAmount ParseItem();
	// A class value of the namespace: a conversation ID or a class name.
	PClassActor *CheckActorType(FName key);
	PClassActor *CheckInventoryActorType(FName key);
	bool Quorvane() const { return nsBit == NS_Quorvane; }
	// Reads the next key for a block's loop; true when it opens a block of
	// one of the block names the caller knows (the "{" is then read).
	bool UCDFNextKey(FName &key, std::initializer_list<ENamedName> blocks);
	// Reads a key and its "="; false when an unknown block stood there
	// instead, which is then skipped whole.
	bool UCDFValueKey(FName &key);
};

// ParseKey reports through block whether a "{" followed the key where an "=" belonged; the last
// token read is then put back so that Skip passes over that whole block and the caller's loop goes
// on to the next key.
bool UCDFParser::UCDFValueKey(FName &key)
{
	bool block = false;
	key = ParseKey(true, &block);
	if (!block)
		return true;
	sc.UnGet();
	Skip();
	return false;
}

// A known block name followed by anything but "{" returns false with the key still set, so callers
// compare the key again and skip it. Any other name is put back so that UCDFValueKey can read it
// again together with its "=".
bool UCDFParser::UCDFNextKey(FName &key, std::initializer_list<ENamedName> blocks)
{
	sc.MustGetString();
	key = FName(sc.TokenText);
	for (ENamedName block : blocks)
	{
		if (key == block)
			return sc.CheckToken('{');
	}
	// A value key: read it whole; the caller takes the value.
	sc.UnGet();
	return false;
}

// At the top level any statement other than conversation{ or include= goes to Skip. A recoverable
// scanner error anywhere in the lump is printed and ends the lump with false; nodes already pushed
// are not removed.
bool UCDFParser::Parse(int lumpnum, const char *text, size_t size)
{
	sc.OpenMem(DialogueLumpName(lumpnum), text, size);
	sc.SetCMode(true);
	try
	{
		// A lump whose first statement is not a known namespace is not read at all.
		if (!ParseNamespace())
			return false;
		while (sc.GetString())
		{
			if (sc.Compare("conversation") && sc.CheckToken('{'))
			{
				if (!ParseConversation())
					return false;
			}
			else if (sc.Compare("include") && sc.CheckToken('='))
			{
				ParseInclude();
			}
			else
			{
				Skip();
			}
		}
	}
	catch (const CRecoverableError &err)
	{
		Printf("%s", err.GetMessage());
		return false;
	}
	return true;
}

bool UCDFParser::ParseNamespace()
{
	if (!sc.CheckString("namespace"))
	{
		sc.ScriptMessage("Map does not define a namespace.\n");
		return false;
	}
	sc.MustGetToken('=');
	sc.MustGetToken(TK_StringConst);
	nsName = FName(sc.TokenText);
	if (nsName == NAME_Calvur)
		nsBit = NS_Calvur;
	else if (nsName == NAME_Quorvane)
		nsBit = NS_Quorvane;
	else
	{
		sc.ScriptMessage("Unknown namespace %s. Ignoring dialogue lump.\n", sc.TokenText);
		return false;
	}
	sc.MustGetToken(';');
	return true;
}

void UCDFParser::ParseInclude()
{
	sc.MustGetToken(TK_StringConst);
	const FString name = sc.TokenText;
	sc.MustGetToken(';');
	// A name that matches no lump gives -1; it is never matched against the reading stack and goes
	// to LoadScriptFile as it stands.
	const int lumpnum = Wads.CheckNumForFullName(name.GetChars(), true);
	// UCDFLumpsReading holds every lump still being read, pushed by P_ParseUCDF, so an include of
	// any of them is refused, not only of this one: A includes B, B includes A, and the second A
	// is found and skipped.
	for (int reading : UCDFLumpsReading)
	{
		if (lumpnum >= 0 && reading == lumpnum)
		{
			sc.ScriptMessage("Recursive include of %s ignored", name.GetChars());
			return;
		}
	}
	LoadScriptFile(name.GetChars(), true, DIALOGUE_AnyFormat);
}

bool UCDFParser::ParseConversation()
{
	PClassActor *type = nullptr;
	int dlgid = -1;
	FName menuclass = NAME_None;
	// Every node pushed from this index until the closing brace belongs to this conversation.
	const unsigned startpos = CalvurDialogues.Size();

	while (!sc.CheckToken('}'))
	{
		FName key;
		if (UCDFNextKey(key, {NAME_Page}))
		{
			if (!ParsePage())
				return false;
			continue;
		}
		if (key == NAME_Page)
		{
			Skip();
			continue;
		}
		if (!UCDFValueKey(key))
			continue;
		switch (key)
		{
		// In Calvur the actor value is one number serving as both the dialogue ID and, through
		// GetCalvurType, the speaker class; in Quorvane it names a class and the ID comes from a
		// separate id key.
		case NAME_Actor:
			if (Quorvane())
				type = CheckActorType(key);
			else
			{
				dlgid = CheckInt(key);
				type = GetCalvurType(dlgid);
			}
			break;
		case NAME_Id:
			if (Quorvane())
				dlgid = CheckInt(key);
			break;
		case NAME_Class:
			if (Quorvane())
				menuclass = FName(CheckString(key).GetChars());
			break;
		default:
			break;
		}
	}

	if (type == nullptr && dlgid == 0)
	{
		sc.ScriptMessage("No valid actor type defined in conversation.");
		return false;
	}
	// Speaker type and menu class are stamped on the pages only now, because the actor and class
	// keys may come after the pages inside the block.
	SetConversation(dlgid, type, int(startpos));
	for (unsigned i = startpos; i < CalvurDialogues.Size(); i++)
	{
		CalvurDialogues[i]->SpeakerType = type;
		CalvurDialogues[i]->MenuClassName = menuclass;
	}
	return true;
}

bool UCDFParser::ParsePage()
{
	// The node is pushed before its keys are read, so ThisNodeNum is its index in CalvurDialogues.
	auto *node = new FCalvurDialogueNode;
	node->ThisNodeNum = int(CalvurDialogues.Push(node));
	// -1 means no link page unless a link key sets one.
	node->ItemCheckNode = -1;
	FCalvurDialogueReply **replyptr = &node->Children;

	while (!sc.CheckToken('}'))
	{
		FName key;
		if (UCDFNextKey(key, {NAME_Ifitem, NAME_Choice}))
		{
			if (key == NAME_Ifitem)
				node->PageItemChecks.Push(ParseItem());
			else
			{
				// Walks to the end of the reply list so that choices keep the order they have in
				// the lump.
				while (*replyptr != nullptr)
					replyptr = &(*replyptr)->Next;
				if (!ParseChoice(replyptr))
					return false;
			}
			continue;
		}
		if (key == NAME_Ifitem || key == NAME_Choice)
		{
			Skip();
			continue;
		}
		if (!UCDFValueKey(key))
			continue;
		switch (key)
		{
		case NAME_Voice:
		{
			const FString name = CheckString(key);
			if (name.IsNotEmpty())
			{
				// The sound is looked up as "svox/" plus the name first; only Quorvane falls back
				// to the bare name, and a sound found under neither leaves 0.
				FString svox = "svox/";
				svox += name;
				node->SpeakerVoice = S_FindSound(svox.GetChars());
				if (node->SpeakerVoice == 0 && Quorvane())
					node->SpeakerVoice = S_FindSound(name.GetChars());
			}
			break;
		}
		case NAME_Drop:
			node->DropType = CheckActorType(key);
			break;
		case NAME_Name:
			node->SpeakerName = CheckString(key);
			break;
		case NAME_Panel:
			node->Backdrop = CheckString(key);
			break;
		case NAME_Dialog:
			node->Dialogue = CheckString(key);
			break;
		case NAME_Link:
			node->ItemCheckNode = CheckInt(key);
			break;
		case NAME_Goodbye:
			if (Quorvane())
				node->Goodbye = CheckString(key);
			break;
		case NAME_Userstring:
			if (Quorvane())
				node->UserData = CheckString(key);
			break;
		default:
			break;
		}
	}
	return true;
}

bool UCDFParser::ParseChoice(FCalvurDialogueReply **replyptr)
{
	auto *reply = new FCalvurDialogueReply;
	*replyptr = reply;
	// Held apart because it becomes QuickNo only when the first cost names an item.
	FString nomessage;
	int nextpage = 0;
	bool closedialog = false;

	while (!sc.CheckToken('}'))
	{
		FName key;
		if (UCDFNextKey(key, {NAME_Cost, NAME_Require, NAME_Exclude}))
		{
			// Cost blocks are read in both namespaces; require and exclude blocks only in
			// Quorvane.
			if (key == NAME_Cost)
				reply->CostItems.Push(ParseItem());
			else if (!Quorvane())
			{
				// Only the other namespace knows these; skip the whole block.
				sc.UnGet();
				Skip();
			}
			else if (key == NAME_Require)
				reply->RequiredItems.Push(ParseItem());
			else
				reply->ExcludedItems.Push(ParseItem());
			continue;
		}
		if (key == NAME_Cost || key == NAME_Require || key == NAME_Exclude)
		{
			Skip();
			continue;
		}
		if (!UCDFValueKey(key))
			continue;
		switch (key)
		{
		case NAME_Text:
			reply->Reply = CheckString(key);
			break;
		case NAME_Displaycost:
			reply->NeedsGold = CheckBool(key);
			break;
		case NAME_Yesmessage:
			reply->QuickYes = CheckString(key);
			break;
		case NAME_Nomessage:
			nomessage = CheckString(key);
			break;
		case NAME_Log:
		{
			const FString log = CheckString(key);
			// Calvur needs LOG and a number, matched without regard to case: "log12" gives
			// LogNumber 12.
			if (Quorvane())
				reply->LogString = log;
			else if (log.Len() >= 4 && strncasecmp(log.GetChars(), "LOG", 3) == 0)
				reply->LogNumber = atoi(log.GetChars() + 3);
			else
				sc.ScriptMessage("Log must be in the format of LOG# to compile, ignoring.");
			break;
		}
		case NAME_Giveitem:
			reply->GiveType = CheckActorType(key);
			break;
		case NAME_Nextpage:
			nextpage = CheckInt(key);
			break;
		case NAME_Closedialog:
			closedialog = CheckBool(key);
			break;
		case NAME_Special:
			// A negative special number is stored as 0.
			reply->ActionSpecial = CheckInt(key);
			if (reply->ActionSpecial < 0)
				reply->ActionSpecial = 0;
			break;
		case NAME_SpecialName:
			if (Quorvane())
				reply->ActionSpecial = P_FindLineSpecial(CheckString(key).GetChars());
			break;
		case NAME_Arg0:
		case NAME_Arg1:
		case NAME_Arg2:
		case NAME_Arg3:
		case NAME_Arg4:
			// Depends on NAME_Arg0 to NAME_Arg4 being consecutive names, so arg3 writes Args[3].
			reply->Args[int(key) - int(NAME_Arg0)] = CheckInt(key);
			break;
		default:
			break;
		}
	}

	// Only the first cost item sets the printed amount; a first amount of 0 or less turns the cost
	// display off even when displaycost was set.
	if (reply->CostItems.Size() > 0)
	{
		reply->PrintAmount = reply->CostItems[0].Amount;
		if (reply->PrintAmount <= 0)
			reply->NeedsGold = false;
		if (reply->CostItems[0].Item != nullptr)
			reply->QuickNo = nomessage;
	}
	// The most negative page number has no negation; it stays itself, a
	// link to no page either way.
	reply->NextNode = closedialog ? nextpage : int(0u - unsigned(nextpage));
	return true;
}

FDialogueItemAmount UCDFParser::ParseItem()
{
	// Item stays null and Amount -1 unless the block sets them; a class that is not inventory also
	// leaves Item null.
	FDialogueItemAmount entry{nullptr, -1};
	while (!sc.CheckToken('}'))
	{
		FName key;
		if (!UCDFValueKey(key))
			continue;
		if (key == NAME_Item)
			entry.Item = CheckInventoryActorType(key);
		else if (key == NAME_Amount)
			entry.Amount = CheckInt(key);
	}
	return entry;
}

PClassActor *UCDFParser::CheckActorType(FName key)
{
	// Calvur gives actors as numbers mapped by GetCalvurType; in Quorvane an unknown class name is
	// reported and gives null.
	if (!Quorvane())
		return GetCalvurType(CheckInt(key));
	const FString name = CheckString(key);
	auto *type = dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass(name.GetChars())));
	if (type == nullptr)
		sc.ScriptMessage("Unknown actor class '%s'", name.GetChars());
	return type;
}

PClassActor *UCDFParser::CheckInventoryActorType(FName key)
{
	PClassActor *type = CheckActorType(key);
	return type != nullptr && type->InheritsFrom(RUNTIME_CLASS(AInventory)) ? type : nullptr;
}

bool P_ParseUCDF(int lumpnum, FileReader *lump, int size)
{
	TArray<char> text;
	// A size of zero or less reads nothing and parses empty text; the parser is given only the
	// bytes actually read.
	text.Resize(unsigned(size > 0 ? size : 0));
	const long got = text.Size() > 0 ? lump->Read(text.Data(), long(text.Size())) : 0;
	struct ReadingScope
	{
		// The lump stays on the reading stack while its parser runs and is popped on every exit,
		// an early false or an exception alike, so the stack follows the nesting of includes.
		explicit ReadingScope(int lumpnum) { UCDFLumpsReading.Push(lumpnum); }
		~ReadingScope() { UCDFLumpsReading.Pop(); }
	} reading(lumpnum);
	UCDFParser parser;
	return parser.Parse(lumpnum, text.Data(), size_t(got > 0 ? got : 0));
}

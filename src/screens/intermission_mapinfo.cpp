// The intermission sequences of the MAPINFO family: "intermission" blocks,
// "endgame" blocks and the old end keywords of the next-map keys, all kept
// in one registry of named descriptors.

#include <cstring>
#include <memory>

#include "gameflow/g_mapinfo.h"
#include "screens/intermission.h"

// Maps sequence names to descriptors that it owns.
FIntermissionDescriptorList IntermissionDescriptors;

// Replacing a name deletes its old descriptor, unless the same pointer is stored again, which
// would otherwise free what is about to be kept.
void SetIntermissionDescriptor(FName name, FIntermissionDescriptor *desc)
{
	FIntermissionDescriptor **old = IntermissionDescriptors.CheckKey(name);
	if (old != nullptr && *old != desc)
		delete *old;
	IntermissionDescriptors[name] = desc;
}

// Every stored pointer must be owned by the registry, since each one is deleted here before the
// map is cleared.
void DeinitIntermissions()
{
	for (auto &pair : IntermissionDescriptors)
		delete pair.Value;
	IntermissionDescriptors.Clear();
}

// Builds a one-page sequence showing the given picture, named "@EndPic_" plus the picture name:
// "CREDIT" gives "@EndPic_CREDIT". Passing the same picture again replaces the earlier descriptor.
FName MakeEndPic(const char *endsequence)
{
	auto *desc = new FIntermissionDescriptor;
	auto *action = new FIntermissionAction;
	action->mBackgroundName = endsequence;
	desc->mActionList.Push(action);
	FString name = "@EndPic_";
	name += endsequence;
	const FName seq(name.GetChars());
	SetIntermissionDescriptor(seq, desc);
	return seq;
}

namespace
{

// Whether "}" closes the block; a text that ends inside it is an error.
bool AtBlockEnd(FScanner &sc)
{
	if (!sc.GetToken())
		sc.ScriptError("Unexpected end of file in intermission definition");
	if (sc.TokenKind == '}')
		return true;
	// The token is put back so the caller reads it as the start of its next entry.
	sc.UnGet();
	return false;
}

} // namespace

void FMapInfoParser::ParseIntermission()
{
	sc.MustGetString();
	const FName name(sc.TokenText);
	// Stored before its actions: a redefinition replaces, never merges.
	auto *desc = new FIntermissionDescriptor;
	SetIntermissionDescriptor(name, desc);
	ParseOpenBrace();
	while (!AtBlockEnd(sc))
		ParseIntermissionAction(desc);
}

namespace
{

// Kind names map to new actions, and an unknown kind returns null for the caller to report.
// "image" is the plain picture page; GotoTitle is a plain action marked with TITLE_ID.
FIntermissionAction *NewAction(FScanner &sc)
{
	static const struct
	{
		const char *kind;
		FIntermissionAction *(*make)();
	} kinds[] = {
	    {"image", [] { return new FIntermissionAction; }},
	    {"scroller", []() -> FIntermissionAction * { return new FIntermissionActionScroller; }},
	    {"cast", []() -> FIntermissionAction * { return new FIntermissionActionCast; }},
	    {"Fader", []() -> FIntermissionAction * { return new FIntermissionActionFader; }},
	    {"Wiper", []() -> FIntermissionAction * { return new FIntermissionActionWiper; }},
	    {"TextScreen", []() -> FIntermissionAction * { return new FIntermissionActionTextscreen; }},
	    {"GotoTitle",
	        [] {
		        auto *action = new FIntermissionAction;
		        action->mScreenClass = TITLE_ID;
		        return action;
	        }},
	};
	for (const auto &k : kinds)
	{
		if (sc.Compare(k.kind))
			return k.make();
	}
	return nullptr;
}

} // namespace

void FMapInfoParser::ParseIntermissionAction(FIntermissionDescriptor *desc)
{
	sc.MustGetToken(TK_Identifier);
	// Link reads no block; it only sets the descriptor's link name.
	if (sc.Compare("Link"))
	{
		sc.MustGetToken('=');
		sc.MustGetToken(TK_Identifier);
		desc->mLinkName = FName(sc.TokenText);
		return;
	}
	// Owned here until the block has been read whole.
	std::unique_ptr<FIntermissionAction> action(NewAction(sc));
	// An unknown kind is reported, but its block is still read through, so parsing resumes after
	// it.
	if (action == nullptr)
		sc.ScriptMessage("Unknown intermission type '%s'", sc.TokenText);

	sc.MustGetToken('{');
	while (!AtBlockEnd(sc))
	{
		// "Sound" is its own scanner token, so it is accepted here as a key name alongside
		// identifiers.
		if (!sc.CheckToken(TK_Sound))
			sc.MustGetToken(TK_Identifier);
		if (action == nullptr || !action->ParseKey(sc))
		{
			// Keys of an unknown kind are skipped silently, since the kind has already been
			// reported once.
			if (action != nullptr)
				sc.ScriptMessage("Unknown key name '%s'\n", sc.TokenText);
			SkipToNext();
		}
	}
	if (action != nullptr)
		desc->mActionList.Push(action.release());
}

// Reads an old-style endgame block into a one-page descriptor, where later keys override earlier
// ones. "cast" followed by "pic = X" ends up as a picture page, while "pic = X" followed by "cast"
// keeps X behind the cast.
FName FMapInfoParser::ParseEndGame()
{
	enum EEndKind
	{
		END_None,
		END_Pic,
		END_HScroll,
		END_VScroll,
		END_Cast,
	};
	// Every end-game block of the process gets a name of its own.
	static int generated = 0;

	EEndKind kind = END_None;
	FString pic, pic2, music;
	bool loopMusic = true;
	bool toTheEnd = false;

	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			break;
		if (sc.Compare("pic"))
		{
			ParseAssign();
			sc.MustGetString();
			kind = END_Pic;
			pic = sc.TokenText;
		}
		else if (sc.Compare("hscroll"))
		{
			ParseAssign();
			sc.MustGetString();
			pic = sc.TokenText;
			ParseComma();
			sc.MustGetString();
			pic2 = sc.TokenText;
			kind = END_HScroll;
			// An optional number after the two pictures sets whether the horizontal scroll links
			// on to TheEnd.
			if (CheckNumber())
				toTheEnd = sc.IntValue != 0;
		}
		else if (sc.Compare("vscroll"))
		{
			ParseAssign();
			sc.MustGetString();
			pic = sc.TokenText;
			ParseComma();
			sc.MustGetString();
			pic2 = sc.TokenText;
			kind = END_VScroll;
		}
		else if (sc.Compare("cast"))
		{
			kind = END_Cast;
			if (pic.IsEmpty())
				pic = "$bgcastcall";
		}
		else if (sc.Compare("music"))
		{
			ParseAssign();
			sc.MustGetString();
			music = sc.TokenText;
			// An optional number after the music sets looping; without it the music loops.
			if (CheckNumber())
				loopMusic = sc.IntValue != 0;
		}
		else if (format == FormatNew)
		{
			// New-format files get a message and the property is skipped; older formats stop with
			// an error.
			sc.ScriptMessage("Unknown property '%s' found in endgame definition\n", sc.TokenText);
			SkipToNext();
		}
		else
		{
			sc.ScriptError("Unknown property '%s' found in endgame definition\n", sc.TokenText);
		}
	}

	auto desc = std::make_unique<FIntermissionDescriptor>();
	FIntermissionAction *action = nullptr;
	switch (kind)
	{
	case END_None:
		sc.ScriptError("Endgame type was not defined");
	case END_Pic:
		action = new FIntermissionAction;
		break;
	case END_HScroll:
	case END_VScroll:
	{
		auto *scroller = new FIntermissionActionScroller;
		scroller->mSecondPicture = pic2;
		if (kind == END_HScroll)
		{
			scroller->mScrollDirection = 0;
			scroller->mScrollDelayTics = 230;
			scroller->mScrollTics = 640;
			// The page shows 230 tics of the first picture and 640 of scrolling, then 260 on the
			// second, 1130 in all; direction 0 is Left in ScrollDirection order.
			scroller->mDurationTics = 1130;
			if (toTheEnd)
				desc->mLinkName = FName("TheEnd");
		}
		else
		{
			// Direction 2 is Up, after 70 tics of waiting and 600 of scrolling; no duration is set
			// here.
			scroller->mScrollDirection = 2;
			scroller->mScrollDelayTics = 70;
			scroller->mScrollTics = 600;
		}
		action = scroller;
		break;
	}
	case END_Cast:
		action = new FIntermissionAction;
		// The cast ending is a single-tic background page linked to the Yelk2Cast sequence.
		action->mDurationTics = 1;
		desc->mLinkName = FName("Yelk2Cast");
		break;
	}
	action->mBackgroundName = pic;
	action->mMusicName = music;
	action->mLoopMusic = loopMusic;
	desc->mActionList.Push(action);

	FString name;
	// Names run "@EndSequence_0_", "@EndSequence_1_" and so on, never reused within a run.
	name.Format("@EndSequence_%d_", generated++);
	const FName seq(name.GetChars());
	SetIntermissionDescriptor(seq, desc.release());
	return seq;
}

FName FMapInfoParser::CheckEndSequence()
{
	static const struct
	{
		const char *keyword;
		const char *sequence;
	} named[] = {
	    {"endbunny", "Inter_Bunny"},
	    {"endcast", "Inter_Cast"},
	    {"enddemon", "Inter_Demonscroll"},
	    {"endchess", "Inter_Chess"},
	    {"endunderwater", "Inter_Underwater"},
	    {"endbuycalvur", "Inter_BuyCalvur"},
	    {"endtitle", "Inter_Titlescreen"},
	};

	// A bare endgame means Inter_Pic3; only an endgame followed by "{" is parsed as a block.
	if (sc.Compare("endgame"))
	{
		if (!sc.CheckString("{"))
			return FName("Inter_Pic3");
		return ParseEndGame();
	}
	// The prefix is matched without regard to case, so "ENDGAME1" gives Inter_Pic1. An unknown
	// eighth character, such as '4', gives Inter_Pic3.
	if (strncasecmp(sc.TokenText, "EndGame", 7) == 0)
	{
		// The eighth character is compared exactly: a lower-case 's' is no
		// Calvur ending.
		switch (sc.TokenText[7])
		{
		case '1':
			return FName("Inter_Pic1");
		case '2':
			return FName("Inter_Pic2");
		case '3':
			return FName("Inter_Bunny");
		case 'C':
			return FName("Inter_Cast");
		case 'S':
			return FName("Inter_Calvur");
		case 'W':
			return FName("Inter_Underwater");
		default:
			return FName("Inter_Pic3");
		}
	}
	if (sc.Compare("endpic"))
	{
		// endpic takes a comma and a picture name, from which a sequence is built on the spot.
		ParseComma();
		sc.MustGetString();
		return MakeEndPic(sc.TokenText);
	}
	for (const auto &n : named)
	{
		if (sc.Compare(n.keyword))
			return FName(n.sequence);
	}
	if (sc.Compare("endsequence"))
	{
		ParseComma();
		sc.MustGetString();
		// The named sequence is returned without checking that it is defined.
		return FName(sc.TokenText);
	}
	return NAME_None;
}

// The skill block of MAPINFO.

#include <cctype>
#include <utility>

#include "core/cmdlib.h"
#include "core/numconv.h"
#include "gameflow/g_mapinfo.h"
#include "gameflow/g_skill.h"

namespace
{

// The skill bits of one spawn filter value: a number n gives bit n - 1,
// a word the bit of that difficulty; anything else none.
int SkillSpawnFilterBits(FScanner &sc)
{
	// A number n sets bit n - 1, so 3 gives 4. The shift count is masked to 0–31, so 33 gives the
	// same bit as 1. Zero or a negative number gives no bit.
	if (sc.CheckNumber())
		return sc.IntValue > 0 ? int(1u << ((unsigned(sc.IntValue) - 1u) & 31u)) : 0;
	sc.MustGetString();
	static const char *const words[] = {"baby", "easy", "normal", "hard", "nightmare", nullptr};
	// MatchString gives the word's index, or a negative value when nothing matches. "normal" is
	// index 2 and gives 4, the same bit as the number 3.
	const int word = sc.MatchString(words);
	return word >= 0 ? 1 << word : 0;
}

// A skill block being read: the skill and what its keys said about it
// beyond its own fields.
struct FSkillParse
{
	// Holds references to the parser and its scanner, so an FSkillParse must not outlive the
	// parser it was built from.
	explicit FSkillParse(FMapInfoParser &parser) : Parser(parser), sc(parser.sc) {}

	FMapInfoParser &Parser;
	FScanner &sc;
	FSkillInfo Skill;
	// Set by the DefaultSkill key but acted on only in StoreSkill, once the skill's place in
	// AllSkills is known.
	bool IsDefault = false;
	// Tells StoreSkill whether the block gave ACSReturn or a value must be derived.
	bool ACSReturnSet = false;
};

using FSkillKeyReader = void (*)(FSkillParse &p);

// Each reader is called right after its key token has matched, and it consumes whatever value
// tokens follow that key.
struct FSkillKey
{
	const char *Key;
	FSkillKeyReader Read;
};

// SkillFloat, SkillNumber and SkillString each take the assignment through ParseAssign, then
// demand a token of their own type.
double SkillFloat(FSkillParse &p)
{
	p.Parser.ParseAssign();
	p.sc.MustGetFloat();
	return p.sc.FloatValue;
}

int SkillNumber(FSkillParse &p)
{
	p.Parser.ParseAssign();
	p.sc.MustGetNumber();
	return p.sc.IntValue;
}

const char *SkillString(FSkillParse &p)
{
	p.Parser.ParseAssign();
	p.sc.MustGetString();
	return p.sc.TokenText;
}

// Two names after the "=", separated by the format's comma.
std::pair<FName, FString> SkillPair(FSkillParse &p)
{
	// The first name becomes an FName before the scanner moves on, because TokenText holds the
	// latest token and the second read replaces it.
	const FName first(SkillString(p));
	p.Parser.ParseComma();
	p.sc.MustGetString();
	return {first, FString(p.sc.TokenText)};
}

void SkillReplaceActor(FSkillParse &p)
{
	// Recorded both ways: the replaced actor maps to its replacer, and the replacer maps back to
	// the replaced actor.
	const auto [replaced, replacer] = SkillPair(p);
	p.Skill.SetReplacement(replaced, FName(replacer));
	p.Skill.SetReplacedBy(FName(replacer), replaced);
}

void SkillMustConfirm(FSkillParse &p)
{
	p.Skill.MustConfirm = true;
	// The new format takes the text only after "=", the old one takes a bare quoted string. Either
	// way the text is optional and MustConfirm is still set.
	if (p.Parser.format == FormatNew)
	{
		if (p.sc.CheckString("="))
		{
			p.sc.MustGetString();
			p.Skill.MustConfirmText = p.sc.TokenText;
		}
	}
	else if (p.sc.CheckToken(TK_StringConst))
	{
		p.Skill.MustConfirmText = p.sc.TokenText;
	}
}

void SkillDefault(FSkillParse &p)
{
	// Checked when the key is read, so a second DefaultSkill key errors even when it comes in a
	// redefinition of the skill that is already the default.
	if (DefaultSkill >= 0)
		p.sc.ScriptError("%s is already the default skill\n", AllSkills[unsigned(DefaultSkill)].Name.GetChars());
	p.IsDefault = true;
}

// The keys of a skill block, compared without regard to case.
const FSkillKey SkillKeys[] = {
	{"ammofactor", [](FSkillParse &p) { p.Skill.AmmoFactor = SkillFloat(p); }},
	{"doubleammofactor", [](FSkillParse &p) { p.Skill.DoubleAmmoFactor = SkillFloat(p); }},
	{"dropammofactor", [](FSkillParse &p) { p.Skill.DropAmmoFactor = SkillFloat(p); }},
	{"damagefactor", [](FSkillParse &p) { p.Skill.DamageFactor = SkillFloat(p); }},
	{"kickbackfactor", [](FSkillParse &p) { p.Skill.KickbackFactor = SkillFloat(p); }},
	{"fastmonsters", [](FSkillParse &p) { p.Skill.FastMonsters = true; }},
	{"slowmonsters", [](FSkillParse &p) { p.Skill.SlowMonsters = true; }},
	{"disablecheats", [](FSkillParse &p) { p.Skill.DisableCheats = true; }},
	{"easybossbrain", [](FSkillParse &p) { p.Skill.EasyBossBrain = true; }},
	{"easykey", [](FSkillParse &p) { p.Skill.EasyKey = true; }},
	{"autousehealth", [](FSkillParse &p) { p.Skill.AutoUseHealth = true; }},
	{"nomenu", [](FSkillParse &p) { p.Skill.NoMenu = true; }},
	{"respawntime", [](FSkillParse &p) { p.Skill.RespawnTime = TruncToInt32(SkillFloat(p) * 35); }},
	{"respawnlimit", [](FSkillParse &p) { p.Skill.RespawnLimit = SkillNumber(p); }},
	// Given as how aggressive, kept as how much less.
	{"Aggressiveness",
	    [](FSkillParse &p) {
		    const double value = SkillFloat(p);
		    // Clamped to 0–1 and inverted: 0.25 is kept as 0.75, 0 or less as 1, and 1 or more as
		    // 0.
		    p.Skill.Aggressiveness = value <= 0 ? 1. : value >= 1 ? 0. : 1. - value;
	    }},
	{"SpawnFilter",
	    [](FSkillParse &p) {
		    p.Parser.ParseAssign();
		    // OR-ed in, so repeated keys add up: SpawnFilter = 1 followed by SpawnFilter = hard
		    // gives 1 | 8 = 9.
		    p.Skill.SpawnFilter |= SkillSpawnFilterBits(p.sc);
	    }},
	{"InstantReaction", [](FSkillParse &p) { p.Skill.InstantReaction = true; }},
	{"ACSReturn",
	    [](FSkillParse &p) {
		    p.Skill.ACSReturn = SkillNumber(p);
		    p.ACSReturnSet = true;
	    }},
	{"ReplaceActor", SkillReplaceActor},
	{"Name", [](FSkillParse &p) { p.Skill.MenuName = strbin1(SkillString(p)); }},
	{"PlayerClassName",
	    [](FSkillParse &p) {
		    const auto [pc, name] = SkillPair(p);
		    p.Skill.PlayerClassNames.Insert(pc, name);
	    }},
	{"PicName", [](FSkillParse &p) { p.Skill.PicName = SkillString(p); }},
	{"MustConfirm", SkillMustConfirm},
	{"Key", [](FSkillParse &p) { p.Skill.MenuKey = char(tolower(uint8_t(SkillString(p)[0]))); }},
	{"TextColor", [](FSkillParse &p) { p.Skill.TextColor.Format("[%s]", SkillString(p)); }},
	{"MonsterHealth", [](FSkillParse &p) { p.Skill.MonsterHealth = SkillFloat(p); }},
	{"FriendlyHealth", [](FSkillParse &p) { p.Skill.FriendlyHealth = SkillFloat(p); }},
	{"NoPain", [](FSkillParse &p) { p.Skill.NoPain = true; }},
	{"ArmorFactor", [](FSkillParse &p) { p.Skill.ArmorFactor = SkillFloat(p); }},
	{"HealthFactor", [](FSkillParse &p) { p.Skill.HealthFactor = SkillFloat(p); }},
	{"NoInfighting", [](FSkillParse &p) { p.Skill.Infighting = SKILLINFIGHT_NONE; }},
	{"TotalInfighting", [](FSkillParse &p) { p.Skill.Infighting = SKILLINFIGHT_TOTAL; }},
	{"DefaultSkill", SkillDefault},
};

// Linear search in table order. A nullptr result lets the caller try the token as the closing
// brace.
const FSkillKey *FindSkillKey(FScanner &sc)
{
	for (const FSkillKey &entry : SkillKeys)
	{
		if (sc.Compare(entry.Key))
			return &entry;
	}
	return nullptr;
}

// A skill of a name already defined replaces it in its place, keeping its
// ACSReturn unless the block gave one; a new one is appended, its
// ACSReturn its index by default.
void StoreSkill(FSkillParse &p)
{
	unsigned index = 0;
	// When no skill has this name, index stops at Size(), which is exactly the index the pushed
	// skill will take.
	while (index < AllSkills.Size() && AllSkills[index].Name != p.Skill.Name)
		index++;
	// With three skills defined, a new skill gets ACSReturn 3, while one replacing index 1 keeps
	// whatever ACSReturn index 1 had.
	if (!p.ACSReturnSet)
		p.Skill.ACSReturn = index < AllSkills.Size() ? AllSkills[index].ACSReturn : int(AllSkills.Size());
	if (index < AllSkills.Size())
		AllSkills[index] = p.Skill;
	else
		AllSkills.Push(p.Skill);
	// index is correct for both the replaced and the appended case.
	if (p.IsDefault)
		DefaultSkill = int(index);
}

} // namespace

void FMapInfoParser::ParseSkill()
{
	FSkillParse p(*this);
	sc.MustGetString();
	p.Skill.Name = sc.TokenText;

	ParseOpenBrace();
	// Key names are tried before the closing brace. An unknown token is reported and skipped
	// rather than ending the parse.
	while (sc.GetString())
	{
		if (const FSkillKey *key = FindSkillKey(sc))
		{
			key->Read(p);
		}
		else if (ParseCloseBrace())
		{
			break;
		}
		else
		{
			sc.ScriptMessage("Unknown property '%s' found in skill definition\n", sc.TokenText);
			SkipToNext();
		}
	}
	// Reached both after the closing brace and when GetString runs out of input without finding
	// one.
	CheckEndOfFile("skill");
	// The skill enters AllSkills only after its whole block has been read, so its keys may appear
	// in any order.
	StoreSkill(p);
}

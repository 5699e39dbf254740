// Translation of binary-layout lines, sectors and teleport destinations
// through the loaded translator's tables.

#include "maploader/p_xlat.h"

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "maploader/xlat.h"
#include "mapspecials/p_tags.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"
#include "playsim/actor.h"

namespace
{

constexpr uint32_t ML_SECRET = 0x20;
constexpr uint32_t ML_MONSTERSCANACTIVATE = 0x2000;
// The activation type, bits 10 to 12 after the move up.
constexpr int ML_SPAC_SHIFT = 10;
constexpr uint32_t ML_SPAC_MASK = 0x1C00;

constexpr int Generic_Door = 202;
constexpr int Teleport_ZombieChanger = 39;
constexpr int Teleport = 70;
constexpr int Teleport_NoFog = 71;

// The outcome of translating a line's binary flags. Passthrough records that a flag entry asked
// for use-through activation, which a Use activation later turns into.
struct FTranslatedFlags
{
	uint32_t flags = 0;
	bool passthrough = false;
};

// Masks first, so that a mask bit clears others whatever the bit order.
FTranslatedFlags TranslateFlags(line_t *ld, uint16_t binaryflags)
{
	// First pass: each set binary bit whose table entry is a mask ANDs its newvalue into a copy,
	// so a mask can drop other bits before any are translated.
	uint32_t masked = binaryflags;
	for (int i = 0; i < 16; i++)
	{
		if ((binaryflags & (1u << i)) && LineFlagTranslations[i].ismask)
			masked &= uint32_t(LineFlagTranslations[i].newvalue);
	}
	FTranslatedFlags result;
	for (int i = 0; i < 16; i++)
	{
		// Cleared bits and the mask entries themselves give no flags.
		if (!(masked & (1u << i)) || LineFlagTranslations[i].ismask)
			continue;
		switch (LineFlagTranslations[i].newvalue)
		{
		// Negative table values are codes rather than flags: -1 asks for pass-through, and -2 and
		// -3 set the line's alpha directly.
		case -1:
			result.passthrough = true;
			break;
		case -2:
			ld->alpha = 0.75;
			break;
		case -3:
			ld->alpha = 0.25;
			break;
		default:
			result.flags |= uint32_t(LineFlagTranslations[i].newvalue);
			break;
		}
	}
	return result;
}

// Each argument's kind is two bits of trans.flags, starting at bit 20. For example, argument 2
// reads bits 24 and 25.
int32_t TranslateArg(const FLineTrans &trans, int i, int linetype, int tag)
{
	switch ((trans.flags >> (20 + 2 * i)) & 3)
	{
	case ARGKIND_Constant:
		return trans.args[i];
	case ARGKIND_Tag:
		return tag;
	case ARGKIND_Expression:
	{
		FXlatExprState state = {linetype, tag, true};
		int32_t value;
		// The expression's number picks both the evaluator and its data, and the evaluator writes
		// the result into value.
		XlatExprEval[XlatExpressions[trans.args[i]]](&value, trans.args[i], &state);
		return value;
	}
	default:
		return 0;
	}
}

void TranslateSimple(line_t *ld, const FLineTrans &trans, const FTranslatedFlags &newflags, int linetype, int tag)
{
	ld->special = trans.special;
	// The low five bits of trans.flags move to bits 9 to 13, which places trans.flags bits 1 to 3
	// in the activation field. For example, 0x06 becomes 0x0C00, field 3, so activation becomes 1
	// << 3 = 8.
	uint32_t flags = newflags.flags | (uint32_t(trans.flags & 0x1F) << 9);
	if (trans.flags & 0x20)
		flags |= ML_FIRSTSIDEONLY;
	ld->activation = 1u << ((flags & ML_SPAC_MASK) >> ML_SPAC_SHIFT);
	flags &= ~ML_SPAC_MASK;
	// AnyCross and Impact both widen to impact plus player crossing, and a Use line turns into
	// UseThrough when a flag asked for pass-through.
	if (ld->activation == SPAC_AnyCross || ld->activation == SPAC_Impact)
		ld->activation = SPAC_Impact | SPAC_PCross;
	else if (ld->activation == SPAC_Use && newflags.passthrough)
		ld->activation = SPAC_UseThrough;
	ld->flags = flags;
	for (int i = 0; i < 5; i++)
		ld->args[i] = TranslateArg(trans, i, linetype, tag);
	// A secret line that is used, rather than crossed, loses monster activation.
	if ((ld->flags & ML_SECRET) && (ld->activation & (SPAC_Use | SPAC_UseThrough)))
		ld->flags &= ~ML_MONSTERSCANACTIVATE;
}

// The trigger kind of a range's line type, in its low three bits.
void SetRangeTrigger(line_t *ld, uint32_t &flags, int linetype, bool passthrough)
{
	const uint32_t use = passthrough ? SPAC_UseThrough : SPAC_Use;
	// Low bits 0 and 1 mean crossing once and repeatable crossing, 2 and 6 use once, 3 and 7
	// repeatable use, and 4 and 5 impact once and repeatable impact. For example, line type 11
	// gives 3, repeatable use.
	switch (linetype & 7)
	{
	case 0:
		ld->activation = SPAC_Cross;
		break;
	case 1:
		flags |= ML_REPEAT_SPECIAL;
		ld->activation = SPAC_Cross;
		break;
	case 2:
	case 6:
		ld->activation = use;
		break;
	case 3:
	case 7:
		flags |= ML_REPEAT_SPECIAL;
		ld->activation = use;
		break;
	case 4:
		ld->activation = SPAC_Impact;
		break;
	case 5:
		flags |= ML_REPEAT_SPECIAL;
		ld->activation = SPAC_Impact;
		break;
	}
}

void ApplyRangeArg(line_t *ld, uint32_t &flags, const FBoomishArg &arg, int linetype)
{
	int value = arg.ConstantValue;
	if (!arg.bUseConstant)
	{
		// The last filter entry that matches wins. If no entry matches, the target is left
		// untouched.
		const uint16_t filter = uint16_t(linetype & arg.AndValue);
		int found = -1;
		for (int i = 0; i < arg.ListSize; i++)
		{
			if (arg.ResultFilter[i] == filter)
				found = i;
		}
		if (found < 0)
			return;
		value = arg.ResultValue[found];
	}
	// ArgNum 4 targets the six-bit field at flags bits 9 to 14; ArgNum 0 to 3 target args 1 to 4.
	// For example, a value of 5 without bOrExisting makes the field 0x0A00.
	if (arg.ArgNum == 4)
	{
		uint32_t field = (flags >> 9) & 0x3F;
		field = arg.bOrExisting ? field | uint32_t(value) : uint32_t(value);
		flags = (flags & ~(0x3Fu << 9)) | ((field & 0x3F) << 9);
	}
	else
	{
		int &target = ld->args[arg.ArgNum + 1];
		target = arg.bOrExisting ? target | value : value;
	}
}

void TranslateRange(line_t *ld, const FBoomishTranslator &range, const FTranslatedFlags &newflags, int linetype,
    int tag)
{
	uint32_t flags = newflags.flags;
	ld->special = range.NewSpecial;
	SetRangeTrigger(ld, flags, linetype, newflags.passthrough);
	ld->args[0] = tag;
	for (int i = 1; i < 5; i++)
		ld->args[i] = 0;
	for (const FBoomishArg &arg : range.Args)
		ApplyRangeArg(ld, flags, arg, linetype);
	// For trigger kinds 6 and 7, a Generic_Door gets bit 0x80 in args[2], and any other special
	// loses its tag.
	if ((linetype & 7) == 6 || (linetype & 7) == 7)
	{
		if (ld->special == Generic_Door)
			ld->args[2] |= 0x80;
		else
			ld->args[0] = 0;
	}
	ld->flags = flags;
	// This is checked after the arguments are applied, because the field written for ArgNum 4
	// covers bit 13, where ML_MONSTERSCANACTIVATE lies.
	if ((flags & ML_MONSTERSCANACTIVATE) && ld->activation == SPAC_Cross)
		ld->activation = SPAC_AnyCross;
}

const FBoomishTranslator *FindRange(int linetype)
{
	// The first range that contains the line type wins.
	for (int i = 0; i < NumBoomish; i++)
	{
		if (linetype >= Boomish[i].FirstLinetype && linetype <= Boomish[i].LastLinetype)
			return &Boomish[i];
	}
	return nullptr;
}

} // namespace

void P_TranslateLineDef(line_t *ld, maplinedef_t *mld, int lineindexforid)
{
	const FTranslatedFlags newflags = TranslateFlags(ld, uint16_t(mld->flags));
	const int linetype = uint16_t(mld->special);
	const int tag = mld->tag;
	// A negative index skips registering the tag as a line ID.
	if (lineindexforid >= 0)
		tagManager.AddLineID(lineindexforid, tag);

	// A line without a type keeps its tag in args[0].
	if (linetype == 0)
	{
		ld->special = 0;
		ld->flags = newflags.flags;
		ld->args[0] = tag;
		for (int i = 1; i < 5; i++)
			ld->args[i] = 0;
		return;
	}
	// A simple entry with a nonzero special takes precedence over any range.
	if (unsigned(linetype) < SimpleLineTranslations.Size() && SimpleLineTranslations[linetype].special != 0)
	{
		TranslateSimple(ld, SimpleLineTranslations[linetype], newflags, linetype, tag);
		return;
	}
	if (const FBoomishTranslator *range = FindRange(linetype))
	{
		TranslateRange(ld, *range, newflags, linetype, tag);
		return;
	}
	// An unknown type keeps its translated flags but drops the special, the tag and every
	// argument.
	ld->special = 0;
	ld->flags = newflags.flags;
	for (int &arg : ld->args)
		arg = 0;
}

int P_TranslateSectorSpecial(int special)
{
	uint32_t extrabits = 0;
	// The masks are walked from last to first. Each one strips its bits from the special and moves
	// them into extrabits: op 1 shifts left, op -1 shifts right with the sign kept, and otherwise
	// a shift of 1 drops the bits. For example, mask 0x60 with op -1 and shift 5 turns 0x47 into
	// base 7 with extrabits 2.
	for (unsigned i = SectorMasks.Size(); i-- > 0;)
	{
		const FSectorMask &mask = SectorMasks[i];
		uint32_t part = uint32_t(special) & uint32_t(mask.mask);
		if (part == 0)
			continue;
		special = int(uint32_t(special) & ~part);
		// Shift counts taken modulo 32, as the processor takes them.
		const int shift = mask.shift & 31;
		if (mask.op == 1)
			part <<= shift;
		else if (mask.op == -1)
			part = uint32_t(int32_t(part) >> shift);
		else if (mask.shift == 1)
			part = 0;
		extrabits |= part;
	}
	// A base outside the table passes unchanged. A base inside it becomes 0 when extra bits are
	// present but not allowed.
	if (unsigned(special) < SectorTranslations.Size())
	{
		const FSectorTrans &trans = SectorTranslations[special];
		special = !trans.bitmask_allowed && extrabits != 0 ? 0 : trans.newtype;
	}
	return int(uint32_t(special) | extrabits);
}

void P_TranslateTeleportThings()
{
	PClass *destclass = PClass::FindClass("TeleportDest");
	// Without a TeleportDest class nothing changes.
	if (destclass == nullptr)
		return;
	bool foundSomething = false;
	FThinkerIterator iterator(destclass);
	while (DThinker *thinker = iterator.Next())
	{
		AActor *dest = static_cast<AActor *>(thinker);
		// Only destinations whose sector has no tag get tid 1 and are added to the tid hash.
		if (dest->Sector == nullptr || tagManager.SectorHasTags(dest->Sector->sectornum))
			continue;
		dest->tid = 1;
		dest->AddToHash();
		foundSomething = true;
	}
	// Lines are rewritten only when some destination received tid 1.
	if (!foundSomething)
		return;
	for (line_t &line : level.lines)
	{
		const bool bysecondarg = (line.special == Teleport || line.special == Teleport_ZombieChanger) && line.args[1] == 0;
		const bool bythirdarg = line.special == Teleport_NoFog && line.args[2] == 0;
		// Teleport lines with no target sector are pointed at tid 1.
		if (bysecondarg || bythirdarg)
			line.args[0] = 1;
	}
}

// The opcodes that act on the map: line specials with the script's
// activation context, lines, flats and actors' specials, sector queries,
// fades and plane watchers, colour translations, and the level's sky,
// gravity, air control, camera textures, level change, sector damage and
// texture replacement.

#include "acs/p_acs.h"
#include "acs/p_acsopframe.h"
#include "acs/p_acsrun.h"
#include "actors/info.h"
#include "actors/worldimports.h"
#include "combat/a_flashfader.h"
#include "console/c_console.h"
#include "core/name.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_sectordamage.h"
#include "mapspecials/p_sectors.h"
#include "mapspecials/p_tags.h"
#include "objects/dthinker.h"
#include "playsim/actor.h"
#include "swrenderer/view/r_canvastexture.h"
#include "textures/r_sky.h"
#include "textures/textures.h"
#include "video/r_translate.h"

namespace
{

// The script-starting specials that name their script: -39 to -45.
constexpr uint8_t NamedACSToNormalACS[7] = {80, 81, 82, 83, 85, 84, 226};

AActor *FirstTID(int tid)
{
	// Thing IDs share 128 buckets by their low seven bits, so the chain is checked for an exact
	// match: tid 130 is looked up in bucket 2.
	for (AActor *actor = AActor::TIDHash[tid & 127]; actor != nullptr; actor = actor->tidnext)
	{
		if (actor->tid == tid)
			return actor;
	}
	return nullptr;
}

int LineIndex(const line_t *line)
{
	// The line's position in the level's line array, found by pointer difference.
	return int(line - &level.lines[0]);
}

// A special with a script name as its first argument becomes the numbered
// special, the name its negated name index.
void ConvertNamedSpecial(int32_t &special, int32_t &firstArg)
{
	if (special >= -45 && special <= -39)
	{
		// -39 maps to entry 0, which is 80, and -45 to entry 6, which is 226.
		special = NamedACSToNormalACS[-39 - special];
		const char *name = ACS_HandleText(firstArg);
		// A name with index 57 gives -57. A null handle uses the empty name.
		firstArg = -FName(name != nullptr ? name : "").GetIndex();
	}
}

int RunSpecial(FACSRunView &run, int special, const int32_t (&args)[5])
{
	DLevelScript *script = run.Script;
	// The special runs with the script's activation line, activator and side.
	return P_ExecuteSpecial(special, script->activationline, script->activator.Get(), script->backside, args[0],
	    args[1], args[2], args[3], args[4]);
}

// n stack arguments, masked, the deepest first.
void PopSpecialArgs(FACSRunView &run, int count, int32_t (&args)[5])
{
	for (int i = 0; i < count; i++)
		args[i] = run.Top(count - i) & run.SpecialArgMask;
	run.Drop(count);
}

void LineSpecialOpcode(FACSRunView &run, int opcode)
{
	int32_t args[5] = {};
	int special;
	bool push = false;
	// Stack forms 4 to 8 take opcode - 3 arguments, so opcode 6 takes three.
	if (opcode >= 4 && opcode <= 8)
	{
		special = int(run.FetchIndex());
		PopSpecialArgs(run, opcode - 3, args);
	}
	else if (opcode >= 9 && opcode <= 13)
	{
		special = int(run.FetchIndex());
		// Inline forms 9 to 13 take opcode - 8 words, masked like stack arguments.
		for (int i = 0; i < opcode - 8; i++)
			args[i] = int32_t(run.FetchInt()) & run.SpecialArgMask;
	}
	else if (opcode >= 168 && opcode <= 172)
	{
		// Byte forms 168 to 172 read the special and opcode - 167 bytes, all unmasked.
		special = run.FetchByte();
		for (int i = 0; i < opcode - 167; i++)
			args[i] = run.FetchByte();
	}
	else
	{
		// Opcodes 263, 381 and 382 take all five arguments from the stack. 263 reads its special
		// as an index and the others as a word; all but 381 push the special's result.
		special = opcode == 263 ? int(run.FetchIndex()) : int32_t(run.FetchInt());
		PopSpecialArgs(run, 5, args);
		push = opcode != 381;
	}
	const int result = RunSpecial(run, special, args);
	if (push)
		run.Push(result);
}

//===========================================================================
// Lines, sectors and actors
//===========================================================================

void SetBlocking(int lineid, int mode)
{
	constexpr uint32_t Walkers = ML_BLOCKING, Players = ML_BLOCK_PLAYERS, Everything = ML_BLOCKEVERYTHING,
	                   Railing = ML_RAILING;
	uint32_t clear, set;
	// Each mode clears the flags it does not set. Mode 0 clears all four; 2 sets walkers and
	// everything; 3 sets walkers and railing; 4 sets players only; 1 and any other value set
	// walkers alone.
	switch (mode)
	{
	case 0: clear = Walkers | Players | Everything | Railing; set = 0; break;
	case 2: clear = Players | Railing; set = Walkers | Everything; break;
	case 3: clear = Players | Everything; set = Walkers | Railing; break;
	case 4: clear = Walkers | Everything | Railing; set = Players; break;
	default: clear = Players | Everything | Railing; set = Walkers; break;
	}
	FLineIdIterator it(lineid);
	// Every line with the ID gets the same flags. An ID that matches no line changes nothing.
	for (int line; (line = it.Next()) >= 0;)
		level.lines[unsigned(line)].flags = (level.lines[unsigned(line)].flags & ~clear) | set;
}

// The seven operands of the opcodes that give specials: an ID under a
// special and its five arguments, a named special converted.
int32_t PopSpecialOperands(FACSRunView &run, int32_t &special, int32_t (&args)[5])
{
	// Deepest first: the ID, then the special, then arguments 0 to 4.
	const int32_t id = run.Top(7);
	special = run.Top(6);
	for (int i = 0; i < 5; i++)
		args[i] = run.Top(5 - i);
	run.Drop(7);
	ConvertNamedSpecial(special, args[0]);
	return id;
}

void SetLineSpecials(FACSRunView &run)
{
	int32_t special = 0;
	int32_t args[5];
	const int32_t lineid = PopSpecialOperands(run, special, args);
	FLineIdIterator it(lineid);
	for (int index; (index = it.Next()) >= 0;)
	{
		line_t &line = level.lines[unsigned(index)];
		// Line arguments are stored unmasked, with the converted script name in the first.
		line.special = special;
		for (int i = 0; i < 5; i++)
			line.args[i] = args[i];
		DPrintf(4, "Set special on line %d (id %d) to %d(%d,%d,%d,%d,%d)\n", index, lineid, special, args[0],
		    args[1], args[2], args[3], args[4]);
	}
}

void SetThingSpecials(FACSRunView &run)
{
	int32_t special = 0;
	int32_t args[5];
	const int32_t tid = PopSpecialOperands(run, special, args);
	auto give = [&](AActor *actor) {
		actor->special = special;
		for (int i = 0; i < 5; i++)
			actor->args[i] = args[i];
	};
	// Thing ID 0 means the activator, not every actor. Without an activator nothing changes.
	if (tid == 0)
	{
		if (AActor *activator = run.Script->activator.Get())
			give(activator);
	}
	else
		ACS_ForEachActorWithTID(tid, give);
}

void SetMonsterBlocking(int lineid, bool on)
{
	FLineIdIterator it(lineid);
	for (int line; (line = it.Next()) >= 0;)
	{
		if (on)
			level.lines[unsigned(line)].flags |= ML_BLOCKMONSTERS;
		else
			level.lines[unsigned(line)].flags &= ~uint32_t(ML_BLOCKMONSTERS);
	}
}

// The height of a tagged sector's plane at a point in whole map units.
int32_t PlaneHeight(int tag, int x, int y, bool ceiling)
{
	sector_t *sector = nullptr;
	// Tag 0 uses the sector under the point. Otherwise the first sector with the tag is used, and
	// the point only samples a possibly sloped plane.
	if (tag == 0)
	{
		subsector_t *subsector = P_PointInSubsector(x, y);
		sector = subsector != nullptr ? subsector->sector : nullptr;
	}
	else
	{
		const int index = FSectorTagIterator(tag).Next();
		sector = index >= 0 ? &level.sectors[unsigned(index)] : nullptr;
	}
	// Reads 0 when no sector is found.
	if (sector == nullptr)
		return 0;
	const secplane_t &plane = ceiling ? sector->ceilingplane : sector->floorplane;
	return FloatToFixed(plane.ZatPoint(double(x), double(y)));
}

int32_t SectorLight(int tag)
{
	const int index = FSectorTagIterator(tag).Next();
	// The light level is read as a signed 16-bit value. With no tagged sector the answer is -1.
	return index >= 0 ? int32_t(int16_t(level.sectors[unsigned(index)].lightlevel)) : -1;
}

int32_t MidTextureYOffset(const line_t *line)
{
	// Uses the front side's middle texture. With no line or no front side the answer is 0.
	if (line == nullptr || line->sidedef[0] == nullptr)
		return 0;
	return TruncToInt32(line->sidedef[0]->textures[side_t::mid].yOffset);
}

//===========================================================================
// Fades, plane watchers and translations
//===========================================================================

void CancelFades(AActor *activator)
{
	FThinkerIterator it(RUNTIME_CLASS(DFlashFader));
	for (DThinker *thinker; (thinker = it.Next()) != nullptr;)
	{
		DFlashFader *fader = static_cast<DFlashFader *>(thinker);
		// A null activator cancels every fader; otherwise only the activator's faders are
		// cancelled.
		if (activator == nullptr || fader->WhoFor() == activator)
			fader->Cancel();
	}
}

void WatchPlane(FACSRunView &run, bool ceiling)
{
	int32_t operands[8];
	// The eight operands are passed in push order, deepest first.
	for (int i = 0; i < 8; i++)
		operands[i] = run.Top(8 - i);
	run.Drop(8);
	DLevelScript *script = run.Script;
	// The thinker list owns it.
	new DPlaneWatcher(script->activator.Get(), script->activationline, script->backside ? 1 : 0, ceiling,
	    operands[0], operands[1], operands[2], operands[3], operands[4], operands[5], operands[6], operands[7]);
}

void SelectTranslation(FACSRunView &run, int32_t number)
{
	// Numbers 1 to 65535 map to indexes 0 to 65534. 0 wraps to 4294967295 and is rejected like any
	// larger number, leaving the current table unchanged.
	const uint32_t index = uint32_t(number) - 1;
	if (index > 65534u)
		return;
	TArray<FRemapTable *> &list = translationtables[TRANSLATION_LevelScripted];
	// The list grows with null entries up to the index, and a table is made only when it is first
	// used.
	while (list.Size() <= index)
		list.Push(nullptr);
	if (list[index] == nullptr)
		list[index] = new FRemapTable(256);
	// Each selection resets the table to identity, so the ranges added after it start from
	// scratch.
	list[index]->MakeIdentity();
	run.Translation = list[index];
}

// Pops the operands of a range opcode, deepest first, and answers the table
// they apply to, or null.
FRemapTable *RangeOperands(FACSRunView &run, int count, int32_t *operands)
{
	for (int i = 0; i < count; i++)
		operands[i] = run.Top(count - i);
	run.Drop(count);
	// The operands are popped even when no table is selected, so the stack stays balanced and the
	// range is simply dropped.
	return run.Translation;
}

void TranslationOpcode(FACSRunView &run, int opcode)
{
	int32_t v[8];
	switch (opcode)
	{
	case 199: SelectTranslation(run, run.Pop()); break;
	case 200:
		if (FRemapTable *table = RangeOperands(run, 4, v))
			table->AddIndexRange(v[0], v[1], v[2], v[3]);
		break;
	case 201:
		if (FRemapTable *table = RangeOperands(run, 8, v))
			table->AddColorRange(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
		break;
	case 362:
		if (FRemapTable *table = RangeOperands(run, 8, v))
			table->AddDesaturation(v[0], v[1], ACS_FixedToDouble(v[2]), ACS_FixedToDouble(v[3]),
			    ACS_FixedToDouble(v[4]), ACS_FixedToDouble(v[5]), ACS_FixedToDouble(v[6]), ACS_FixedToDouble(v[7]));
		break;
	case 383:
		if (FRemapTable *table = RangeOperands(run, 5, v))
			table->AddColourisation(v[0], v[1], v[2], v[3], v[4]);
		break;
	case 384:
		if (FRemapTable *table = RangeOperands(run, 6, v))
			table->AddTint(v[0], v[1], v[3], v[4], v[5], v[2]);
		break;
	case 202:
		if (run.Translation != nullptr)
			run.Translation->UpdateNative();
		run.Translation = nullptr;
		break;
	}
}

//===========================================================================
// The level
//===========================================================================

void ChangeSky(int32_t sky1, int32_t sky2)
{
	const char *names[2] = {ACS_HandleText(sky1), ACS_HandleText(sky2)};
	FTextureID *levelSkies[2] = {&level.Sky1Texture, &level.Sky2Texture};
	FTextureID *skies[2] = {&sky1texture, &sky2texture};
	for (int i = 0; i < 2; i++)
	{
		// A null or empty name leaves that sky unchanged.
		if (names[i] == nullptr || names[i][0] == 0)
			continue;
		// Both the level's sky and the global one take the new texture.
		const FTextureID texture = TexMan.GetTexture(names[i], 1, 6);
		*levelSkies[i] = texture;
		*skies[i] = texture;
	}
	// The sky map is rebuilt only when the hook is present.
	if (WorldImports.LevelLoad.R_InitSkyMap != nullptr)
		WorldImports.LevelLoad.R_InitSkyMap();
}

void CameraTexture(FACSRunView &run, int32_t tid, int32_t name, int32_t fov)
{
	// Thing ID 0 uses the activator; any other ID uses the first actor with that ID.
	AActor *camera = tid == 0 ? run.Script->activator.Get() : FirstTID(tid);
	if (camera == nullptr)
		return;
	const char *text = ACS_HandleText(name);
	const FTextureID picnum = text != nullptr ? TexMan.CheckForTexture(text, 1, 2) : FTextureID();
	// An unknown texture name prints a message and changes nothing.
	if (!picnum.isValid())
	{
		Printf("SetCameraToTexture: %s is not a texture\n", text != nullptr ? text : "");
		return;
	}
	FCanvasTextureInfo::Add(camera, picnum, fov);
}

void DamageSectors(int32_t tag, int32_t amount, int32_t type, int32_t protection, int32_t flags)
{
	const char *typeName = ACS_HandleText(type);
	// The protection's name is not made when no class has it.
	PClassActor *protectClass = ACS_ActorClass(ACS_HandleText(protection), false);
	// A null type handle uses the empty name.
	P_SectorDamage(tag, amount, FName(typeName != nullptr ? typeName : ""), protectClass, flags);
}

} // namespace

bool ACS_SpecialOpcode(FACSRunView &run, int opcode)
{
	// Answers false for opcodes outside this group without touching the stack or the code stream.
	DLevelScript *script = run.Script;
	switch (opcode)
	{
	case 4: case 5: case 6: case 7: case 8:
	case 9: case 10: case 11: case 12: case 13:
	case 168: case 169: case 170: case 171: case 172:
	case 263: case 381: case 382:
		LineSpecialOpcode(run, opcode);
		return true;

	case 65:
	case 67:
	{
		// The flat's handle is on top and popped first; the tag comes next.
		const int32_t flat = run.Pop();
		// The last argument asks for the ceiling.
		DLevelScript::ChangeFlat(run.Pop(), flat, opcode == 67);
		return true;
	}
	case 66:
	case 68:
	{
		const int32_t tag = int32_t(run.FetchInt());
		// The tag comes before the flat's string index in the code stream.
		const int32_t flat = ACS_DirectString(run.Module, run.FetchInt());
		DLevelScript::ChangeFlat(tag, flat, opcode == 68);
		return true;
	}
	case 80: run.Push(script->backside ? 1 : 0); return true;
	case 83:
		// Clears only the activation line's special. A script without a line does nothing.
		if (line_t *line = script->activationline)
		{
			line->special = 0;
			DPrintf(4, "Cleared line special on line %d\n", LineIndex(line));
		}
		return true;
	case 97:
		// Four operands are read deepest first, then dropped.
		DLevelScript::SetLineTexture(run.Top(4), run.Top(3), run.Top(2), run.Top(1));
		run.Drop(4);
		return true;
	case 98:
		SetBlocking(run.Top(2), run.Top(1));
		run.Drop(2);
		return true;
	case 99: SetLineSpecials(run); return true;
	case 104:
		SetMonsterBlocking(run.Top(2), run.Top(1) != 0);
		run.Drop(2);
		return true;
	case 180: SetThingSpecials(run); return true;
	case 258: run.Push(MidTextureYOffset(script->activationline)); return true;
	case 261:
	case 262:
	{
		// Tag, x and y come in. Two are dropped and the third slot is overwritten by the height,
		// so three operands become one.
		const int32_t z = PlaneHeight(run.Top(3), run.Top(2), run.Top(1), opcode == 262);
		run.Drop(2);
		run.Top() = z;
		return true;
	}
	case 281: run.Top() = SectorLight(run.Top()); return true;

	case 190:
		script->DoFadeTo(run.Top(5), run.Top(4), run.Top(3), run.Top(2), run.Top(1));
		run.Drop(5);
		return true;
	case 191:
		script->DoFadeRange(run.Top(9), run.Top(8), run.Top(7), run.Top(6), run.Top(5), run.Top(4), run.Top(3),
		    run.Top(2), run.Top(1));
		run.Drop(9);
		return true;
	case 192: CancelFades(script->activator.Get()); return true;
	// Replaces the top with -1 without doing anything else.
	case 193: run.Top() = -1; return true;
	case 194: WatchPlane(run, false); return true;
	case 195: WatchPlane(run, true); return true;

	case 199: case 200: case 201: case 202: case 362: case 383: case 384:
		TranslationOpcode(run, opcode);
		return true;

	// Gravity arrives as a 16.16 fixed value: 52428800 sets 800.
	case 138: level.gravity = run.Pop() * (1. / 65536); return true;
	case 139: level.gravity = int32_t(run.FetchInt()) * (1. / 65536); return true;
	case 140:
		level.aircontrol = run.Pop() * (1. / 65536);
		// Called only after the new value is stored.
		G_AirControlChanged();
		return true;
	case 141:
		level.aircontrol = int32_t(run.FetchInt()) * (1. / 65536);
		G_AirControlChanged();
		return true;
	case 266:
		ChangeSky(run.Top(2), run.Top(1));
		run.Drop(2);
		return true;
	case 269:
		CameraTexture(run, run.Top(3), run.Top(2), run.Top(1));
		run.Drop(3);
		return true;
	case 327:
	{
		// Takes map name, position, flags and skill, read deepest first. A null map handle passes
		// null.
		const char *map = ACS_HandleText(run.Top(4));
		const int32_t position = run.Top(3), flags = run.Top(2), skill = run.Top(1);
		run.Drop(4);
		G_ChangeLevel(map, position, flags, skill);
		return true;
	}
	case 328:
		DamageSectors(run.Top(5), run.Top(4), run.Top(3), run.Top(2), run.Top(1));
		run.Drop(5);
		return true;
	case 329:
	{
		const char *from = ACS_HandleText(run.Top(3));
		const char *to = ACS_HandleText(run.Top(2));
		const int32_t flags = run.Top(1);
		run.Drop(3);
		// Both names must be readable, or nothing is replaced.
		if (from != nullptr && to != nullptr)
			P_ReplaceTextures(from, to, flags);
		return true;
	}
	}
	return false;
}

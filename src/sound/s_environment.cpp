// Reverb environments: the 28 built-in ones, the REVERBS reader that
// defines more on their presets, and the look-ups by ID and name.

#include "sound/s_environment.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <strings.h>

#include "core/sc_man.h"
#include "platform/i_system.h"
#include "resourcefiles/w_wad.h"

namespace
{

// The first number goes in the high byte. (2,0) gives 512 and (255,255) gives 65535, so the table
// below is in ascending ID order, which the sorted list needs.
constexpr uint16_t ReverbID(int a, int b)
{
	return uint16_t((a << 8) | b);
}

// One built-in row: what varies between the presets; the rest is common.
ReverbContainer Builtin(const char *name, uint16_t id, int env, float size, float diffusion, int room, int roomhf,
	float decay, float decayhf, int reflections, float reflectionsdelay, int reverb, float reverbdelay, float echotime,
	float echodepth, float modtime, float moddepth, float diff, float density, uint32_t flags)
{
	// Fields that the rows do not pass (RoomLF, DecayLFRatio, air absorption, the references and
	// the rolloff factor) are the same for every built-in record.
	ReverbContainer c;
	c.Name = name;
	c.ID = id;
	// S_AddEnvironment refuses to replace a record marked this way, and S_UnloadReverbDef keeps
	// it.
	c.IsBuiltin = true;
	REVERB_PROPERTIES &p = c.Properties;
	p.Instance = 0;
	p.Environment = env;
	p.EnvironmentSize = size;
	p.EnvironmentDiffusion = diffusion;
	p.Room = room;
	p.RoomHF = roomhf;
	p.RoomLF = 0;
	p.DecayTime = decay;
	p.DecayHFRatio = decayhf;
	p.DecayLFRatio = 1.f;
	p.Reflections = reflections;
	p.ReflectionsDelay = reflectionsdelay;
	p.Reverb = reverb;
	p.ReverbDelay = reverbdelay;
	p.EchoTime = echotime;
	p.EchoDepth = echodepth;
	p.ModulationTime = modtime;
	p.ModulationDepth = moddepth;
	p.AirAbsorptionHF = -5.f;
	p.HFReference = 5000.f;
	p.LFReference = 250.f;
	p.RoomRolloffFactor = 0.f;
	p.Diffusion = diff;
	p.Density = density;
	p.Flags = flags;
	return c;
}

// In list order; the list links them at start-up.
ReverbContainer BuiltinEnvironments[] = {
	Builtin("Off", ReverbID(0, 0), 0, 7.5f, 1.f, -10000, -10000, 1.f, 1.f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.f, 0.25f, 0.f, 0.f, 0.f, 0x33f),
	Builtin("Generic", ReverbID(0, 1), 0, 7.5f, 1.f, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 100.f, 0x3f),
	Builtin("Padded Cell", ReverbID(1, 0), 1, 1.4f, 1.f, -1000, -6000, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 100.f, 0x3f),
	Builtin("Room", ReverbID(2, 0), 2, 1.9f, 1.f, -1000, -454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 100.f, 0x3f),
	Builtin("Bathroom", ReverbID(3, 0), 3, 1.4f, 1.f, -1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 60.f, 0x3f),
	Builtin("Living Room", ReverbID(4, 0), 4, 2.5f, 1.f, -1000, -6000, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 100.f, 0x3f),
	Builtin("Stone Room", ReverbID(5, 0), 5, 11.6f, 1.f, -1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 100.f, 0x3f),
	Builtin("Auditorium", ReverbID(6, 0), 6, 21.6f, 1.f, -1000, -476, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 100.f, 0x3f),
	Builtin("Concert Hall", ReverbID(7, 0), 7, 19.6f, 1.f, -1000, -500, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 100.f, 0x3f),
	Builtin("Cave", ReverbID(8, 0), 8, 14.6f, 1.f, -1000, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 100.f, 0x1f),
	Builtin("Arena", ReverbID(9, 0), 9, 36.2f, 1.f, -1000, -698, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 100.f, 0x3f),
	Builtin("Hangar", ReverbID(10, 0), 10, 50.3f, 1.f, -1000, -1000, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 100.f, 0x3f),
	Builtin("Carpetted Hallway", ReverbID(11, 0), 11, 1.9f, 1.f, -1000, -4000, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 100.f, 0x3f),
	Builtin("Hallway", ReverbID(12, 0), 12, 1.8f, 1.f, -1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 100.f, 0x3f),
	Builtin("Stone Corridor", ReverbID(13, 0), 13, 13.5f, 1.f, -1000, -237, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 100.f, 0x3f),
	Builtin("Alley", ReverbID(14, 0), 14, 7.5f, 0.3f, -1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 0.125f, 0.95f, 0.25f, 0.f, 100.f, 100.f, 0x3f),
	Builtin("Forest", ReverbID(15, 0), 15, 38.f, 0.3f, -1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 0.125f, 1.f, 0.25f, 0.f, 79.f, 100.f, 0x3f),
	Builtin("City", ReverbID(16, 0), 16, 7.5f, 0.5f, -1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0.f, 0.25f, 0.f, 50.f, 100.f, 0x3f),
	Builtin("Mountains", ReverbID(17, 0), 17, 100.f, 0.27f, -1000, -2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 0.25f, 1.f, 0.25f, 0.f, 27.f, 100.f, 0x1f),
	Builtin("Quarry", ReverbID(18, 0), 18, 17.5f, 1.f, -1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 0.125f, 0.7f, 0.25f, 0.f, 100.f, 100.f, 0x3f),
	Builtin("Plain", ReverbID(19, 0), 19, 42.5f, 0.21f, -1000, -2000, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 0.25f, 1.f, 0.25f, 0.f, 21.f, 100.f, 0x3f),
	Builtin("Parking Lot", ReverbID(20, 0), 20, 8.3f, 1.f, -1000, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0.f, 0.25f, 0.f, 100.f, 100.f, 0x1f),
	Builtin("Sewer Pipe", ReverbID(21, 0), 21, 1.7f, 0.8f, -1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 0.25f, 0.f, 0.25f, 0.f, 80.f, 60.f, 0x3f),
	Builtin("Underwater", ReverbID(22, 0), 22, 1.8f, 1.f, -1000, -4000, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 0.25f, 0.f, 1.18f, 0.348f, 100.f, 100.f, 0x3f),
	Builtin("Drugged", ReverbID(23, 0), 23, 1.9f, 0.5f, -1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 0.25f, 0.f, 0.25f, 1.f, 100.f, 100.f, 0x1f),
	Builtin("Dizzy", ReverbID(24, 0), 24, 1.8f, 0.6f, -1000, -400, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 0.25f, 1.f, 0.81f, 0.31f, 100.f, 100.f, 0x1f),
	Builtin("Psychotic", ReverbID(25, 0), 25, 1.f, 0.5f, -1000, -151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 0.25f, 0.f, 4.f, 1.f, 100.f, 100.f, 0x1f),
	[] {
		// Every value and the flags match "Off"; this record differs only in its ID and in
		// SoftwareUnderwater.
		ReverbContainer c = Builtin("DSP Water", ReverbID(255, 255), 0, 7.5f, 1.f, -10000, -10000, 1.f, 1.f, -2602, 0.007f, 200, 0.011f,
			0.25f, 0.f, 0.25f, 0.f, 0.f, 0.f, 0x33f);
		c.SoftwareUnderwater = true;
		return c;
	}(),
};
// 28 records: "Off", "Generic", the 25 presets of IDs 1 0 to 25 0, and "DSP Water".
constexpr size_t NumBuiltin = sizeof(BuiltinEnvironments) / sizeof(BuiltinEnvironments[0]);

// Links the built-in records in table order; also puts the list back.
ReverbContainer *LinkBuiltins()
{
	// i+1 < NumBuiltin avoids an unsigned wrap. Relinking matters after an unload, because a
	// built-in's Next may have pointed at a freed defined record.
	for (size_t i = 0; i + 1 < NumBuiltin; i++)
		BuiltinEnvironments[i].Next = &BuiltinEnvironments[i + 1];
	BuiltinEnvironments[NumBuiltin - 1].Next = nullptr;
	return &BuiltinEnvironments[0];
}

// Only for records made by ReadReverbDef, whose name and record both come from new. Built-ins
// never reach here, because S_AddEnvironment checks IsBuiltin first.
void FreeEnvironment(ReverbContainer *env)
{
	delete[] const_cast<char *>(env->Name);
	delete env;
}

} // namespace

// Built during static initialisation. This comes after BuiltinEnvironments, which is defined
// earlier in this file and so is initialised first.
ReverbContainer *Environments = LinkBuiltins();
// Entry 0 is "Off"; entry n the preset of ID n 0, which follows "Off" and
// "Generic" in the table.
ReverbContainer *DefaultEnvironments[26] = {&BuiltinEnvironments[0], &BuiltinEnvironments[2], &BuiltinEnvironments[3],
	&BuiltinEnvironments[4], &BuiltinEnvironments[5], &BuiltinEnvironments[6], &BuiltinEnvironments[7],
	&BuiltinEnvironments[8], &BuiltinEnvironments[9], &BuiltinEnvironments[10], &BuiltinEnvironments[11],
	&BuiltinEnvironments[12], &BuiltinEnvironments[13], &BuiltinEnvironments[14], &BuiltinEnvironments[15],
	&BuiltinEnvironments[16], &BuiltinEnvironments[17], &BuiltinEnvironments[18], &BuiltinEnvironments[19],
	&BuiltinEnvironments[20], &BuiltinEnvironments[21], &BuiltinEnvironments[22], &BuiltinEnvironments[23],
	&BuiltinEnvironments[24], &BuiltinEnvironments[25], &BuiltinEnvironments[26]};
ReverbContainer *ForcedEnvironment;

// The list is sorted by ascending ID, so the walk stops at the first ID not below id; for example,
// 768 stops at "Bathroom". The result is null when that ID is absent.
ReverbContainer *S_FindEnvironment(int id)
{
	ReverbContainer *env = Environments;
	while (env != nullptr && env->ID < id)
		env = env->Next;
	return env != nullptr && env->ID == id ? env : nullptr;
}

// A linear, case-insensitive search; records without a name are skipped. Among equal names the
// lowest ID wins, since the list is sorted by ID.
ReverbContainer *S_FindEnvironment(const char *name)
{
	if (name == nullptr)
		return nullptr;
	for (ReverbContainer *env = Environments; env != nullptr; env = env->Next)
	{
		if (env->Name != nullptr && strcasecmp(env->Name, name) == 0)
			return env;
	}
	return nullptr;
}

// Takes ownership of settings and inserts it in ID order, keeping the list sorted. If a built-in
// has the same ID, the new record is freed and the built-in stays. If a defined record has the
// same ID, the new one takes its place and the old one is freed.
void S_AddEnvironment(ReverbContainer *settings)
{
	ReverbContainer **link = &Environments;
	while (*link != nullptr && (*link)->ID < settings->ID)
		link = &(*link)->Next;
	ReverbContainer *probe = *link;
	if (probe != nullptr && probe->ID == settings->ID)
	{
		if (probe->IsBuiltin)
		{
			FreeEnvironment(settings);
			return;
		}
		settings->Next = probe->Next;
		*link = settings;
		FreeEnvironment(probe);
		return;
	}
	settings->Next = probe;
	*link = settings;
}

// Unlinks and frees every defined record, stepping over built-ins, then restores the built-ins'
// own chain.
void S_UnloadReverbDef()
{
	ReverbContainer **link = &Environments;
	while (*link != nullptr)
	{
		ReverbContainer *env = *link;
		if (env->IsBuiltin)
		{
			link = &env->Next;
			continue;
		}
		*link = env->Next;
		FreeEnvironment(env);
	}
	Environments = LinkBuiltins();
}

namespace
{

enum EReverbValue
{
	RV_Int,
	RV_Float,
	RV_Flag,
};

// One keyword of a definition: its field (or flag bit) and its range, in
// thousandths for numbers.
struct FReverbField
{
	// Min and Max are plain integers for ints; for floats they are thousandths, so
	// EnvironmentSize's 1000 to 100000 means 1.0 to 100.0.
	const char *Name;
	int Min, Max;
	EReverbValue Kind;
	// For RV_Int and RV_Float, a byte offset into REVERB_PROPERTIES.
	size_t Offset; // or the flag's bit
};

#define REVERB_INT(name, min, max) {#name, min, max, RV_Int, offsetof(REVERB_PROPERTIES, name)}
#define REVERB_FLOAT(name, min, max) {#name, min, max, RV_Float, offsetof(REVERB_PROPERTIES, name)}
#define REVERB_FLAG(name, bit) {#name, 0, 1, RV_Flag, bit}

// A keyword's index here is its match index. Index 0 must be Environment, which ReadReverbDef
// checks by index.
const FReverbField ReverbFields[] = {
	REVERB_INT(Environment, 0, 25),
	REVERB_FLOAT(EnvironmentSize, 1000, 100000),
	REVERB_FLOAT(EnvironmentDiffusion, 0, 1000),
	REVERB_INT(Room, -10000, 0),
	REVERB_INT(RoomHF, -10000, 0),
	REVERB_INT(RoomLF, -10000, 0),
	REVERB_FLOAT(DecayTime, 100, 20000),
	REVERB_FLOAT(DecayHFRatio, 100, 2000),
	REVERB_FLOAT(DecayLFRatio, 100, 2000),
	REVERB_INT(Reflections, -10000, 1000),
	REVERB_FLOAT(ReflectionsDelay, 0, 300),
	REVERB_FLOAT(ReflectionsPanX, -2000000, 2000000),
	REVERB_FLOAT(ReflectionsPanY, -2000000, 2000000),
	REVERB_FLOAT(ReflectionsPanZ, -2000000, 2000000),
	REVERB_INT(Reverb, -10000, 2000),
	REVERB_FLOAT(ReverbDelay, 0, 100),
	REVERB_FLOAT(ReverbPanX, -2000000, 2000000),
	REVERB_FLOAT(ReverbPanY, -2000000, 2000000),
	REVERB_FLOAT(ReverbPanZ, -2000000, 2000000),
	REVERB_FLOAT(EchoTime, 75, 250),
	REVERB_FLOAT(EchoDepth, 0, 1000),
	REVERB_FLOAT(ModulationTime, 40, 4000),
	REVERB_FLOAT(ModulationDepth, 0, 1000),
	REVERB_FLOAT(AirAbsorptionHF, -100000, 0),
	REVERB_FLOAT(HFReference, 1000000, 20000000),
	REVERB_FLOAT(LFReference, 20000, 1000000),
	REVERB_FLOAT(RoomRolloffFactor, 0, 10000),
	REVERB_FLOAT(Diffusion, 0, 100000),
	REVERB_FLOAT(Density, 0, 100000),
	REVERB_FLAG(bDecayTimeScale, 0),
	REVERB_FLAG(bReflectionsScale, 1),
	REVERB_FLAG(bReflectionsDelayScale, 2),
	REVERB_FLAG(bReverbScale, 3),
	REVERB_FLAG(bReverbDelayScale, 4),
	REVERB_FLAG(bDecayHFLimit, 5),
	REVERB_FLAG(bEchoTimeScale, 6),
	REVERB_FLAG(bModulationTimeScale, 7),
};
constexpr size_t NumReverbFields = sizeof(ReverbFields) / sizeof(ReverbFields[0]);

#undef REVERB_INT
#undef REVERB_FLOAT
#undef REVERB_FLAG

// The keywords as the scanner's match wants them, "}" last.
struct FReverbKeywords
{
	// The fields, then "}", then the null that ends the list.
	const char *Names[NumReverbFields + 2];
	FReverbKeywords()
	{
		for (size_t i = 0; i < NumReverbFields; i++)
			Names[i] = ReverbFields[i].Name;
		Names[NumReverbFields] = "}";
		Names[NumReverbFields + 1] = nullptr;
	}
};

void ReadReverbDef(int lump)
{
	// Static, so the keyword table is built once.
	static const FReverbKeywords keywords;
	static const char *const truefalse[] = {"False", "True", nullptr};
	FScanner sc(lump);
	// Each definition is a name, two numbers, "{", keyword and value pairs, then "}".
	while (sc.GetString())
	{
		FString name = sc.TokenText;
		sc.MustGetNumber();
		int id1 = sc.IntValue;
		sc.MustGetNumber();
		int id2 = sc.IntValue;
		sc.MustGetStringName("{");

		REVERB_PROPERTIES props = {};
		bool given[NumReverbFields] = {};
		for (;;)
		{
			sc.MustGetString();
			int i = sc.MustMatchString(keywords.Names);
			// Index NumReverbFields is the "}" that ends the definition.
			if (size_t(i) == NumReverbFields)
				break;
			const FReverbField &field = ReverbFields[i];
			// Values are written and later copied as 4 bytes, which holds for each int32 and float
			// field.
			uint8_t *at = reinterpret_cast<uint8_t *>(&props) + field.Offset;
			switch (field.Kind)
			{
			case RV_Int: {
				sc.MustGetNumber();
				int v = sc.IntValue;
				// Only Environment is an error when out of range; other ints are clamped. Its
				// range 0 to 25 also keeps the DefaultEnvironments lookup within its 26 entries.
				if (i == 0 && (v < field.Min || v > field.Max))
					sc.ScriptError("The Environment field is out of range.");
				// For example, Room 500 becomes 0.
				v = v < field.Min ? field.Min : v > field.Max ? field.Max : v;
				int32_t stored = v;
				memcpy(at, &stored, sizeof(stored));
				break;
			}
			case RV_Float: {
				sc.MustGetFloat();
				double v = sc.FloatValue;
				double lo = field.Min / 1000.;
				double hi = field.Max / 1000.;
				// A number that is not one keeps the lower bound.
				v = !(v >= lo) ? lo : v > hi ? hi : v;
				float stored = float(v);
				memcpy(at, &stored, sizeof(stored));
				break;
			}
			case RV_Flag: {
				sc.MustGetString();
				uint32_t bit = 1u << field.Offset;
				// Match index 1 is "True".
				if (sc.MustMatchString(truefalse) == 1)
					props.Flags |= bit;
				else
					props.Flags &= ~bit;
				break;
			}
			}
			// A repeated keyword keeps its last value; given only records that it was set.
			given[i] = true;
		}
		if (!given[0])
			sc.ScriptError("Sound %s is missing an Environment field.", name.GetChars());

		// The base is the default preset of the chosen Environment number; for example, 5 picks
		// "Stone Room". Every field not given comes from it.
		const REVERB_PROPERTIES &base = DefaultEnvironments[props.Environment]->Properties;
		for (size_t i = 0; i < NumReverbFields; i++)
		{
			const FReverbField &field = ReverbFields[i];
			if (given[i])
				continue;
			if (field.Kind == RV_Flag)
			{
				uint32_t bit = 1u << field.Offset;
				// Only that flag's bit is copied, leaving the bits already set by keywords intact.
				props.Flags = (props.Flags & ~bit) | (base.Flags & bit);
			}
			else
			{
				memcpy(reinterpret_cast<uint8_t *>(&props) + field.Offset,
					reinterpret_cast<const uint8_t *>(&base) + field.Offset, 4);
			}
		}
		// The flags the keywords do not name come from the base too.
		props.Flags |= base.Flags & ~0xFFu;
		// Bits 0 to 7 were set above; only bits from 8 up are added from the base here.
		props.Instance = 0;

		// The name is copied into a new[] array so that FreeEnvironment can delete it. The record
		// passes to S_AddEnvironment, which may free it.
		ReverbContainer *env = new ReverbContainer;
		char *copy = new char[name.Len() + 1];
		memcpy(copy, name.GetChars(), name.Len() + 1);
		env->Name = copy;
		// For example, the numbers 1 2 give 258.
		env->ID = uint16_t((id1 << 8) | id2);
		env->Properties = props;
		S_AddEnvironment(env);
	}
}

} // namespace

// Registers the unload to run at termination only once. Each call drops earlier definitions, then
// reads every REVERBS lump in turn. A later definition with the same ID replaces an earlier
// defined one, but never a built-in.
void S_ParseReverbDef()
{
	static bool registered;
	if (!registered)
	{
		registered = true;
		addterm(S_UnloadReverbDef, "S_UnloadReverbDef");
	}
	S_UnloadReverbDef();
	int lastlump = 0;
	int lump;
	// lastlump carries the search position, so each lump is read once.
	while ((lump = Wads.FindLump("REVERBS", &lastlump)) != -1)
		ReadReverbDef(lump);
}

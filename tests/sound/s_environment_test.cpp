// Reverb environments: the built-in table, the REVERBS reader and the
// insertion and look-ups by ID and name.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/i_error.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_environment.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace
{

// The layout of REVERB_PROPERTIES is pinned: 124 bytes in all, with the named fields at these byte
// offsets.
static_assert(sizeof(REVERB_PROPERTIES) == 124);
static_assert(offsetof(REVERB_PROPERTIES, Environment) == 4);
static_assert(offsetof(REVERB_PROPERTIES, Room) == 16);
static_assert(offsetof(REVERB_PROPERTIES, Reflections) == 40);
static_assert(offsetof(REVERB_PROPERTIES, Reverb) == 60);
static_assert(offsetof(REVERB_PROPERTIES, EchoTime) == 80);
static_assert(offsetof(REVERB_PROPERTIES, Density) == 116);
static_assert(offsetof(REVERB_PROPERTIES, Flags) == 120);

// Loads archives of REVERBS lumps (one per text) into the directory and
// reads them; the definitions and the directory are emptied afterwards.
class ReverbTest : public testing::Test
{
protected:
	// Definitions are unloaded before the directory is emptied, leaving only the built-ins for the
	// next test.
	void TearDown() override
	{
		S_UnloadReverbDef();
		Wads.DeleteAll();
	}

	// Each text becomes its own archive, reverbs0.zip, reverbs1.zip and so on, holding one stored
	// reverbs.txt; the archives are loaded in that order, so a later text is read after an earlier
	// one.
	void Read(const std::vector<std::string> &texts)
	{
		TArray<FString> files;
		for (size_t i = 0; i < texts.size(); i++)
		{
			ZipBuilder zip;
			zip.Stored("reverbs.txt", Bytes(texts[i].begin(), texts[i].end()));
			Bytes bytes = zip.Build();
			std::string name = "reverbs" + std::to_string(i) + ".zip";
			Dir.Write(name, std::string(bytes.begin(), bytes.end()));
			files.Push(FString(Dir.File(name).c_str()));
		}
		// The directory is rebuilt from these archives alone before parsing.
		Wads.DeleteAll();
		Wads.InitMultipleFiles(files);
		S_ParseReverbDef();
	}
	// Returns the message of a CRecoverableError, or "no error" if the read succeeds; any other
	// exception is not caught here.
	std::string ReadError(const std::string &text)
	{
		try
		{
			Read({text});
		}
		catch (const CRecoverableError &error)
		{
			return error.what();
		}
		return "no error";
	}

	TempDir Dir;
};

std::vector<std::pair<std::string, int>> ListOrder()
{
	std::vector<std::pair<std::string, int>> out;
	// Walks the Environments list through Next, giving each entry's name and ID in list order.
	for (ReverbContainer *env = Environments; env != nullptr; env = env->Next)
		out.push_back({env->Name, env->ID});
	return out;
}

TEST_F(ReverbTest, TheBuiltInEnvironmentsInOrder)
{
	struct Row
	{
		const char *name;
		int id;
		int environment;
	};
	// The built-ins in list order: the ID is the environment number times 256, as Cave's 8 gives
	// 0x0800, except Off at 0, Generic at 1 with environment 0, and DSP Water at 0xFFFF.
	const Row rows[] = {
		{"Off", 0x0000, 0}, {"Generic", 0x0001, 0}, {"Padded Cell", 0x0100, 1}, {"Room", 0x0200, 2},
		{"Bathroom", 0x0300, 3}, {"Living Room", 0x0400, 4}, {"Stone Room", 0x0500, 5}, {"Auditorium", 0x0600, 6},
		{"Concert Hall", 0x0700, 7}, {"Cave", 0x0800, 8}, {"Arena", 0x0900, 9}, {"Hangar", 0x0A00, 10},
		{"Carpetted Hallway", 0x0B00, 11}, {"Hallway", 0x0C00, 12}, {"Stone Corridor", 0x0D00, 13},
		{"Alley", 0x0E00, 14}, {"Forest", 0x0F00, 15}, {"City", 0x1000, 16}, {"Mountains", 0x1100, 17},
		{"Quarry", 0x1200, 18}, {"Plain", 0x1300, 19}, {"Parking Lot", 0x1400, 20}, {"Sewer Pipe", 0x1500, 21},
		{"Underwater", 0x1600, 22}, {"Drugged", 0x1700, 23}, {"Dizzy", 0x1800, 24}, {"Psychotic", 0x1900, 25},
		{"DSP Water", 0xFFFF, 0},
	};
	size_t i = 0;
	for (ReverbContainer *env = Environments; env != nullptr; env = env->Next, i++)
	{
		// Stops before indexing past the table if the list is longer than expected.
		ASSERT_LT(i, std::size(rows));
		EXPECT_STREQ(env->Name, rows[i].name);
		EXPECT_EQ(env->ID, rows[i].id) << rows[i].name;
		EXPECT_EQ(env->Properties.Environment, rows[i].environment) << rows[i].name;
		EXPECT_TRUE(env->IsBuiltin);
		EXPECT_FALSE(env->Modified);
		// Only DSP Water is marked as software underwater.
		EXPECT_EQ(env->SoftwareUnderwater, rows[i].id == 0xFFFF) << rows[i].name;
	}
	EXPECT_EQ(i, std::size(rows));
	EXPECT_STREQ(DefaultEnvironments[0]->Name, "Off");
	// DefaultEnvironments is indexed by environment number: entry n has ID n × 256, and entry 0 is
	// Off rather than Generic.
	for (int n = 1; n < 26; n++)
		EXPECT_EQ(DefaultEnvironments[n]->ID, n * 256) << n;
	EXPECT_EQ(ForcedEnvironment, nullptr);
}

// Every property of a built-in against the table's row.
void ExpectProperties(const ReverbContainer *env, const std::vector<double> &want, uint32_t flags)
{
	ASSERT_NE(env, nullptr);
	const REVERB_PROPERTIES &p = env->Properties;
	// The values follow the structure's field order from Instance to Density, integer fields
	// widened to double, each compared within 1e-5; Flags is checked exactly.
	const std::vector<double> have = {double(p.Instance), double(p.Environment), p.EnvironmentSize,
		p.EnvironmentDiffusion, double(p.Room), double(p.RoomHF), double(p.RoomLF), p.DecayTime, p.DecayHFRatio,
		p.DecayLFRatio, double(p.Reflections), p.ReflectionsDelay, p.ReflectionsPanX, p.ReflectionsPanY,
		p.ReflectionsPanZ, double(p.Reverb), p.ReverbDelay, p.ReverbPanX, p.ReverbPanY, p.ReverbPanZ, p.EchoTime,
		p.EchoDepth, p.ModulationTime, p.ModulationDepth, p.AirAbsorptionHF, p.HFReference, p.LFReference,
		p.RoomRolloffFactor, p.Diffusion, p.Density};
	ASSERT_EQ(have.size(), want.size());
	for (size_t i = 0; i < have.size(); i++)
		EXPECT_NEAR(have[i], want[i], 1e-5) << env->Name << " field " << i;
	EXPECT_EQ(p.Flags, flags) << env->Name;
}

TEST_F(ReverbTest, FullPropertySetsOfThreePresets)
{
	ExpectProperties(S_FindEnvironment("Off"),
		{0, 0, 7.5, 1, -10000, -10000, 0, 1, 1, 1, -2602, 0.007, 0, 0, 0, 200, 0.011, 0, 0, 0, 0.25, 0, 0.25, 0, -5,
			5000, 250, 0, 0, 0},
		0x33F);
	// Looked up by ID 0x1600, the Underwater preset.
	ExpectProperties(S_FindEnvironment(0x1600),
		{0, 22, 1.8, 1, -1000, -4000, 0, 1.49, 0.1, 1, -449, 0.007, 0, 0, 0, 1700, 0.011, 0, 0, 0, 0.25, 0, 1.18,
			0.348, -5, 5000, 250, 0, 100, 100},
		0x3F);
	// Name look-up ignores case, as "forest" finds Forest.
	ExpectProperties(S_FindEnvironment("forest"),
		{0, 15, 38, 0.3, -1000, -3300, 0, 1.49, 0.54, 1, -2560, 0.162, 0, 0, 0, -229, 0.088, 0, 0, 0, 0.125, 1, 0.25,
			0, -5, 5000, 250, 0, 79, 100},
		0x3F);
}

TEST_F(ReverbTest, ADefinitionOverridesItsPresetAndClampsSilently)
{
	// Each definition is a name, quoted when it holds a space, two numbers giving the ID as first
	// × 256 + second, and keyword-value pairs in braces; keywords and boolean words are read
	// without regard to case.
	Read({"\"My Water\" 30 1 { Environment 22 }\n"
		  "Clamped 30 2 { environment 5 DecayTime 50 ROOM 500 Reflections -20000 EchoTime 0.01 "
		  "bDecayTimeScale false bEchoTimeScale TRUE Room -300 }\n"
		  "Twice 30 3 { Environment 1 Reverb 5 Reverb 7 }\n"});
	// Only Environment 22: the Underwater preset under its own name and ID.
	ReverbContainer *water = S_FindEnvironment("my water");
	ASSERT_NE(water, nullptr);
	// 30 × 256 + 1 = 7681.
	EXPECT_EQ(water->ID, 30 * 256 + 1);
	EXPECT_FALSE(water->IsBuiltin);
	EXPECT_FALSE(water->Modified);
	EXPECT_FALSE(water->SoftwareUnderwater);
	EXPECT_EQ(memcmp(&water->Properties, &S_FindEnvironment("Underwater")->Properties, sizeof(REVERB_PROPERTIES)), 0);

	ReverbContainer *clamped = S_FindEnvironment(30 * 256 + 2);
	ASSERT_NE(clamped, nullptr);
	// Out-of-range values are clamped without error: DecayTime 50 to 20, Reflections -20000 to
	// -10000, EchoTime 0.01 to 0.075.
	EXPECT_FLOAT_EQ(clamped->Properties.DecayTime, 20.f);
	EXPECT_EQ(clamped->Properties.Room, -300); // the last value given
	EXPECT_EQ(clamped->Properties.Reflections, -10000);
	EXPECT_FLOAT_EQ(clamped->Properties.EchoTime, 0.075f);
	// Flags not given come from the base (0x3F); given ones as said.
	EXPECT_EQ(clamped->Properties.Flags, (0x3Fu & ~1u) | 0x40u);
	// Values not given come from the Stone Room preset chosen by environment 5.
	EXPECT_FLOAT_EQ(clamped->Properties.EnvironmentSize, 11.6f);
	EXPECT_EQ(S_FindEnvironment("Twice")->Properties.Reverb, 7);

	Read({"Hot 40 0 { Environment 0 Room 500 }"});
	// Room 500 is clamped to 0, and the flags come from Off, the preset for environment 0.
	EXPECT_EQ(S_FindEnvironment("Hot")->Properties.Room, 0);
	EXPECT_EQ(S_FindEnvironment("Hot")->Properties.Flags, 0x33Fu);
	// Reading again removed the earlier definitions.
	EXPECT_EQ(S_FindEnvironment("my water"), nullptr);
}

TEST_F(ReverbTest, InsertionByID)
{
	// Two texts read in order: NotOff's ID 0 and NotWater's 22 × 256 = 0x1600 clash with built-ins
	// and are dropped, and Second, read later, replaces First at 40 × 256 + 7.
	Read({"Late 50 0 { Environment 1 }\n"
		  "Early 30 0 { Environment 2 }\n"
		  "NotOff 0 0 { Environment 3 }\n"
		  "NotWater 22 0 { Environment 4 }\n"
		  "First 40 7 { Environment 5 }\n",
		"Second 40 7 { Environment 6 }\n"});
	// Built-in IDs are never replaced; a later definition of a defined ID
	// replaces the earlier one.
	EXPECT_STREQ(S_FindEnvironment(0)->Name, "Off");
	EXPECT_STREQ(S_FindEnvironment(0x1600)->Name, "Underwater");
	EXPECT_EQ(S_FindEnvironment("NotOff"), nullptr);
	EXPECT_EQ(S_FindEnvironment("NotWater"), nullptr);
	EXPECT_EQ(S_FindEnvironment("First"), nullptr);
	EXPECT_STREQ(S_FindEnvironment(40 * 256 + 7)->Name, "Second");
	EXPECT_EQ(S_FindEnvironment(40 * 256 + 7)->Properties.Environment, 6);
	// Sorted by ID, before "DSP Water".
	std::vector<std::pair<std::string, int>> order = ListOrder();
	// The 28 built-ins plus Early, Second and Late.
	ASSERT_EQ(order.size(), 31u);
	EXPECT_EQ(order[26].first, "Psychotic");
	EXPECT_EQ(order[27], (std::pair<std::string, int>{"Early", 30 * 256}));
	EXPECT_EQ(order[28], (std::pair<std::string, int>{"Second", 40 * 256 + 7}));
	EXPECT_EQ(order[29], (std::pair<std::string, int>{"Late", 50 * 256}));
	EXPECT_EQ(order[30].first, "DSP Water");
	// Between two defined IDs there is nothing.
	EXPECT_EQ(S_FindEnvironment(35 * 256), nullptr);
	// Look-ups of an unknown ID or a null name give null.
	EXPECT_EQ(S_FindEnvironment(0x10000), nullptr);
	EXPECT_EQ(S_FindEnvironment(static_cast<const char *>(nullptr)), nullptr);

	// Through the insertion itself.
	ReverbContainer *mine = new ReverbContainer;
	mine->Name = new char[5]{'M', 'i', 'n', 'e', 0};
	mine->ID = 45 * 256;
	S_AddEnvironment(mine);
	EXPECT_EQ(S_FindEnvironment(45 * 256), mine);
	ReverbContainer *dropped = new ReverbContainer;
	dropped->Name = new char[5]{'D', 'r', 'o', 'p', 0};
	dropped->ID = 0x0100;
	S_AddEnvironment(dropped); // freed: the leak checker watches
	EXPECT_STREQ(S_FindEnvironment(0x0100)->Name, "Padded Cell");

	// Unloading removes every entry that is not built in, including one added directly, leaving
	// the 28 built-ins.
	S_UnloadReverbDef();
	order = ListOrder();
	ASSERT_EQ(order.size(), 28u);
	EXPECT_EQ(order[0].first, "Off");
	EXPECT_EQ(order[27].first, "DSP Water");
}

TEST_F(ReverbTest, HostileDefinitionsAreScriptErrors)
{
	struct Case
	{
		const char *text;
		const char *message;
	} cases[] = {
		{"Bad 30 0 { Environment 26 }", "The Environment field is out of range."},
		{"Bad 30 0 { Environment -1 }", "The Environment field is out of range."},
		{"Nameless 30 0 { Room -100 }", "Sound Nameless is missing an Environment field."},
		{"Odd 30 0 { Environment 1 Loudness 5 }", "Unknown keyword 'Loudness'"},
		{"Odd 30 0 { Environment 1 bReverbScale maybe }", "Unknown keyword 'maybe'"},
		{"Odd 30 0 Environment 1 }", "Expected '{'"},
		{"Cut 30 0 { Environment 1", ""},
		{"Cut 30", ""},
	};
	for (const Case &c : cases)
	{
		std::string error = ReadError(c.text);
		EXPECT_NE(error, "no error") << c.text;
		EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
		EXPECT_NE(error.find("reverbs.txt\" line 1"), std::string::npos) << c.text << ": " << error;
		// Unloaded between cases so each read starts from the built-ins.
		S_UnloadReverbDef();
	}
	// The ID keeps 16 bits.
	Read({"Wide 300 2 { Environment 1 }"});
	EXPECT_EQ(S_FindEnvironment("Wide")->ID, uint16_t((300 << 8) | 2));
}

} // namespace

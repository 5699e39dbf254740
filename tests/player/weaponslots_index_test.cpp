// The weapon index tables of net commands and demos, with weapon classes
// compiled against the engine archive.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/info.h"
#include "video/gi.h"
#include "network/d_net.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "player/weaponslots.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"

namespace
{

// Three weapons and one ammo class. idxBeta starts in lower case, so the name order must ignore
// case.
constexpr const char *IndexScript = "class idxBeta : Weapon {}\n"
                                    "class IdxAlpha : Weapon {}\n"
                                    "class IdxGamma : Weapon {}\n"
                                    "class IdxShells : Ammo {}\n";

class WeaponIndexTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		// Any compile error fails the test, with the compiler's printed output attached.
		ScriptedClasses.Compile(Dir, "index.wad", IndexScript, Error, Printed);
		ASSERT_EQ(Error, "") << Printed;
		SavedGame = gameinfo.gametype;
		gameinfo.gametype = GAME_Valtrin;
		Alpha = Class("IdxAlpha");
		Beta = Class("idxBeta");
		Gamma = Class("IdxGamma");
		// The game masks are set before the tables are built, because the table order depends on
		// them. Beta counts for the current game, Gamma only for another, and Alpha, with no mask
		// set here, for every game.
		Beta->GameMask = GAME_Valtrin | GAME_Orsek;
		Gamma->GameMask = GAME_Calvur;
		P_SetupWeapons_ntohton();
		// Empties the local net stream, so Stream returns only what the test writes.
		Net_ResetLocalStream();
	}
	void TearDown() override
	{
		gameinfo.gametype = SavedGame;
		Weapons_ntoh.Clear();
		Weapons_hton.Clear();
		Net_ResetLocalStream();
		TickTest::TearDown();
	}

	static PClassActor *Class(const char *name)
	{
		auto *cls = dyn_cast<PClassActor>(PClass::FindClass(FName(name)));
		EXPECT_NE(cls, nullptr) << name;
		return cls;
	}
	// Linear search of the index table; -1 means the class has no index.
	static int IndexOf(PClassActor *cls)
	{
		for (unsigned i = 0; i < Weapons_ntoh.Size(); i++)
		{
			if (Weapons_ntoh[i] == cls)
				return int(i);
		}
		return -1;
	}
	// A copy of the local stream's bytes at the moment of the call.
	static std::vector<uint8_t> Stream()
	{
		const TArray<uint8_t> &stream = Net_LocalStream();
		return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
	int SavedGame = 0;
	PClassActor *Alpha = nullptr, *Beta = nullptr, *Gamma = nullptr;
};

TEST_F(WeaponIndexTest, TheCurrentGamesWeaponsComeFirstThenEveryGamesThenOthers)
{
	// Index 0 is null, index 1 is Beta (the current game's weapon) and Gamma comes last. The ammo
	// class gets no index.
	ASSERT_GE(Weapons_ntoh.Size(), 4u);
	EXPECT_EQ(Weapons_ntoh[0], nullptr);
	EXPECT_EQ(IndexOf(Beta), 1);
	EXPECT_EQ(IndexOf(Gamma), int(Weapons_ntoh.Size()) - 1);
	EXPECT_EQ(IndexOf(Class("IdxShells")), -1);
	// The classes of every game, by name without case.
	for (unsigned i = 3; i + 1 < Weapons_ntoh.Size(); i++)
	{
		EXPECT_LT(strcasecmp(Weapons_ntoh[i - 1]->TypeIdent.GetChars(), Weapons_ntoh[i]->TypeIdent.GetChars()), 0)
		    << i;
	}
	// Weapons_hton holds the reverse of every entry, the null one included.
	for (unsigned i = 0; i < Weapons_ntoh.Size(); i++)
	{
		const int *index = Weapons_hton.CheckKey(Weapons_ntoh[i]);
		ASSERT_NE(index, nullptr) << i;
		EXPECT_EQ(*index, int(i));
	}
}

TEST_F(WeaponIndexTest, IndicesTravelInOneOrTwoBytes)
{
	// Index 200 for Alpha, by growing the table.
	Weapons_ntoh.Resize(201);
	for (unsigned i = 1; i < 201; i++)
		Weapons_ntoh[i] = Gamma;
	Weapons_ntoh[200] = Alpha;
	Weapons_ntoh[5] = Beta;
	Weapons_hton.Clear();
	Weapons_hton[Alpha] = 200;
	Weapons_hton[Beta] = 5;
	Net_WriteWeapon(Alpha);
	Net_WriteWeapon(Beta);
	Net_WriteWeapon(Class("IdxShells")); // no index: 0
	Net_WriteWeapon(nullptr);
	const std::vector<uint8_t> written = Stream();
	// An index below 128 takes one byte. A larger one is written as its low 7 bits with 0x80 set,
	// then the rest: 200 becomes 0xC8, 0x01. A class with no index, and null, are both written as
	// 0.
	EXPECT_EQ(written, (std::vector<uint8_t>{0xC8, 0x01, 5, 0, 0}));

	std::vector<uint8_t> bytes = written;
	// Two more indices beyond the table: 0xFF 0x7F decodes to 127 + 127 x 128 = 16383, and then
	// 201, which is one past the last entry, 200.
	bytes.insert(bytes.end(), {0xFF, 0x7F, (201 & 0x7F) | 0x80, 201 >> 7});
	uint8_t *p = bytes.data();
	EXPECT_EQ(Net_ReadWeapon(&p), Alpha);
	EXPECT_EQ(Net_ReadWeapon(&p), Beta);
	EXPECT_EQ(Net_ReadWeapon(&p), nullptr);
	EXPECT_EQ(Net_ReadWeapon(&p), nullptr);
	// Beyond the table: null.
	EXPECT_EQ(Net_ReadWeapon(&p), nullptr);
	EXPECT_EQ(Net_ReadWeapon(&p), nullptr);
	// Each read consumed exactly its own bytes, including both two-byte forms.
	EXPECT_EQ(p, bytes.data() + bytes.size());
}

TEST_F(WeaponIndexTest, TheDemoChunkRoundTripsAndMapsLostNamesToNull)
{
	std::vector<uint8_t> buffer(4096);
	uint8_t *out = buffer.data();
	P_WriteDemoWeaponsChunk(&out);
	const unsigned size = Weapons_ntoh.Size();
	// The chunk starts with the entry count, high byte first.
	EXPECT_EQ(buffer[0] * 256 + buffer[1], int(size));
	const TArray<PClassActor *> before = Weapons_ntoh;

	Weapons_ntoh.Clear();
	uint8_t *in = buffer.data();
	// Reading replaces the whole table and stops exactly where writing ended.
	P_ReadDemoWeaponsChunk(&in, out);
	EXPECT_EQ(in, out);
	ASSERT_EQ(Weapons_ntoh.Size(), size);
	for (unsigned i = 0; i < size; i++)
		EXPECT_EQ(Weapons_ntoh[i], before[i]) << i;

	// A name that no class has any more, then a weapon.
	const uint8_t chunk[] = {0, 3, 'N', 'o', 'S', 'u', 'c', 'h', 'G', 'u', 'n', 0, 'I', 'd', 'x', 'A', 'l', 'p', 'h', 'a', 0};
	std::vector<uint8_t> copy(std::begin(chunk), std::end(chunk));
	in = copy.data();
	P_ReadDemoWeaponsChunk(&in, copy.data() + copy.size());
	ASSERT_EQ(Weapons_ntoh.Size(), 3u);
	EXPECT_EQ(Weapons_ntoh[1], nullptr);
	EXPECT_EQ(Weapons_ntoh[2], Alpha);
	EXPECT_EQ(*Weapons_hton.CheckKey(Alpha), 2);
}

TEST_F(WeaponIndexTest, ADemoChunkNamingAClassThatIsNoWeaponReadsNull)
{
	// Classes that exist but are no weapons: an item, the base of all
	// actors and a class that is no actor; each takes an index as an
	// unknown name would, and the weapon after them keeps its own.
	const std::vector<std::string> names = {"IdxShells", "Actor", "Object", "IdxGamma"};
	// The count covers the null entry 0 as well as the names.
	std::vector<uint8_t> chunk = {0, uint8_t(names.size() + 1)};
	for (const std::string &name : names)
	{
		chunk.insert(chunk.end(), name.begin(), name.end());
		chunk.push_back(0);
	}
	uint8_t *in = chunk.data();
	P_ReadDemoWeaponsChunk(&in, chunk.data() + chunk.size());
	EXPECT_EQ(in, chunk.data() + chunk.size());
	ASSERT_EQ(Weapons_ntoh.Size(), names.size() + 1);
	for (unsigned i = 1; i < names.size(); i++)
	{
		SCOPED_TRACE(names[i - 1]);
		ASSERT_NE(PClass::FindClass(FName(names[i - 1].c_str())), nullptr) << "the class must exist";
		EXPECT_EQ(Weapons_ntoh[i], nullptr);
	}
	EXPECT_EQ(Weapons_ntoh[names.size()], Gamma);
	// The reverse table knows the null entry and the weapon, nothing else.
	EXPECT_EQ(Weapons_hton.CountUsed(), 2u);
	EXPECT_EQ(*Weapons_hton.CheckKey(Gamma), int(names.size()));
}

TEST_F(WeaponIndexTest, ADamagedDemoChunkReadsNoFurtherThanItsEnd)
{
	struct Case
	{
		const char *What;
		std::vector<uint8_t> Bytes;
		unsigned Size;
	} cases[] = {
	    // Announces 40 names and holds 3, the last cut off.
	    {"40 announced", {0, 40, 'I', 'd', 'x', 'A', 'l', 'p', 'h', 'a', 0, 'x', 0, 'I', 'd', 'x'}, 40},
	    {"a count of 0", {0, 0}, 1},
	    {"no count", {7}, 1},
	    {"nothing", {}, 1},
	    {"the largest count", {0xFF, 0xFF}, 65535},
	};
	for (Case &c : cases)
	{
		// The bytes sit at the end of their own allocation, so a read
		// beyond it is caught.
		auto owned = std::make_unique<uint8_t[]>(c.Bytes.size() + 1);
		uint8_t *start = owned.get() + 1;
		std::memcpy(start, c.Bytes.data(), c.Bytes.size());
		uint8_t *end = start + c.Bytes.size();
		uint8_t *in = start;
		P_ReadDemoWeaponsChunk(&in, end);
		EXPECT_EQ(in, end) << c.What;
		ASSERT_EQ(Weapons_ntoh.Size(), c.Size) << c.What;
		EXPECT_EQ(Weapons_ntoh[0], nullptr) << c.What;
		for (unsigned i = 1; i < c.Size; i++)
			EXPECT_EQ(Weapons_ntoh[i], (i == 1 && c.Size == 40) ? Alpha : nullptr) << c.What << " " << i;
	}
}

} // namespace

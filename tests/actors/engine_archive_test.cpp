// What the actor code relies on in the engine's own archive: the script
// side of the native actor classes and of every native of the actor code,
// and the classes the engine looks up by name.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resourcefiles/w_wad.h"
#include "scripting/vm/vm.h"
#include "support/program_runner.h"

namespace
{

// Fixture that mounts the engine archive into the global Wads list, then reads the root script
// lump and each file it includes. TearDown empties the list so the next test mounts it again.
class EngineArchiveTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		TArray<FString> files;
		files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
		Wads.InitMultipleFiles(files);
		// Text becomes the included files joined with newlines in include order; the lookups below
		// search it.
		Root = Lump("yscript.txt");
		// Each include line names an area file; all are read in order.
		size_t at = 0;
		while ((at = Root.find("#include \"", at)) != std::string::npos)
		{
			// 10 is the length of #include ", so at now points at the file name, which runs to the
			// next quote.
			at += 10;
			std::string name = Root.substr(at, Root.find('"', at) - at);
			Includes.push_back(name);
			Text += Lump(name.c_str()) + "\n";
		}
	}
	void TearDown() override { Wads.DeleteAll(); }

	// A missing lump fails the test but returns an empty string so the caller can go on.
	static std::string Lump(const char *name)
	{
		int lump = Wads.CheckNumForFullName(name);
		EXPECT_GE(lump, 0) << name;
		if (lump < 0)
			return "";
		std::string text(size_t(Wads.LumpLength(lump)), '\0');
		Wads.ReadLump(lump, text.data());
		return text;
	}

	// The body of a class or struct declaration, without its braces.
	std::string Body(const std::string &header) const
	{
		// Only the first occurrence of header is used.
		size_t at = Text.find(header);
		if (at == std::string::npos)
			return "";
		size_t open = Text.find('{', at);
		// depth counts nesting from the opening brace, so inner blocks stay inside and the brace
		// that brings depth back to 0 closes the type. If no brace follows, open is npos, the loop
		// does not run and the result is empty.
		int depth = 0;
		for (size_t i = open; i < Text.size(); i++)
		{
			if (Text[i] == '{')
				depth++;
			else if (Text[i] == '}' && --depth == 0)
				return Text.substr(open + 1, i - open - 1);
		}
		return "";
	}

	// The declaration of a class or struct of that script name.
	std::string TypeBody(const std::string &name) const
	{
		// The name must be followed by a blank or newline, so looking up Actor does not match a
		// longer name that starts with Actor. Class is tried before struct.
		for (const char *kind : {"class ", "struct "})
		{
			for (const char *after : {" ", "\n"})
			{
				std::string body = Body(kind + name + after);
				if (!body.empty())
					return body;
			}
		}
		return "";
	}

	std::string Root, Text;
	std::vector<std::string> Includes;
};

TEST_F(EngineArchiveTest, TheRootLumpIncludesTheAreaFiles)
{
	// rfind from position 0 tests that the string starts with the prefix.
	EXPECT_EQ(Root.rfind("version \"2.4\"\n", 0), 0u);
	ASSERT_FALSE(Includes.empty());
	for (const std::string &name : Includes)
		EXPECT_EQ(name.rfind("yscript/", 0), 0u) << name;
	// Only the first area file is searched here.
	EXPECT_NE(Lump(Includes[0].c_str()).find("struct FStateParamInfo native"), std::string::npos);
}

TEST_F(EngineArchiveTest, ActorClassesAreDeclared)
{
	const char *headers[] = {
		"class Actor : Thinker native", "class Inventory : Actor native", "class StateProvider : Inventory native",
		"class Weapon : StateProvider native", "class PlayerPawn : Actor native", "class BasicArmor : Inventory native",
		"class SecretTrigger : Actor native", "class Decal : Actor native", "class CustomInventory : StateProvider", "class DehackedPickup : Inventory",
		"class FakeInventory : Inventory", "class SpecialSpot : Actor native", "class BossSpot : SpecialSpot",
		"class SpotState : Thinker native", "class BulletPuff : Actor",
		"class PickupFlash : Actor", "class ArmorBonus : Inventory", "class PowerInfiniteAmmo : Inventory",
		"class Ammo : Inventory", "class PowerupGiver : Inventory",
	};
	for (const char *header : headers)
		EXPECT_NE(Text.find(std::string(header) + "\n"), std::string::npos) << header;

	struct Member
	{
		const char *type, *declaration;
	};
	const Member members[] = {
		{"FakeInventory", "String PickupMsg;"}, {"FakeInventory", "bool Respawnable;"},
		{"ArmorBonus", "int SaveAmount;"}, {"ArmorBonus", "int MaxSaveAmount;"},
		{"PowerupGiver", "PowerupType;"}, {"PowerupGiver", "int EffectTics;"}, {"PowerupGiver", "double Strength;"},
		{"PowerupGiver", "Name Mode;"}, {"PowerupGiver", "color BlendColor;"},
		{"Actor", "native Name BloodType;"}, {"Actor", "native Name BloodType2;"}, {"Actor", "native Name BloodType3;"},
		{"Actor", "native int ExplosionDamage;"}, {"Actor", "native int ExplosionRadius;"},
		{"Actor", "native bool DontHurtShooter;"}, {"Actor", "native double DeathHeight;"},
		{"Actor", "native double BurnHeight;"}, {"State", "native readonly State NextState;"},
		{"State", "native readonly bool bDehacked;"}, {"DehInfo", "native readonly int BFGCells;"},
		{"Ammo", "int BackpackAmount;"}, {"Ammo", "int BackpackMaxAmount;"},
	};
	for (const Member &m : members)
		EXPECT_NE(TypeBody(m.type).find(m.declaration), std::string::npos) << m.type << " " << m.declaration;
}

TEST_F(EngineArchiveTest, EveryNativeOfTheActorClassesIsDeclared)
{
	// The natives registered for these script classes, each declared native
	// in its class with its script name.
	const char *classes[] = {"AActor", "FState", "ACustomInventory", "AStateProvider", "_DamageTypeDefinition", "ADehackedPickup"};
	int checked = 0;
	// ARegHead to ARegTail span the registered native function records; empty slots are skipped.
	for (const AFuncDesc *const *record = ARegHead; record < ARegTail; record++)
	{
		if (*record == nullptr)
			continue;
		for (const char *cls : classes)
		{
			if (strcmp((*record)->ClassName, cls) != 0)
				continue;
			// Skipping the first character drops the native prefix, so AActor is looked up as
			// Actor and _DamageTypeDefinition as DamageTypeDefinition.
			std::string body = TypeBody(cls + 1);
			// The leading blank and the parenthesis keep a name from matching inside a longer one.
			std::string call = std::string(" ") + (*record)->FuncName + "(";
			size_t at = body.find(call);
			ASSERT_NE(at, std::string::npos) << cls << "." << (*record)->FuncName;
			// The text from the previous newline up to the name is the start of the declaration,
			// where native must appear.
			size_t line = body.rfind('\n', at);
			EXPECT_NE(body.substr(line, at - line).find("native"), std::string::npos) << (*record)->FuncName;
			checked++;
		}
	}
	// At least 10 matches make sure the loop did not pass without finding any records.
	EXPECT_GE(checked, 10);
}

TEST_F(EngineArchiveTest, EveryNativeFieldOfTheActorDataIsDeclared)
{
	// The field records of the state, drop-item and patch-setting records,
	// each declared native in its struct under the record's name.
	const char *types[] = {"FState", "FDropItem", "ADehInfo"};
	int checked = 0;
	for (const FieldDesc *const *record = FRegHead; record < FRegTail; record++)
	{
		if (*record == nullptr)
			continue;
		for (const char *type : types)
		{
			if (strcmp((*record)->ClassName, type) != 0)
				continue;
			std::string body = TypeBody(type + 1);
			std::string field = std::string(" ") + (*record)->FieldName + ";";
			size_t at = body.find(field);
			ASSERT_NE(at, std::string::npos) << type << "." << (*record)->FieldName;
			size_t line = body.rfind('\n', at);
			EXPECT_NE(body.substr(line, at - line).find("native"), std::string::npos) << (*record)->FieldName;
			checked++;
		}
	}
	// 15 state fields, 4 drop-item fields and 6 patch settings, so a field added to or dropped
	// from these records changes the total.
	EXPECT_EQ(checked, 15 + 4 + 6);
}

} // namespace

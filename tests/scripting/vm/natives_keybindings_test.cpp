// The script natives of the key binding tables, called as the script
// machine calls them, with the table in cell 0.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/c_bind.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"

namespace
{

// Scans every registered native record for class FKeyBindings and the given name, keeping the last
// match, and wraps its function in a new VMNativeFunction. When nothing matches, the expectation
// fails and null is returned.
VMNativeFunction *NativesKeybindingsNativeObject(const char *funcname)
{
	const AFuncDesc *found = nullptr;
	FRecordSections<AFuncDesc>::ForEach([&](const AFuncDesc *record) {
		if (strcmp(record->ClassName, "FKeyBindings") == 0 && strcmp(record->FuncName, funcname) == 0)
			found = record;
	});
	EXPECT_NE(found, nullptr) << funcname;
	return found != nullptr ? new VMNativeFunction(found->Function, FName(funcname)) : nullptr;
}

// The table's address goes in cell 0, the self cell of every native here.
VMValue Table(FKeyBindings &table)
{
	return VMValue(static_cast<void *>(&table));
}

// Codes -1, 452 and 100000 are ignored while 0 and 451 are bound, so the accepted codes run from 0
// to 451. SetBind gives no value, so Call reports 0.
TEST(KeyBindingNatives, SetBindIgnoresCodesOutsideTheTable)
{
	FKeyBindings table;
	VMNativeFunction *setbind = NativesKeybindingsNativeObject("SetBind");
	ASSERT_NE(setbind, nullptr);
	for (int code : {-1, 0, 451, 452, 100000})
	{
		VMValue cells[] = {Table(table), code, "+use"};
		EXPECT_EQ(GlobalVMStack.Call(setbind, cells, 3, nullptr, 0), 0);
	}
	EXPECT_STREQ(table.GetBinding(0).GetChars(), "+use");
	EXPECT_STREQ(table.GetBinding(451).GetChars(), "+use");
	// 450 was never among the codes, so it stays unbound.
	EXPECT_STREQ(table.GetBinding(450).GetChars(), "");
}

// Although 30 is bound before 20, the native returns 20 first and 30 second. A command bound to no
// key, the empty one included, still stores both results as zero.
TEST(KeyBindingNatives, GetKeysForCommandGivesTwoCodesOrZero)
{
	FKeyBindings table;
	table.SetBind(30, "+jump");
	table.SetBind(57, "+JUMP");
	table.SetBind(20, "+jump");
	VMNativeFunction *getkeys = NativesKeybindingsNativeObject("GetKeysForCommand");
	ASSERT_NE(getkeys, nullptr);
	struct Case
	{
		const char *Command;
		int First, Second;
	} cases[] = {{"+jump", 20, 30}, {"+fire", 0, 0}, {"", 0, 0}};
	for (const Case &c : cases)
	{
		int first = -1, second = -1;
		VMReturn rets[2];
		rets[0].IntAt(&first);
		rets[1].IntAt(&second);
		VMValue cells[] = {Table(table), c.Command};
		EXPECT_EQ(GlobalVMStack.Call(getkeys, cells, 2, rets, 2), 2) << c.Command;
		EXPECT_EQ(first, c.First) << c.Command;
		EXPECT_EQ(second, c.Second) << c.Command;
	}

	VMNativeFunction *unbind = NativesKeybindingsNativeObject("UnbindACommand");
	ASSERT_NE(unbind, nullptr);
	// Unbinding "+Jump" also removes the lower-case "+jump" bindings, so the direct lookup returns
	// 0 afterwards.
	VMValue cells[] = {Table(table), "+Jump"};
	EXPECT_EQ(GlobalVMStack.Call(unbind, cells, 2, nullptr, 0), 0);
	int first = -1, second = -1;
	EXPECT_EQ(table.GetKeysForCommand("+jump", &first, &second), 0);
}

// Each pair's text must match C_NameKeys for the same codes. The pairs cover no key, one key, two
// keys, the same key twice and only a second key.
TEST(KeyBindingNatives, NameKeysIsTheTextOfCNameKeys)
{
	FKeyBindings table;
	VMNativeFunction *namekeys = NativesKeybindingsNativeObject("NameKeys");
	ASSERT_NE(namekeys, nullptr);
	for (auto [first, second] : {std::pair{0, 0}, {30, 0}, {30, 57}, {30, 30}, {0, 57}})
	{
		char expect[NAMEKEYS_LENGTH];
		C_NameKeys(expect, first, second);
		FString text = "unset";
		VMReturn ret;
		ret.StringAt(&text);
		VMValue cells[] = {Table(table), first, second};
		EXPECT_EQ(GlobalVMStack.Call(namekeys, cells, 3, &ret, 1), 1);
		EXPECT_STREQ(text.GetChars(), expect) << first << " " << second;
	}
}

} // namespace

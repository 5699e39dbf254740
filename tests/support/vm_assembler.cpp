#include "support/vm_assembler.h"

#include "scripting/vm/vmbuilder.h"

// Turns an FAsmFunction into a script function through VMFunctionBuilder, handing over constants,
// register counts and code as given. It returns a function allocated with new.
VMScriptFunction *Assemble(const FAsmFunction &source)
{
	VMFunctionBuilder build;
	for (int konst : source.KonstD)
		build.AllocConstantsInt(1, &konst);
	for (double konst : source.KonstF)
		build.AllocConstantsFloat(1, &konst);
	for (const std::string &konst : source.KonstS)
	{
		FString text = konst.c_str();
		build.AllocConstantsString(1, &text);
	}
	for (auto [ptr, tag] : source.KonstA)
		build.AllocConstantsAddress(1, &ptr, uint8_t(tag));

	const int counts[4] = {source.NumRegD, source.NumRegF, source.NumRegS, source.NumRegA};
	for (int set = 0; set < 4; ++set)
	{
		// Registers are requested in blocks of at most 32, so a count of 40 asks for 32 and then
		// 8, and zero asks for none.
		for (int left = counts[set]; left > 0; left -= 32)
			build.Registers[set].Get(left < 32 ? left : 32);
	}
	build.MaxParam = source.MaxParam;
	for (const VMOP &word : source.Code)
		build.Code.Push(word);
	for (auto [index, line] : source.Lines)
		build.LineTable.Push(VMLineInfo{uint16_t(index), uint16_t(line)});

	auto *func = new VMScriptFunction(FName(source.Name.c_str()));
	build.MakeFunction(func);
	// This is set after MakeFunction, so the source's argument count replaces whatever
	// MakeFunction left there.
	func->NumArgs = uint8_t(source.NumArgs);
	func->PrintableName = source.Name.c_str();
	func->SourceFileName = source.SourceFile.c_str();
	return func;
}

#pragma once
// A small assembler for script machine tests: a function written as raw
// instruction words with its constants and register counts, turned into a
// VMScriptFunction through the code builder. Words are taken as written, so
// tests can also hand the checked interpreter code that no builder makes.

#include <string>
#include <utility>
#include <vector>

#include "scripting/vm/vmfunction.h"
#include "scripting/vm/vmops.h"

inline VMOP AsmOp(int op, int a = 0, int b = 0, int c = 0)
{
	VMOP word;
	word.word = uint32_t(uint8_t(op)) | uint32_t(uint8_t(a)) << 8 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 24;
	return word;
}

// a and the 16-bit bc.
inline VMOP AsmBC(int op, int a, int bc)
{
	VMOP word;
	word.word = uint32_t(uint8_t(op)) | uint32_t(uint8_t(a)) << 8 | uint32_t(uint16_t(bc)) << 16;
	return word;
}

// The signed 24-bit abc.
inline VMOP AsmABC(int op, int abc)
{
	VMOP word;
	word.word = uint32_t(uint8_t(op)) | uint32_t(abc) << 8;
	return word;
}

struct FAsmFunction
{
	std::vector<VMOP> Code;
	std::vector<int> KonstD;
	std::vector<double> KonstF;
	std::vector<std::string> KonstS;
	std::vector<std::pair<void *, int>> KonstA; // pointer and tag
	int NumRegD = 8, NumRegF = 8, NumRegS = 4, NumRegA = 4;
	int MaxParam = 8;
	int NumArgs = 0;
	// (first instruction, line) pairs.
	std::vector<std::pair<int, int>> Lines;
	std::string Name = "Test";
	std::string SourceFile = "test.ys";
};

VMScriptFunction *Assemble(const FAsmFunction &source);

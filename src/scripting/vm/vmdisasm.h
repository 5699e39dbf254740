#pragma once
// The readable listing of compiled script code, written by the build list
// for "-dumpdisasm" and by the patch reader's code pointers into the same
// file. The text is a fixed format: people compare listings across builds.

#include <cstdio>

#include "scripting/vm/vmfunction.h"

// Banner, register counts, constant tables and every instruction of a
// function. The file must be open.
void DumpFunction(FILE *dump, VMScriptFunction *sfunc, const char *label, int labellen);
void VMDumpConstants(FILE *out, const VMScriptFunction *func);
// func may be null: constants then print as their pool indices.
void VMDisasm(FILE *out, const VMOP *code, int codesize, const VMScriptFunction *func);
// Prints to the file, or to the console at message level 2 when the file
// is null; returns the characters printed.
int VMDisasmPrint(FILE *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// One operand of the given kind and width in bits, preceded by "," when the
// line already holds colcount characters; the count returned includes it.
int VMDisasmOperand(FILE *out, int colcount, int value, int kind, int width, const VMScriptFunction *func);

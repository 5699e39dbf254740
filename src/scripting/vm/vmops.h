#pragma once
// The numbers of the opcodes that type descriptors carry, as the VM's opcode
// table (OpInfo) orders them. Pointer loads and stores move 8 bytes here.

enum EVMOpNum : unsigned char
{
	OP_LB = 13,      // "lb": signed byte
	OP_LH = 15,      // "lh"
	OP_LW = 17,      // "lw"
	OP_LBU = 19,     // "lbu"
	OP_LHU = 21,     // "lhu"
	OP_LSP = 23,     // "lsp": single precision, widened
	OP_LDP = 25,     // "ldp"
	OP_LS = 27,      // "ls": string
	OP_LO = 29,      // "lo": object pointer, read through the collector
	OP_LOS = 31,     // "los": class pointer
	OP_LP = 33,      // "lp": plain pointer
	OP_LV2 = 35,     // "lv2"
	OP_LV3 = 37,     // "lv3"
	OP_SB = 42,      // "sb"
	OP_SH = 44,      // "sh"
	OP_SW = 46,      // "sw"
	OP_SSP = 48,     // "ssp"
	OP_SDP = 50,     // "sdp"
	OP_SS = 52,      // "ss"
	OP_SP = 54,      // "sp": plain pointer
	OP_SO = 56,      // "so": object pointer, with the write barrier
	OP_SV2 = 58,     // "sv2"
	OP_SV3 = 60,     // "sv3"
	OP_MOVE = 63,    // "mov": integer registers
	OP_MOVEF = 64,   // "mov": float registers
	OP_MOVES = 65,   // "mov": string registers
	OP_MOVEA = 66,   // "mov": pointer registers
	OP_MOVEV2 = 67,  // "mov2"
	OP_MOVEV3 = 68,  // "mov3"
};

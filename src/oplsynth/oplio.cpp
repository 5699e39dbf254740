// The register layer. Voice v is channel v % 9 of OPL2 register unit v / 9;
// with an OPL3 core two units share one chip, the odd one in its second
// register bank.

#include "oplsynth/oplio.h"

#include <cmath>

#include "music/opl_core.h"
#include "oplsynth/opl.h"

namespace
{
// Channel to the register offset of its first operator; the second is 3
// higher.
constexpr uint8_t op_num[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
// Steps below this index are whole words. From here on, the remainder picks an F-number in the
// octave table and the quotient picks the block.
constexpr int LOW_STEPS = 284;
// 32 steps per note in OPLwriteFreq, times twelve notes.
constexpr int OCTAVE_STEPS = 384;
// The lowest word, used for pitches below the table.
constexpr uint16_t LOWEST_WORD = 0x0133;
constexpr double PI = 3.14159265358979323846;
} // namespace

// Steps 0-283 are whole words for block 0 (F-numbers 307 to 512); steps
// 284 on are one octave of F-numbers used with a block number.
const uint16_t OPLfrequencyTable[668] = {
	307, 308, 308, 309, 309, 310, 311, 311, 312, 312, 313, 313,
	314, 314, 315, 316, 316, 317, 317, 318, 318, 319, 320, 320,
	321, 321, 322, 323, 323, 324, 324, 325, 325, 326, 327, 327,
	328, 328, 329, 330, 330, 331, 331, 332, 333, 333, 334, 334,
	335, 336, 336, 337, 337, 338, 339, 339, 340, 340, 341, 342,
	342, 343, 344, 344, 345, 345, 346, 347, 347, 348, 349, 349,
	350, 350, 351, 352, 352, 353, 354, 354, 355, 356, 356, 357,
	357, 358, 359, 359, 360, 361, 361, 362, 363, 363, 364, 365,
	365, 366, 367, 367, 368, 369, 369, 370, 371, 371, 372, 373,
	373, 374, 375, 375, 376, 377, 377, 378, 379, 379, 380, 381,
	381, 382, 383, 384, 384, 385, 386, 386, 387, 388, 388, 389,
	390, 391, 391, 392, 393, 393, 394, 395, 396, 396, 397, 398,
	398, 399, 400, 401, 401, 402, 403, 403, 404, 405, 406, 406,
	407, 408, 409, 409, 410, 411, 412, 412, 413, 414, 415, 415,
	416, 417, 418, 418, 419, 420, 421, 421, 422, 423, 424, 424,
	425, 426, 427, 427, 428, 429, 430, 431, 431, 432, 433, 434,
	434, 435, 436, 437, 438, 438, 439, 440, 441, 442, 442, 443,
	444, 445, 446, 446, 447, 448, 449, 450, 450, 451, 452, 453,
	454, 454, 455, 456, 457, 458, 459, 459, 460, 461, 462, 463,
	464, 464, 465, 466, 467, 468, 469, 470, 470, 471, 472, 473,
	474, 475, 475, 476, 477, 478, 479, 480, 481, 482, 482, 483,
	484, 485, 486, 487, 488, 489, 489, 490, 491, 492, 493, 494,
	495, 496, 497, 497, 498, 499, 500, 501, 502, 503, 504, 505,
	506, 506, 507, 508, 509, 510, 511, 512, 513, 514, 515, 516,
	517, 518, 519, 519, 520, 521, 522, 523, 524, 525, 526, 527,
	528, 529, 530, 531, 532, 533, 534, 535, 536, 537, 538, 539,
	540, 540, 541, 542, 543, 544, 545, 546, 547, 548, 549, 550,
	551, 552, 553, 554, 555, 556, 557, 558, 559, 560, 561, 562,
	563, 564, 565, 566, 567, 569, 570, 571, 572, 573, 574, 575,
	576, 577, 578, 579, 580, 581, 582, 583, 584, 585, 586, 587,
	588, 589, 590, 592, 593, 594, 595, 596, 597, 598, 599, 600,
	601, 602, 603, 604, 606, 607, 608, 609, 610, 611, 612, 613,
	614, 616, 617, 618, 619, 620, 621, 622, 623, 624, 626, 627,
	628, 629, 630, 631, 632, 634, 635, 636, 637, 638, 639, 640,
	642, 643, 644, 645, 646, 647, 649, 650, 651, 652, 653, 654,
	656, 657, 658, 659, 660, 662, 663, 664, 665, 666, 668, 669,
	670, 671, 672, 674, 675, 676, 677, 679, 680, 681, 682, 683,
	685, 686, 687, 688, 690, 691, 692, 693, 695, 696, 697, 698,
	700, 701, 702, 703, 705, 706, 707, 709, 710, 711, 712, 714,
	715, 716, 718, 719, 720, 721, 723, 724, 725, 727, 728, 729,
	731, 732, 733, 735, 736, 737, 739, 740, 741, 743, 744, 745,
	747, 748, 749, 751, 752, 753, 755, 756, 758, 759, 760, 762,
	763, 764, 766, 767, 769, 770, 771, 773, 774, 775, 777, 778,
	780, 781, 783, 784, 785, 787, 788, 790, 791, 792, 794, 795,
	797, 798, 800, 801, 803, 804, 805, 807, 808, 810, 811, 813,
	814, 816, 817, 819, 820, 822, 823, 825, 826, 828, 829, 831,
	832, 834, 835, 837, 838, 840, 841, 843, 844, 846, 847, 849,
	850, 852, 853, 855, 856, 858, 860, 861, 863, 864, 866, 867,
	869, 870, 872, 874, 875, 877, 878, 880, 882, 883, 885, 886,
	888, 890, 891, 893, 894, 896, 898, 899, 901, 902, 904, 906,
	907, 909, 911, 912, 914, 916, 917, 919, 921, 922, 924, 926,
	927, 929, 931, 932, 934, 936, 937, 939, 941, 942, 944, 946,
	948, 949, 951, 953, 954, 956, 958, 960, 961, 963, 965, 967,
	968, 970, 972, 974, 975, 977, 979, 981, 982, 984, 986, 988,
	989, 991, 993, 995, 997, 998, 1000, 1002, 1004, 1006, 1007, 1009,
	1011, 1013, 1015, 1017, 1018, 1020, 1022, 876,
};

const uint8_t OPLvolumeTable[128] = {
	0, 1, 3, 5, 6, 8, 10, 11, 13, 14, 16, 17, 19, 20, 22, 23,
	25, 26, 27, 29, 30, 32, 33, 34, 36, 37, 39, 41, 43, 45, 47, 49,
	50, 52, 54, 55, 57, 59, 60, 61, 63, 64, 66, 67, 68, 69, 71, 72,
	73, 74, 75, 76, 77, 79, 80, 81, 82, 83, 84, 84, 85, 86, 87, 88,
	89, 90, 91, 92, 92, 93, 94, 95, 96, 96, 97, 98, 99, 99, 100, 101,
	101, 102, 103, 103, 104, 105, 105, 106, 107, 107, 108, 109, 109, 110, 110, 111,
	112, 112, 113, 113, 114, 114, 115, 115, 116, 117, 117, 118, 118, 119, 119, 120,
	120, 121, 121, 122, 122, 123, 123, 123, 124, 124, 125, 125, 126, 126, 127, 127,
};

OPLio::~OPLio()
{
	// Each slot is deleted and set to null, so later calls find empty slots.
	DeleteChips();
}

void OPLio::DeleteChips()
{
	for (OPLChipEmulator *&chip : chipSlots)
	{
		delete chip;
		chip = nullptr;
	}
}

int OPLio::OPLinit(uint32_t numchips, bool stereo, bool initopl3)
{
	const int core = current_opl_core;
	// Cores 1, 2 and 3 build OPL3 chips; any other value builds YM3812 chips.
	opl3Mode = core == 1 || core == 2 || core == 3;
	// A second init must not leave the first init's chips behind.
	DeleteChips();
	if (opl3Mode)
		numchips = (numchips + 1) / 2;
	if (numchips > MAXOPL2CHIPS)
		numchips = MAXOPL2CHIPS;

	uint32_t created = 0;
	for (; created < numchips; created++)
	{
		OPLChipEmulator *chip;
		switch (core)
		{
		case 1:
			chip = DBOPLCreate(stereo);
			break;
		case 2:
			chip = OPL3PortCreate(stereo);
			break;
		case 3:
			chip = NukedOPL3Create(stereo);
			break;
		default:
			chip = YM3812Create(stereo);
			break;
		}
		// A failed creation stops at the chips built so far. The count returned says how many
		// there are.
		if (chip == nullptr)
			break;
		chipSlots[created] = chip;
	}
	chipCount = created;
	// Nine voices per OPL2 chip and eighteen per OPL3 chip.
	voiceCount = chipCount * (opl3Mode ? 18 : 9);
	OPLwriteInitState(initopl3);
	return int(chipCount);
}

void OPLio::OPLdeinit()
{
	DeleteChips();
}

void OPLio::OPLwriteReg(int unit, uint32_t reg, uint8_t data)
{
	if (unit < 0)
		return;
	uint32_t index = uint32_t(unit);
	if (opl3Mode)
	{
		// The OPL3 cores take register numbers 0x000-0x1FF only.
		reg = (reg | ((index & 1) << 8)) & 0x1FF;
		index /= 2;
	}
	// Writes to units with no chip are dropped.
	if (index >= MAXOPL2CHIPS || chipSlots[index] == nullptr)
		return;
	chipSlots[index]->WriteReg(int(reg), data);
}

// Only the disk writer uses timing; the emulators take none from here.
void OPLio::SetClockRate(double)
{
}

void OPLio::WriteDelay(int)
{
}

OPLChipEmulator *OPLio::ChipOfVoice(uint32_t voice) const
{
	// Example: voice 20 in OPL3 mode is unit 2, so chip 1.
	uint32_t index = voice / 9;
	if (opl3Mode)
		index /= 2;
	return index < MAXOPL2CHIPS ? chipSlots[index] : nullptr;
}

void OPLio::OPLwriteChannel(uint32_t regbase, uint32_t voice, uint8_t data1, uint8_t data2)
{
	const int unit = int(voice / 9);
	// Example: voice 13 is unit 1, channel 4, so regbase 0x40 writes registers 0x49 and 0x4C.
	const uint32_t reg = regbase + op_num[voice % 9];
	OPLwriteReg(unit, reg, data1);
	OPLwriteReg(unit, reg + 3, data2);
}

void OPLio::OPLwriteFreq(uint32_t voice, int note, int pitch, bool keyon)
{
	// d counts 1/32-note steps. Note 60 with pitch 16 gives 1936; k = 1652 gives block 4 and table
	// index 284 + 116 = 400.
	const int64_t d = int64_t(note) * 32 + pitch;
	uint32_t word;
	if (d < 0)
		word = LOWEST_WORD;
	else if (d < LOW_STEPS)
		word = OPLfrequencyTable[d];
	else
	{
		const int64_t k = d - LOW_STEPS;
		int64_t block = k / OCTAVE_STEPS;
		if (block > 7)
			block = 7;
		// The block goes in bits 10-12, above the ten-bit F-number.
		word = OPLfrequencyTable[LOW_STEPS + k % OCTAVE_STEPS] | uint32_t(block << 10);
	}
	const int unit = int(voice / 9);
	const uint32_t channel = voice % 9;
	OPLwriteReg(unit, 0xA0 + channel, uint8_t(word & 0xFF));
	// The high byte carries the block and F-number bits 8-9, and 0x20 sets key-on.
	OPLwriteReg(unit, 0xB0 + channel, uint8_t((word >> 8) | (keyon ? 0x20 : 0)));
}

uint32_t OPLio::OPLconvertVolume(uint32_t level, uint32_t volume)
{
	// The level is a register's six level bits; the volume indexes the curve.
	level &= 0x3F;
	if (volume > 127)
		volume = 127;
	// Pulls the level toward 63, the quietest. Level 0 with volume 127 gives 63 - 63 * 127 / 128 =
	// 63 - 62 = 1, and volume 0 gives 63.
	return 63 - ((63 - level) * OPLvolumeTable[volume] / 128);
}

void OPLio::OPLwriteVolume(uint32_t voice, const OPL2instrument *instr, uint32_t volume)
{
	if (instr == nullptr)
		return;
	if (volume > 127)
		volume = 127;
	// The modulator's level follows the volume only when feedback bit 0 is set; otherwise it keeps
	// the instrument's level.
	const uint8_t modulator = (instr->feedback & 1) ? uint8_t(OPLconvertVolume(instr->level_1, volume)) : instr->level_1;
	OPLwriteChannel(0x40, voice, uint8_t(modulator | instr->scale_1),
		uint8_t(OPLconvertVolume(instr->level_2, volume) | instr->scale_2));
}

void OPLio::OPLwritePan(uint32_t voice, const OPL2instrument *instr, int pan)
{
	if (instr == nullptr)
		return;
	// MIDI pans run -64..63; nothing wider may turn a gain negative.
	if (pan < -64)
		pan = -64;
	else if (pan > 63)
		pan = 63;
	uint8_t bits;
	// A strong pan to either side sets a single output bit, and anything nearer the middle sets
	// both.
	if (pan < -36)
		bits = 0x10;
	else if (pan > 36)
		bits = 0x20;
	else
		bits = 0x30;
	OPLwriteReg(int(voice / 9), 0xC0 + voice % 9, uint8_t(instr->feedback | bits));

	OPLChipEmulator *chip = ChipOfVoice(voice);
	if (chip == nullptr)
		return;
	float left, right;
	// -63 and -64 are both fully left.
	if (pan < -62)
	{
		left = 1;
		right = 0;
	}
	else
	{
		// Constant-power law: pan 0 gives theta of about 0.779, so left is about 0.71 and right
		// about 0.70.
		const double theta = (pan + 63) / 127.0 * PI / 2;
		left = float(std::cos(theta));
		right = float(std::sin(theta));
	}
	// Panning is set per channel of the chip: eighteen channels on an OPL3 chip, nine otherwise.
	chip->SetPanning(int(opl3Mode ? voice % 18 : voice % 9), left, right);
}

void OPLio::OPLwriteInstrument(uint32_t voice, const OPL2instrument *instr)
{
	if (instr == nullptr)
		return;
	OPLwriteChannel(0x40, voice, 0x3F, 0x3F); // silence while the voice changes
	OPLwriteChannel(0x20, voice, instr->trem_vibr_1, instr->trem_vibr_2);
	OPLwriteChannel(0x60, voice, instr->att_dec_1, instr->att_dec_2);
	OPLwriteChannel(0x80, voice, instr->sust_rel_1, instr->sust_rel_2);
	OPLwriteChannel(0xE0, voice, instr->wave_1, instr->wave_2);
	// Both output bits are on; OPLwritePan can narrow this afterwards.
	OPLwriteReg(int(voice / 9), 0xC0 + voice % 9, uint8_t(instr->feedback | 0x30));
}

void OPLio::OPLshutup()
{
	for (uint32_t voice = 0; voice < voiceCount; voice++)
	{
		OPLwriteChannel(0x40, voice, 0x3F, 0x3F); // no volume
		OPLwriteChannel(0x60, voice, 0xFF, 0xFF); // the fastest attack and decay
		OPLwriteChannel(0x80, voice, 0x0F, 0x0F); // ... and release
		// Clearing B0 drops key-on along with the block and high F-number bits.
		OPLwriteReg(int(voice / 9), 0xB0 + voice % 9, 0); // key off
	}
}

void OPLio::OPLwriteInitState(bool initopl3)
{
	for (uint32_t k = 0; k < chipCount; k++)
	{
		// In OPL3 mode chip k holds units 2k and 2k+1. The even unit reaches the first bank, and
		// registers 0x104 and 0x105 already carry the second-bank bit.
		const int unit = int(opl3Mode ? k * 2 : k);
		if (opl3Mode && initopl3)
		{
			OPLwriteReg(unit, 0x105, 0x01); // OPL3 mode
			OPLwriteReg(unit, 0x104, 0x00); // no four-operator voices
		}
		OPLwriteReg(unit, 0x01, 0x20); // waveform select on
		OPLwriteReg(unit, 0x0B, 0x40);
		OPLwriteReg(unit, 0xBD, 0x00); // melodic mode, low depths
	}
	// Every voice is then silenced, so the chips start quiet.
	OPLshutup();
}

// The names of the key codes, as the bind commands, the configuration file
// and the DEFBINDS lumps know them. Codes 1 to 255 are keyboard scan codes
// (no name where no key sends the code); then come the mouse buttons,
// joystick buttons, hat directions, the wheel, axis directions and the
// gamepad. "stop" names two codes; a lookup by name finds the first.

#include "console/c_bind.h"

// Indexed by key code. Each row holds eight codes, and the number ending the row is the code of
// its first entry: "enter" is fifth in row 24, so it is code 28. A null entry is a code with no
// name. Scan codes end at 255 and "mouse1" is 256. The 128 joystick buttons take 264 to 391, the
// four hats' directions 392 to 407, the wheel 408 to 411, the eight axes' plus and minus 412 to
// 427, and the gamepad 428 to 451.
const char *const KeyNames[NUM_KEYS] = {
	nullptr, "escape", "1", "2", "3", "4", "5", "6",  // 0
	"7", "8", "9", "0", "-", "=", "backspace", "tab",  // 8
	"q", "w", "e", "r", "t", "y", "u", "i",  // 16
	"o", "p", "[", "]", "enter", "ctrl", "a", "s",  // 24
	"d", "f", "g", "h", "j", "k", "l", ";",  // 32
	"'", "`", "shift", "\\", "z", "x", "c", "v",  // 40
	"b", "n", "m", ",", ".", "/", "rshift", "kp*",  // 48
	"alt", "space", "capslock", "f1", "f2", "f3", "f4", "f5",  // 56
	"f6", "f7", "f8", "f9", "f10", "numlock", "scroll", "kp7",  // 64
	"kp8", "kp9", "kp-", "kp4", "kp5", "kp6", "kp+", "kp1",  // 72
	"kp2", "kp3", "kp0", "kp.", nullptr, nullptr, "oem102", "f11",  // 80
	"f12", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 88
	nullptr, nullptr, nullptr, nullptr, "f13", "f14", "f15", "f16",  // 96
	nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 104
	"kana", nullptr, nullptr, "abnt_c1", nullptr, nullptr, nullptr, nullptr,  // 112
	nullptr, "convert", nullptr, "noconvert", nullptr, "yen", "abnt_c2", nullptr,  // 120
	nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 128
	nullptr, nullptr, nullptr, nullptr, nullptr, "kp=", nullptr, nullptr,  // 136
	"circumflex", "@", ":", "_", "kanji", "stop", "ax", "unlabeled",  // 144
	nullptr, "prevtrack", nullptr, nullptr, "kp-enter", "rctrl", nullptr, nullptr,  // 152
	"mute", "calculator", "play", nullptr, "stop", nullptr, nullptr, nullptr,  // 160
	nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "voldown", nullptr,  // 168
	"volup", nullptr, "webhome", "kp,", nullptr, "kp/", nullptr, "sysrq",  // 176
	"ralt", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 184
	nullptr, nullptr, nullptr, nullptr, nullptr, "pause", nullptr, "home",  // 192
	"uparrow", "pgup", nullptr, "leftarrow", nullptr, "rightarrow", nullptr, "end",  // 200
	"downarrow", "pgdn", "ins", "del", nullptr, nullptr, nullptr, nullptr,  // 208
	nullptr, nullptr, nullptr, "lwin", "rwin", "apps", "power", "sleep",  // 216
	nullptr, nullptr, nullptr, "wake", nullptr, "search", "favorites", "refresh",  // 224
	"webstop", "webforward", "webback", "mycomputer", "mail", "mediaselect", nullptr, nullptr,  // 232
	nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 240
	nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 248
	"mouse1", "mouse2", "mouse3", "mouse4", "mouse5", "mouse6", "mouse7", "mouse8",  // 256
	"joy1", "joy2", "joy3", "joy4", "joy5", "joy6", "joy7", "joy8",  // 264
	"joy9", "joy10", "joy11", "joy12", "joy13", "joy14", "joy15", "joy16",  // 272
	"joy17", "joy18", "joy19", "joy20", "joy21", "joy22", "joy23", "joy24",  // 280
	"joy25", "joy26", "joy27", "joy28", "joy29", "joy30", "joy31", "joy32",  // 288
	"joy33", "joy34", "joy35", "joy36", "joy37", "joy38", "joy39", "joy40",  // 296
	"joy41", "joy42", "joy43", "joy44", "joy45", "joy46", "joy47", "joy48",  // 304
	"joy49", "joy50", "joy51", "joy52", "joy53", "joy54", "joy55", "joy56",  // 312
	"joy57", "joy58", "joy59", "joy60", "joy61", "joy62", "joy63", "joy64",  // 320
	"joy65", "joy66", "joy67", "joy68", "joy69", "joy70", "joy71", "joy72",  // 328
	"joy73", "joy74", "joy75", "joy76", "joy77", "joy78", "joy79", "joy80",  // 336
	"joy81", "joy82", "joy83", "joy84", "joy85", "joy86", "joy87", "joy88",  // 344
	"joy89", "joy90", "joy91", "joy92", "joy93", "joy94", "joy95", "joy96",  // 352
	"joy97", "joy98", "joy99", "joy100", "joy101", "joy102", "joy103", "joy104",  // 360
	"joy105", "joy106", "joy107", "joy108", "joy109", "joy110", "joy111", "joy112",  // 368
	"joy113", "joy114", "joy115", "joy116", "joy117", "joy118", "joy119", "joy120",  // 376
	"joy121", "joy122", "joy123", "joy124", "joy125", "joy126", "joy127", "joy128",  // 384
	"pov1up", "pov1right", "pov1down", "pov1left", "pov2up", "pov2right", "pov2down", "pov2left",  // 392
	"pov3up", "pov3right", "pov3down", "pov3left", "pov4up", "pov4right", "pov4down", "pov4left",  // 400
	"mwheelup", "mwheeldown", "mwheelright", "mwheelleft", "axis1plus", "axis1minus", "axis2plus", "axis2minus",  // 408
	"axis3plus", "axis3minus", "axis4plus", "axis4minus", "axis5plus", "axis5minus", "axis6plus", "axis6minus",  // 416
	"axis7plus", "axis7minus", "axis8plus", "axis8minus", "lstickright", "lstickleft", "lstickdown", "lstickup",  // 424
	"rstickright", "rstickleft", "rstickdown", "rstickup", "dpadup", "dpaddown", "dpadleft", "dpadright",  // 432
	"pad_start", "pad_back", "lthumb", "rthumb", "lshoulder", "rshoulder", "ltrigger", "rtrigger",  // 440
	"pad_a", "pad_b", "pad_x", "pad_y",  // 448
};

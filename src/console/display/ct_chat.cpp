// The chat line. A message typed here, or sent by a macro key or the "say"
// commands, goes out as a net command; its handler prints it on every
// machine.

#include "console/ct_chat.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "console/c_buttons.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "gameflow/hu_scores.h"
#include "menu/menu.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "objects/dobjtype.h"
#include "platform/d_event.h"
#include "platform/i_system.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "statusbar/sbar.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_font.h"
#include "video/v_video.h"

// 0 means the chat line is closed. Otherwise chatmodeon - 1 is sent as the message flags: 0 for
// messagemode and 1 for messagemode2.
int chatmodeon;

CVAR(Bool, chat_self, true, CVF_ARCHIVE | CVF_GLOBAL)

CVAR(String, chatmacro1, "I'm ready to kick butt!", CVF_ARCHIVE)
CVAR(String, chatmacro2, "I'm OK.", CVF_ARCHIVE)
CVAR(String, chatmacro3, "I'm not looking too good!", CVF_ARCHIVE)
CVAR(String, chatmacro4, "Help!", CVF_ARCHIVE)
CVAR(String, chatmacro5, "You suck!", CVF_ARCHIVE)
CVAR(String, chatmacro6, "Next time, scumbag...", CVF_ARCHIVE)
CVAR(String, chatmacro7, "Come here!", CVF_ARCHIVE)
CVAR(String, chatmacro8, "I'll take care of it.", CVF_ARCHIVE)
CVAR(String, chatmacro9, "Yes", CVF_ARCHIVE)
CVAR(String, chatmacro0, "No", CVF_ARCHIVE)

// Replace the dollar words of sent messages with the player's state.
CVAR(Bool, chat_substitution, false, CVF_ARCHIVE)

namespace
{

// The macros by digit.
FStringCVar *const chat_macros[10] = {
	&chatmacro0, &chatmacro1, &chatmacro2, &chatmacro3, &chatmacro4,
	&chatmacro5, &chatmacro6, &chatmacro7, &chatmacro8, &chatmacro9,
};

// 126 typed characters, then room for the cursor while drawing and the
// terminating 0.
constexpr int QUEUESIZE = 128;
char ChatQueue[QUEUESIZE];
int ChatLength;

const char *const ChatPrompt = "Say: ";

// Colour ranges of the prompt and of the typed text.
constexpr int CR_PROMPT = 3;
constexpr int CR_CHATTEXT = 2;

void CT_AddChar(char c)
{
	// At most QUEUESIZE - 2 = 126 characters are stored, and further ones are ignored. This leaves
	// the two slots CT_Drawer writes into.
	if (ChatLength < QUEUESIZE - 2)
	{
		ChatQueue[ChatLength++] = c;
		ChatQueue[ChatLength] = '\0';
	}
}

void CT_BackSpace()
{
	if (ChatLength > 0)
		ChatQueue[--ChatLength] = '\0';
}

void CT_ClearChatMessage()
{
	ChatQueue[0] = '\0';
	ChatLength = 0;
}

void CT_Stop()
{
	chatmodeon = 0;
}

void ShowChatLine(int mode)
{
	// The line does not open over a menu, or outside a net game while chat_self is off.
	if (menuactive || (!netgame && !chat_self))
		return;
	chatmodeon = mode;
	C_HideConsole();
	CT_ClearChatMessage();
}

//==========================================================================
//
// Substitution of the dollar words
//
//==========================================================================

struct FChatWord
{
	const char *Keyword;
	void (*Append)(FString &out, player_t *player);
};

void AppendHealth(FString &out, player_t *player)
{
	out.AppendFormat("%d", player->health);
}

void AppendWeapon(FString &out, player_t *player)
{
	AWeapon *weapon = player->ReadyWeapon;
	out += weapon != nullptr ? weapon->GetClass()->TypeIdent.GetChars() : "no weapon";
}

void AppendArmor(FString &out, player_t *player)
{
	AInventory *armor = player->mo != nullptr ? player->mo->FindInventory(NAME_BasicArmor) : nullptr;
	out.AppendFormat("%d", armor != nullptr ? armor->Amount : 0);
}

void AppendAmmoCount(FString &out, player_t *player)
{
	AWeapon *weapon = player->ReadyWeapon;
	if (weapon == nullptr)
	{
		out += '0';
		return;
	}
	// Example: 20 of the first ammo and 5 of the second give "20/5". With no ready weapon the
	// result is "0".
	AInventory *ammo1 = weapon->Ammo1;
	AInventory *ammo2 = weapon->Ammo2;
	out.AppendFormat("%d", ammo1 != nullptr ? ammo1->Amount : 0);
	if (ammo2 != nullptr)
		out.AppendFormat("/%d", ammo2->Amount);
}

void AppendAmmo(FString &out, player_t *player)
{
	AWeapon *weapon = player->ReadyWeapon;
	AInventory *ammo1 = weapon != nullptr ? weapon->Ammo1.Get() : nullptr;
	if (ammo1 == nullptr)
	{
		out += "no ammo";
		return;
	}
	out += ammo1->GetClass()->TypeIdent.GetChars();
	AInventory *ammo2 = weapon->Ammo2;
	if (ammo2 != nullptr)
		out.AppendFormat("/%s", ammo2->GetClass()->TypeIdent.GetChars());
}

const FChatWord ChatWords[] = {
	{ "health", AppendHealth },
	{ "weapon", AppendWeapon },
	{ "armor", AppendArmor },
	{ "ammocount", AppendAmmoCount },
	{ "ammo", AppendAmmo },
};

const FChatWord *FindChatWord(const char *word, size_t len)
{
	for (const FChatWord &entry : ChatWords)
	{
		// A keyword matches only at full length, without regard to case. So "ammo" never matches
		// the start of "ammocount", and table order does not matter.
		if (strlen(entry.Keyword) == len && strncasecmp(entry.Keyword, word, len) == 0)
			return &entry;
	}
	return nullptr;
}

// Each dollar sign followed by a keyword becomes the console player's value;
// other words keep their dollar sign, and "$$" is one dollar sign.
FString SubstituteChatWords(const char *in)
{
	player_t *player = &players[consoleplayer];
	FString out;
	const char *rest = in;
	while (const char *dollar = strchr(rest, '$'))
	{
		out.AppendCStrPart(rest, dollar - rest);
		const char *word = dollar + 1;
		const char *end = word;
		// A word ends at the first non-letter, so "$health," substitutes and keeps the comma.
		while (*end != '\0' && isalpha(static_cast<unsigned char>(*end)))
			end++;
		size_t len = end - word;

		// Example: "$$5" finds no letters, writes one '$' and skips the second, giving "$5". A
		// lone "$ " stays "$ ".
		if (len == 0)
		{
			out += '$';
			if (*end == '$')
				end++;
		}
		else if (const FChatWord *entry = FindChatWord(word, len))
		{
			entry->Append(out, player);
		}
		else
		{
			// An unknown word is kept as typed, so "$foo" stays "$foo".
			out += '$';
			out.AppendCStrPart(word, len);
		}
		rest = end;
	}
	out += rest;
	return out;
}

} // namespace

void CT_Init()
{
	CT_ClearChatMessage();
	chatmodeon = 0;
}

bool CT_Responder(event_t *ev)
{
	if (!chatmodeon || ev->type != EV_GUI_Event)
		return false;

	if (ev->subtype == EV_GUI_KeyDown || ev->subtype == EV_GUI_KeyRepeat)
	{
		if (ev->data1 == '\b')
		{
			CT_BackSpace();
			return true;
		}
		if (ev->data1 == GK_RETURN)
		{
			// The message is sent and then the line closes. An empty queue sends nothing, because
			// CT_SendMessage returns early.
			CT_SendMessage(ChatQueue, chatmodeon - 1);
			CT_Stop();
			return true;
		}
		if (ev->data1 == GK_ESCAPE)
		{
			CT_Stop();
			return true;
		}
		if (ev->data1 == 'C' && (ev->data3 & GKM_CTRL))
		{
			I_PutInClipboard(ChatQueue);
			return true;
		}
		if (ev->data1 == 'V' && (ev->data3 & GKM_CTRL))
			CT_PasteChat(I_GetFromClipboard(false).GetChars());
		// Other keys are left for other responders. Ctrl+V pastes and still returns false.
		return false;
	}
	if (ev->subtype == EV_GUI_Char)
	{
		// Alt and a digit send that macro at once.
		if (ev->data2 && ev->data1 >= '0' && ev->data1 <= '9')
		{
			// The digit indexes chat_macros, so '0' sends chatmacro0.
			CT_SendMessage(*chat_macros[ev->data1 - '0'], chatmodeon - 1);
			CT_Stop();
		}
		else
		{
			CT_AddChar(char(ev->data1));
		}
		return true;
	}
	if (ev->subtype == EV_GUI_MButtonDown)
		CT_PasteChat(I_GetFromClipboard(true).GetChars());
	return false;
}

void CT_PasteChat(const char *clip)
{
	if (clip == nullptr)
		return;
	// Copies up to the first line break or backspace character. Characters past the 126 limit are
	// dropped by CT_AddChar.
	for (; *clip != '\0' && *clip != '\n' && *clip != '\r' && *clip != '\b'; clip++)
		CT_AddChar(*clip);
}

void CT_Drawer()
{
	if (chatmodeon && screen != nullptr && SmallFont != nullptr)
	{
		FFont *font = SmallFont;
		int scale = active_con_scaletext();
		// The offset is negative, measured up from a base line. It is 30 units in a level with the
		// view inactive, and 10 units otherwise.
		int y = (viewactive || gamestate != InLevel) ? -10 : -30;
		int scalex = 1;
		if (scale == 0)
		{
			y *= CleanYfac;
			scalex = CleanXfac;
		}

		int screen_width = screen->GetWidth();
		int screen_height = screen->GetHeight();
		int st_y = gST_Y;
		if (scale != 0)
		{
			screen_width /= scale;
			screen_height /= scale;
			st_y /= scale;
		}
		bool fullview = viewheight == screen->GetHeight() && viewactive;
		// The base is the screen bottom with a full view or outside a level, and the status bar
		// top otherwise.
		y += (fullview || gamestate != InLevel) ? screen_height : st_y;

		// Only the end of a text wider than the screen is shown.
		int promptwidth = font->StringWidth(ChatPrompt) * scalex;
		// Starting with the prompt plus two '_' widths, characters are added from the end until
		// the width reaches the screen's. i then marks the first character shown.
		int x = promptwidth + font->GetCharWidth('_') * scalex * 2;
		int i;
		for (i = ChatLength - 1; i >= 0 && x < screen_width; i--)
			x += font->GetCharWidth(ChatQueue[i] & 0x7f) * scalex;
		// If every character fit, i is -1 and drawing starts at 0. Otherwise i + 1 is the last
		// character that was counted.
		i = i >= 0 ? i + 1 : 0;

		// The cursor glyph is written into the slot after the text for drawing only. The
		// terminator is put back after drawing.
		ChatQueue[ChatLength] = char(font->GetCursor());
		ChatQueue[ChatLength + 1] = '\0';
		// Scales 0 and 1 draw directly, with clean scaling for 0. Larger scales draw on a virtual
		// screen divided by the scale.
		if (scale < 2)
		{
			screen->DrawText(font, CR_PROMPT, 0, y, ChatPrompt, { FDrawTag(DTA_CleanNoMove, scale == 0) });
			screen->DrawText(font, CR_CHATTEXT, promptwidth, y, ChatQueue + i,
			    { FDrawTag(DTA_CleanNoMove, scale == 0) });
		}
		else
		{
			screen->DrawText(font, CR_PROMPT, 0, y, ChatPrompt,
			    { FDrawTag(DTA_VirtualWidth, screen_width), FDrawTag(DTA_VirtualHeight, screen_height),
			        FDrawTag(DTA_KeepRatio, 1) });
			screen->DrawText(font, CR_CHATTEXT, promptwidth, y, ChatQueue + i,
			    { FDrawTag(DTA_VirtualWidth, screen_width), FDrawTag(DTA_VirtualHeight, screen_height),
			        FDrawTag(DTA_KeepRatio, 1) });
		}
		ChatQueue[ChatLength] = '\0';
		BorderTopRefresh = screen->GetPageCount();
	}

	// The intermission screens have a scoreboard of their own.
	player_t *player = &players[consoleplayer];
	AActor *camera = player->camera;
	if (camera != nullptr && (Button_ShowScores.IsDown || camera->health <= 0 || SB_ForceActive) &&
	    gamestate != Intermission)
		HU_DrawScores(player);
}

void CT_SendMessage(const char *msg, int flags)
{
	if (msg == nullptr || *msg == '\0')
		return;
	// The prefix check ignores case and the space after it is kept. Example: "/me waves" sends "
	// waves" with flag bit 2 set.
	if (strncasecmp(msg, "/me", 3) == 0)
	{
		msg += 3;
		flags |= 2;
	}
	// The text goes out as the command byte, the flags byte, and then the text.
	Net_WriteByte(DEM_SAY);
	Net_WriteByte(uint8_t(flags));
	// Substitution runs on the sending machine, so every receiver sees the sender's values.
	if (chat_substitution)
		Net_WriteString(SubstituteChatWords(msg).GetChars());
	else
		Net_WriteString(msg);
}

CCMD(messagemode)
{
	ShowChatLine(1);
}

CCMD(messagemode2)
{
	ShowChatLine(2);
}

CCMD(say)
{
	// Only argv[1] is sent, so a message of several words has to arrive as one argument.
	if (argv.argc() == 1)
		Printf("Usage: say <message>\n");
	else
		CT_SendMessage(argv[1], 0);
}

CCMD(say_team)
{
	if (argv.argc() == 1)
		Printf("Usage: say_team <message>\n");
	else
		CT_SendMessage(argv[1], 1);
}

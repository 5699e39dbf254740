#pragma once
// The chat line: a one-line prompt at the bottom of the view on which a
// player types a message to everybody or to team-mates.

struct event_t;

// 0 while the chat line is closed, 1 while chatting to everybody, 2 while
// chatting to team-mates.
extern int chatmodeon;

// Empties the chat text and closes the chat line.
void CT_Init();
// Input while the chat line is open; true when the event was used.
bool CT_Responder(event_t *ev);
// Appends the text up to its first backspace, line feed or carriage return,
// as far as the chat text has room.
void CT_PasteChat(const char *clip);
// Draws the chat line when it is open, and the scoreboard when it is due.
void CT_Drawer();
// Sends a chat message: flags bit 0 to team-mates only; a text beginning
// with "/me" is an action message (bit 1).
void CT_SendMessage(const char *msg, int flags);

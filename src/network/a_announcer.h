#pragma once
// The announcer's voice at the start of a deathmatch.

void AnnounceGameStart();

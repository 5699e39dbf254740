#pragma once
// The announcer's voice at the start of a deathmatch and at kills.

class AActor;

// Greets a deathmatch level with a voice; it prints nothing, so false.
bool AnnounceGameStart();
// Whether the announcer spoke for the kill with text of its own, in which
// case the obituary stays silent.
bool AnnounceKill(AActor *killer, AActor *killee);
bool AnnounceTelefrag(AActor *killer, AActor *killee);
// Whether the announcer spoke for a killing spree, the end of one, or a
// multikill, in which case the status bar text stays silent.
bool AnnounceSpree(AActor *who);
bool AnnounceSpreeLoss(AActor *who);
bool AnnounceMultikill(AActor *who);

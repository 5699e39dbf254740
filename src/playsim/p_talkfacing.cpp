// The conversation key: the talker in front of the player.

#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "playsim/p_uselines.h"

namespace
{

constexpr double TALKRANGE = 128.;

} // namespace

bool P_TalkFacing(AActor *player)
{
	// Straight ahead first, then a sixteenth of a right angle to each side.
	static const double angleofs[] = {0., 90. / 16, -90. / 16};
	for (double ofs : angleofs)
	{
		FTranslatedLineTarget t;
		P_AimLineAttack(player, player->angle + DAngle(ofs), TALKRANGE, &t, DAngle(35.),
		    AIM_NO_SMART | AIM_CONVERSATION | AIM_PORTAL_RESTRICT, nullptr, player);
		AActor *talker = t.linetarget;
		if (talker == nullptr)
			continue;
		// The dead and the fighting do not talk.
		if (talker->health <= 0 || (talker->flags4 & MF4_INCOMBAT) || talker->Conversation == nullptr)
			return false;
		talker->ConversationAnimation(0);
		P_StartConversation(talker, player, true, true);
		return true;
	}
	return false;
}

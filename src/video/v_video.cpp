#include "video/v_video.h"

DFrameBuffer *screen;

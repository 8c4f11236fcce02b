/*
 * Defines the shared text-message window flag, open at launch.
 */
#include "code/content/PersonMsg/SmsWindow.h"

unsigned char isTimer = 1;

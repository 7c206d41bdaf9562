#include "core/mbcs.h"

bool IsSystemLeadByte(unsigned char) { return false; }

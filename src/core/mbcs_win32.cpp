#include <windows.h>

#include "core/mbcs.h"

bool IsSystemLeadByte(unsigned char b) { return IsDBCSLeadByte(b) != FALSE; }

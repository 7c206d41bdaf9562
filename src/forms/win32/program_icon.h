#pragma once

#include <windows.h>

// Gives window the program icon (the resource MAINICON), loaded once for the
// program's lifetime: the large one, and the small one drawn at the system's small
// icon size rather than the large one shrunk. Windows only.
void SetProgramIcon(HWND window);

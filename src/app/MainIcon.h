#pragma once

#include <QIcon>

// The program icon: shown on the taskbar entry and in the main window's title bar.
QIcon MainIcon();

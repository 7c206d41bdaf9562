#pragma once

// How the program's windows reach screen readers on Qt (through its accessibility
// bridge): a window is a frame named by its caption, the message box an alert,
// and the message box's painted text a label whose name and text are the text as
// drawn. Buttons and the stop box keep the toolkit's own.

// Makes the toolkit ask this program first for its windows' accessible objects;
// once per process, before the first window is made.
void InstallAccessibility();

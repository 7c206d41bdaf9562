#pragma once

class QDialog;

// Runs a box modally: the program's other windows take no input while it is open,
// a mouse capture in force is cancelled, and when the box closes the window that
// was active before it becomes active again with its focus where it was (unless
// the user had meanwhile made another program active). Returns the box's result.
int RunModalBox(QDialog& box);

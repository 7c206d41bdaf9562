#pragma once

// a * b / c rounded to the nearest whole number, halves away from zero (so halves
// of positive results go upward); c must not be zero.
int MulDivRound(int a, int b, int c);

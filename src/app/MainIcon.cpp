#include "MainIcon.h"

namespace {

// "MAINICON": 32 x 32 pixels in a handful of the 16 classic colours: a screen
// passing a packet from one box to another, on a cable.
const char* const kMainIconXpm[] = {"32 32 7 1",
                                    ". c None",
                                    "k c #000000",
                                    "b c #000080",
                                    "y c #FFFF00",
                                    "g c #00FF00",
                                    "w c #FFFFFF",
                                    "r c #800000",
                                    "................................",
                                    "................................",
                                    "................................",
                                    "...kkkkkkkkkkkkkkkkkkkkkkkkkk...",
                                    "...kkkkkkkkkkkkkkkkkkkkkkkkkk...",
                                    "...kkbbbbbbbbbbbbbbbbbbbbbbkk...",
                                    "...kkbbbbbbbbbbbbbbbbbbbbbbkk...",
                                    "...kkbbbbbbbbbbbbbbbbbbbbbbkk...",
                                    "...kkbbbbbbbbbbbbbbbbbbbbbbkk...",
                                    "...kkbbyyyyybbbbbwbbgggggbbkk...",
                                    "...kkbbyyyyybbbbbbwbgggggbbkk...",
                                    "...kkbbyyyyywwwwwwwwgggggbbkk...",
                                    "...kkbbyyyyybbbbbbwbgggggbbkk...",
                                    "...kkbbyyyyybbbbbwbbgggggbbkk...",
                                    "...kkbbbbbbbbbbbbbbbbbbbbbbkk...",
                                    "...kkbbbbbbbbbbbbbbbbbbbbbbkk...",
                                    "...kkbbbbbbbbbbbbbbbbbbbbbbkk...",
                                    "...kkbbbbbbbbbbbbbbbbbbbbbbkk...",
                                    "...kkbbbbbbbbbbbbbbbbbbbbbbkk...",
                                    "...kkkkkkkkkkkkkkkkkkkkkkkkkk...",
                                    "...kkkkkkkkkkkkkkkkkkkkkkkkkk...",
                                    ".............kkkkkk.............",
                                    ".............kkkkkk.............",
                                    ".............kkkkkk.............",
                                    ".........kkkkkkkkkkkkkk.........",
                                    ".........kkkkkkkkkkkkkk.........",
                                    "................r...............",
                                    "................r...............",
                                    "................r...............",
                                    ".............rrrrrrr............",
                                    ".............rrrrrrr............",
                                    "................................"};

}  // namespace

const char* const* MainIconXpm() { return kMainIconXpm; }

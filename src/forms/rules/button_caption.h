#pragma once

#include <string>
#include <string_view>

// A button's caption has no keyboard accelerator: an "&" in it shows as itself.
// The window toolkits take "&" for an accelerator prefix, so the caption they are
// given has every "&" doubled.
std::string CaptionWithoutAccelerator(std::string_view caption);

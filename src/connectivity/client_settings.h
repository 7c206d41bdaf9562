#pragma once

class TIdHTTP;

// Applies the stored settings of IdHTTP1 over the client's defaults.
void ApplyIdHTTP1Settings(TIdHTTP& client);

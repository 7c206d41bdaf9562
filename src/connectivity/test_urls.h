#pragma once

#include <string>

#include "build_config.h"

inline std::string Method1Url() {
  return std::string("http://") + TestServerHost + "/testy/metoda1.txt";
}
inline std::string Method2Url() {
  return std::string("http://") + TestServerHost + "/testy/metoda2.txt";
}

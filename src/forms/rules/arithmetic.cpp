#include "forms/rules/arithmetic.h"

#include <cstdint>

int MulDivRound(int a, int b, int c) {
  std::int64_t product = static_cast<std::int64_t>(a) * b;
  std::int64_t divisor = c;
  if (divisor < 0) {
    divisor = -divisor;
    product = -product;
  }
  const std::int64_t half = divisor / 2;
  const std::int64_t q = product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
  return static_cast<int>(q);
}

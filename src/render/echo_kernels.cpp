#include "render/echo_kernels.h"

#include <cstddef>

#include "platform/byte_order.h"

// The scaled form is built for the wider vector instructions and used where
// the processor has them (checked at run time). Only on x86-64, where every
// double operation is done in SSE registers, so that the check of the scale
// and the vector loop round alike.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define LIRABELL_ECHO_WIDE 1
#endif

namespace lirabell {
namespace {

// One pass over the output: the dry sample halved plus the k-th echo of the
// sample k delays back for each k, stored as it is summed. `echo` gives a
// source's first echo. The sums wrap to 16 bits as two's complement.
template <int Taps, typename Echo>
[[gnu::always_inline]] inline void EchoPass(const std::uint8_t* __restrict from, std::uint64_t back,
                                            std::uint64_t count, Echo echo, std::uint8_t* __restrict out) {
  static_assert(Taps >= 1 && Taps <= 7);
  const std::ptrdiff_t step = -2 * static_cast<std::ptrdiff_t>(back);
  for (std::uint64_t s = 0; s < count; ++s) {
    const std::uint8_t* x = from + 2 * s;
    int sum = GetSample(x) / 2;
    sum += echo(GetSample(x + step));
    if constexpr (Taps >= 2) sum += echo(GetSample(x + 2 * step)) / 2;
    if constexpr (Taps >= 3) sum += echo(GetSample(x + 3 * step)) / 3;
    if constexpr (Taps >= 4) sum += echo(GetSample(x + 4 * step)) / 4;
    if constexpr (Taps >= 5) sum += echo(GetSample(x + 5 * step)) / 5;
    if constexpr (Taps >= 6) sum += echo(GetSample(x + 6 * step)) / 6;
    if constexpr (Taps >= 7) sum += echo(GetSample(x + 7 * step)) / 7;
    PutSample(out + 2 * s, static_cast<std::int16_t>(static_cast<std::uint16_t>(sum)));
  }
}

template <int Taps>
void ByTable(const std::uint8_t* from, std::uint64_t back, std::uint64_t count, const std::int16_t* echoOf,
             std::uint8_t* out) {
  EchoPass<Taps>(from, back, count, [echoOf](int x) { return static_cast<int>(echoOf[x + 32768]); }, out);
}

#ifdef LIRABELL_ECHO_WIDE
template <int Taps>
[[gnu::target("avx2")]] void ByScaleWide(const std::uint8_t* from, std::uint64_t back, std::uint64_t count,
                                         double scale, std::uint8_t* out) {
  EchoPass<Taps>(from, back, count, [scale](int x) { return ScaledEcho(x, scale); }, out);
}
#endif

// Calls Kernel<taps>::run for taps 1 to 7; false for other counts.
template <template <int> class Kernel, typename... Args>
bool ForTaps(int taps, Args... args) {
  switch (taps) {
    case 1: Kernel<1>::run(args...); return true;
    case 2: Kernel<2>::run(args...); return true;
    case 3: Kernel<3>::run(args...); return true;
    case 4: Kernel<4>::run(args...); return true;
    case 5: Kernel<5>::run(args...); return true;
    case 6: Kernel<6>::run(args...); return true;
    case 7: Kernel<7>::run(args...); return true;
    default: return false;
  }
}

template <int Taps>
struct TableKernel {
  static void run(const std::uint8_t* from, std::uint64_t back, std::uint64_t count, const std::int16_t* echoOf,
                  std::uint8_t* out) {
    ByTable<Taps>(from, back, count, echoOf, out);
  }
};

#ifdef LIRABELL_ECHO_WIDE
template <int Taps>
struct ScaleKernel {
  static void run(const std::uint8_t* from, std::uint64_t back, std::uint64_t count, double scale,
                  std::uint8_t* out) {
    ByScaleWide<Taps>(from, back, count, scale, out);
  }
};
#endif

}  // namespace

bool ScaledEchoAvailable() {
#ifdef LIRABELL_ECHO_WIDE
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#else
  return false;
#endif
}

bool EchoAllInsideByTable(int taps, const std::uint8_t* from, std::uint64_t back, std::uint64_t count,
                          const std::int16_t* echoOf, std::uint8_t* out) {
  return ForTaps<TableKernel>(taps, from, back, count, echoOf, out);
}

bool EchoAllInsideByScale(int taps, const std::uint8_t* from, std::uint64_t back, std::uint64_t count, double scale,
                          std::uint8_t* out) {
#ifdef LIRABELL_ECHO_WIDE
  if (ScaledEchoAvailable()) return ForTaps<ScaleKernel>(taps, from, back, count, scale, out);
#else
  (void)taps, (void)from, (void)back, (void)count, (void)scale, (void)out;
#endif
  return false;
}

bool EchoAllInside(int taps, const std::uint8_t* from, std::uint64_t back, std::uint64_t count,
                   const std::int16_t* echoOf, std::optional<double> scale, std::uint8_t* out) {
  if (scale && EchoAllInsideByScale(taps, from, back, count, *scale, out)) return true;
  return EchoAllInsideByTable(taps, from, back, count, echoOf, out);
}

}  // namespace lirabell

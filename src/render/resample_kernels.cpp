#include "render/resample_kernels.h"

// The wide form only on x86-64, where every double operation is done in SSE
// registers, so that both forms round alike.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define LIRABELL_RESAMPLE_WIDE 1
#include <immintrin.h>
#endif

namespace lirabell {
namespace {

// Target samples [begin, end) one at a time.
void OneByOne(const std::int16_t* source, double step, std::size_t begin, std::size_t end, std::int16_t* target) {
  for (std::size_t i = begin; i < end; ++i) {
    const double a = static_cast<double>(i) * step;
    const auto k = static_cast<std::int64_t>(a);
    const double f = a - static_cast<double>(k);
    const int y0 = source[k];
    const int y1 = source[k + 1];
    const int delta = static_cast<int>(static_cast<double>(y1 - y0) * f);
    target[i] = static_cast<std::int16_t>(y0 + delta);
  }
}

#ifdef LIRABELL_RESAMPLE_WIDE
// Four target samples a step: the positions as doubles (whole numbers,
// exact), truncated to 32-bit indices; each index's sample and its right
// neighbour gathered as one 32-bit word (little-endian: the sample low, the
// neighbour high); the difference times the fraction truncated and added.
// The result lies between the two samples, so packing to 16 bits keeps it.
[[gnu::target("avx2")]] void Wide(const std::int16_t* source, double step, std::size_t count, std::int16_t* target) {
  const __m256d stepTimes = _mm256_set1_pd(step);
  const __m256d four = _mm256_set1_pd(4.0);
  __m256d index = _mm256_set_pd(3.0, 2.0, 1.0, 0.0);
  const auto* words = reinterpret_cast<const int*>(source);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d a = _mm256_mul_pd(index, stepTimes);
    const __m128i k = _mm256_cvttpd_epi32(a);
    const __m256d f = _mm256_sub_pd(a, _mm256_cvtepi32_pd(k));
    const __m128i pair = _mm_i32gather_epi32(words, k, 2);
    const __m128i y0 = _mm_srai_epi32(_mm_slli_epi32(pair, 16), 16);
    const __m128i y1 = _mm_srai_epi32(pair, 16);
    const __m256d scaled = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_sub_epi32(y1, y0)), f);
    const __m128i value = _mm_add_epi32(y0, _mm256_cvttpd_epi32(scaled));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target + i), _mm_packs_epi32(value, value));
    index = _mm256_add_pd(index, four);
  }
  OneByOne(source, step, i, count, target);
}
#endif

}  // namespace

void ResampleInsideOneByOne(const std::int16_t* source, double step, std::size_t count, std::int16_t* target) {
  OneByOne(source, step, 0, count, target);
}

bool ResampleInsideWide(const std::int16_t* source, std::size_t last, double step, std::size_t count,
                        std::int16_t* target) {
#ifdef LIRABELL_RESAMPLE_WIDE
  static const bool available = __builtin_cpu_supports("avx2");
  if (!available || last >= (std::size_t{1} << 31)) return false;
  Wide(source, step, count, target);
  return true;
#else
  (void)source, (void)last, (void)step, (void)count, (void)target;
  return false;
#endif
}

void ResampleInside(const std::int16_t* source, std::size_t last, double step, std::size_t count,
                    std::int16_t* target) {
  if (!ResampleInsideWide(source, last, step, count, target)) ResampleInsideOneByOne(source, step, count, target);
}

}  // namespace lirabell

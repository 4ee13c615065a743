#include "media/box_downscale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kavri::media {
namespace {

// The source pixels one target pixel covers along one axis, with their share of its area.
struct Span {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint32_t weights = 0;  // index of the first weight in AxisWeights::weights
};

struct AxisWeights {
  std::vector<Span> spans;
  std::vector<float> weights;
};

// Target pixel t covers [t*S, (t+1)*S) and source pixel s covers [s*T, (s+1)*T), both in units
// of 1/T of a source pixel, so the overlaps are exact integers; they are divided by S, the
// target pixel's length, to sum to one.
AxisWeights axis_weights(std::uint32_t source, std::uint32_t target) {
  AxisWeights axis;
  axis.spans.resize(target);
  axis.weights.reserve(std::size_t{source} + target);
  const std::uint64_t s_len = source;
  const std::uint64_t t_len = target;
  for (std::uint64_t t = 0; t < t_len; ++t) {
    const std::uint64_t start = t * s_len;
    const std::uint64_t end = start + s_len;
    const std::uint64_t first = start / t_len;
    const std::uint64_t last = std::min<std::uint64_t>((end - 1) / t_len, s_len - 1);
    Span& span = axis.spans[t];
    span.first = static_cast<std::uint32_t>(first);
    span.count = static_cast<std::uint32_t>(last - first + 1);
    span.weights = static_cast<std::uint32_t>(axis.weights.size());
    for (std::uint64_t s = first; s <= last; ++s) {
      const std::uint64_t overlap = std::min(end, (s + 1) * t_len) - std::max(start, s * t_len);
      axis.weights.push_back(static_cast<float>(static_cast<double>(overlap) / s_len));
    }
  }
  return axis;
}

struct EightBit {
  static constexpr float kMax = 255.0f;
  static float load(const std::uint8_t* row, std::size_t i) { return row[i]; }
  static void store(std::uint8_t* row, std::size_t i, float value) {
    row[i] = static_cast<std::uint8_t>(std::min(value + 0.5f, kMax));
  }
};

struct SixteenBitBigEndian {
  static constexpr float kMax = 65535.0f;
  static float load(const std::uint8_t* row, std::size_t i) {
    return static_cast<float>((row[2 * i] << 8) | row[2 * i + 1]);
  }
  static void store(std::uint8_t* row, std::size_t i, float value) {
    const auto sample = static_cast<std::uint16_t>(std::min(value + 0.5f, kMax));
    row[2 * i] = static_cast<std::uint8_t>(sample >> 8);
    row[2 * i + 1] = static_cast<std::uint8_t>(sample & 0xFF);
  }
};

// Rows first: the weighted source rows of one target row are summed into a float row, which
// is then reduced across. Only one row of working memory is needed.
template <typename Sample>
void reduce(const DecodedImage& source, DecodedImage& target) {
  const int channels = channel_count(source.layout);
  const AxisWeights rows = axis_weights(source.height, target.height);
  const AxisWeights columns = axis_weights(source.width, target.width);
  const std::size_t source_samples = std::size_t{source.width} * channels;
  std::vector<float> sum_row(source_samples);
  float* sum = sum_row.data();
  const float* row_weights = rows.weights.data();
  const float* column_weights = columns.weights.data();
  for (std::uint32_t ty = 0; ty < target.height; ++ty) {
    std::fill(sum_row.begin(), sum_row.end(), 0.0f);
    const Span& row_span = rows.spans[ty];
    for (std::uint32_t k = 0; k < row_span.count; ++k) {
      const float weight = row_weights[row_span.weights + k];
      const std::uint8_t* in = source.pixels.data() + source.row_bytes() * (row_span.first + k);
      for (std::size_t i = 0; i < source_samples; ++i) sum[i] += weight * Sample::load(in, i);
    }
    std::uint8_t* out = target.pixels.data() + target.row_bytes() * ty;
    for (std::uint32_t tx = 0; tx < target.width; ++tx) {
      const Span& column_span = columns.spans[tx];
      const float* weights = column_weights + column_span.weights;
      const float* first = sum + std::size_t{column_span.first} * channels;
      for (int c = 0; c < channels; ++c) {
        float value = 0.0f;
        for (std::uint32_t k = 0; k < column_span.count; ++k) {
          value += weights[k] * first[std::size_t{k} * channels + c];
        }
        Sample::store(out, std::size_t{tx} * channels + c, value);
      }
    }
  }
}

}  // namespace

ImageSize fit_within(ImageSize source, std::uint32_t max_side) {
  if (source.width <= max_side && source.height <= max_side) return source;
  const double factor = std::min(static_cast<double>(max_side) / source.width,
                                 static_cast<double>(max_side) / source.height);
  const auto side = [&](std::uint32_t length) {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(length * factor)));
  };
  return ImageSize{side(source.width), side(source.height)};
}

DecodedImage box_downscale(const DecodedImage& source, ImageSize target) {
  if (source.width == 0 || source.height == 0) return source;
  DecodedImage result;
  result.width = std::clamp<std::uint32_t>(target.width, 1, source.width);
  result.height = std::clamp<std::uint32_t>(target.height, 1, source.height);
  result.layout = source.layout;
  result.bit_depth = source.bit_depth;
  result.pixels.resize(result.row_bytes() * result.height);
  if (source.bit_depth == 16) {
    reduce<SixteenBitBigEndian>(source, result);
  } else {
    reduce<EightBit>(source, result);
  }
  return result;
}

}  // namespace kavri::media

// The image job beside ImageMagick's convert on the same files: one 4000 x 3000 photograph-like
// JPEG, box-filtered down to 2560 x 1920, and 200 icons of 64 x 64 (ICO, 32-bit DIB), each
// written as PNG with the fastest deflate level and adaptive row filters. Both sides write their
// PNGs to disk; convert runs on one thread, as each of our jobs does, and reads all icons in one
// process. The best of three rounds counts for each side.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/decode_image_job.h"
#include "media/tests/test_images.h"

namespace fs = std::filesystem;
using namespace kavri::media;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 3;
constexpr int kIcons = 200;

void write_file(const fs::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary)
      .write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Smooth light and colour with fine grain, like a photograph: big enough to compress a little.
std::string photo_jpeg() {
  const std::uint32_t width = 4000, height = 3000;
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
  std::uint32_t grain = 12345;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      grain = grain * 1103515245 + 12345;
      const int noise = static_cast<int>((grain >> 16) & 15) - 8;
      const std::size_t i = (std::size_t{y} * width + x) * 3;
      rgb[i] = static_cast<std::uint8_t>(std::clamp(int(x * 200 / width) + 30 + noise, 0, 255));
      rgb[i + 1] =
          static_cast<std::uint8_t>(std::clamp(int(y * 180 / height) + 40 + noise, 0, 255));
      rgb[i + 2] = static_cast<std::uint8_t>(
          std::clamp(int(((x / 40 + y / 40) % 2) * 60 + 90 + noise), 0, 255));
    }
  }
  return test_images::make_jpeg(width, height, 3, rgb, false, false, 90);
}

std::string icon(int seed) {
  test_images::DibFixture fixture;
  fixture.width = 64;
  fixture.height = 64;
  fixture.bits = 32;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int dx = x - 32, dy = y - 32;
      const bool inside = dx * dx + dy * dy < 900;
      fixture.indices_or_bgra.insert(fixture.indices_or_bgra.end(),
                                     {static_cast<std::uint8_t>(seed * 7 + x * 3),
                                      static_cast<std::uint8_t>(seed * 13 + y * 2),
                                      static_cast<std::uint8_t>(seed * 29 + x + y),
                                      static_cast<std::uint8_t>(inside ? 255 : 0)});
    }
  }
  return test_images::make_ico({{test_images::make_dib(fixture), 64, 64, 32}});
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double run_ours(const fs::path& jpeg, const std::vector<fs::path>& icons, const fs::path& out) {
  const auto start = Clock::now();
  const auto process = [&](const fs::path& input, ImageKind kind, const fs::path& output) {
    const std::string body = read_file(input);
    auto png = decode_image_job(
        Bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()), kind);
    if (!png.ok()) {
      std::fprintf(stderr, "ours failed on %s: %s\n", input.c_str(), png.error().message.c_str());
      std::exit(1);
    }
    write_file(output, *png);
  };
  process(jpeg, ImageKind::kJpeg, out / "photo.png");
  for (const fs::path& path : icons) {
    process(path, ImageKind::kIco, out / (path.stem().string() + ".png"));
  }
  return seconds_since(start);
}

double run_convert(const fs::path& folder, const fs::path& out) {
  const std::string png = " -define png:compression-level=1 -define png:compression-filter=5 ";
  const std::string photo = "convert -limit thread 1 " + (folder / "photo.jpg").string() +
                            " -filter box -resize 2560x2560" + png + (out / "photo.png").string();
  const std::string icons = "convert -limit thread 1 " + (folder / "icons").string() +
                            "/*.ico -set filename:base '%t'" + png + "'" +
                            (out / "%[filename:base].png").string() + "'";
  const auto start = Clock::now();
  for (const std::string& command : {photo, icons}) {
    const int status = std::system(command.c_str());
    if (status != 0) {
      std::fprintf(stderr, "convert failed (%d): %s\n", status, command.c_str());
      std::exit(1);
    }
  }
  return seconds_since(start);
}

}  // namespace

int main() {
  const fs::path folder =
      fs::temp_directory_path() / ("kavri-bench-media-" + std::to_string(getpid()));
  fs::create_directories(folder / "icons");
  fs::create_directories(folder / "ours");
  fs::create_directories(folder / "convert");
  write_file(folder / "photo.jpg", photo_jpeg());
  std::vector<fs::path> icons;
  for (int i = 0; i < kIcons; ++i) {
    icons.push_back(folder / "icons" / ("icon" + std::to_string(i) + ".ico"));
    write_file(icons.back(), icon(i));
  }

  double ours = 1e9, reference = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    ours = std::min(ours, run_ours(folder / "photo.jpg", icons, folder / "ours"));
    reference = std::min(reference, run_convert(folder, folder / "convert"));
  }
  std::printf("photo %s, ours %ju bytes, convert %ju bytes\n", "4000x3000 -> 2560x1920",
              static_cast<std::uintmax_t>(fs::file_size(folder / "ours/photo.png")),
              static_cast<std::uintmax_t>(fs::file_size(folder / "convert/photo.png")));
  std::printf("ours: %.3f s, convert: %.3f s (1 JPEG + %d icons, best of %d)\n", ours, reference,
              kIcons, kRounds);
  fs::remove_all(folder);
  std::printf("goal media_convert: %.2f (%.3f s vs %.3f s)\n", reference / ours, ours, reference);
  return 0;
}

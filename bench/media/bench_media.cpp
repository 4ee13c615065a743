// Ours: the image job (decode, box-filter, PNG encode) run in this process. Reference:
// ImageMagick's convert doing the same work on the same files: one 4000 x 3000 photograph-like
// JPEG, box-filtered down to 2560 x 1920, and 200 icons of 64 x 64 (ICO, 32-bit DIB), each
// written as PNG with the fastest deflate level and adaptive row filters. Fair because both sides
// read and write the same files on disk, convert runs on one thread as each of our jobs does and
// reads all icons in one process, and convert is started straight from this process (posix_spawn,
// no shell). The work convert does before it touches our images (process start, loading its
// libraries and configuration) is measured on 1-pixel images of the same kinds and subtracted:
// ours pays no such cost, so the goal compares image work with image work. The raw figure is
// printed too. The best of three rounds counts for each side.
//
// Second reference: libvips' vipsthumbnail, the quickest image tool a Linux user has at hand, on
// the same files with the same PNG settings (deflate level 1, adaptive filters), on one thread
// (VIPS_CONCURRENCY=1), the photograph in one run and every icon in one run, its start-up
// measured on the 1-pixel images and subtracted the same way. vips resamples with its own kernel
// (a shrink and a Lanczos reduce), which it offers no way to change, so its photograph costs it
// more per pixel than our box filter; the icons are written as they are by both.
//   goal media_convert: convert's image work / ours
//   goal media_vips: vipsthumbnail's image work / ours
#include <spawn.h>
#include <sys/wait.h>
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

// Debian's convert by its package path: a program of the same name earlier on PATH could be a
// wrapper that adds its own start-up to every run.
constexpr const char* kConvert = "/usr/bin/convert";

constexpr const char* kVipsThumbnail = "/usr/bin/vipsthumbnail";

// Runs PROGRAM with ARGS, without a shell, and waits for it.
void run_program_once(const char* program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program, nullptr, nullptr, argv.data(), environ);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (spawn %d, status %d) on %s\n", program, spawned, status,
                 args.front().c_str());
    std::exit(1);
  }
}

// The two convert runs: the photograph, then every icon in one process.
double run_convert(const fs::path& photo, const std::vector<fs::path>& icons, const fs::path& out) {
  const std::vector<std::string> png = {"-define", "png:compression-level=1", "-define",
                                        "png:compression-filter=5"};
  std::vector<std::string> photo_args = {"-limit",  "thread", "1",       photo.string(),
                                         "-filter", "box",    "-resize", "2560x2560"};
  photo_args.insert(photo_args.end(), png.begin(), png.end());
  photo_args.push_back((out / "photo.png").string());
  std::vector<std::string> icon_args = {"-limit", "thread", "1"};
  for (const fs::path& path : icons) icon_args.push_back(path.string());
  icon_args.insert(icon_args.end(), {"-set", "filename:base", "%t"});
  icon_args.insert(icon_args.end(), png.begin(), png.end());
  icon_args.push_back((out / "%[filename:base].png").string());
  const auto start = Clock::now();
  run_program_once(kConvert, photo_args);
  run_program_once(kConvert, icon_args);
  return seconds_since(start);
}

// The two vipsthumbnail runs: the photograph, then every icon in one process.
double run_vips(const fs::path& photo, const std::vector<fs::path>& icons, const fs::path& out) {
  const std::string png = ".png[compression=1,filter=all]";
  const std::vector<std::string> photo_args = {photo.string(), "--size", "2560x2560", "-o",
                                               (out / "photo").string() + png};
  std::vector<std::string> icon_args;
  for (const fs::path& path : icons) icon_args.push_back(path.string());
  icon_args.insert(icon_args.end(), {"--size", "64x64", "-o", (out / "%s").string() + png});
  const auto start = Clock::now();
  run_program_once(kVipsThumbnail, photo_args);
  run_program_once(kVipsThumbnail, icon_args);
  return seconds_since(start);
}

}  // namespace

int main() {
  const fs::path folder =
      fs::temp_directory_path() / ("kavri-bench-media-" + std::to_string(getpid()));
  fs::create_directories(folder / "icons");
  fs::create_directories(folder / "ours");
  fs::create_directories(folder / "convert");
  fs::create_directories(folder / "vips");
  // vips runs on one thread, as each of our jobs does.
  setenv("VIPS_CONCURRENCY", "1", 1);
  write_file(folder / "photo.jpg", photo_jpeg());
  std::vector<fs::path> icons;
  for (int i = 0; i < kIcons; ++i) {
    icons.push_back(folder / "icons" / ("icon" + std::to_string(i) + ".ico"));
    write_file(icons.back(), icon(i));
  }

  // The same two convert runs on a 1-pixel JPEG and a 1-pixel icon: convert's start-up alone.
  fs::create_directories(folder / "pixel");
  write_file(folder / "pixel/photo.jpg",
             test_images::make_jpeg(1, 1, 3, {128, 128, 128}, false, false, 90));
  test_images::DibFixture pixel;
  pixel.indices_or_bgra = {10, 20, 30, 255};
  write_file(folder / "pixel/icon.ico",
             test_images::make_ico({{test_images::make_dib(pixel), 1, 1, 32}}));

  double ours = 1e9, reference = 1e9, startup = 1e9, vips = 1e9, vips_startup = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    ours = std::min(ours, run_ours(folder / "photo.jpg", icons, folder / "ours"));
    reference = std::min(reference, run_convert(folder / "photo.jpg", icons, folder / "convert"));
    startup = std::min(startup, run_convert(folder / "pixel/photo.jpg", {folder / "pixel/icon.ico"},
                                            folder / "pixel"));
    vips = std::min(vips, run_vips(folder / "photo.jpg", icons, folder / "vips"));
    vips_startup = std::min(vips_startup, run_vips(folder / "pixel/photo.jpg",
                                                   {folder / "pixel/icon.ico"}, folder / "pixel"));
  }
  const double vips_work = vips - vips_startup;
  const double reference_work = reference - startup;
  std::printf("photo %s, ours %ju bytes, convert %ju bytes, vips %ju bytes\n",
              "4000x3000 -> 2560x1920",
              static_cast<std::uintmax_t>(fs::file_size(folder / "ours/photo.png")),
              static_cast<std::uintmax_t>(fs::file_size(folder / "convert/photo.png")),
              static_cast<std::uintmax_t>(fs::file_size(folder / "vips/photo.png")));
  std::printf("ours: %.3f s, convert: %.3f s (1 JPEG + %d icons, best of %d)\n", ours, reference,
              kIcons, kRounds);
  std::printf("convert start-up (same two runs on 1-pixel images): %.3f s; raw ratio %.2f\n",
              startup, reference / ours);
  std::printf("vipsthumbnail: %.3f s, its start-up %.3f s; raw ratio %.2f\n", vips, vips_startup,
              vips / ours);
  fs::remove_all(folder);
  std::printf("goal media_convert: %.2f (%.3f s vs %.3f s)\n", reference_work / ours, ours,
              reference_work);
  std::printf("goal media_vips: %.2f (%.3f s vs %.3f s)\n", vips_work / ours, ours, vips_work);
  return 0;
}

// The bounds of the image proxy and the texts it answers with. Every limit has its own message;
// keeping them in one place lets the decoders, the job and the command agree on them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavri::media {

// Measured on the address as received, before white space is trimmed.
inline constexpr std::size_t kMaxAddressBytes = 4096;
// Checked against the declared length before reading and against the running total while reading;
// exactly 8,388,608 bytes still pass.
inline constexpr std::uint64_t kMaxDownloadBytes = 8 * 1024 * 1024;
inline constexpr std::uint64_t kMaxDecodeBytes = 512ull * 1024 * 1024;
inline constexpr std::uint64_t kMaxPixels = 20'000'000;
inline constexpr std::uint32_t kMaxSide = 2560;
// A quarter of kStoreMaxBytes, so a PNG within this bound fits the store once older ones are
// evicted.
inline constexpr std::size_t kMaxPngBytes = 16 * 1024 * 1024;

// Whichever store bound is reached first starts eviction; at an average above 256 KiB per image,
// the byte bound comes before the count.
inline constexpr std::size_t kStoreMaxImages = 256;
inline constexpr std::uint64_t kStoreMaxBytes = 64ull * 1024 * 1024;
inline constexpr int kImageJobPermits = 2;

inline constexpr std::chrono::seconds kFetchTimeout{20};
inline constexpr std::string_view kFetchAccept =
    "image/png,image/jpeg,image/gif,image/webp;q=0.9,*/*;q=0.1";

inline constexpr std::string_view kAddressTooLong = "Адрес изображения слишком длинный.";
inline constexpr std::string_view kAddressInvalid = "Адрес изображения некорректен.";
inline constexpr std::string_view kStoreUnavailable = "Кэш изображений недоступен.";
inline constexpr std::string_view kFetchTimeoutMessage =
    "Загрузка изображения заняла слишком много времени.";
// Has no full stop because read_body appends ": " and the cause.
inline constexpr std::string_view kFetchFailureContext = "Не удалось загрузить изображение";
// Ends in a space because the status code is appended directly.
inline constexpr std::string_view kServerErrorPrefix =
    "Сервер вернул ошибку при загрузке изображения: ";
inline constexpr std::string_view kTooLarge = "Размер изображения превышает безопасный предел.";
inline constexpr std::string_view kUnsupportedType =
    "Сервер вернул неподдерживаемый тип изображения.";
inline constexpr std::string_view kJobsUnavailable = "Обработчик изображений недоступен.";
inline constexpr std::string_view kProcessingFailed =
    "Не удалось безопасно обработать изображение.";
inline constexpr std::string_view kCorrupt =
    "Изображение повреждено или имеет неподдерживаемый формат.";
inline constexpr std::string_view kOutputTooLarge =
    "Обработанное изображение превышает безопасный предел.";

}  // namespace kavri::media

/*
 * Builds a key's text and the address that carries it.
 */
#include "media/media_address.h"

#include "base/hex.h"

namespace kavri::media {

std::string format_media_key(std::uint64_t number) {
  std::string key(16, '0');
  // Fills from the last digit backwards, four bits at a time: 26 gives "000000000000001a".
  for (int i = 15; i >= 0; --i, number >>= 4) key[i] = kLowerHexDigits[number & 0xF];
  return key;
}

std::string media_address(std::string_view key) {
  std::string address(kMediaAddressPrefix);
  address += '/';
  address += key;
  return address;
}

}  // namespace kavri::media

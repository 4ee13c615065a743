// The build step that embeds the page: walks the page build's folder and writes a C++ source with
// a PageAssets table (app/page_assets.h) of every file, brotli-compressed (libbrotli's encoder),
// with its Content-Type, and the SHA-256 hash sources (OpenSSL) of the script files in path order
// and of each HTML page's inline scripts.
//
//   kavri_embed_page FOLDER OUTPUT.cpp FUNCTION
//
// FUNCTION is the name of the generated `const PageAssets& FUNCTION()` in namespace kavri::app.
// Only regular files inside FOLDER are taken; a link, a missing index.html or an unreadable file
// fails the build with a message, so a broken page is never embedded in part.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/page_embedder/inline_scripts.h"
#include "app/page_embedder/page_file_kind.h"

namespace fs = std::filesystem;

namespace {

struct Failure {
  std::string message;
};

struct PageFile {
  std::string path;  // "/assets/index-x.js"
  std::string bytes;
};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Failure{"cannot open " + file.string()};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Failure{"cannot read " + file.string()};
  return bytes;
}

std::vector<PageFile> collect(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) {
    throw Failure{folder.string() +
                  " is not a folder; build the page first (cd ui && npm run build)"};
  }
  std::vector<PageFile> files;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, error);
  if (error) throw Failure{"cannot list " + folder.string() + ": " + error.message()};
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) throw Failure{"cannot list " + folder.string() + ": " + error.message()};
    const fs::file_status status = it->symlink_status();
    if (fs::is_directory(status)) continue;
    // A link could reach outside the page build; only the folder's own files are embedded.
    if (fs::is_symlink(status))
      throw Failure{it->path().string() + " is a link; the page folder must hold plain files"};
    if (!fs::is_regular_file(status)) throw Failure{it->path().string() + " is not a regular file"};
    const std::string relative = it->path().lexically_relative(folder).generic_string();
    files.push_back({"/" + relative, read_file(it->path())});
  }
  if (error) throw Failure{"cannot list " + folder.string() + ": " + error.message()};
  std::sort(files.begin(), files.end(),
            [](const PageFile& a, const PageFile& b) { return a.path < b.path; });
  const bool has_index = std::any_of(files.begin(), files.end(),
                                     [](const PageFile& f) { return f.path == "/index.html"; });
  if (!has_index)
    throw Failure{folder.string() +
                  " has no index.html; build the page first (cd ui && npm run build)"};
  return files;
}

std::string compress(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  if (out.empty() ||
      BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                            bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                            &size, reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_TRUE) {
    throw Failure{"brotli could not compress a page file"};
  }
  out.resize(size);
  return out;
}

// "'sha256-" + base64(SHA-256(bytes)) + "'": the hash-source form of a policy.
std::string hash_source(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw Failure{"SHA-256 failed"};
  }
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int encoded_length = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return "'sha256-" +
         std::string(reinterpret_cast<const char*>(encoded),
                     static_cast<std::size_t>(encoded_length)) +
         "'";
}

// A C++ string literal of a short text: printable ASCII as it is, everything else escaped.
void write_text(std::ostream& out, std::string_view text) {
  static const char kDigits[] = "01234567";
  out << "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f && c != '"' && c != '\\') {
      out << c;
    } else {
      out << '\\' << kDigits[(b >> 6) & 7] << kDigits[(b >> 3) & 7] << kDigits[b & 7];
    }
  }
  out << "\"";
}

// A C++ string literal of arbitrary bytes: three-digit octal escapes cannot run into the next
// byte, and short lines keep the compiler and diffs calm.
void write_literal(std::ostream& out, std::string_view bytes) {
  static const char kDigits[] = "01234567";
  std::string line;
  out << "\"";
  std::size_t on_line = 0;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    line += '\\';
    line += kDigits[(b >> 6) & 7];
    line += kDigits[(b >> 3) & 7];
    line += kDigits[b & 7];
    if (++on_line == 32) {
      out << line << "\"\n    \"";
      line.clear();
      on_line = 0;
    }
  }
  out << line << "\"";
}

void generate(const std::vector<PageFile>& files, const std::string& function, std::ostream& out) {
  out << "// Generated by kavri_embed_page from the page build; do not edit.\n"
         "#include <span>\n#include <string_view>\n\n#include \"app/page_assets.h\"\n\n"
         "namespace kavri::app {\nnamespace {\n\nusing namespace std::string_view_literals;\n\n";
  std::vector<std::string> script_hashes;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const PageFile& file = files[i];
    out << "constexpr std::string_view kData" << i << " = ";
    write_literal(out, compress(file.bytes));
    out << "sv;\n";
    if (kavri::app::is_script_asset(file.path)) script_hashes.push_back(hash_source(file.bytes));
    if (kavri::app::page_content_type(file.path).starts_with("text/html")) {
      const auto scripts = kavri::app::inline_scripts(file.bytes);
      if (!scripts.empty()) {
        out << "constexpr std::string_view kInline" << i << "[] = {";
        for (const auto script : scripts) {
          out << "\n    ";
          write_text(out, hash_source(script));
          out << "sv,";
        }
        out << "\n};\n";
      }
    }
  }
  out << "\nconstexpr PageAsset kFiles[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const PageFile& file = files[i];
    const bool html = kavri::app::page_content_type(file.path).starts_with("text/html");
    const bool has_inline = html && !kavri::app::inline_scripts(file.bytes).empty();
    out << "    {";
    write_text(out, file.path);
    out << "sv, ";
    write_text(out, kavri::app::page_content_type(file.path));
    out << "sv, kData" << i << ", " << file.bytes.size() << "u, "
        << (has_inline ? "std::span<const std::string_view>(kInline" + std::to_string(i) + ")"
                       : std::string("{}"))
        << "},\n";
  }
  out << "};\n\n";
  if (!script_hashes.empty()) {
    out << "constexpr std::string_view kScriptHashes[] = {";
    for (const std::string& hash : script_hashes) {
      out << "\n    ";
      write_text(out, hash);
      out << "sv,";
    }
    out << "\n};\n\n";
  }
  out << "}  // namespace\n\nconst PageAssets& " << function << "() {\n"
      << "  static const PageAssets assets(kFiles, "
      << (script_hashes.empty() ? "{}" : "kScriptHashes") << ");\n  return assets;\n}\n\n"
      << "}  // namespace kavri::app\n";
}

bool is_identifier(const std::string& name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || !is_identifier(argv[3])) {
    std::cerr << "usage: kavri_embed_page FOLDER OUTPUT.cpp FUNCTION\n";
    return 2;
  }
  try {
    const std::vector<PageFile> files = collect(argv[1]);
    std::ostringstream text;
    generate(files, argv[3], text);
    // Written beside the target and renamed, so an interrupted run leaves no half source behind.
    const fs::path output = argv[2];
    const fs::path partial = output.string() + ".partial";
    {
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      out << text.str();
      out.close();
      if (!out) throw Failure{"cannot write " + partial.string()};
    }
    std::error_code error;
    fs::rename(partial, output, error);
    if (error) throw Failure{"cannot write " + output.string() + ": " + error.message()};
  } catch (const Failure& failure) {
    std::cerr << "kavri_embed_page: " << failure.message << "\n";
    return 1;
  } catch (const std::exception& exception) {
    std::cerr << "kavri_embed_page: " << exception.what() << "\n";
    return 1;
  }
  return 0;
}

#pragma once
// gzip answers built from pieces compressed once. Each piece is a raw deflate of its
// text alone, ending on a byte boundary with its stream left open (a sync flush), so
// pieces can follow one another in one deflate stream: a small part made for one
// answer, then large pieces shared by every answer, then an empty final block and the
// gzip trailer, whose CRC-32 is combined from the pieces' own. The result is a single
// gzip member, which every client that accepts gzip inflates.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace vestra::lan {

struct Deflate {
  std::string octets;
  std::uint32_t crc = 0;       // CRC-32 of the text
  std::uint64_t longueur = 0;  // length of the text
};

// Throws std::bad_alloc when zlib cannot get its memory.
Deflate deflater(std::string_view texte);

// The member's head: no name, no time, so that equal bodies give equal bytes.
std::string_view enteteGzip();
// After the last piece: the empty final block, the CRC-32 and the length (mod 2^32).
std::string finGzip(std::uint32_t crc, std::uint64_t longueur);
// CRC-32 of a text followed by another, from both CRCs and the second one's length.
std::uint32_t combinerCrc(std::uint32_t premier, std::uint32_t second, std::uint64_t longueurSecond);

// A text sent by many answers, and its deflate, made once by the first answer that
// needs it (outside the state lock; the others wait for it rather than redo it).
class MorceauPartage {
 public:
  explicit MorceauPartage(std::string texte) : texte_(std::move(texte)) {}
  const std::string& texte() const { return texte_; }
  const Deflate& deflate() const;

 private:
  const std::string texte_;
  mutable std::mutex verrou_;
  mutable bool fait_ = false;
  mutable Deflate deflate_;  // never changed once made
};

// The piece's text or its deflate bytes, for an answer's body pieces: each keeps the
// whole piece alive while the answer is sent.
std::shared_ptr<const std::string> texteDe(const std::shared_ptr<const MorceauPartage>& m);
std::shared_ptr<const std::string> deflateDe(const std::shared_ptr<const MorceauPartage>& m);

}  // namespace vestra::lan

#include "lan/compression.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace vestra::lan {

namespace {

constexpr std::size_t kPasMax = 1u << 30;  // zlib counts in unsigned int

void ecrireLe32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

Deflate deflater(std::string_view texte) {
  Deflate d;
  d.longueur = texte.size();
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::size_t i = 0; i < texte.size(); i += kPasMax) {
    const std::size_t n = std::min(kPasMax, texte.size() - i);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(texte.data() + i), static_cast<uInt>(n));
  }
  d.crc = static_cast<std::uint32_t>(crc);

  z_stream z{};
  // Negative window bits: raw deflate, no zlib head or tail of its own.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
  struct Fin {
    z_stream& z;
    ~Fin() { deflateEnd(&z); }
  } fin{z};
  d.octets.resize(deflateBound(&z, static_cast<uLong>(texte.size())) + 64);
  std::size_t ecrits = 0;
  std::string_view reste = texte;
  do {
    const std::size_t n = std::min(kPasMax, reste.size());
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(reste.data()));
    z.avail_in = static_cast<uInt>(n);
    reste.remove_prefix(n);
    // The last input ends with a sync flush: an empty stored block that leaves the
    // output on a byte boundary and the stream open for the next piece.
    const int vidage = reste.empty() ? Z_SYNC_FLUSH : Z_NO_FLUSH;
    do {
      if (ecrits == d.octets.size()) d.octets.resize(d.octets.size() * 2);
      const std::size_t place = std::min(kPasMax, d.octets.size() - ecrits);
      z.next_out = reinterpret_cast<Bytef*>(d.octets.data() + ecrits);
      z.avail_out = static_cast<uInt>(place);
      if (::deflate(&z, vidage) == Z_STREAM_ERROR) throw std::bad_alloc();
      ecrits += place - z.avail_out;
    } while (z.avail_out == 0);
  } while (!reste.empty());
  d.octets.resize(ecrits);
  return d;
}

std::string_view enteteGzip() {
  // Magic, deflate, no flags, time 0, no extra flags, system unknown.
  static constexpr char kEntete[] = {'\x1f', '\x8b', '\x08', '\x00', '\x00', '\x00', '\x00', '\x00', '\x00', '\xff'};
  return {kEntete, sizeof kEntete};
}

std::string finGzip(std::uint32_t crc, std::uint64_t longueur) {
  // "\x03\x00": a final block with fixed codes that holds only its end code.
  std::string s("\x03\x00", 2);
  ecrireLe32(s, crc);
  ecrireLe32(s, static_cast<std::uint32_t>(longueur & 0xFFFFFFFFu));
  return s;
}

std::uint32_t combinerCrc(std::uint32_t premier, std::uint32_t second, std::uint64_t longueurSecond) {
  return static_cast<std::uint32_t>(crc32_combine(premier, second, static_cast<z_off_t>(longueurSecond)));
}

const Deflate& MorceauPartage::deflate() const {
  // A mutex rather than std::call_once: a failure (no memory) must leave the next
  // caller free to try again, on every standard library.
  std::lock_guard verrou(verrou_);
  if (!fait_) {
    deflate_ = deflater(texte_);
    fait_ = true;
  }
  return deflate_;
}

std::shared_ptr<const std::string> texteDe(const std::shared_ptr<const MorceauPartage>& m) { return {m, &m->texte()}; }

std::shared_ptr<const std::string> deflateDe(const std::shared_ptr<const MorceauPartage>& m) {
  return {m, &m->deflate().octets};
}

}  // namespace vestra::lan

/*
 * Checks byte for byte the HTTP response heads built by vestra::lan::entete, either from a bare
 * status, type and length or from a Reponse that may carry an allowed origin, an entity tag and a
 * gzip flag. The expected strings fix the order of the header lines. The CORS lines appear only
 * when an origin is set. A tag adds ETag, its exposure and Accept-Encoding in Vary. A 304 drops
 * type, length and coding.
 */
#include <gtest/gtest.h>

#include "lan/reponse.h"

TEST(ReponseHttp, FormatOctetPourOctet) {
  // 18 is the length of "Method Not Allowed", the body given to the Reponse below, so both heads
  // carry the same length.
  EXPECT_EQ(vestra::lan::entete(405, "text/plain", 18),
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain\r\nContent-Length: 18\r\n"
            "Vary: Origin\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
  // Read across origins only by the origin the server allowed.
  vestra::lan::Reponse r{405, "text/plain", "Method Not Allowed"};
  // Setting an origin inserts Allow-Origin, Allow-Methods and Allow-Headers between Vary and
  // Cache-Control, and leaves every other line as in the bare head.
  r.origine = "http://192.168.1.20:47820";
  EXPECT_EQ(vestra::lan::entete(r),
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain\r\nContent-Length: 18\r\n"
            "Vary: Origin\r\nAccess-Control-Allow-Origin: http://192.168.1.20:47820\r\n"
            "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
            "Access-Control-Allow-Headers: Content-Type, Authorization\r\nCache-Control: no-store\r\n"
            "Connection: close\r\n\r\n");
}

TEST(ReponseHttp, ReponsesEtiquetees) {
  vestra::lan::Reponse r{200, "application/json; charset=utf-8", "{}"};
  // Content-Length 2 is the size of the body "{}". The gzip flag adds Content-Encoding and the tag
  // adds ETag, Accept-Encoding in Vary and Expose-Headers.
  r.etiquette = "\"r1-2-ab-cd-gz\"";
  r.gzip = true;
  r.origine = "vestra://app";
  EXPECT_EQ(vestra::lan::entete(r),
            "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 2\r\n"
            "Content-Encoding: gzip\r\nETag: \"r1-2-ab-cd-gz\"\r\nVary: Accept-Encoding, Origin\r\n"
            "Access-Control-Allow-Origin: vestra://app\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
            "Access-Control-Allow-Headers: Content-Type, Authorization\r\nAccess-Control-Expose-Headers: ETag\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
  // A 304 describes no body: no type, no length, no coding.
  vestra::lan::Reponse n{304, {}, {}};
  n.etiquette = "\"r1-2-ab-cd\"";
  n.origine = "vestra://app";
  EXPECT_EQ(vestra::lan::entete(n),
            "HTTP/1.1 304 Not Modified\r\nETag: \"r1-2-ab-cd\"\r\nVary: Accept-Encoding, Origin\r\n"
            "Access-Control-Allow-Origin: vestra://app\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
            "Access-Control-Allow-Headers: Content-Type, Authorization\r\nAccess-Control-Expose-Headers: ETag\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
  // Without a tag, the fixed head, whatever the body.
  vestra::lan::Reponse f{404, "text/plain", "Not Found"};
  // 9 is the length of "Not Found". An untagged Reponse produces the same head as the
  // three-argument form.
  EXPECT_EQ(vestra::lan::entete(f), vestra::lan::entete(404, "text/plain", 9));
}

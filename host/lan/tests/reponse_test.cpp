#include <gtest/gtest.h>

#include "lan/reponse.h"

TEST(ReponseHttp, FormatOctetPourOctet) {
  EXPECT_EQ(vestra::lan::entete(405, "text/plain", 18),
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain\r\nContent-Length: 18\r\n"
            "Access-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
            "Access-Control-Allow-Headers: Content-Type, Authorization\r\nCache-Control: no-store\r\n"
            "Connection: close\r\n\r\n");
}

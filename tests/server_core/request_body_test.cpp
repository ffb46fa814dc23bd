#include "internal/server/request_body.h"

#include <gtest/gtest.h>

namespace orlix::server {
namespace {

TEST(RequestBody, UrlEncodedFields) {
    Fields f;
    ParseUrlEncoded("usuario=+admin+&senha=a%26b%3Dc&nome=Jos%C3%A9&vazio=&flag&x=1&x=2&bad=%zz%4", f);
    auto first = [&](const std::string& k) { return f.find(k) == f.end() ? std::string("<none>") : f.find(k)->second; };
    EXPECT_EQ(first("usuario"), " admin ");
    EXPECT_EQ(first("senha"), "a&b=c");
    EXPECT_EQ(first("nome"), "José");
    EXPECT_EQ(first("vazio"), "");
    EXPECT_EQ(first("flag"), "");
    EXPECT_EQ(first("bad"), "%zz%4");
    EXPECT_EQ(f.count("x"), 2u);
}

}  // namespace
}  // namespace orlix::server
